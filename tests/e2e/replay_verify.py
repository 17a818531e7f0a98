#!/usr/bin/env python3
"""Replays recorded by the game, exported and verified by the game binary.

The pinned determinism run is played again with recording on: its best
game's replay (exported with --export-replay) and its running game's record
(read from the store's records table) verify to the score the store holds
and to the same final-state hash every time, and watched with --replay it
reaches the same score; so does a game lost on its clock. Then a table of damaged
replays, each with the verdict and exit status --verify must give.
"""

import json
import os
import sqlite3
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import determinism_pinned  # noqa: E402

BINARY = os.environ["MIRRAPEL"]


def fail(message):
    sys.exit("FAIL: " + message)


def verify(path):
    done = subprocess.run([BINARY, "--verify", path], capture_output=True, text=True, timeout=120)
    lines = done.stdout.splitlines()
    if len(lines) != 1:
        fail("--verify %s printed %r (stderr %r)" % (path, done.stdout, done.stderr))
    return done.returncode, json.loads(lines[0])


def varint(b, at):
    value, shift = 0, 0
    while True:
        byte = b[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def enc_varint(v):
    out = bytearray()
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)


def fields(b):
    """Offsets of the header's parts, read as docs/replay-format.md lays them out."""
    at = 5
    at += 1 + b[at]          # game version
    at += 1 + b[at]          # device
    claim = at
    _, at = varint(b, at)    # score
    level_at = at
    _, at = varint(b, at)    # level
    _, at = varint(b, at)    # matches
    frames_at = at
    _, at = varint(b, at)    # frames
    hash_at = at
    at += 8
    _, at = varint(b, at)    # runs
    first_run = at
    return {"claim": claim, "level": level_at, "frames": frames_at, "hash": hash_at, "run": first_run}


def reseal(b):
    b = bytes(b[:-4])
    return b + struct.pack("<I", zlib.crc32(b) & 0xFFFFFFFF)


def replace_varint(b, at, value):
    _, end = varint(b, at)
    return b[:at] + enc_varint(value) + b[end:]


