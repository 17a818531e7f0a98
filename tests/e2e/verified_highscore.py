#!/usr/bin/env python3
"""The game's replay of its best game, verified by a highscore server.

  verified_highscore.py WORK_DIR SERVER_URL

Plays level 1 through (a best score, whose game the recorder keeps), then in
a new process presses the menu's highscore button against SERVER_URL, which
runs with --verify require: the first answer says the game is being
replayed (or already gives the rank), and once the server has replayed it
the board holds the score, marked verified, and a second press gets rank 1.
"""

import json
import os
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import Game, enter_play, expect, fail, remove_pairs  # noqa: E402


def board(url):
    with urllib.request.urlopen(url + "/board?period=all&top=10", timeout=10) as res:
        return json.loads(res.read().decode())


def metric(url, name):
    with urllib.request.urlopen(url + "/metrics", timeout=10) as res:
        for line in res.read().decode().splitlines():
            if line.startswith(name + " "):
                return int(float(line.split()[1]))
    return 0


def press_highscore(game):
    """Presses the menu's highscore button; returns the host calls up to
    the busy indicator's end (the answer handled)."""
    game.send('until 300 scene == "menu"', "wait 1")
    game.dump()
    start = len(game.host)
    game.send("click bt-highscore")
    deadline = time.time() + 60
    while time.time() < deadline:
        game.send("frames 10")
        game.dump()
        calls = game.host[start:]
        if {"method": "showLoading", "args": [False]} in calls:
            return calls
        time.sleep(0.05)
    fail("no answer to the highscore button: %s" % game.host[start:])


def main():
    work, url = sys.argv[1], sys.argv[2]
    data_dir = os.path.join(work, "game")
    game = Game(data_dir)
    enter_play(game)
    state = remove_pairs(game, None)
    expect("dialog", state["play"]["dialog"], 1)
    score = state["data"]["score"]
    game.finish()

    args = ("--highscore-url", url + "/hscore4")
    game = Game(data_dir, *args)
    first = press_highscore(game)
    game.finish()

    verified = 'mirrapel_hscore_verifications_total{verdict="verified"}'
    deadline = time.time() + 60
    while metric(url, verified) < 1 and time.time() < deadline:
        time.sleep(0.2)
    if metric(url, verified) != 1:
        fail("the server did not verify the replay: %s" % urllib.request.urlopen(url + "/metrics").read().decode())
    rows = board(url)["top"]
    if len(rows) != 1 or rows[0]["best"] != score or not rows[0]["verified"]:
        fail("the board after verification: %s (score %d; the first answer: %s)" % (rows, score, first))
    # Ranked at once, or told why not yet: never another refusal.
    toasts = [c["args"][0] for c in first if c["method"] == "showToast"]
    if toasts and toasts != ["Your game is being replayed to check the score; it will be on the board in a moment."]:
        fail("the first answer's toasts: %s" % toasts)

    game = Game(data_dir, *args)
    calls = press_highscore(game)
    state = game.dump()
    game.finish()
    expect("rank after verification", state["data"]["rank"], 1)
    if any(c["method"] == "showToast" for c in calls):
        fail("a toast on the second press: %s" % calls)
    print("verified_highscore: the best game's replay of %d points was verified by the game on the server; "
          "rank 1" % score)


if __name__ == "__main__":
    main()
