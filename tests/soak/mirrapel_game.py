"""Shared pieces of the stress drivers: the game process driven through
`--script -`, an independent link search over the dumped board, and the
settings store read straight from SQLite.

Standard library only; every wait is bounded so that a hung game fails a
run instead of stalling it.
"""

import json
import os
import select
import signal
import socket
import sqlite3
import subprocess
import time

COLUMNS, ROWS = 16, 8
CELLS = COLUMNS * ROWS
DEFAULT_CHANGE = 10
WELCOME = "Welcome to Brackwood ! Wish you enjoy our games."


class Fault(Exception):
    """A broken invariant of the game (not of the driver)."""


class GameEnded(Exception):
    """The game process ended while the driver still talked to it."""

    def __init__(self, code):
        super().__init__("the game ended with exit status %s" % code)
        self.code = code


class Game:
    """One game process with its commands on standard input."""

    def __init__(self, data_dir, seed, extra=(), log_path=None, read_timeout=120, wrapper=()):
        """`wrapper` runs the game under another program (a tracer)."""
        binary = os.environ["MIRRAPEL"]
        self.log_path = log_path or os.path.join(data_dir + ".stderr")
        self.log = open(self.log_path, "ab")
        self.proc = subprocess.Popen(
            [*wrapper, binary, "--headless", "--seed", str(seed), "--script", "-", "--data-dir", data_dir, *extra],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log)
        self.read_timeout = read_timeout
        self.buffer = b""
        self.pid = self.proc.pid

    def send(self, *lines):
        try:
            self.proc.stdin.write("".join(line + "\n" for line in lines).encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, ValueError):
            raise GameEnded(self.proc.wait(timeout=30))

    def _line(self):
        deadline = time.monotonic() + self.read_timeout
        fd = self.proc.stdout.fileno()
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                self.kill()
                raise Fault("the game gave no answer within %d s of wall time" % self.read_timeout)
            ready, _, _ = select.select([fd], [], [], left)
            if not ready:
                continue
            chunk = os.read(fd, 1 << 16)
            if not chunk:
                raise GameEnded(self.proc.wait(timeout=30))
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line

    def dump(self):
        self.send("dump -")
        return json.loads(self._line())

    def quit(self):
        """Ends the run the scripted way; the exit status must be 0."""
        try:
            self.send("quit")
            self.proc.stdin.close()
        except GameEnded:
            pass
        code = self.proc.wait(timeout=60)
        self.log.close()
        return code

    def wait_exit(self, timeout=60):
        try:
            self.proc.stdin.close()
        except (BrokenPipeError, ValueError):
            pass
        code = self.proc.wait(timeout=timeout)
        self.log.close()
        return code

    def kill(self):
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGKILL)
        self.proc.wait(timeout=30)
        for stream in (self.proc.stdin, self.proc.stdout):
            try:
                stream.close()
            except (BrokenPipeError, OSError):
                pass
        self.log.close()

    def sanitized(self):
        """True when the game runs with AddressSanitizer (a sanitizer build)."""
        if not hasattr(self, "_sanitized"):
            try:
                with open("/proc/%d/maps" % self.pid) as f:
                    self._sanitized = "libasan" in f.read()
            except OSError:
                return False
        return self._sanitized

    def rss_mb(self):
        """Resident memory of the game process in MB (0 once it is gone)."""
        try:
            with open("/proc/%d/status" % self.pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1]) // 1024
        except OSError:
            pass
        return 0

    def stderr_tail(self, lines=15):
        try:
            with open(self.log_path, "rb") as f:
                return b"\n".join(f.read().splitlines()[-lines:]).decode(errors="replace")
        except OSError:
            return ""


