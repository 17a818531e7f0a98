#!/usr/bin/env python3
"""A seeded scripted run repeats exactly.

Plays the same game twice (menu, a level, a dozen matches taken from the
game's own hint pair, a pause saved through "bt-back") and compares every
state dump and the whole settings store of the two runs, byte for byte.
"""

import json
import os
import sqlite3
import subprocess
import sys
import tempfile


def play_once(data_dir):
    proc = subprocess.Popen(
        [os.environ["MIRRAPEL"], "--headless", "--seed", "11", "--script", "-", "--data-dir", data_dir],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    dumps = []

    def send(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()

    def dump():
        send("dump -")
        line = proc.stdout.readline()
        if not line:
            sys.exit("FAIL: the game ended early (exit %s)" % proc.poll())
        dumps.append(line)
        return json.loads(line)

    for line in ('until 300 scene == "menu"', "click bt-play", 'until 300 scene == "play"',
                 "until 30 play.status == 2"):
        send(line)
    for _ in range(12):
        state = dump()["play"]
        (c1, r1), (c2, r2) = state["hintPoint1"], state["hintPoint2"]
        send("cell %d %d" % (c1, r1))
        send("cell %d %d" % (c2, r2))
        send("until 5 play.status == 2")
    dump()
    send("click bt-pause")
    send("wait 1")
    send("click bt-back")
    send('until 5 scene == "menu"')
    dump()
    send("quit")
    proc.stdin.close()
    if proc.wait(timeout=120) != 0:
        sys.exit("FAIL: the game exited with %d" % proc.returncode)
    with sqlite3.connect(os.path.join(data_dir, "settings.db")) as db:
        store = db.execute("select key, value, typeof(value) from settings order by key").fetchall()
    return dumps, store


def main():
    runs = []
    for _ in range(2):
        with tempfile.TemporaryDirectory() as data_dir:
            runs.append(play_once(data_dir))
    (dumps_a, store_a), (dumps_b, store_b) = runs
    if len(dumps_a) != len(dumps_b):
        sys.exit("FAIL: %d dumps against %d" % (len(dumps_a), len(dumps_b)))
    for i, (a, b) in enumerate(zip(dumps_a, dumps_b)):
        if a != b:
            sys.exit("FAIL: dump %d differs:\n%s\n%s" % (i, a, b))
    if store_a != store_b:
        sys.exit("FAIL: the stores differ:\n%s\n%s" % (store_a, store_b))
    final = json.loads(dumps_a[-2])["data"]
    if final["score"] < 120:
        sys.exit("FAIL: twelve matches should score at least 120, got %d" % final["score"])
    if dict((k, v) for k, v, _ in store_a).get("conti") != 1:
        sys.exit("FAIL: the pause's save did not reach the store")
    print("PASS: %d dumps and %d stored keys identical in both runs" % (len(dumps_a), len(store_a)))


if __name__ == "__main__":
    main()
