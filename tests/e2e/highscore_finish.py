#!/usr/bin/env python3
"""The highscore submission of the real game against a real mirrapel-hscore.

Each mode runs one game process pointed at URL (the server's base address)
and checks the host calls, the dump and the settings store after the
server's answer; highscore_finish.sh starts the servers.

  won  DIR URL INFO GIFT RANK         level 1 played to the win dialog, then
                                      "bt-submit"; the server announces
                                      version 26 and the gift GIFT
  lost DIR URL STORED_GIFT STORED_HAS WANT_GIFT WANT_HAS
                                      a resumed level lost after a second,
                                      then "bt-submit" on the loss dialog;
                                      the gift rules, version 25
  menu DIR URL ID BEST RANK           player ID with best BEST presses the
                                      menu's "bt-highscore" and gets RANK
  late-play DIR URL PID               the play scene is left for the menu
  late-menu DIR URL PID               the menu is left for the play scene
                                      while the server (PID, stopped with
                                      SIGSTOP) holds its answer back
"""

import os
import signal
import sqlite3
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import Game, enter_play, expect, fail, remove_pairs, store  # noqa: E402

# Host calls the submission makes or could make; traces, adverts and the
# device identifier query are not the submission's business here.
WATCHED = ("showLoading", "showToast", "showNotification", "openHighscore")

