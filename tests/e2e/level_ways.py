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

import json
import os
import sqlite3
import subprocess
import sys
from collections import deque

COLUMNS, ROWS = 16, 8


class Game:
    def __init__(self, data_dir):
        binary = os.environ["MIRRAPEL"]
        self.proc = subprocess.Popen(
            [binary, "--headless", "--seed", "7", "--script", "-", "--data-dir", data_dir],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(self, *lines):
        for line in lines:
            self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def dump(self):
        self.send("dump -")
        line = self.proc.stdout.readline()
        if not line:
            fail("the game ended unexpectedly (exit %s)" % self.proc.poll())
        return json.loads(line)

    def finish(self):
        self.send("quit")
        self.proc.stdin.close()
        if self.proc.wait(timeout=120) != 0:
            fail("the game exited with %d" % self.proc.returncode)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def occupied(play):
    return [[play["visible"][c * ROWS + r] == "1" for r in range(ROWS)] for c in range(COLUMNS)]


def linkable(filled, a, b):
    """A path of at most three segments from a to b through empty cells."""
    def free(c, r):
        if (c, r) == b:
            return True
        if 0 <= c < COLUMNS and 0 <= r < ROWS:
            return not filled[c][r]
        return -1 <= c <= COLUMNS and -1 <= r <= ROWS

    steps = [(1, 0), (-1, 0), (0, 1), (0, -1)]
    best = {}
    queue = deque()
    for d in range(4):
        best[(a, d)] = 0
        queue.append((a, d, 0))
    while queue:
        (c, r), d, turns = queue.popleft()
        for nd, (dc, dr) in enumerate(steps):
            nturns = turns + (0 if nd == d or (c, r) == a else 1)
            if nturns > 2:
                continue
            nxt = (c + dc, r + dr)
            if not free(*nxt):
                continue
            if nxt == b:
                return True
            if best.get((nxt, nd), 3) <= nturns:
                continue
            best[(nxt, nd)] = nturns
            if nturns == turns:
                queue.appendleft((nxt, nd, nturns))
            else:
                queue.append((nxt, nd, nturns))
    return False


def find_pair(play):
    filled = occupied(play)
    tags = play["tags"]
    cells = [(c, r) for c in range(COLUMNS) for r in range(ROWS) if filled[c][r]]
    for i, a in enumerate(cells):
        for b in cells[i + 1:]:
            if tags[a[0] * ROWS + a[1]] == tags[b[0] * ROWS + b[1]] and linkable(filled, a, b):
                return a, b
    return None


def enter_play(game):
    game.send('until 300 scene == "menu"', "wait 1", "click bt-play",
              'until 300 scene == "play"', "until 30 play.status == 2")


def remove_pairs(game, count):
    """Removes `count` pairs (all when None); returns the last state seen."""
    removed = 0
    while count is None or removed < count:
        state = game.dump()
        play = state["play"]
        if play["dialog"] is not None:
            return state
        if play["status"] != 2:
            game.send("frames 1")
            continue
        pair = find_pair(play)
        if pair is None:
            fail("no linkable pair on a board the game left in play: %s" % play["visible"])
        (c1, r1), (c2, r2) = pair
        before = play["visible"].count("1")
        game.send("cell %d %d" % (c1, r1), "cell %d %d" % (c2, r2))
        # The pair goes at once; the shift settles 0.6 s later.
        after = game.dump()["play"]
        if after["visible"].count("1") != before - 2:
            fail("the pair %s was not removed" % (pair,))
        game.send("until 5 play.moveTime == -1")
        removed += 1
    return game.dump()


def store(data_dir):
    db = sqlite3.connect(os.path.join(data_dir, "settings.db"))
    rows = dict(db.execute("select key, value from settings"))
    db.close()
    return rows


def expect(what, actual, wanted):
    if actual != wanted:
        fail("%s: %r, expected %r" % (what, actual, wanted))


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
