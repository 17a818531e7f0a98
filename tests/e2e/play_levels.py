#!/usr/bin/env python3
"""Plays the first LEVELS levels of a seeded game through, for a replay of
that length (the verification figures).

  play_levels.py DATA_DIR LEVELS
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import Game, enter_play, expect, remove_pairs  # noqa: E402


def main():
    data_dir, levels = sys.argv[1], int(sys.argv[2])
    game = Game(data_dir)
    enter_play(game)
    for level in range(1, levels + 1):
        state = remove_pairs(game, None)
        expect("dialog after level %d" % level, state["play"]["dialog"], 1)
        if level < levels:
            game.send("wait 1", "click bt-next", "wait 1", 'until 30 play.level_label == "%d"' % (level + 1),
                      "until 30 play.status == 2")
    print("played %d levels: %d points" % (levels, state["data"]["score"]))
    game.finish()


if __name__ == "__main__":
    main()
