#!/usr/bin/env python3
"""A level won with the virtual game controller alone, from the menu's Play
to the win dialog, is kept as a replay that verifies: the controller's
buttons and their repeats enter the game where every input does, so the
replay holds them and plays back to the same score.

  pad_replay.py WORK_DIR

Environment: MIRRAPEL.
"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import expect, fail  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "soak"))
from mirrapel_game import Game, first_pair  # noqa: E402

STEPS = {(1, 0): "pad right", (-1, 0): "pad left", (0, 1): "pad up", (0, -1): "pad down"}


def walk(game, at, to):
    lines = []
    while at != to:
        step = (1 if to[0] > at[0] else -1, 0) if at[0] != to[0] else (0, 1 if to[1] > at[1] else -1)
        lines.append(STEPS[step])
        at = (at[0] + step[0], at[1] + step[1])
    game.send(*lines)
    return at


def main():
    work = sys.argv[1]
    data = os.path.join(work, "data")
    game = Game(data, 7, log_path=os.path.join(work, "game.stderr"))
    game.send('until 300 scene == "menu"', "wait 1", "pad down", "pad a", 'until 10 scene == "play"',
              "until 10 play.status == 2", "pad right")
    at = (0, 7)
    for _ in range(200):
        state = game.dump()
        play = state["play"]
        if play["dialog"] == 1:
            break
        pair = first_pair(play["tags"], play["visible"])
        if pair is None:
            fail("no pair on a board the game says has one")
        for cell in pair:
            at = walk(game, at, cell)
            game.send("pad a")
        # The board has shifted and settled (or the level is won).
        game.send("until 5 play.moveTime == -1")
    state = game.dump()
    expect("the level won by the controller", state["play"]["dialog"], 1)
    score = state["data"]["score"]
    expect("exit", game.quit(), 0)

    replay = os.path.join(work, "best.replay")
    run = subprocess.run([os.environ["MIRRAPEL"], "--data-dir", data, "--export-replay", replay],
                         capture_output=True, text=True)
    expect("the export (%s)" % run.stderr.strip(), run.returncode, 0)
    run = subprocess.run([os.environ["MIRRAPEL"], "--verify", replay], capture_output=True, text=True)
    verdict = json.loads(run.stdout)
    expect("the verdict (%s)" % run.stdout.strip(), (run.returncode, verdict["score"]), (0, score))
    print("PASS: a level won by the controller alone replays to its score %d" % score)


if __name__ == "__main__":
    main()
