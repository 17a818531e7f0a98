#!/usr/bin/env python3
"""Plays levels of the real game through its script interface.

The game runs headless with its commands on standard input; the driver sends
`dump -`, reads the state, and chooses what to touch. It finds linkable pairs
with its own path search (at most three straight segments through empty
cells and the ring around the board), so the game's own move search is
checked along the way.

  level_ways.py won    DIR   play level 1 through to the win dialog
  level_ways.py resume DIR   play a little, pause, save through "bt-back",
                             then resume in a new process and compare
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import Game, enter_play, expect, fail, remove_pairs, store  # noqa: E402


def won(work):
    data_dir = os.path.join(work, "won")
    game = Game(data_dir)
    enter_play(game)
    state = remove_pairs(game, None)
    play = state["play"]
    expect("dialog", play["dialog"], 1)
    expect("tiles left", play["visible"].count("1"), 0)
    score = state["data"]["score"]
    if score < 64 * 10:
        fail("score %d below 10 a pair" % score)
    expect("level in memory", state["data"]["level"], 2)
    shown = state["host"]
    if not any(c["method"] == "showToast" and c["args"] == ["Auto-saved", False] for c in shown):
        fail("no Auto-saved toast at the end of level 1: %s" % shown)
    if "raw/so-win.mp3" not in state["audio"]["played"]:
        fail("no win sound")
    game.send("wait 1", "shot %s" % os.path.join(work, "won.png"))
    # Next deals level 2 in a new play scene.
    game.send("click bt-next", "wait 1", 'until 30 play.level_label == "2"')
    nxt = game.dump()
    expect("next level's board", nxt["play"]["visible"].count("1"), 128)
    expect("next level's moveType", nxt["data"]["moveType"], 2)
    game.finish()
    rows = store(data_dir)
    for key, wanted in [("level", 2), ("score", score), ("lastscore", score), ("highscore", score),
                        ("change", 10), ("win", 1), ("conti", 0)]:
        expect("stored " + key, rows.get(key), wanted)


def resume(work):
    data_dir = os.path.join(work, "resume")
    game = Game(data_dir)
    enter_play(game)
    remove_pairs(game, 6)
    game.send("wait 3.5")
    game.send("click bt-pause", "wait 1", "shot %s" % os.path.join(work, "paused.png"))
    paused = game.dump()
    expect("dialog", paused["play"]["dialog"], 0)
    game.send("click bt-back", 'until 30 scene == "menu"')
    saved = game.dump()
    game.finish()
    rows = store(data_dir)
    p = paused["play"]
    seconds = p["timer"]["timePresent"]
    if seconds >= 600:
        fail("the timer never ran: %s" % seconds)
    expect("stored conti", rows.get("conti"), 1)
    expect("stored time", rows.get("time"), int(seconds))
    expect("stored save_bool", rows.get("save_bool"), p["visible"])
    expect("stored save_str", rows.get("save_str"), "".join("%d," % t for t in p["tags"]))
    expect("stored score", rows.get("score"), paused["data"]["score"])
    expect("menu reload conti", saved["data"]["conti"], True)

    # A new process on the same data folder resumes the same board.
    game = Game(data_dir)
    # The tiles turn face up one second into the scene, before the level
    # toast ends; the timer waits for the toast.
    enter_play(game)
    game.send("shot %s" % os.path.join(work, "resumed.png"))
    back = game.dump()
    q = back["play"]
    expect("resumed tags", q["tags"], p["tags"])
    expect("resumed cells", q["visible"], p["visible"])
    expect("resumed level", q["level_label"], p["level_label"])
    expect("resumed score", back["data"]["score"], paused["data"]["score"])
    expect("resumed hints", q["change_label"], p["change_label"])
    expect("resumed seconds", q["timer"]["timePresent"], int(seconds))
    expect("resumed faces", [f for f, v in zip(q["faces"], q["visible"]) if v == "1"],
           ["item-%d" % (t + 1) for t, v in zip(q["tags"], q["visible"]) if v == "1"])
    game.finish()


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("won", "resume"):
        fail(__doc__)
    {"won": won, "resume": resume}[sys.argv[1]](sys.argv[2])
    print("ok: " + sys.argv[1])
