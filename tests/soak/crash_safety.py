#!/usr/bin/env python3
"""Kills the game with SIGKILL during play and inside every writer of the
store, then checks that each restart finds a whole store and plays on from
it as the keys say.

Each round starts the game on the same data folder and drives it through a
scenario (repeated saves through the pause dialog, a win, a loss, switches
and the rate prompt, plain play, highscore answers from a loopback server
in the menu and the finish dialog). Before the driver sends the touch that
makes the game write, it records the store the writer must leave. The round
ends with a SIGKILL:

  - at a random moment (a timer), or
  - inside a chosen writer: just before it, a tracer attaches to the game
    with a SIGKILL injected at the writer's first or second page write or at
    its sync (`strace -e inject`), so the kill lands between the writes of
    one transaction.

After the kill the store must be exactly the one before the last writer or
the one after it, never a mix, and whole on its own terms: "conti" true only
with a complete save of 128 kinds and 128 flags, "win" true only with
"conti" false, neither of them true only with the first-start values. The
next round's start must load that store into memory and resume the saved
board (the same cells, kinds, level, hints and seconds) or deal a new one
of the stored level. Rounds that start from an empty folder kill the game
while it makes the store; rounds that submit a score kill it around the
making of the device identifier, which must then be absent or whole and,
once made, stay the same.

In a share of the rounds another SQLite client takes the store's write
lock again and again for up to 1.5 s while the game plays and is killed:
a writer's group then waits (the driver gives it until it is written), and
a kill while it waits leaves the group before it. The menu's switches,
which never wait for the lock, are not driven in those rounds.

  crash_safety.py WORK_DIR KILLS WALL_SECONDS

Environment: MIRRAPEL, MIRRAPEL_CRASH_SEED (random when unset, printed).
"""

import collections
import os
import random
import select
import shutil
import signal
import sqlite3
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_server import FaultServer, answer_for  # noqa: E402
from mirrapel_game import (CELLS, COLUMNS, DEFAULTS, FIRST_START, ROWS, Fault, Game, GameEnded,  # noqa: E402
                           closed_loopback_url, first_pair, kinds_pair_up, loaded_mismatch, memory_value,
                           read_store, reshuffle_problem, save_problems, save_text, write_store)

STRACE = shutil.which("strace")

PINNED = (("answer", "answer", "fdatasync", 1), ("gift", "answer", "fdatasync", 1),
          ("gift", "answer", "fdatasync", 2))
LOSS_SOON = 15  # seconds left on a resumed level that the driver lets run out
LOCKED_ROUNDS = 25  # percent of the rounds with another client taking the lock
LOCK_HOLD = (0.2, 1.5)  # seconds per hold, well within the game's 5 s wait
GROUP_WAIT = 8  # wall seconds a writer's group may take to get through a held lock


class LockHolder:
    """Another SQLite client that takes the write lock of the store over and
    over, as a person with the sqlite3 tool might, until stopped."""

    def __init__(self, path, rng):
        self.path = path
        self.rng = random.Random(rng.randrange(1 << 30))
        self.stopping = threading.Event()
        self.holds = 0
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stopping.wait(self.rng.uniform(0.05, 0.6)):
            if not os.path.exists(self.path):
                continue
            try:
                db = sqlite3.connect(self.path, timeout=0.5, isolation_level=None)
                try:
                    # Only a store the game has made its own (WAL): a lock on
                    # a fixture in the old journal mode would keep the game
                    # from switching it, which is another case.
                    if db.execute("PRAGMA journal_mode").fetchone()[0] != "wal":
                        continue
                    db.execute("BEGIN IMMEDIATE")
                    self.holds += 1
                    self.stopping.wait(self.rng.uniform(*LOCK_HOLD))
                    db.execute("COMMIT")
                finally:
                    db.close()
            except sqlite3.Error:
                pass  # the game or a fixture holds it: try again later

    def stop(self):
        self.stopping.set()
        self.thread.join(timeout=10)


