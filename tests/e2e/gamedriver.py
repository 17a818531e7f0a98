"""Shared pieces of the Python drivers that play the real game.

The game runs headless with its commands on standard input; a driver sends
`dump -`, reads the state, and chooses what to touch. Pairs are found with
the driver's own path search (at most three straight segments through empty
cells and the ring around the board), so the game's own move search is
checked along the way.
"""

import json
import os
import sqlite3
import subprocess
import sys
from collections import deque

COLUMNS, ROWS = 16, 8


class Game:
    """One game process. Every dump's host calls and links are also kept in
    `host` and `links`, since a dump empties them in the game."""

    def __init__(self, data_dir, *args, seed=7):
        binary = os.environ["MIRRAPEL"]
        self.host = []
        self.links = []
        self.proc = subprocess.Popen(
            [binary, "--headless", "--seed", str(seed), "--script", "-", "--data-dir", data_dir, *args],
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
        state = json.loads(line)
        self.host.extend(state["host"])
        self.links.extend(state["links"])
        return state

    def finish(self, timeout=120):
        self.send("quit")
        self.proc.stdin.close()
        if self.proc.wait(timeout=timeout) != 0:
            fail("the game exited with %d" % self.proc.returncode)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def expect(what, actual, wanted):
    if actual != wanted:
        fail("%s: %r, expected %r" % (what, actual, wanted))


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
