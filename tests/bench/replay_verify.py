#!/usr/bin/env python3
"""How fast --verify checks a replay, on one core.

Plays a game of LEVELS levels with the drivers' bot (taking a hint pair at a
time, as fast as the game lets it), loses it, exports the best game's replay
and verifies it RUNS times pinned to one core, timing the process from its
start to its exit. Then the start-up alone: a replay of one step.

  replay_verify.py MIRRAPEL [LEVELS] [RUNS]

Prints the median and range of the wall times, the levels and steps a
second, and the file's size a level.
"""

import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from gamedriver import Game, enter_play, remove_pairs  # noqa: E402


def timed(cmd):
    start = time.perf_counter()
    done = subprocess.run(cmd, capture_output=True, text=True)
    took = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("%s exited %d: %s %s" % (cmd, done.returncode, done.stdout, done.stderr))
    return took, done.stdout


def main():
    binary = sys.argv[1]
    levels = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 9
    os.environ["MIRRAPEL"] = binary
    core = ["taskset", "-c", str(sorted(os.sched_getaffinity(0))[0])]
    with tempfile.TemporaryDirectory() as data:
        game = Game(data, seed=11)
        enter_play(game)
        for level in range(levels):
            remove_pairs(game, None)
            game.send("wait 1", "click bt-next", "wait 1", "until 30 play.status == 2")
        game.send("wait 601", "until 30 play.dialog == 2")
        game.finish()
        replay = os.path.join(data, "best.mrpl")
        subprocess.run([binary, "--data-dir", data, "--export-replay", replay], check=True)
        size = os.path.getsize(replay)
        times = []
        line = ""
        for _ in range(runs):
            took, line = timed(core + [binary, "--verify", replay])
            times.append(took)
        print("verify:", line.strip())
        frames = int(line.split('"frames":')[1].split(",")[0])
        med = statistics.median(times)
        print("%d levels, %d steps, %d bytes (%.0f a level): median %.1f ms (%.1f to %.1f), "
              "%.0f levels/s, %.2f million steps/s" % (levels, frames, size, size / levels, med * 1000,
                                                       min(times) * 1000, max(times) * 1000, levels / med,
                                                       frames / med / 1e6))
        # Start-up: a replay of one play scene set up and one step run,
        # whose claims are left at nothing (a mismatch, status 2, is fine
        # here: all of the check's work but the steps is done).
        body = b"MRPL\x01" + bytes([8]) + b"1.0.0/25" + b"\x00" + bytes([0, 1, 0, 1]) + bytes(8)
        body += bytes([1, 0, 1, 1, 1, 0])
        tiny = os.path.join(data, "tiny.mrpl")
        with open(tiny, "wb") as out:
            out.write(body + struct.pack("<I", zlib.crc32(body) & 0xFFFFFFFF))
        starts = []
        for _ in range(runs):
            start = time.perf_counter()
            subprocess.run(core + [binary, "--verify", tiny], capture_output=True)
            starts.append(time.perf_counter() - start)
        print("start-up (a replay of one step): median %.1f ms (%.1f to %.1f)" % (
            statistics.median(starts) * 1000, min(starts) * 1000, max(starts) * 1000))


if __name__ == "__main__":
    main()