def damaged(good):
    f = fields(good)
    score, _ = varint(good, f["claim"])
    run = f["run"]
    seed_count, seed_at = varint(good, run + 1)
    seed, _ = varint(good, seed_at)
    frames, _ = varint(good, f["frames"])
    version_at = 5
    return [
        ("truncated", good[: len(good) // 2], 1, "unreadable"),
        ("one bit flipped", good[:40] + bytes([good[40] ^ 0x04]) + good[41:], 1, "unreadable"),
        ("a later layout", good[:4] + b"\x02" + good[5:], 1, "unreadable"),
        ("other rules", reseal(good[:version_at + 1] + b"9.9.9/99" + good[version_at + 1 + good[version_at]:]),
         1, "other_version"),
        ("a score it did not reach", reseal(replace_varint(good, f["claim"], score + 10)), 2, "mismatch"),
        ("another hash", reseal(good[:f["hash"]] + b"\xff" * 8 + good[f["hash"] + 8:]), 2, "mismatch"),
        ("another seed", reseal(replace_varint(good, seed_at, seed ^ 1)), 2, None),
        ("an input stream that never ends",
         reseal(good[:-4] + b"\x00" * 64 + good[-4:]), 1, "unreadable"),
        ("frames that are not the runs' steps", reseal(replace_varint(good, f["frames"], frames + 1)), 1,
         "unreadable"),
        ("longer than the rules let a game last", too_long(good, f, frames), 2, "too_long"),
    ]


def too_long(good, f, frames):
    """The first run made a billion steps longer, and the frames with it."""
    run = f["run"]
    count, at = varint(good, run + 1)
    for _ in range(count):
        _, at = varint(good, at)
    steps, _ = varint(good, at)
    longer = replace_varint(good, at, steps + 10**9)
    return reseal(replace_varint(longer, f["frames"], frames + 10**9))


def tables(data_dir):
    with sqlite3.connect(os.path.join(data_dir, "settings.db")) as db:
        return (db.execute("select key, value from settings order by key").fetchall(),
                db.execute("select key, value from records order by key").fetchall())


def watch_from_menu(data_dir, store):
    """The menu's R key plays the best game in place of the menu; Escape
    brings the menu back, and the store is as it was."""
    game = determinism_pinned.Game(data_dir, seed=1)
    game.send('until 300 scene == "menu"', "wait 1")
    game.dump()
    # After the start's own writes (the launch counter).
    before = tables(data_dir)
    game.send("key r", 'until 30 scene == "play"',
              "until 600 data.highscore == %d" % store["highscore"])
    watching = game.dump()
    game.send("key escape", 'until 10 scene == "menu"', "wait 1")
    back = game.dump()
    after = tables(data_dir)
    game.finish()
    if watching["data"]["level"] != determinism_pinned.LEVELS_WON + 1:
        fail("from the menu, the best game ends in level %s" % watching["data"]["level"])
    # The menu reloads what the store holds: the game saved in level 4.
    if back["data"]["level"] != store["level"] or not back["data"]["conti"]:
        fail("after watching, the menu shows %s" % back["data"])
    if after != before:
        fail("watching a replay changed the store: %s" % [row for row in after[0] if row not in before[0]])
    fresh = determinism_pinned.Game(os.path.join(data_dir, "fresh"), seed=1)
    fresh.send('until 300 scene == "menu"', "wait 1", "key r", "frames 3")
    said = [h["args"][0] for h in fresh.dump()["host"] if h["method"] == "showToast"]
    fresh.finish()
    if "No best game recorded yet" not in said:
        fail("R with no best game said %s" % said)


def damaged_record(data_dir):
    """A record the store holds damaged is set aside with one line; the game
    plays on, and the best game's record is untouched."""
    db_path = os.path.join(data_dir, "settings.db")
    with sqlite3.connect(db_path) as db:
        good = db.execute("select value from records where key = 'replay_game'").fetchone()[0]
        best = db.execute("select value from records where key = 'replay_best'").fetchone()[0]
        broken = good[:20] + bytes([good[20] ^ 0x40]) + good[21:]
        db.execute("update records set value = ? where key = 'replay_game'", (broken,))
    log = os.path.join(data_dir, "damaged.log")
    with open(log, "w") as err:
        game = subprocess.Popen([BINARY, "--headless", "--seed", "3", "--script", "-", "--data-dir", data_dir],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=err, text=True)
        out, _ = game.communicate('until 300 scene == "menu"\nwait 1\nclick bt-play\n'
                                  'until 30 scene == "play"\nuntil 30 play.status == 2\ndump -\n', timeout=120)
    if game.returncode != 0 or json.loads(out.splitlines()[-1])["scene"] != "play":
        fail("with a damaged record the game did not play on (exit %d)" % game.returncode)
    with open(log) as f:
        said = [line for line in f if "replay_game" in line]
    if len(said) != 1 or "set aside" not in said[0]:
        fail("the damaged record was not set aside with one line: %s" % said)
    with sqlite3.connect(db_path) as db:
        records = dict(db.execute("select key, value from records"))
    if records.get("replay_game.damaged") != broken or records.get("replay_best") != best:
        fail("the damaged record was not kept aside, or the best one changed: %s" % sorted(records))


def lost_game(base):
    """A game of one level lost on its clock: its replay ends at the loss."""
    data_dir = os.path.join(base, "lost")
    game = determinism_pinned.Game(data_dir, seed=5)
    game.send('until 300 scene == "menu"', "wait 1", "click bt-play", 'until 30 scene == "play"',
              "until 30 play.status == 2")
    _, matches = determinism_pinned.match(game, 12, 0)
    game.send("wait 601", "until 30 play.dialog == 2")
    game.finish()
    path = os.path.join(data_dir, "lost.mrpl")
    subprocess.run([BINARY, "--data-dir", data_dir, "--export-replay", path], check=True, timeout=60)
    with sqlite3.connect(os.path.join(data_dir, "settings.db")) as db:
        store = dict(db.execute("select key, value from settings"))
    status, line = verify(path)
    if status != 0 or line["score"] != store["highscore"] or line["level"] != 1 or line["matches"] != matches:
        fail("the lost game's replay: status %d, %s; the store's best %s after %d matches" % (
            status, line, store["highscore"], matches))
    if store["level"] != 1 or store["score"] != 0:
        fail("the loss did not start the game over: %s" % store)


def main():
    with tempfile.TemporaryDirectory() as data_dir:
        state = determinism_pinned.play_game(data_dir)
        best = os.path.join(data_dir, "best.mrpl")
        done = subprocess.run([BINARY, "--data-dir", data_dir, "--export-replay", best], capture_output=True,
                              text=True, timeout=60)
        if done.returncode != 0:
            fail("--export-replay exited %d: %s" % (done.returncode, done.stderr))
        store = dict((k, v) for k, v, _ in state["store"])
        with sqlite3.connect(os.path.join(data_dir, "settings.db")) as db:
            running = db.execute("select value from records where key = 'replay_game'").fetchone()[0]
        game = os.path.join(data_dir, "game.mrpl")
        with open(game, "wb") as out:
            out.write(running)

        status, line = verify(best)
        if status != 0 or line["verdict"] != "ok":
            fail("the best game's replay: status %d, %s" % (status, line))
        if line["score"] != store["highscore"]:
            fail("the replay reaches %d, the store's best is %d" % (line["score"], store["highscore"]))
        if line["level"] != determinism_pinned.LEVELS_WON:
            fail("the best game ended in level %d, not %d" % (line["level"], determinism_pinned.LEVELS_WON))
        again_status, again = verify(best)
        if again_status != 0 or again["hash"] != line["hash"] or again["frames"] != line["frames"]:
            fail("a second check differs: %s, then %s" % (line, again))
        status, whole = verify(game)
        if status != 0 or whole["verdict"] != "ok" or whole["score"] != store["highscore"]:
            fail("the running game's record: status %d, %s" % (status, whole))
        if whole["frames"] <= line["frames"]:
            fail("the running record (%d steps) should outlast the best game's (%d)" % (whole["frames"],
                                                                                     line["frames"]))

        # Watched (headless, under a script that only waits and looks), the
        # replay reaches the same best score, in the same level.
        watch = subprocess.run([BINARY, "--headless", "--replay", best, "--script", "-"], capture_output=True,
                               text=True, timeout=120,
                               input='until 300 data.highscore == %d\ndump -\nkey escape\n' % store["highscore"])
        if watch.returncode != 0:
            fail("--replay exited %d: %s" % (watch.returncode, watch.stderr))
        seen = json.loads(watch.stdout.splitlines()[0])
        # The level it won is behind it: the store (in memory) holds the next.
        if seen["scene"] != "play" or seen["data"]["level"] != determinism_pinned.LEVELS_WON + 1:
            fail("watched, the best game ends in %s, level %s" % (seen["scene"], seen["data"]["level"]))

        watch_from_menu(data_dir, store)
        damaged_record(data_dir)
        lost_game(data_dir)

        with open(best, "rb") as f:
            good = f.read()
        size_per_level = len(good) / determinism_pinned.LEVELS_WON
        for what, data, want_status, want_verdict in damaged(good):
            path = os.path.join(data_dir, "damaged.mrpl")
            with open(path, "wb") as out:
                out.write(data)
            status, got = verify(path)
            if status != want_status or (want_verdict and got["verdict"] != want_verdict):
                fail("%s: status %d, %s; expected %d, %s" % (what, status, got, want_status, want_verdict))
    print("PASS: score %d in level %d, %d steps, hash %s; %d bytes a level" % (
        line["score"], line["level"], line["frames"], line["hash"], size_per_level))


if __name__ == "__main__":
    main()
