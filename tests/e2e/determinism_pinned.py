#!/usr/bin/env python3
"""A seeded scripted game of several levels ends in a pinned state.

Plays levels 1 to 3 through (taking the game's own hint pair, now and then
refusing a pair, spending a hint), plays into level 4, saves through the
pause dialog, resumes from the menu and plays on a little. The final dump
and the whole settings store are hashed; the hash must be PINNED below.

A change of the rules (a deal, a search order, a shift, a score, a stored
key) shows here at once. When such a change is meant, run this script with
MIRRAPEL set, take the hash it prints, and update PINNED in a commit that
says why the game now plays differently.

  determinism_pinned.py        check the hash
  determinism_pinned.py --show print the hashed state as JSON
"""

import hashlib
import json
import os
import sqlite3
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import Game  # noqa: E402

PINNED = "519d740d26db1ef0e12a08c014196413815794c0e4ac45c637d55299c249f391"
SEED = 23
LEVELS_WON = 3

# The dump's members as the automation interface documents them. Anything
# added later is not part of the pinned state; "frame" counts the loading
# scene's frames, which follow the texture loader's threads, so it is left out.
DUMPED = ["scene", "data", "audio", "host", "links", "play"]
DATA = ["level", "score", "highscore", "lastscore", "change", "moveType", "time", "rank", "rate", "conti",
        "win", "hasGift", "inform", "gift_url", "save_str", "save_bool"]
AUDIO = ["sound", "music", "played", "music_state", "music_track"]
PLAY = ["status", "tags", "visible", "faces", "choosePoint1", "choosePoint2", "hintPoint1", "hintPoint2",
        "hintShown", "pointLink", "comboCount", "comboTime", "moveTime", "displayedScore", "kindCount",
        "boardY", "timer", "dialog", "dialogOpen", "bannerShown", "header_enabled", "level_label",
        "score_label", "change_label", "toast_visible", "toast_text", "marker_visible"]
TIMER = ["timePresent", "timeMax", "lose", "tickElapsed", "bar_width"]


def fail(message):
    sys.exit("FAIL: " + message)


def pick(obj, names):
    if obj is None:
        return None
    missing = [n for n in names if n not in obj]
    if missing:
        fail("the dump lacks %s" % missing)
    return {n: obj[n] for n in names}


def documented(dump):
    state = pick(dump, DUMPED)
    state["data"] = pick(state["data"], DATA)
    state["audio"] = pick(state["audio"], AUDIO)
    state["play"] = pick(state["play"], PLAY)
    if state["play"] is not None:
        state["play"]["timer"] = pick(state["play"]["timer"], TIMER)
    return state


def match(game, count, matches):
    """Removes up to `count` hint pairs; returns the last dump and the total
    of matches made, which also picks the refusals and hints."""
    state = game.dump()
    for _ in range(count):
        play = state["play"]
        if play["dialog"] is not None:
            break
        if matches % 9 == 4:
            # A hint spent: the pair blinks, and the next choice stops it.
            game.send("click bt-change", "frames 3")
        (c1, r1), (c2, r2) = play["hintPoint1"], play["hintPoint2"]
        if matches % 7 == 3:
            # The same tile twice: refused, the combo chain broken.
            game.send("cell %d %d" % (c1, r1), "cell %d %d" % (c1, r1))
        game.send("cell %d %d" % (c1, r1), "cell %d %d" % (c2, r2), "until 5 play.moveTime == -1")
        matches += 1
        state = game.dump()
    return state, matches


def play_game(data_dir):
    game = Game(data_dir, seed=SEED)
    game.send('until 300 scene == "menu"', "wait 1", "click bt-play", 'until 30 scene == "play"',
              "until 30 play.status == 2")
    matches = 0
    for level in range(1, LEVELS_WON + 1):
        state, matches = match(game, 64, matches)
        if state["play"]["dialog"] != 1:
            fail("level %d was not won after its 64 pairs: dialog %s" % (level, state["play"]["dialog"]))
        game.send("wait 1", "click bt-next", "wait 1", 'until 30 play.level_label == "%d"' % (level + 1),
                  "until 30 play.status == 2")
    _, matches = match(game, 10, matches)
    game.send("wait 2", "click bt-pause", "wait 1", "click bt-back", 'until 5 scene == "menu"', "wait 1",
              "click bt-play", 'until 30 scene == "play"', "until 30 play.status == 2")
    state, matches = match(game, 5, matches)
    game.finish(timeout=300)
    with sqlite3.connect(os.path.join(data_dir, "settings.db")) as db:
        store = db.execute("select key, value, typeof(value) from settings order by key").fetchall()
    return {"dump": documented(state), "store": [list(row) for row in store]}


def main():
    with tempfile.TemporaryDirectory() as data_dir:
        state = play_game(data_dir)
    text = json.dumps(state, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    if "--show" in sys.argv[1:]:
        print(json.dumps(state, sort_keys=True, indent=1, ensure_ascii=False))
    digest = hashlib.sha256(text.encode("utf-8")).hexdigest()
    data = state["dump"]["data"]
    if state["dump"]["scene"] != "play" or data["level"] != LEVELS_WON + 1:
        fail("the run did not end in level %d's play: %s, level %s" % (LEVELS_WON + 1, state["dump"]["scene"],
                                                                       data["level"]))
    if digest != PINNED:
        fail("the final state hashes to %s, pinned %s (level %d, score %d); run with --show to see it"
             % (digest, PINNED, data["level"], data["score"]))
    print("PASS: level %d, score %d, state hash %s" % (data["level"], data["score"], digest))


if __name__ == "__main__":
    main()
