#!/usr/bin/env python3
"""The real game against a store in trouble, one case a row: corrupt, not a
database, locked by another SQLite client for 1, 3 and 6 s while the pause
dialog saves, locked while SIGTERM or SIGINT come twice, a full disk at start and during a save, and a read-only data
folder. For each case the table says

  - what is on disk afterwards (the player's progress kept, or the store
    moved aside and a fresh one started),
  - what the next start shows once the fault is gone (level, best score,
    a saved board or none),
  - which toasts the player saw.

The disk cases run on a small tmpfs mounted for the test (and made
read-only for the folder case); where mounting is not allowed they are
skipped with the reason printed.

  store_faults.py WORK_DIR
"""

import glob
import os
import signal
import sqlite3
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mirrapel_game import CELLS, Fault, Game, closed_loopback_url, read_store, write_store  # noqa: E402

SAVED = "Auto-saved"
NOT_SAVED = "Could not save the game"
CANNOT_SAVE = "Progress cannot be saved right now"
# A player well into the game: the store every case starts from.
PROGRESS = {"level": 4, "highscore": 1234, "score": 300, "lastscore": 300, "change": 11, "moveType": 3,
            "conti": 0, "win": 1, "save_rate": 1}
TOAST_WALL = 12  # a save's answer comes within the 5 s lock wait and then some


def fail(message):
    raise Fault(message)


def store_file(data_dir):
    return os.path.join(data_dir, "settings.db")


def wal_store(data_dir, rows):
    """The store as a game left it: WAL mode, closed cleanly."""
    write_store(data_dir, rows)
    db = sqlite3.connect(store_file(data_dir))
    db.execute("PRAGMA journal_mode=WAL")
    db.close()


def progress_of(rows):
    return {k: rows.get(k) for k in ("level", "highscore", "conti")}


class Run:
    """One start of the game, with the toasts it showed."""

    def __init__(self, work, data_dir, name):
        self.game = Game(data_dir, 11, ["--highscore-url", closed_loopback_url()],
                         log_path=os.path.join(work, name + ".stderr"), read_timeout=90)
        self.toasts = []

    def dump(self):
        state = self.game.dump()
        self.toasts += [c["args"][0] for c in state["host"] if c["method"] == "showToast"]
        return state

    def menu(self):
        self.game.send('until 300 scene == "menu"')
        return self.dump()

    def pause_in_play(self):
        self.game.send("wait 0.7", "click bt-play", 'until 30 scene == "play"', "until 10 play.status == 2",
                       "wait 0.6", "click bt-pause", "wait 0.6")
        return self.dump()

    def save_and_wait(self, before_click=None):
        """The pause dialog's home button, then frames in wall time until the
        save's toast came."""
        if before_click:
            before_click()
        start = time.monotonic()
        self.game.send("click bt-back")
        while time.monotonic() - start < TOAST_WALL:
            self.game.send("frames 3")
            self.dump()
            if SAVED in self.toasts or NOT_SAVED in self.toasts:
                return time.monotonic() - start
            time.sleep(0.02)
        fail("no toast about the save within %d s: %s" % (TOAST_WALL, self.toasts))

    def quit(self):
        if self.game.quit() != 0:
            fail("the game did not end cleanly:\n" + self.game.stderr_tail())

    def kill(self):
        if self.game.proc.poll() is None:
            self.game.kill()


def next_start(work, data_dir, name):
    run = Run(work, data_dir, name + "-next")
    try:
        state = run.menu()
        run.quit()
    finally:
        run.kill()
    data = state["data"]
    return {"level": data["level"], "highscore": data["highscore"], "conti": int(data["conti"])}, run.toasts


def moved_aside(data_dir):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(data_dir, "settings.db.corrupt-*")))


# ---------------------------------------------------------------- the cases

def corrupt_case(work, data_dir, how):
    wal_store(data_dir, dict(PROGRESS, inform="x" * 6000))  # more than one page of rows
    path = store_file(data_dir)
    with open(path, "r+b") as f:
        if how == "corrupt":
            f.seek(4096)  # the table's pages, after the header page
            f.write(os.urandom(4096))
        else:
            f.truncate(0)
            f.write(b"these are not the droids you are looking for\n" * 200)
    with open(path, "rb") as f:
        original = f.read()
    run = Run(work, data_dir, how)
    try:
        state = run.menu()
        run.quit()
    finally:
        run.kill()
    aside = [n for n in moved_aside(data_dir) if not n.endswith(("-wal", "-shm"))]
    if len(aside) != 1:
        fail("%s: moved aside: %s" % (how, moved_aside(data_dir)))
    with open(os.path.join(data_dir, aside[0]), "rb") as f:
        if f.read() != original:
            fail("%s: the copy moved aside is not the file that was there" % how)
    if state["data"]["level"] != 1:
        fail("%s: the fresh store shows level %s" % (how, state["data"]["level"]))
    return "moved aside as %s, fresh store" % aside[0][len("settings.db."):], run.toasts


