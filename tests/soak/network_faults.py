#!/usr/bin/env python3
"""The game against a highscore server that fails in every way a network
can: nobody listening, no answer, a late answer, a trickle, a cut body, a
body or a head over the game's cap, bytes that are not HTTP, JSON that is
not JSON or no object, a server error and a cut status-600 message.

For every mode the game submits twice, from the menu's "bt-highscore" and
from the finish dialog's "bt-submit", and must

  - keep running frames while it waits (the driver polls with short
    `frames` steps and measures each round trip; the dialog's submission
    waits with `until` on the host calls of the dump);
  - give up within its own time-out, hide the busy indicator (host
    showLoading false) first, and show the toasts the answer handling
    specifies: "Network Error !" (flag true) for a failed transfer, then,
    when a status 200 head had arrived, "Fail with error message !" (flag
    false) for the body that is no JSON; a whole answer that is no JSON
    gives only the second;
  - leave the store as it was (no rank, no text from a broken answer) and
    open no page.

A good answer that arrives after its scene was replaced (the menu left for
play, the finish dialog for the next level) is read and stored all the
same and opens its page.

  network_faults.py WORK_DIR [MODE ...]

Prints, per mode, how long the game took to give up (wall seconds and
frames) and its longest poll round trip while waiting.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_server import CUT_MESSAGE, FaultServer  # noqa: E402
from mirrapel_game import CELLS, Fault, Game, GameEnded, read_store, write_store  # noqa: E402

NET = {"method": "showToast", "args": ["Network Error !", True]}
BAD = {"method": "showToast", "args": ["Fail with error message !", False]}
HIDE = {"method": "showLoading", "args": [False]}
SHOW = {"method": "showLoading", "args": [True]}
# What the player sees after the busy indicator goes, per mode.
TOASTS = {
    "refused": [NET], "silent": [NET], "reset": [NET], "slow": [NET], "garbage": [NET],
    "drip": [NET, BAD], "cut": [NET, BAD], "huge": [NET, BAD], "huge-stream": [NET, BAD],
    "bad-json": [BAD], "json-array": [BAD], "huge-head": [NET, BAD],
    # A status other than 200 and 600 is read and ends quietly.
    "status-500": [],
    # The failed transfer, then the part of the message that came.
    "cut-600": [NET, {"method": "showToast", "args": [CUT_MESSAGE.decode(), True]}],
}
WATCHED = {"showLoading", "showToast", "showNotification", "openHighscore"}
GIVE_UP_WALL = 45  # no mode may keep the game waiting longer
QUIT_WALL = 10


def watched(calls):
    return [c for c in calls if c["method"] in WATCHED]


def fail(message):
    raise Fault(message)


def prepare(data_dir):
    """A player with a best score and a rank, and a saved level without
    tiles: the play button opens the win dialog at once."""
    write_store(data_dir, {
        "highscore": 1234, "lastscore": 100, "rank": 7, "inform": "kept", "conti": 1, "win": 0,
        "level": 3, "score": 100, "change": 9, "moveType": 2, "time": 200,
        "save_str": "5," * CELLS, "save_bool": "0" * CELLS})


def check_outcome(mode, where, calls, store_before, data_dir, state):
    want = [HIDE] + TOASTS[mode]
    if calls != want:
        fail("%s, %s: the game showed %s, expected %s" % (mode, where, calls, want))
    if state["links"]:
        fail("%s, %s: a failed submission opened %s" % (mode, where, state["links"]))
    after = read_store(data_dir)
    if after != store_before:
        changed = {k: (store_before.get(k), after.get(k)) for k in set(after) | set(store_before)
                   if after.get(k) != store_before.get(k)}
        fail("%s, %s: a failed submission changed the store: %s" % (mode, where, changed))


def from_menu(game, mode, data_dir):
    game.send('until 300 scene == "menu"', "wait 1")
    menu = game.dump()
    badge = (menu["menu"]["rank_frame"], menu["menu"]["rank_label"])
    store = read_store(data_dir)
    start_frame, start = menu["frame"], time.monotonic()
    game.send("click bt-highscore")
    calls, polls, longest = [], 0, 0.0
    while HIDE not in calls:
        if time.monotonic() - start > GIVE_UP_WALL:
            fail("%s, menu: still waiting after %d s: %s" % (mode, GIVE_UP_WALL, calls))
        t = time.monotonic()
        game.send("frames 3")
        state = game.dump()
        longest = max(longest, time.monotonic() - t)
        polls += 1
        calls += watched(state["host"])
    gave_up = time.monotonic() - start
    frames = state["frame"] - start_frame
    if calls[0] != SHOW:
        fail("%s, menu: the busy indicator was not shown first: %s" % (mode, calls))
    # The toasts come in the frame that hands the answer over.
    check_outcome(mode, "menu", calls[1:], store, data_dir, state)
    if (state["menu"]["rank_frame"], state["menu"]["rank_label"]) != badge or state["data"]["rank"] != 7:
        fail("%s, menu: the rank badge changed to %s" % (mode, state["menu"]))
    if frames < 3 * polls:
        fail("%s, menu: %d frames in %d polls of 3" % (mode, frames, polls))
    # A frame must never wait for the server: while it held the request
    # for seconds, every poll still came back quickly.
    if gave_up > 2 and longest > gave_up / 4:
        fail("%s, menu: one poll took %.2f s of %.2f s waiting" % (mode, longest, gave_up))
    return gave_up, frames, longest


def from_dialog(game, mode, data_dir):
    game.send("click bt-play", 'until 30 scene == "play"', "until 30 play.dialog == 1", "wait 0.6")
    game.dump()
    store = read_store(data_dir)
    game.send("click bt-submit")
    sent = game.dump()
    seen = list(sent["host"])
    start, start_frame = time.monotonic(), sent["frame"]
    if watched(sent["host"])[:1] != [SHOW]:
        fail("%s, dialog: no busy indicator after bt-submit: %s" % (mode, sent["host"]))
    calls = watched(sent["host"])[1:]
    first = sent
    while HIDE not in calls:  # a refused connection may be handled already
        if time.monotonic() - start > GIVE_UP_WALL:
            fail("%s, dialog: still waiting after %d s: %s" % (mode, GIVE_UP_WALL, calls))
        # Until the next host call; 600 s of game time outlasts the time-out
        # on any machine.
        game.send("until 600 host.0 != null")
        first = game.dump()
        calls += watched(first["host"])
        seen.extend(first["host"])
    gave_up = time.monotonic() - start
    frames = first["frame"] - start_frame
    check_outcome(mode, "dialog", calls, store, data_dir, first)
    if first["play"]["dialog"] != 1:
        fail("%s, dialog: the win dialog went away" % mode)
    return gave_up, frames


def wait_for_answer(game, where, limit=GIVE_UP_WALL):
    calls, start = [], time.monotonic()
    while HIDE not in calls:
        if time.monotonic() - start > limit:
            fail("late, %s: no answer after %d s: %s" % (where, limit, calls))
        game.send("frames 3")
        state = game.dump()
        calls += watched(state["host"])
    return calls, state


def late_answer(work):
    """A good answer that comes after the scene that asked was replaced:
    it is read and stored all the same, and touches no scene that is gone."""
    data_dir = os.path.join(work, "late")
    prepare(data_dir)
    server = FaultServer("late")
    game = Game(data_dir, 7, ["--highscore-url", server.url], log_path=os.path.join(work, "late.stderr"),
                read_timeout=90)
    page = {"method": "openHighscore", "args": ["http://127.0.0.1:9/page"]}
    try:
        game.send('until 300 scene == "menu"', "wait 1")
        game.dump()
        game.send("click bt-highscore", "click bt-play", 'until 30 scene == "play"')
        calls, state = wait_for_answer(game, "menu")
        # The play scene opens on a saved empty board: its win shows its own toast.
        if state["scene"] != "play" or calls[-2:] != [HIDE, page] or NET in calls or BAD in calls:
            fail("late, menu: in the %s the answer gave %s" % (state["scene"], calls))
        store = read_store(data_dir)
        if state["data"]["rank"] != 3 or store.get("rank") != 3 or store.get("inform") != "a fine answer":
            fail("late, menu: the answer was not kept: rank %s, store %s" % (state["data"]["rank"], store))
        game.send("until 30 play.dialog == 1", "wait 0.6", "click bt-submit", "click bt-next",
                  "until 30 play.dialog == null")
        calls, state = wait_for_answer(game, "dialog")
        if calls[-2:] != [HIDE, page] or state["play"]["dialog"] is not None:
            fail("late, dialog: in the next level the answer gave %s" % calls)
        store = read_store(data_dir)
        if store.get("has_gift") != 0 or store.get("gift") != "":
            fail("late, dialog: an empty gift link left has_gift %s, gift %r" % (store.get("has_gift"), store.get("gift")))
        if game.quit() != 0:
            fail("late: the game did not end cleanly")
    finally:
        if game.proc.poll() is None:
            game.kill()
        server.stop()
    return server.requests


def run_mode(work, mode):
    data_dir = os.path.join(work, mode)
    prepare(data_dir)
    server = FaultServer(mode)
    game = Game(data_dir, 7, ["--highscore-url", server.url], log_path=os.path.join(work, mode + ".stderr"),
                read_timeout=90)
    try:
        menu = from_menu(game, mode, data_dir)
        dialog = from_dialog(game, mode, data_dir)
        held = mode in ("silent", "slow", "drip")
        if held:
            # Ending the game with a submission under way must not wait
            # for the server.
            game.send("click bt-submit", "frames 2")
        start = time.monotonic()
        code = game.quit()
        if code != 0:
            fail("%s: the game exited with %d" % (mode, code))
        if held and time.monotonic() - start > QUIT_WALL:
            fail("%s: the game took %.1f s to end with a submission under way" % (mode, time.monotonic() - start))
    except GameEnded as e:
        fail("%s: the game ended (exit status %s)\n%s" % (mode, e.code, game.stderr_tail()))
    finally:
        if game.proc.poll() is None:
            game.kill()
        server.stop()
    # The third request of a held mode may not have connected before the end.
    expected = (0,) if mode == "refused" else (2, 3) if held else (2,)
    if server.requests not in expected:
        fail("%s: the server saw %d requests, expected %s" % (mode, server.requests, expected))
    return menu, dialog


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    work = sys.argv[1]
    modes = sys.argv[2:] or list(TOASTS)
    unknown = [m for m in modes if m not in TOASTS and m != "late"]
    if unknown:
        print("unknown modes %s; the modes are late and %s" % (unknown, ", ".join(TOASTS)))
        sys.exit(2)
    rows = []
    try:
        if "late" in modes or not sys.argv[2:]:
            modes = [m for m in modes if m != "late"]
            late_answer(work)
            print("network_faults: late         answers after the scene was replaced were read, stored and "
                  "opened their page", flush=True)
        for mode in modes:
            (m_wall, m_frames, longest), (d_wall, d_frames) = run_mode(work, mode)
            rows.append((mode, m_wall, m_frames, longest, d_wall, d_frames))
            print("network_faults: %-12s gave up after %5.2f s (%4d frames) from the menu, %5.2f s (%4d frames) "
                  "from the dialog; longest poll %.2f s" % (mode, m_wall, m_frames, d_wall, d_frames, longest),
                  flush=True)
    except Fault as fault:
        print("FAIL: %s" % fault)
        sys.exit(1)
    if rows:
        print("network_faults: %d fault modes, every one ended in its toasts with the busy indicator hidden" % len(rows))


if __name__ == "__main__":
    main()