# A resumed level 3 with 128 tiles in neighbouring pairs, one second left:
# the loss dialog opens one timer tick after the level toast.
SAVE_STR = "".join("%d," % ((n // 2) % 30) for n in range(128))
SAVE_BOOL = "1" * 128


def store_page_url():
    """The build's GameStorePageUrl, read from the CMake cache of the build
    that made the game (or MIRRAPEL_STORE_PAGE_URL)."""
    if os.environ.get("MIRRAPEL_STORE_PAGE_URL"):
        return os.environ["MIRRAPEL_STORE_PAGE_URL"]
    folder = os.path.dirname(os.path.abspath(os.environ["MIRRAPEL"]))
    while True:
        cache = os.path.join(folder, "CMakeCache.txt")
        if os.path.exists(cache):
            with open(cache) as lines:
                for line in lines:
                    if line.startswith("MIRRAPEL_GAME_STORE_PAGE_URL:"):
                        return line.split("=", 1)[1].strip()
            fail("%s names no MIRRAPEL_GAME_STORE_PAGE_URL" % cache)
        if os.path.dirname(folder) == folder:
            fail("no CMakeCache.txt above the game; set MIRRAPEL_STORE_PAGE_URL")
        folder = os.path.dirname(folder)


def prepare_store(data_dir, values, device_id=None):
    os.makedirs(data_dir, exist_ok=True)
    db = sqlite3.connect(os.path.join(data_dir, "settings.db"))
    db.execute("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID")
    db.executemany("INSERT OR REPLACE INTO settings VALUES (?, ?)", values.items())
    db.commit()
    db.close()
    if device_id is not None:
        with open(os.path.join(data_dir, "device-id"), "w") as out:
            out.write(device_id + "\n")


def launch(data_dir, url):
    return Game(data_dir, "--highscore-url", url + "/hscore4")


def submit(game, button, url):
    """Presses `button` and waits for the page to be opened; returns the
    watched host calls since the press and the state after the answer."""
    game.dump()
    mark = len(game.host)
    game.send("click " + button)
    pressed = game.dump()
    if "raw/so-button.mp3" not in pressed["audio"]["played"]:
        fail("%s played no button sound: %s" % (button, pressed["audio"]["played"]))
    game.send("until 120 links.0 != null")
    state = game.dump()
    calls = [[c["method"], c["args"]] for c in game.host[mark:] if c["method"] in WATCHED]
    page = state["links"][-1]
    if not page.startswith(url + "/leaderboard?me="):
        fail("the game opened %r, not the server's page" % page)
    return calls, page, state


def won(data_dir, url, info, gift, rank):
    rank = int(rank)
    game = launch(data_dir, url)
    enter_play(game)
    state = remove_pairs(game, None)
    expect("dialog", state["play"]["dialog"], 1)
    game.send("wait 1")  # the dialog slides in from above the screen
    best = state["data"]["highscore"]
    expect("best after the win", best, state["data"]["score"])
    calls, page, state = submit(game, "bt-submit", url)
    expect("host calls of the submission", calls, [
        ["showLoading", [True]],
        ["showLoading", [False]],
        ["showNotification", [info, store_page_url()]],
        ["openHighscore", [page]],
    ])
    data = state["data"]
    for key, wanted in [("rank", rank), ("inform", info), ("hasGift", True), ("gift_url", gift)]:
        expect("data." + key, data[key], wanted)
    expect("dialog after the answer", state["play"]["dialog"], 1)

    # The menu built next shows what the play scene's answer stored.
    game.send("click bt-back", 'until 30 scene == "menu"', "wait 1")
    menu = game.dump()
    expect("menu badge", menu["menu"]["rank_frame"], "rank-%d" % rank if rank <= 3 else "rank-text")
    expect("menu label", menu["menu"]["rank_label"], str(rank))
    expect("menu information", menu["menu"]["inform_label"], info)
    expect("menu gift flag", menu["data"]["hasGift"], True)
    game.finish()
    rows = store(data_dir)
    for key, wanted in [("rank", rank), ("inform", info), ("has_gift", 1), ("gift", gift), ("highscore", best)]:
        expect("stored " + key, rows.get(key), wanted)
    print(best)


def resumed_loss(data_dir, url, extra):
    """A game on a level that is lost a second after it resumes; returns it
    with the loss dialog open."""
    values = {"conti": 1, "time": 1, "level": 3, "score": 900, "lastscore": 600, "highscore": 777,
              "change": 4, "save_str": SAVE_STR, "save_bool": SAVE_BOOL}
    values.update(extra)
    prepare_store(data_dir, values)
    game = launch(data_dir, url)
    enter_play(game)
    game.send("until 30 play.dialog == 2", "wait 1")
    state = game.dump()
    expect("resumed level", state["play"]["level_label"], "3")
    # The loss dialog raised the best to the lost game's score before the
    # bookkeeping reset the score: that best is what gets submitted.
    expect("best after the loss", state["data"]["highscore"], 900)
    expect("score after the loss", state["data"]["score"], 0)
    return game


def lost(data_dir, url, stored_gift, stored_has, want_gift, want_has):
    stored_has, want_has = int(stored_has), int(want_has)
    game = resumed_loss(data_dir, url, {"gift": stored_gift, "has_gift": stored_has, "inform": "old"})
    before = game.dump()["data"]
    expect("gift loaded", (before["gift_url"], before["hasGift"]), (stored_gift, bool(stored_has)))
    calls, page, state = submit(game, "bt-submit", url)
    # Version 25 is not newer: no notification.
    expect("host calls of the submission", calls,
           [["showLoading", [True]], ["showLoading", [False]], ["openHighscore", [page]]])
    data = state["data"]
    expect("data.gift_url", data["gift_url"], want_gift)
    expect("data.hasGift", data["hasGift"], bool(want_has))
    expect("data.rank", data["rank"], 1)
    game.finish()
    rows = store(data_dir)
    for key, wanted in [("gift", want_gift), ("has_gift", want_has), ("rank", 1), ("highscore", 900)]:
        expect("stored " + key, rows.get(key), wanted)
    if rows.get("inform") == "old":
        fail("the information text was not stored")


def menu(data_dir, url, device_id, best, rank):
    best, rank = int(best), int(rank)
    prepare_store(data_dir, {"highscore": best}, device_id)
    before = store(data_dir).get("rank", 0)
    game = launch(data_dir, url)
    game.send('until 300 scene == "menu"', "wait 1")
    shown = game.dump()["menu"]
    # The badge at set-up follows the rank stored by this player's last run.
    expect("badge at set-up", badge(shown), expected_badge(before))
    calls, page, state = submit(game, "bt-highscore", url)
    expect("host calls of the submission", calls,
           [["showLoading", [True]], ["showLoading", [False]], ["openHighscore", [page]]])
    expect("data.rank", state["data"]["rank"], rank)
    expect("badge after the answer", badge(state["menu"]), expected_badge(rank))
    game.finish()
    expect("stored rank", store(data_dir).get("rank"), rank)


def badge(menu_state):
    return menu_state["rank_frame"], menu_state["rank_label"], menu_state["rank_label_visible"]


def expected_badge(rank):
    label = str(rank) if rank != 0 else "???"
    if 1 <= rank <= 3:
        return "rank-%d" % rank, label, False
    return "rank-text", label, True


def stop_server(pid):
    """SIGSTOP reaches the other threads only once one thread took it: wait
    until every thread of the server is stopped, or a busy machine lets a
    worker answer first."""
    os.kill(pid, signal.SIGSTOP)
    tasks = "/proc/%d/task" % pid
    for _ in range(500):
        states = []
        for task in os.listdir(tasks):
            with open(os.path.join(tasks, task, "stat")) as stat:
                states.append(stat.read().rsplit(")", 1)[1].split()[0])
        if all(state in "tT" for state in states):
            return
        time.sleep(0.01)
    fail("the server did not stop: %s" % states)


def late(data_dir, url, pid, leave, arrive):
    """Sends while the server is stopped, leaves the scene, lets the server
    answer: the answer is handled and stored with its scene gone."""
    pid = int(pid)
    if leave == "play":
        game = resumed_loss(data_dir, url, {})
        button, away = "bt-submit", ["click bt-back"]
    else:
        prepare_store(data_dir, {"highscore": 900})
        game = launch(data_dir, url)
        game.send('until 300 scene == "menu"', "wait 1")
        button, away = "bt-highscore", ["click bt-play"]
    game.dump()
    mark = len(game.host)
    try:
        stop_server(pid)
        game.send("click " + button, *away, 'until 30 scene == "%s"' % arrive, "wait 0.5")
        held = game.dump()
        expect("rank while the answer is held", held["data"]["rank"], 0)
    finally:
        os.kill(pid, signal.SIGCONT)
    game.send("until 120 links.0 != null")
    state = game.dump()
    expect("scene", state["scene"], arrive)
    calls = [[c["method"], c["args"]] for c in game.host[mark:] if c["method"] in WATCHED]
    page = state["links"][-1]
    expect("host calls of the late answer", calls,
           [["showLoading", [True]], ["showLoading", [False]], ["openHighscore", [page]]])
    expect("data.rank", state["data"]["rank"], 1)
    # The scene that is running now goes on as usual.
    if arrive == "menu":
        game.send("click bt-play", 'until 300 scene == "play"')
    else:
        game.send("click bt-pause", "until 30 play.dialog == 0")
    game.finish()
    expect("stored rank", store(data_dir).get("rank"), 1)


if __name__ == "__main__":
    modes = {
        "won": (won, 5),
        "lost": (lost, 6),
        "menu": (menu, 5),
        "late-play": (lambda d, u, p: late(d, u, p, "play", "menu"), 3),
        "late-menu": (lambda d, u, p: late(d, u, p, "menu", "play"), 3),
    }
    if len(sys.argv) < 2 or sys.argv[1] not in modes or len(sys.argv) != modes[sys.argv[1]][1] + 2:
        fail(__doc__)
    modes[sys.argv[1]][0](*sys.argv[2:])