def locked_case(work, data_dir, seconds):
    wal_store(data_dir, PROGRESS)
    run = Run(work, data_dir, "locked-%d" % seconds)
    holder_done = threading.Event()
    holder_error = []

    def hold():
        try:
            db = sqlite3.connect(store_file(data_dir), timeout=10, isolation_level=None)
            db.execute("BEGIN IMMEDIATE")
            locked.set()
            time.sleep(seconds)
            db.execute("COMMIT")
            db.close()
        except sqlite3.Error as e:
            holder_error.append(str(e))
            locked.set()
        holder_done.set()

    locked = threading.Event()
    try:
        run.menu()
        paused = run.pause_in_play()
        play = paused["play"]

        def take_lock():
            threading.Thread(target=hold, daemon=True).start()
            locked.wait(10)
            if holder_error:
                fail("the other client could not take the lock: %s" % holder_error)

        took = run.save_and_wait(take_lock)
        # Every frame ran while the group waited: the game never blocked.
        run.quit()
    finally:
        run.kill()
    holder_done.wait(15)
    after = read_store(data_dir)
    if seconds < 5:
        if SAVED not in run.toasts or after.get("conti") != 1 or after.get("save_bool") != play["visible"]:
            fail("locked %d s: toasts %s, stored conti %s" % (seconds, run.toasts, after.get("conti")))
        if took < seconds - 0.2:
            fail("locked %d s: the save reported stored after %.1f s, while the lock was held" % (seconds, took))
        disk = "the save, written once the lock was free (%.1f s)" % took
    else:
        if NOT_SAVED not in run.toasts or SAVED in run.toasts:
            fail("locked %d s: toasts %s" % (seconds, run.toasts))
        if after.get("conti") != 0 or after.get("level") != 4 or "save_str" in after:
            fail("locked %d s: a refused save left %s" % (seconds, progress_of(after)))
        disk = "the old progress, not a key of the save (gave up after %.1f s)" % took
    return disk, run.toasts


def second_signal_case(work, data_dir, way):
    """A level in play, the store locked by another client: the first
    signal's save waits for the lock; a second one 0.2 s later ends the game
    at once instead of after the whole wait."""
    wal_store(data_dir, PROGRESS)
    run = Run(work, data_dir, "second-" + way)
    locked, release = threading.Event(), threading.Event()

    def hold():
        db = sqlite3.connect(store_file(data_dir), timeout=10, isolation_level=None)
        db.execute("BEGIN IMMEDIATE")
        locked.set()
        release.wait(15)
        db.execute("COMMIT")
        db.close()

    holder = threading.Thread(target=hold, daemon=True)
    try:
        run.menu()
        run.game.send("wait 0.7", "click bt-play", 'until 30 scene == "play"', "until 10 play.status == 2")
        run.dump()
        holder.start()
        if not locked.wait(10):
            fail("second %s: the other client could not take the lock" % way)
        number = signal.SIGTERM if way == "SIGTERM" else signal.SIGINT
        start = time.monotonic()
        os.kill(run.game.pid, number)
        time.sleep(0.2)
        os.kill(run.game.pid, number)
        try:
            run.game.proc.wait(timeout=4)
        except subprocess.TimeoutExpired:
            fail("second %s: the game still ran %.1f s after the second signal, its save waiting for the lock"
                 % (way, time.monotonic() - start))
        took = time.monotonic() - start
    finally:
        run.kill()
        release.set()
        holder.join(15)
    # Cut short inside the group's wait: nothing of the save was written.
    after = read_store(data_dir)
    if progress_of(after) != progress_of(PROGRESS) or "save_str" in after:
        fail("second %s: the store holds %s" % (way, progress_of(after)))
    return "the old progress; the game ended %.1f s after the first signal" % took, run.toasts


