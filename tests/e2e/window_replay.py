#!/usr/bin/env python3
"""A game played in a real window, its replay verified.

The game runs in real time under a bare X server, with no script: xdotool
plays it with the mouse and the keys (a hint, a pause, a pair by the
keyboard cursor), at the uneven frame times of a software renderer.
Mid-level the window's close button ends it; a new process resumes the
level from the menu and plays on to the level's end. The exported replay
of the best game and the store's record of the running game must verify
to exactly the best score and state the game stored.

Which tiles to touch comes from a shadow: the same seed played headless
through the script interface, pair by pair, with the same hint, save and
resume, so its board is the window's board.

  window_replay.py WORK_DIR     (DISPLAY names the X server)

Environment: MIRRAPEL.
"""

import json
import os
import sqlite3
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from gamedriver import Game, fail  # noqa: E402

BINARY = os.environ["MIRRAPEL"]
# A seed whose level 1, played by its hint pairs, never needs a new deal: a
# deal draws from a generator that the clouds also draw from, on their own clock.
SEED = 1
BEFORE_CLOSE = 24   # pairs removed before the window is closed
# Game time a pair needs before the next touch is taken (the shift settles
# in 0.6 s), with room for a slow frame.
PAIR_SECONDS = 0.68


class Window:
    """The game in real time in a window of its own."""

    def __init__(self, data_dir, log):
        self.proc = subprocess.Popen([BINARY, "--seed", str(SEED), "--data-dir", data_dir, "--verbose"],
                                     stdout=subprocess.DEVNULL, stderr=open(log, "ab"))
        self.log = log
        self.wid = None
        for _ in range(100):
            found = subprocess.run(["xdotool", "search", "--name", "^Mirrapel$"], capture_output=True,
                                   text=True).stdout.split()
            if found:
                self.wid = found[0]
                break
            time.sleep(0.1)
        if not self.wid:
            fail("no window titled Mirrapel")
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.wid], capture_output=True,
                                  text=True).stdout
        size = dict(line.split("=") for line in geometry.split())
        w, h = int(size["WIDTH"]), int(size["HEIGHT"])
        self.scale = min(w / 1280, h / 768)
        self.off = ((w - 1280 * self.scale) / 2, (h - 768 * self.scale) / 2)

    def wait_for(self, text, seconds):
        """Until the game's log holds `text` (a host trace, with --verbose)."""
        for _ in range(int(seconds * 10)):
            with open(self.log, errors="replace") as f:
                if text in f.read():
                    return
            time.sleep(0.1)
        fail("the game never logged %r" % text)

    def xdo(self, *args):
        subprocess.run(["xdotool", *args], check=True)

    def touch(self, x, y):
        px = self.off[0] + x * self.scale
        py = self.off[1] + (768 - y) * self.scale
        self.xdo("mousemove", "--window", self.wid, str(int(px)), str(int(py)), "mousedown", "1", "mouseup", "1")

    def cell(self, c, r):
        self.touch(68 + 76 * c, 84 + 76 * r)

    def pair(self, a, b):
        """Both tiles in one xdotool run: a process costs a few milliseconds, a "click" a tenth of a second."""
        args = []
        for c, r in (a, b):
            px = self.off[0] + (68 + 76 * c) * self.scale
            py = self.off[1] + (768 - (84 + 76 * r)) * self.scale
            args += ["mousemove", "--window", self.wid, str(int(px)), str(int(py)), "mousedown", "1", "mouseup", "1"]
        self.xdo(*args)

    def key(self, name):
        self.xdo("key", "--window", self.wid, name)

    def close(self):
        subprocess.run([sys.executable, os.path.join(HERE, "x11_window.py"), "close", self.wid], check=True)
        if self.proc.wait(timeout=30) != 0:
            fail("the game exited with %d after its window closed" % self.proc.returncode)


def hint_pair(shadow):
    play = shadow.dump()["play"]
    if play["dialog"] is not None:
        return None
    if play["toast_text"] == "NOT MOVE":
        fail("the shadow's board was dealt again; the window's would be dealt by another clock")
    return tuple(play["hintPoint1"]), tuple(play["hintPoint2"])


def shadow_pair(shadow, a, b):
    shadow.send("cell %d %d" % a, "cell %d %d" % b, "until 5 play.moveTime == -1")