class Killed(Exception):
    """The round's kill arrived."""


def whole_problems(store):
    """What a store left by any sequence of whole writer groups satisfies."""
    problem = save_problems(store)
    if problem:
        return problem
    get = lambda key: store.get(key, DEFAULTS[key])  # noqa: E731
    if get("win") == 1:
        if get("conti") != 0:
            return "win and conti both true"
        if get("level") < 2 or get("lastscore") != get("score") or get("highscore") < get("score"):
            return "a win group of level %d, score %d, last %d, best %d" % (
                get("level"), get("score"), get("lastscore"), get("highscore"))
    elif get("conti") == 0:
        wrong = {k: get(k) for k in FIRST_START if get(k) != FIRST_START[k]}
        if wrong:
            return "neither a save nor a win, yet not the first-start values: %s" % wrong
    return None


def random_board(rng, left):
    """128 kinds in pairs, `left` tiles still on the board (two of them side
    by side, so a move exists whatever the shift mode did)."""
    kinds = [rng.randrange(0, 30) for _ in range(CELLS // 2)] * 2
    rng.shuffle(kinds)
    flags = ["0"] * CELLS
    column, row = rng.randrange(0, COLUMNS), rng.randrange(0, ROWS - 1)
    a, b = column * ROWS + row, column * ROWS + row + 1
    kinds[b] = kinds[a]
    flags[a] = flags[b] = "1"
    others = [i for i in range(CELLS) if i not in (a, b)]
    rng.shuffle(others)
    for i in range(0, left - 2, 2):
        kinds[others[i + 1]] = kinds[others[i]]
        flags[others[i]] = flags[others[i + 1]] = "1"
    return kinds, "".join(flags)


class Crash:
    def __init__(self, work, kills, wall, seed):
        self.work = work
        self.data_dir = os.path.join(work, "data")
        self.kills_wanted = kills
        self.wall = wall
        self.seed = seed
        self.rng = random.Random(seed)
        self.stats = collections.Counter()
        self.recent = collections.deque(maxlen=30)
        self.start = time.monotonic()
        self.game = None
        self.tracer = None
        self.device_id = None
        self.url = closed_loopback_url()
        self.server = FaultServer("answer")
        self.locker = None

    def fail(self, message):
        raise Fault(message)

    def note(self, line):
        self.recent.append(line)

    def send(self, *lines):
        for line in lines:
            self.note(line)
        self.game.send(*lines)

    def dump(self):
        return self.game.dump()

    def chance(self, percent):
        return self.rng.random() * 100 < percent

    # ---------------------------------------------------------------- rounds

    def run(self):
        print("crash_safety: seed %d, %d kills within %d s%s" %
              (self.seed, self.kills_wanted, self.wall, "" if STRACE else " (no strace: kills at random moments only)"))
        if STRACE:
            # Kills that once split a group, first in every run: after the
            # text of an answer was synced, before its rank (menu), and
            # before the gift of the finish dialog's answer.
            for pinned in PINNED:
                self.round(pinned)
        while self.stats["kills"] < self.kills_wanted and time.monotonic() - self.start < self.wall:
            self.round()
        return time.monotonic() - self.start

    def round(self, pinned=None):
        """One start and one kill; `pinned` fixes the scenario and the kill
        (scenario, writer, system call, its number)."""
        store = read_store(self.data_dir)
        locked = not pinned and self.chance(LOCKED_ROUNDS)
        scenario = pinned[0] if pinned else self.rng.choices(
            ("saves", "win", "loss", "menu", "play", "fresh", "highscore", "answer", "gift"),
            (30, 16, 12, 0 if locked else 10, 8, 6, 6, 8, 4))[0]
        if scenario == "fresh":
            # A first start: the store itself is made while the kill may come.
            shutil.rmtree(self.data_dir, ignore_errors=True)
            self.device_id = None
            store = {}
        if scenario in ("win", "answer", "gift"):
            store = self.fixture(store, left=2, seconds=300)
        elif scenario == "loss":
            store = self.fixture(store, left=self.rng.randrange(2, 40, 2), seconds=0)
        self.history = [dict(store)]
        self.targets = {"loading", "save"} | {"win": {"win"}, "loss": {"loss"}, "menu": {"switch", "rate"},
                                              "answer": {"answer", "win"}, "gift": {"answer", "win"}}.get(scenario, set())
        self.target = self.rng.choice(sorted(self.targets)) if STRACE and self.chance(55) else None
        self.pinned_kill = pinned[2:] if pinned else None
        if pinned:
            self.target = pinned[1]
        self.note("round %s, kill %s%s" % (scenario, self.target or "at a random moment",
                                           ", another client taking the lock" if locked else ""))

        self.injected = "no write (the writer was not reached)"
        wrapper = ()
        if self.target == "loading":
            wrapper = self.tracer_args(None)
        seed = self.rng.randrange(1, 1 << 30)
        url = self.server.url if scenario in ("answer", "gift") else self.url
        self.game = Game(self.data_dir, seed, ["--highscore-url", url],
                         log_path=os.path.join(self.work, "game.stderr"), wrapper=wrapper, read_timeout=60)
        self.game_pid = None
        self.killed_by = None
        self.armed_at = None
        self.armed_missed = False
        # A round whose traced writer never writes ends by the timer too.
        delay = self.rng.uniform(0.01, 2.5) if self.target is None else 5.0
        if locked:
            self.locker = LockHolder(os.path.join(self.data_dir, "settings.db"), self.rng)
            self.stats["rounds with another client taking the lock"] += 1
        timer = threading.Timer(delay, self.kill_now, kwargs={"by": "the timer"})
        timer.start()
        try:
            self.drive(scenario, store)
            self.kill_now()  # the scenario ran out before the kill came
            self.stats["kills after the scenario"] += 1
        except (GameEnded, Killed):
            pass
        finally:
            timer.cancel()
            if self.locker:
                self.locker.stop()
                self.stats["  locks taken by the other client"] += self.locker.holds
                self.locker = None
        self.finish_round()

    # ---------------------------------------------------------------- killing

    def tracer_args(self, pid):
        # A commit writes a frame header, then the page, then syncs (after a
        # checkpoint the log's own header and a sync come first).
        syscall, nth = self.pinned_kill or self.rng.choice((("pwrite64", 1), ("pwrite64", 2), ("fdatasync", 1)))
        self.injected = "%s #%d" % (syscall, nth)
        args = [STRACE, "-o", "/dev/null", "-e", "trace=" + syscall,
                "-e", "inject=%s:signal=KILL:when=%d" % (syscall, nth)]
        if pid is None:
            # From the start: the loading scene's launch counter is the first
            # group the game writes; the store's own set-up comes before it.
            nth += 2 * self.rng.randrange(0, 3)
            args[-1] = "inject=%s:signal=KILL:when=%d" % (syscall, nth)
            self.injected = "%s #%d from the start" % (syscall, nth)
            return args
        return args + ["-p", str(pid)]

    def pid(self):
        """The game's own process (under a tracer from the start it is the
        tracer's child)."""
        if self.game_pid:
            return self.game_pid
        if self.target != "loading":
            self.game_pid = self.game.pid
            return self.game_pid
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                with open("/proc/%d/task/%d/children" % (self.game.pid, self.game.pid)) as f:
                    children = f.read().split()
                if children:
                    self.game_pid = int(children[0])
                    return self.game_pid
            except OSError:
                return None
            time.sleep(0.005)
        return None

    def arm(self, writer):
        """When this writer is the round's target, attach the tracer that
        kills the game inside it."""
        if self.target != writer or self.tracer or writer == "loading":
            return
        pid = self.pid()
        self.tracer = subprocess.Popen(self.tracer_args(pid), stderr=subprocess.PIPE)
        # The tracer says "attached" once the game has stopped for it; the
        # game's next system call is already counted.
        ready, _, _ = select.select([self.tracer.stderr], [], [], 10)
        line = self.tracer.stderr.readline() if ready else b""
        if b"attached" not in line:
            self.fail("the tracer did not attach to the game: %r" % line)
        self.note("tracer armed: SIGKILL at %s" % self.injected)

    def kill_now(self, by="the driver"):
        self.killed_by = by
        pid = self.pid()
        if pid:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def finish_round(self):
        # The game dies by SIGKILL; whatever else ended it is a fault.
        try:
            code = self.game.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.kill_now()
            self.fail("the game outlived its SIGKILL")
        # Nobody here sent the kill: the tracer's injection did.
        self.tracer_fired = self.killed_by is None
        if self.tracer:
            try:
                self.tracer.terminate()
                self.tracer.wait(timeout=10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                self.tracer.kill()
            self.tracer.stderr.close()
            self.tracer = None
        game_code = code
        if self.target == "loading" and code != 0:
            game_code = -signal.SIGKILL if code in (128 + signal.SIGKILL, -signal.SIGKILL) else code
        if game_code != -signal.SIGKILL:
            self.fail("the game ended with status %s instead of the kill\n%s" % (code, self.game.stderr_tail()))
        self.game.kill()
        self.stats["kills"] += 1

        # A kill in the first moments of a fresh start may come before the
        # game has made its data folder: nothing there, nothing moved.
        present = os.listdir(self.data_dir) if os.path.isdir(self.data_dir) else []
        moved = [n for n in present if n.startswith("settings.db") and
                 n not in ("settings.db", "settings.db-wal", "settings.db-shm", "settings.db-journal")]
        if moved:
            self.fail("the store was moved aside as unreadable after a kill: %s" % moved)
        self.check_device_id()
        after = read_store(self.data_dir)
        problem = whole_problems(after)
        if problem:
            self.fail("after the kill the store is not whole: %s" % problem)
        candidates = self.history[-2:]
        for i, want in enumerate(reversed(candidates)):
            if self.matches(after, want):
                outcome = "the new group" if i == 0 else "the group before the last writer"
                break
        else:
            lines = []
            for key in sorted(set(after) | set(self.history[-1])):
                if after.get(key) != self.history[-1].get(key):
                    lines.append("%s: %r (expected %r)" % (key, after.get(key), self.history[-1].get(key)))
            self.fail("after the kill the store is neither the last group nor the one before:\n  " +
                      "\n  ".join(lines))
        if self.target:
            self.stats["kills by a tracer armed at the %s writer" % self.target] += 1
            fired = ("not reached; killed by %s" % self.killed_by if not self.tracer_fired else
                     "fired in a later writer" if self.armed_missed else "fired")
            self.stats["  %s writer, SIGKILL at %s (%s): %s" % (self.target, self.injected, fired, outcome)] += 1
        else:
            self.stats["kills at a random moment"] += 1
        self.stats["stores holding " + outcome] += 1

    def check_device_id(self):
        """Made once, written aside and renamed: after any kill the file is
        absent or whole, and once there it never changes."""
        try:
            with open(os.path.join(self.data_dir, "device-id")) as f:
                text = f.read()
        except FileNotFoundError:
            if self.device_id:
                self.fail("the device identifier %s vanished after a kill" % self.device_id)
            return
        ident = text.strip()
        if len(ident) != 32 or set(ident) - set("0123456789abcdef"):
            self.fail("after a kill the device identifier file holds %r" % text)
        if self.device_id and ident != self.device_id:
            self.fail("the device identifier changed from %s to %s" % (self.device_id, ident))
        if not self.device_id:
            self.stats["device identifiers made"] += 1
        self.device_id = ident

    @staticmethod
    def matches(store, want):
        if set(store) != set(want):
            return False
        for key, value in want.items():
            if callable(value):
                if not value(store[key], store):
                    return False
            elif store[key] != value:
                return False
        return True

    # ---------------------------------------------------------------- fixtures

    def fixture(self, store, left, seconds):
        """A saved level close to its end, written while no game runs."""
        kinds, flags = random_board(self.rng, left)
        rows = dict(store)
        level = rows.get("level", 1)
        rows.update({"conti": 1, "win": 0, "save_str": save_text(kinds), "save_bool": flags, "time": seconds,
                     "level": level, "moveType": rows.get("moveType", 0), "change": rows.get("change", 10),
                     "score": rows.get("score", 0) + self.rng.randrange(0, 50) * 10})
        write_store(self.data_dir, rows)
        self.note("fixture: %d tiles, %d s" % (left, seconds))
        return read_store(self.data_dir)

    # ---------------------------------------------------------------- writers

    def expect(self, writer, changes):
        """Records the group the next writer must leave, before it runs."""
        group = dict(self.history[-1])
        group.update(changes)
        self.history.append(group)
        # A group that changes nothing writes nothing: no kill can land in it.
        if group != self.history[-2]:
            self.arm(writer)
            self.armed_at = len(self.history)

    def confirm(self, where):
        if self.tracer and self.armed_at == len(self.history):
            self.armed_missed = True  # the armed writer is done and the game lives
        store = read_store(self.data_dir)
        if self.locker:
            # The group may be waiting for the other client's lock: frames
            # go on until it is through.
            deadline = time.monotonic() + GROUP_WAIT
            if not self.matches(store, self.history[-1]):
                self.stats["  writers whose group waited for the other client's lock"] += 1
            while not self.matches(store, self.history[-1]) and time.monotonic() < deadline:
                self.send("frames 2")
                self.dump()
                time.sleep(0.05)
                store = read_store(self.data_dir)
        if not self.matches(store, self.history[-1]):
            wrong = ["%s: %r, expected %r" % (k, store.get(k), self.history[-1].get(k))
                     for k in sorted(set(store) | set(self.history[-1])) if store.get(k) != self.history[-1].get(k)]
            self.fail("%s: the store does not hold the writer's group:\n  %s" % (where, "\n  ".join(wrong)))
        self.history[-1] = store  # exact from here on
        self.stats["writers confirmed (%s)" % where] += 1

    # ---------------------------------------------------------------- driving

    def drive(self, scenario, store):
        rate = store.get("save_rate", 0)
        if rate != -1:
            self.expect("loading", {"save_rate": rate + 1})
        self.send('until 300 scene == "menu"')
        state = self.dump()
        self.confirm("loading")
        wrong = loaded_mismatch(state, read_store(self.data_dir))
        if wrong:
            self.fail("the menu did not load the store:\n  " + "\n  ".join(wrong))
        if scenario == "menu":
            state = self.menu_writers(state)
        elif scenario == "answer":
            state = self.answer(state, "menu")
        elif scenario == "highscore":
            # The first submission makes the device identifier; the answer
            # (a refused connection) writes nothing.
            self.send("wait 0.7", "click bt-highscore", "frames 2", "click bt-highscore", "wait 0.5")
            state = self.dump()
        state = self.enter_play(state)
        if scenario in ("win", "answer", "gift"):
            state = self.win(state, submit=scenario in ("answer", "gift"))
        elif scenario == "play":
            for _ in range(self.rng.randrange(3, 15)):
                state = self.touch_or_match(state)
        # Until the kill: the timer or the tracer ends every round.
        for _ in range(100000):
            state = self.save_cycle(state)

    def enter_play(self, menu_state):
        store = read_store(self.data_dir)
        self.send("wait 0.7", "click bt-play", 'until 30 scene == "play"')
        state = self.dump()
        play = state["play"]
        if store.get("conti", 0) == 1:
            self.stats["play scenes resumed from the store"] += 1
            if play["visible"] != store["save_bool"]:
                self.fail("the restart shows %s, the save holds %s" % (play["visible"], store["save_bool"]))
            problem = reshuffle_problem(play["tags"], play["visible"], store)
            if problem and problem != "shuffled":
                self.fail(problem)
            for what, shown, want in (("level", play["level_label"], str(store["level"])),
                                      ("hints", play["change_label"], str(store["change"])),
                                      ("seconds", play["timer"]["timePresent"], store["time"])):
                if shown != want:
                    self.fail("the restart resumed %s %r, the save holds %r" % (what, shown, want))
        else:
            self.stats["play scenes dealt from the store"] += 1
            level = store.get("level", 1)
            if play["visible"] != "1" * CELLS or play["level_label"] != str(level):
                self.fail("the restart dealt %d tiles at level %s, the store holds level %d" %
                          (play["visible"].count("1"), play["level_label"], level))
        problem = kinds_pair_up(play["tags"], play["visible"])
        if problem:
            self.fail("the restart's board: " + problem)
        if play["timer"]["timePresent"] <= LOSS_SOON:
            # Saves keep the seconds left, so a chain of them runs a level
            # down; a resumed level about to be lost goes the loss's way.
            return self.loss(state)
        return state

    def save_cycle(self, state):
        if state["scene"] == "menu":
            state = self.enter_play(state)
        if state["play"]["dialog"] is None:
            if self.chance(35):
                self.send("until 10 play.status == 2")
                state = self.touch_or_match(self.dump())
            self.send("wait 0.6", "click bt-pause")
        self.send("wait 0.5")
        paused = self.dump()
        play = paused["play"]
        if play["dialog"] != 0:
            self.fail("the pause button opened %r" % play["dialog"])
        group = {key: memory_value(paused, key) for key in ("level", "moveType", "change", "score")}
        group.update({"conti": 1, "win": 0, "time": int(play["timer"]["timePresent"]),
                      "save_bool": play["visible"], "save_str": save_text(play["tags"])})
        self.expect("save", group)
        self.send("click bt-back", 'until 30 scene == "menu"')
        state = self.dump()
        self.confirm("save")
        return state

    def touch_or_match(self, state):
        play = state["play"]
        if play["visible"].count("1") == 2:
            return self.win(state)  # the last pair is a writer too
        if play["status"] == 2 and self.chance(70):
            pair = first_pair(play["tags"], play["visible"])
            if pair:
                self.send(*("cell %d %d" % p for p in pair), "until 5 play.moveTime == -1")
                return self.dump()
        self.send("cell %d %d" % (self.rng.randrange(0, COLUMNS), self.rng.randrange(0, ROWS)))
        return self.dump()

    def answer(self, state, where):
        """A good answer of the highscore server: its text and rank, and in
        play its gift link too, are one group in the store."""
        first = self.server.answered + 1
        # A request of a game killed just before may still be answered, so
        # the answer is the first one or a later one: all its parts agree.
        def number(text):
            return int(text[len("answer "):]) if isinstance(text, str) and text.startswith("answer ") else -1

        def agrees(value, store):
            n = number(store.get("inform"))
            body = answer_for(n)
            return n >= first and store.get("rank") == body["R"] and (
                where == "menu" or (store.get("gift") == body["Gf"] and store.get("has_gift") == 1))

        group = {"inform": agrees, "rank": agrees}
        if where == "dialog":
            group.update({"has_gift": agrees, "gift": agrees})
        self.expect("answer", group)
        if where == "menu":
            self.send("wait 0.7")
        self.send("click bt-highscore" if where == "menu" else "click bt-submit")
        # In wall time: a lock held by another client delays the group (and
        # the memory with it) by seconds that scripted frames outrun.
        deadline = time.monotonic() + 10 + GROUP_WAIT
        while True:
            self.send("frames 3")
            state = self.dump()
            if state["data"]["rank"] >= answer_for(first)["R"]:
                break
            if time.monotonic() > deadline:
                self.fail("no answer stored within %d s: rank %s" % (10 + GROUP_WAIT, state["data"]["rank"]))
            time.sleep(0.01)
        self.confirm("answer")
        return state

    def win(self, state, submit=False):
        self.send("until 10 play.status == 2")
        state = self.dump()
        play, data = state["play"], state["data"]
        pair = first_pair(play["tags"], play["visible"])
        if not pair or play["visible"].count("1") != 2:
            self.fail("the two-tile save resumed as %s" % play["visible"])
        level = data["level"]
        score = data["score"] + 10
        group = {"win": 1, "conti": 0, "level": level + 1, "score": score, "lastscore": score,
                 "change": data["change"] + (1 if level % 2 == 0 else 0)}
        if score > data["highscore"]:
            group["highscore"] = score  # stored only when beaten
        self.expect("win", group)
        self.send(*("cell %d %d" % p for p in pair), "until 5 play.dialog == 1")
        self.dump()
        self.confirm("win")
        if submit:
            self.send("wait 0.5")
            self.answer(state, "dialog")
        self.send("wait 0.5", "click bt-next", "until 30 play.dialog == null")
        state = self.dump()
        if state["play"]["visible"] != "1" * CELLS or state["play"]["level_label"] != str(level + 1):
            self.fail("next dealt %d tiles at level %s" % (state["play"]["visible"].count("1"),
                                                            state["play"]["level_label"]))
        return state

    def loss(self, state):
        data = state["data"]
        group = dict(FIRST_START)
        if data["score"] > data["highscore"]:
            group["highscore"] = data["score"]
        self.expect("loss", group)
        self.send("until %d play.dialog == 2" % (LOSS_SOON + 10))
        self.dump()
        self.confirm("loss")
        self.send("wait 0.5", "click bt-replay", "until 30 play.dialog == null")
        state = self.dump()
        if state["play"]["level_label"] != "1":
            self.fail("replay after a loss dealt level %s" % state["play"]["level_label"])
        return state

    def menu_writers(self, state):
        self.send("wait 0.7", "click bt-setting", "wait 0.6")
        for name in ("sound", "music"):
            if self.chance(60):
                self.expect("switch", {name: 0 if state["audio"][name] else 1})
                self.send("click bt-%s-%s" % (name, "o" if state["audio"][name] else "f"))
                state = self.dump()
                self.confirm("switch")
        self.send("tap 10 10", "wait 0.6")
        rate = state["data"]["rate"]
        if rate > 5:
            self.expect("rate", {"save_rate": 0})
        self.send("key back", "wait 0.6")
        state = self.dump()
        if rate > 5:
            self.confirm("rate")
        self.send("tap 10 10", "wait 0.6")
        return self.dump()


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    work, kills, wall = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    seed = int(os.environ.get("MIRRAPEL_CRASH_SEED") or random.SystemRandom().randrange(1, 1 << 31))
    crash = Crash(work, kills, wall, seed)
    try:
        used = crash.run()
    except Fault as fault:
        crash.server.stop()
        if crash.game:
            crash.kill_now()
        print("FAIL: %s" % fault)
        print("  seed %d (MIRRAPEL_CRASH_SEED=%d reruns it); last steps:" % (seed, seed))
        for line in crash.recent:
            print("    " + line)
        sys.exit(1)
    crash.server.stop()
    print("crash_safety: %d kills in %.0f s" % (crash.stats["kills"], used))
    for key in sorted(crash.stats):
        print("  %-48s %d" % (key, crash.stats[key]))
    if crash.stats["kills"] == 0:
        print("FAIL: no kill within the time")
        sys.exit(1)


if __name__ == "__main__":
    main()