class Tmpfs:
    """A small tmpfs for the disk cases; `reason` says why there is none."""

    def __init__(self, path, size="1m"):
        self.path = path
        os.makedirs(path, exist_ok=True)
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", path],
                                capture_output=True, text=True)
        self.mounted = result.returncode == 0
        self.reason = None if self.mounted else (result.stderr.strip() or "mount failed")

    def remount(self, mode):
        subprocess.run(["mount", "-o", "remount," + mode, self.path], check=True)

    def fill(self):
        """Fills the file system to the last byte."""
        fd = os.open(os.path.join(self.path, "filler"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
        try:
            for chunk in (1 << 16, 4096, 512, 1):
                try:
                    while True:
                        os.write(fd, b"\0" * chunk)
                except OSError:
                    pass
        finally:
            os.close(fd)

    def unfill(self):
        try:
            os.remove(os.path.join(self.path, "filler"))
        except FileNotFoundError:
            pass

    def close(self):
        if self.mounted:
            subprocess.run(["umount", "-l", self.path])


def shows_progress(state, what):
    data = state["data"]
    if (data["level"], data["highscore"]) != (4, 1234):
        fail("%s: the menu shows level %s and best %s, the store holds 4 and 1234" %
             (what, data["level"], data["highscore"]))


def full_at_start_case(work, fs):
    data_dir = os.path.join(fs.path, "data")
    wal_store(data_dir, PROGRESS)
    before = read_store(data_dir)
    fs.fill()
    run = Run(work, data_dir, "full-at-start")
    try:
        shows_progress(run.menu(), "full at start")
        run.pause_in_play()
        run.save_and_wait()
        run.quit()
    finally:
        run.kill()
    fs.unfill()
    if CANNOT_SAVE not in run.toasts or NOT_SAVED not in run.toasts or SAVED in run.toasts:
        fail("full at start: toasts %s" % run.toasts)
    check_untouched(data_dir, before, "full at start")
    return data_dir, "the store as it was, not moved", run.toasts


def full_during_save_case(work, fs):
    data_dir = os.path.join(fs.path, "data")
    wal_store(data_dir, PROGRESS)
    run = Run(work, data_dir, "full-during-save")
    try:
        run.menu()
        before = read_store(data_dir)
        run.pause_in_play()
        fs.fill()
        run.save_and_wait()
        fs.unfill()
        run.quit()
    finally:
        run.kill()
        fs.unfill()
    if NOT_SAVED not in run.toasts or SAVED in run.toasts or CANNOT_SAVE in run.toasts:
        fail("full during a save: toasts %s" % run.toasts)
    check_untouched(data_dir, before, "full during a save")
    return data_dir, "the group before the save, whole; not moved", run.toasts


def read_only_case(work, fs):
    data_dir = os.path.join(fs.path, "data")
    wal_store(data_dir, PROGRESS)
    before = read_store(data_dir)
    fs.remount("ro")
    run = Run(work, data_dir, "read-only")
    try:
        shows_progress(run.menu(), "read-only folder")
        run.pause_in_play()
        run.save_and_wait()
        run.quit()
    finally:
        run.kill()
        fs.remount("rw")
    if CANNOT_SAVE not in run.toasts or NOT_SAVED not in run.toasts or SAVED in run.toasts:
        fail("read-only folder: toasts %s" % run.toasts)
    check_untouched(data_dir, before, "read-only folder")
    return data_dir, "the store as it was", run.toasts


def check_untouched(data_dir, before, what):
    if moved_aside(data_dir):
        fail("%s: the store was moved aside: %s" % (what, moved_aside(data_dir)))
    after = read_store(data_dir)
    if after != before:
        changed = {k: (before.get(k), after.get(k)) for k in set(before) | set(after) if before.get(k) != after.get(k)}
        fail("%s: the store changed: %s" % (what, changed))


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    work = os.path.abspath(sys.argv[1])
    rows = []

    def row(case, disk, toasts, data_dir, want):
        shown, start_toasts = next_start(work, data_dir, case.replace(" ", "-"))
        if shown != want:
            fail("%s: the next start shows %s, expected %s" % (case, shown, want))
        if start_toasts:
            fail("%s: the next start, with the fault gone, still says %s" % (case, start_toasts))
        rows.append((case, disk, "level %(level)d, best %(highscore)d, saved board %(conti)d" % shown,
                     ", ".join('"%s"' % t for t in toasts) or "none"))
        print("store_faults: %-18s | on disk: %s | next start: %s | toasts: %s" % rows[-1], flush=True)

    kept = {"level": 4, "highscore": 1234, "conti": 0}
    try:
        for how in ("corrupt", "not a database"):
            data_dir = os.path.join(work, how.replace(" ", "-"))
            disk, toasts = corrupt_case(work, data_dir, how)
            row(how, disk, toasts, data_dir, {"level": 1, "highscore": 0, "conti": 0})
        for seconds in (1, 3, 6):
            data_dir = os.path.join(work, "locked-%d" % seconds)
            disk, toasts = locked_case(work, data_dir, seconds)
            row("locked %d s" % seconds, disk, toasts, data_dir,
                dict(kept, conti=1) if seconds < 5 else kept)
        for way in ("SIGTERM", "SIGINT"):
            data_dir = os.path.join(work, "second-" + way)
            disk, toasts = second_signal_case(work, data_dir, way)
            row("second " + way, disk, toasts, data_dir, kept)
        for case, run in (("full at start", full_at_start_case), ("full during save", full_during_save_case),
                          ("read-only folder", read_only_case)):
            fs = Tmpfs(os.path.join(work, case.replace(" ", "-") + "-fs"))
            try:
                if not fs.mounted:
                    print("store_faults: %-18s | SKIPPED: no tmpfs can be mounted here (%s)" % (case, fs.reason))
                    continue
                data_dir, disk, toasts = run(work, fs)
                row(case, disk, toasts, data_dir, kept)
            finally:
                fs.close()
    except Fault as fault:
        print("FAIL: %s" % fault)
        sys.exit(1)
    print("store_faults: %d cases, no progress on disk lost or hidden" % len(rows))


if __name__ == "__main__":
    main()
