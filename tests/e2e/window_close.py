#!/usr/bin/env python3
"""A real window under a bare X server: the keyboard focus going to another
window opens the pause dialog, which stays when the focus comes back;
closing the window with its close button in the middle of a level stores
it; the next start opens the window at the size it had and Play resumes the
level.

  window_close.py WORK_DIR     (DISPLAY names the X server)

Environment: MIRRAPEL.
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "soak"))
from mirrapel_game import Game, first_pair, read_store, reshuffle_problem, save_text  # noqa: E402


class WindowedGame(Game):
    """The game with a real window, its commands on standard input."""

    def __init__(self, data_dir, log_path):
        self.log_path = log_path
        self.log = open(log_path, "ab")
        self.proc = subprocess.Popen([os.environ["MIRRAPEL"], "--seed", "7", "--script", "-", "--data-dir", data_dir],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log)
        self.read_timeout = 120
        self.buffer = b""
        self.pid = self.proc.pid


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def expect(what, actual, wanted):
    if actual != wanted:
        fail("%s: %r, expected %r" % (what, actual, wanted))


def window_id():
    for _ in range(100):
        found = subprocess.run(["xdotool", "search", "--name", "^Mirrapel$"], capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    fail("no window titled Mirrapel")


def x11(*args):
    subprocess.run([sys.executable, os.path.join(HERE, "x11_window.py"), *args], check=True)


def settle(game):
    """Real time for the X server's events to arrive, then frames that take them."""
    time.sleep(0.6)
    game.send("frames 10")


def main():
    work = sys.argv[1]

    data = os.path.join(work, "data")
    log = os.path.join(work, "game.stderr")

    game = WindowedGame(data, log)
    game.send('until 300 scene == "menu"', "wait 1", "click bt-play", 'until 10 scene == "play"',
              "until 10 play.status == 2")
    wid = window_id()
    subprocess.run(["xdotool", "windowsize", wid, "1000", "600"], check=True)
    subprocess.run(["xdotool", "windowfocus", wid], check=True)
    settle(game)
    for _ in range(2):
        play = game.dump()["play"]
        (c1, r1), (c2, r2) = first_pair(play["tags"], play["visible"])
        game.send("cell %d %d" % (c1, r1), "cell %d %d" % (c2, r2), "until 5 play.moveTime == -1")
    expect("the focus it got opened nothing", game.dump()["play"]["dialog"], None)

    x11("unfocus")
    settle(game)
    expect("the focus went away: the pause dialog", game.dump()["play"]["dialog"], 0)
    subprocess.run(["xdotool", "windowfocus", wid], check=True)
    settle(game)
    expect("the focus came back: the dialog stays", game.dump()["play"]["dialog"], 0)
    game.send("click bt-conti", "until 2 play.dialog == null", "wait 2")

    state = game.dump()
    x11("close", wid)
    # A script runs frames only when told; the real loop would pump anyway.
    time.sleep(0.3)
    game.send("frames 30")
    settle_deadline = time.monotonic() + 30
    while game.proc.poll() is None and time.monotonic() < settle_deadline:
        time.sleep(0.1)
    code = game.proc.poll()
    expect("the exit status after the close button", code, 0)
    game.log.close()

    store = read_store(data)
    play, mem = state["play"], state["data"]
    want = {"conti": 1, "win": 0, "level": mem["level"], "score": mem["score"], "time": play["timer"]["timePresent"],
            "save_str": save_text(play["tags"]), "save_bool": play["visible"]}
    expect("the level the close stored", {k: store.get(k) for k in want}, want)
    expect("the window size stored", (store.get("window_width"), store.get("window_height"),
                                      store.get("window_fullscreen")), (1000, 600, 0))

    game = WindowedGame(data, log)
    game.send('until 300 scene == "menu"', "wait 1")
    wid = window_id()
    geometry = subprocess.run(["xdotool", "getwindowgeometry", wid], capture_output=True, text=True).stdout
    if "1000x600" not in geometry:
        fail("the window did not open at its last size: " + geometry)
    game.send("click bt-play", 'until 10 scene == "play"')
    state = game.dump()
    problem = reshuffle_problem(state["play"]["tags"], state["play"]["visible"], store)
    if problem not in (None, "shuffled") or state["play"]["visible"] != store["save_bool"]:
        fail("Play did not resume the stored level (%s)" % problem)
    expect("the resumed counters", (state["data"]["level"], state["data"]["score"], state["play"]["timer"]["timePresent"]),
           (store["level"], store["score"], store["time"]))
    expect("exit", game.quit(), 0)
    print("PASS: focus loss pauses, the close button stores the level, the next start resumes it at the same size")


if __name__ == "__main__":
    main()