def play_pairs(window, shadow, count, cursor):
    """Removes up to `count` pairs in both; returns the keyboard cursor's cell."""
    for n in range(count):
        pair = hint_pair(shadow)
        if pair is None:
            return cursor
        a, b = pair
        if n == 5:
            # A hint spent, in both games.
            window.key("h")
            shadow.send("key h", "frames 2")
        if n == 9:
            # This pair by the keyboard: an arrow shows the cursor where it
            # was, then the arrows walk to each tile and Enter touches it.
            window.key("Right")
            for target in (a, b):
                dc, dr = target[0] - cursor[0], target[1] - cursor[1]
                for _ in range(abs(dc)):
                    window.key("Right" if dc > 0 else "Left")
                for _ in range(abs(dr)):
                    window.key("Up" if dr > 0 else "Down")
                window.key("Return")
                cursor = target
            # The mouse used again hides it; it stays on its cell.
        elif n == 14:
            # Paused and continued: the clock stands still meanwhile.
            window.key("Escape")
            time.sleep(0.8)
            window.key("Escape")
            time.sleep(0.7)
            window.pair(a, b)
            shadow.send("key escape", "wait 1", "key escape", "wait 1")
        else:
            window.pair(a, b)
        touched = time.monotonic()
        shadow_pair(shadow, a, b)
        time.sleep(max(0.0, PAIR_SECONDS - (time.monotonic() - touched)))
    return cursor


def start(data, log, intro):
    """A new process: its menu, Enter, and the level's intro over."""
    window = Window(data, log)
    # The loop's once-a-second report says the menu's frames run.
    window.wait_for("frames", 30)
    time.sleep(0.4)
    window.key("Return")
    window.wait_for("traceScene", 20)
    time.sleep(intro + 0.6)
    return window


def verify(path):
    done = subprocess.run([BINARY, "--verify", path], capture_output=True, text=True, timeout=60)
    return done.returncode, json.loads(done.stdout.splitlines()[0])


T0 = time.monotonic()


def mark(what):
    print("%6.1f s %s" % (time.monotonic() - T0, what), file=sys.stderr)


def main():
    work = sys.argv[1]
    data = os.path.join(work, "data")
    shadow = Game(os.path.join(work, "shadow"), seed=SEED)
    shadow.send('until 300 scene == "menu"', "wait 1", "key enter", 'until 30 scene == "play"')
    begun = shadow.dump()["frame"]
    shadow.send("until 30 play.status == 2")
    # From the board's set-up to the first touch taken, in seconds of game time.
    intro = (shadow.dump()["frame"] - begun) / 60

    mark("shadow ready")
    window = start(data, os.path.join(work, "first.log"), intro)
    mark("first window in play")
    play_pairs(window, shadow, BEFORE_CLOSE, (0, 7))
    mark("pairs played")
    window.close()
    mark("closed")
    shadow.send("click bt-pause", "wait 1", "click bt-back", 'until 5 scene == "menu"', "wait 1", "key enter",
                'until 30 scene == "play"', "until 30 play.status == 2")

    with sqlite3.connect(os.path.join(data, "settings.db")) as db:
        saved = dict(db.execute("select key, value from settings"))
    if saved.get("conti") != 1:
        fail("closing the window mid-level stored no level: %s" % saved)

    window = start(data, os.path.join(work, "second.log"), intro)
    mark("second window in play")
    # A new scene's keyboard cursor starts on the top left cell again.
    play_pairs(window, shadow, 64, (0, 7))
    mark("level played")
    time.sleep(1.5)
    final = shadow.dump()
    window.close()
    shadow.finish()

    with sqlite3.connect(os.path.join(data, "settings.db")) as db:
        store = dict(db.execute("select key, value from settings"))
        running = db.execute("select value from records where key = 'replay_game'").fetchone()[0]
    if final["play"]["dialog"] != 1 or store.get("level") != 2:
        fail("the window's level 1 was not won: store %s, shadow dialog %s" % (store, final["play"]["dialog"]))
    if store["highscore"] != final["data"]["highscore"]:
        fail("the window scored %d, its shadow %d" % (store["highscore"], final["data"]["highscore"]))

    best = os.path.join(work, "best.mrpl")
    subprocess.run([BINARY, "--data-dir", data, "--export-replay", best], check=True, timeout=60)
    status, line = verify(best)
    if status != 0 or line["verdict"] != "ok":
        fail("the window game's replay: status %d, %s" % (status, line))
    if line["score"] != store["highscore"] or line["level"] != 1 or line["matches"] != 64:
        fail("the replay reaches %s; the store holds best %d at level %d" % (line, store["highscore"],
                                                                            store["level"]))
    game = os.path.join(work, "game.mrpl")
    with open(game, "wb") as out:
        out.write(running)
    status, whole = verify(game)
    if status != 0 or whole["score"] != line["score"] or whole["frames"] < line["frames"]:
        fail("the running game's record: status %d, %s; the best game's %s" % (status, whole, line))
    print("PASS: %d points in %d steps over two processes, hash %s, %d bytes" % (
        line["score"], line["frames"], line["hash"], os.path.getsize(best)))


if __name__ == "__main__":
    main()