def closed_loopback_url():
    """A loopback address nobody listens on: submissions fail at once and
    nothing leaves the machine."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return "http://127.0.0.1:%d/hscore4" % port


# ---------------------------------------------------------------- the board

def filled_grid(visible):
    return [[visible[c * ROWS + r] == "1" for r in range(ROWS)] for c in range(COLUMNS)]


def _free(filled, c, r):
    if 0 <= c < COLUMNS and 0 <= r < ROWS:
        return not filled[c][r]
    return -1 <= c <= COLUMNS and -1 <= r <= ROWS


def _sight(filled, p):
    """p and the free cells seen from p along the four axis directions."""
    seen = [p]
    for dc, dr in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        c, r = p[0] + dc, p[1] + dr
        while _free(filled, c, r):
            seen.append((c, r))
            c, r = c + dc, r + dr
    return seen


def _clear_between(filled, p, q):
    if p[0] == q[0]:
        lo, hi = sorted((p[1], q[1]))
        return all(_free(filled, p[0], r) for r in range(lo + 1, hi))
    if p[1] == q[1]:
        lo, hi = sorted((p[0], q[0]))
        return all(_free(filled, c, p[1]) for c in range(lo + 1, hi))
    return False


def linkable(filled, a, b):
    """At most three straight segments from a to b through free cells.

    Written apart from the game's search: a path with two turns has its
    middle segment between a cell seen from a and a cell seen from b.
    """
    if a == b:
        return False
    near_b = set(_sight(filled, b))
    for p in _sight(filled, a):
        if p in near_b:
            return True  # one corner (or none, when p is a or b)
        for q in near_b:
            if (p[0] == q[0] or p[1] == q[1]) and _clear_between(filled, p, q):
                return True
    return False


def kinds_pair_up(tags, visible):
    """None when every kind on the board is there an even number of times."""
    counts = {}
    for tag, shown in zip(tags, visible):
        if shown == "1":
            if not 0 <= tag <= 47:
                return "a visible tile has kind %d" % tag
            counts[tag] = counts.get(tag, 0) + 1
    odd = sorted(k for k, n in counts.items() if n % 2)
    return "kinds %s are on the board an odd number of times" % odd if odd else None


def first_pair(tags, visible):
    """The first linkable pair in the order the game's move search tries them
    (rows upward, columns rightward; the partner in the same row or above)."""
    filled = filled_grid(visible)
    for r1 in range(ROWS):
        for c1 in range(COLUMNS):
            if not filled[c1][r1]:
                continue
            kind = tags[c1 * ROWS + r1]
            for c2 in range(COLUMNS):
                for r2 in range(r1, ROWS):
                    if (c2, r2) == (c1, r1) or not filled[c2][r2] or tags[c2 * ROWS + r2] != kind:
                        continue
                    if linkable(filled, (c1, r1), (c2, r2)):
                        return (c1, r1), (c2, r2)
    return None


def all_pairs(tags, visible):
    filled = filled_grid(visible)
    cells = [(c, r) for c in range(COLUMNS) for r in range(ROWS) if filled[c][r]]
    found = []
    for i, a in enumerate(cells):
        for b in cells[i + 1:]:
            if tags[a[0] * ROWS + a[1]] == tags[b[0] * ROWS + b[1]] and linkable(filled, a, b):
                found.append((a, b))
    return found


def shift_lines(mode):
    """The lines a board-shift mode compacts, each from its target end out."""
    columns_up = [[(c, r) for r in range(ROWS - 1, -1, -1)] for c in range(COLUMNS)]
    columns_down = [[(c, r) for r in range(ROWS)] for c in range(COLUMNS)]
    rows_right = [[(c, r) for c in range(COLUMNS - 1, -1, -1)] for r in range(ROWS)]
    rows_left = [[(c, r) for c in range(COLUMNS)] for r in range(ROWS)]
    return {
        2: columns_up, 3: columns_down, 4: rows_right, 5: rows_left,
        6: [line[:4] for line in columns_up] + [line[:4] for line in columns_down],
        7: [line[:8] for line in rows_right] + [line[:8] for line in rows_left],
    }.get(mode, [])


def after_match(tags, visible, pair, mode):
    """The board a match leaves once its shift is done: {cell index: kind}
    of the occupied cells. Every line keeps the order of its tiles."""
    board = {i: tags[i] for i in range(CELLS) if visible[i] == "1"}
    for c, r in pair:
        del board[c * ROWS + r]
    for line in shift_lines(mode):
        cells = [c * ROWS + r for c, r in line]
        kinds = [board.pop(i) for i in cells if i in board]
        for i, kind in zip(cells, kinds):
            board[i] = kind
    return board


def board_of(tags, visible):
    return {i: tags[i] for i in range(CELLS) if visible[i] == "1"}


def kind_count(level):
    """Kinds dealt on a level: 30 up to level 7, then more every 7 levels."""
    steps = [(7, 30), (14, 32), (21, 34), (28, 35), (35, 36), (42, 37), (49, 38), (56, 39), (63, 40), (70, 42)]
    for last, kinds in steps:
        if level <= last:
            return kinds
    return 43


def deal_kinds(level):
    """The multiset of a new deal: pairs of i mod kindCount for 64 pairs."""
    counts = {}
    for i in range(CELLS // 2):
        kind = i % kind_count(level)
        counts[kind] = counts.get(kind, 0) + 2
    return counts


def reshuffle_problem(tags, visible, store):
    """A resumed board keeps the saved kinds, unless the save had no move:
    then it is dealt again over the same cells (its "NOT MOVE" toast is at
    once replaced by the level's). None, or what is wrong; "shuffled" when
    it was rightly dealt again."""
    if save_text(tags) == store["save_str"]:
        return None
    saved = [int(k) for k in store["save_str"].split(",")[:-1]]
    if first_pair(saved, store["save_bool"]) is not None:
        return "the resumed kinds differ from a save that had a move"
    shown = sorted(t for t, v in zip(tags, visible) if v == "1")
    kept = sorted(t for t, v in zip(saved, store["save_bool"]) if v == "1")
    if shown != kept:
        return "a resumed board without a move was dealt other kinds: %s, saved %s" % (shown, kept)
    return "shuffled"


def save_text(tags):
    return "".join("%d," % t for t in tags)


def saved_board(tiles):
    """The stored keys of a saved board holding only `tiles` ({(c, r): kind})."""
    kinds = [47] * CELLS
    flags = ["0"] * CELLS
    for (c, r), kind in tiles.items():
        kinds[c * ROWS + r] = kind
        flags[c * ROWS + r] = "1"
    return {"save_str": save_text(kinds), "save_bool": "".join(flags)}


# ---------------------------------------------------------------- the store

def read_store(data_dir):
    """Every stored key and value. Opening recovers a WAL left by a killed
    game, exactly as the game's own next start would."""
    path = os.path.join(data_dir, "settings.db")
    if not os.path.exists(path):
        return {}
    db = sqlite3.connect(path, timeout=10)
    try:
        return dict(db.execute("select key, value from settings"))
    except sqlite3.OperationalError as e:
        if "no such table" in str(e):
            return {}
        raise
    finally:
        db.close()


def write_store(data_dir, rows):
    """Replaces the store by `rows` (a fixture written while no game runs)."""
    os.makedirs(data_dir, exist_ok=True)
    path = os.path.join(data_dir, "settings.db")
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID")
    db.execute("DELETE FROM settings")
    db.executemany("INSERT INTO settings VALUES (?, ?)", sorted(rows.items()))
    db.commit()
    db.close()


# The keys each writer stores and the members of the dump that hold them.
KEY_MEMBER = {
    "highscore": ("data", "highscore"), "lastscore": ("data", "lastscore"), "rank": ("data", "rank"),
    "inform": ("data", "inform"), "gift": ("data", "gift_url"), "has_gift": ("data", "hasGift"),
    "conti": ("data", "conti"), "win": ("data", "win"), "score": ("data", "score"),
    "change": ("data", "change"), "moveType": ("data", "moveType"), "level": ("data", "level"),
    "time": ("data", "time"), "save_bool": ("data", "save_bool"), "save_str": ("data", "save_str"),
    "sound": ("audio", "sound"), "music": ("audio", "music"), "save_rate": ("data", "rate"),
}
DEFAULTS = {
    "highscore": 0, "lastscore": 0, "rank": 0, "inform": WELCOME, "gift": "", "has_gift": 0,
    "conti": 0, "win": 0, "score": 0, "change": DEFAULT_CHANGE, "moveType": 0, "level": 1, "time": 0,
    "save_bool": "", "save_str": "", "sound": 1, "music": 1, "save_rate": 0,
}
SAVE_KEYS = ("conti", "level", "moveType", "change", "score", "time", "save_bool", "save_str", "win")
WIN_KEYS = ("win", "change", "level", "score", "conti", "highscore", "lastscore")
LOSS_KEYS = ("conti", "win", "level", "moveType", "change", "score", "lastscore", "time",
             "save_bool", "save_str", "highscore")
FIRST_START = {"conti": 0, "win": 0, "level": 1, "moveType": 0, "change": DEFAULT_CHANGE, "score": 0,
               "lastscore": 0, "time": 0, "save_bool": "", "save_str": ""}


def stored_form(value):
    """A dump value as the store holds it (booleans are integers)."""
    return int(value) if isinstance(value, bool) else value


def memory_value(state, key):
    part, member = KEY_MEMBER[key]
    return stored_form(state[part][member])


def loaded_mismatch(state, store):
    """The menu loads every key: what memory holds after that must be the
    store's value, or the default of an absent key."""
    wrong = []
    for key in KEY_MEMBER:
        if key == "save_rate":
            continue  # read by the loading scene only, once per start
        want = store.get(key, DEFAULTS[key])
        if memory_value(state, key) != want:
            wrong.append("%s: memory %r, store %r" % (key, memory_value(state, key), want))
    return wrong


def save_problems(store):
    """A save ("conti" true) must be whole: 128 kinds, 128 flags, pairs."""
    if store.get("conti", 0) != 1:
        return None
    text, flags = store.get("save_str", ""), store.get("save_bool", "")
    if not isinstance(text, str) or not isinstance(flags, str):
        return "saved board of another type"
    fields = text.split(",")
    if len(fields) != CELLS + 1 or fields[-1] != "":
        return "save_str holds %d fields" % (len(fields) - 1)
    try:
        kinds = [int(f) for f in fields[:-1]]
    except ValueError:
        return "save_str holds a field that is no number"
    if len(flags) != CELLS or set(flags) - {"0", "1"}:
        return "save_bool is %r" % flags
    if store.get("win", 0) != 0:
        return "a save with win true"
    return kinds_pair_up(kinds, flags)
