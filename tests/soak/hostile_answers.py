#!/usr/bin/env python3
"""The game against a highscore server whose status-600 message is hostile,
and against an address that carries a password.

For each message (almost 1 MiB of text, control characters with terminal
escapes, bidirectional overrides and invalid UTF-8, and an empty one) the
game submits from the menu and must

  - show one toast of at most 200 characters, with no control character,
    no bidirectional control, no invalid UTF-8 (U+FFFD in its place), and
    the generic "Network Error !" for an empty message;
  - keep its memory: the anonymous resident size (the heap, where an
    answer's text goes) a few seconds into the toast is at most MEMORY_MIB
    above the size before the submission (printed; not checked in a
    sanitizer build, whose allocator keeps freed memory). Not the whole
    resident size: the first submission loads libcurl and the TLS
    libraries, whose mapped files are no part of the answer;
  - keep its frames: the poll that hands the answer over returns within
    ANSWER_POLL_WALL (printed with the ordinary poll).

A good answer whose information text is almost 1 MiB (with a newer version,
so the banner shows it too) is held to the same memory and frame bounds,
and the text the menu shows, stores and puts in the banner is at most
INFORM_CHARACTERS clean characters.

Then the game submits to http://player:PASSWORD@127.0.0.1:PORT/hscore4
(nobody listens), once without and once with --verbose, and the password
and the user name appear nowhere: not on standard error, not in the dumps
on standard output, not in any file of the data folder. With --verbose the
log line of the failed request itself is there, without them; without it,
standard error holds the start-up line alone.

  hostile_answers.py WORK_DIR
"""

import os
import sys
import time
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_server import FaultServer  # noqa: E402
from mirrapel_game import Fault, Game, closed_loopback_url, write_store  # noqa: E402

HIDE = {"method": "showLoading", "args": [False]}
MEMORY_MIB = 6
ANSWER_POLL_WALL = 0.5
TOAST_CHARACTERS = 200
INFORM_CHARACTERS = 300
PASSWORD = "s3cr3t-Pa55"
USER = "player"
BIDI = {0x061C, 0x200E, 0x200F, *range(0x202A, 0x202F), *range(0x2066, 0x206A)}


def fail(message):
    raise Fault(message)


def rss_kib(pid, field="RssAnon"):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def poll_until_hidden(game, limit=45):
    calls, polls, start = [], [], time.monotonic()
    while HIDE not in calls:
        if time.monotonic() - start > limit:
            fail("no answer after %d s: %s" % (limit, calls))
        t = time.monotonic()
        game.send("frames 3")
        state = game.dump()
        polls.append(time.monotonic() - t)
        calls += state["host"]
    return calls, polls


def toast_problems(text, limit=TOAST_CHARACTERS):
    if len(text) > limit:
        return "%d characters" % len(text)
    for ch in text:
        cp = ord(ch)
        if cp < 0x20 or 0x7F <= cp <= 0x9F:
            return "control character U+%04X" % cp
        if cp in BIDI:
            return "bidirectional control U+%04X" % cp
        if unicodedata.category(ch) == "Cs":
            return "a lone surrogate"
    return None


def hostile(work, mode):
    data_dir = os.path.join(work, mode)
    write_store(data_dir, {"highscore": 1234, "rank": 7, "inform": "kept"})
    server = FaultServer(mode)
    game = Game(data_dir, 7, ["--highscore-url", server.url], log_path=os.path.join(work, mode + ".stderr"),
                read_timeout=90)
    try:
        game.send('until 300 scene == "menu"', "wait 1")
        game.dump()
        before = rss_kib(game.pid)
        game.send("click bt-highscore")
        calls, polls = poll_until_hidden(game)
        if mode == "huge-inform":
            game.send("frames 2")
            state = game.dump()
            calls += state["host"]
            banner = [c["args"][0] for c in calls if c["method"] == "showNotification"]
            text = state["data"]["inform"]
            for shown in [text, state["menu"]["inform_label"]] + banner:
                problem = toast_problems(shown, INFORM_CHARACTERS)
                if problem or not shown.startswith("News[2J x"):
                    fail("%s: the information text holds %s: %r" % (mode, problem, shown[:80]))
            if len(banner) != 1 or banner[0] != text:
                fail("%s: the banner showed %s" % (mode, [b[:40] for b in banner]))
        toasts = [c["args"] for c in calls if c["method"] == "showToast"]
        if mode == "huge-inform":
            if toasts:
                fail("%s: a good answer showed the toasts %s" % (mode, toasts))
            text = state["data"]["inform"]
        else:
            if len(toasts) != 1 or toasts[0][1] is not True:
                fail("%s: the toasts were %s" % (mode, toasts))
            text = toasts[0][0]
        problem = toast_problems(text, INFORM_CHARACTERS if mode == "huge-inform" else TOAST_CHARACTERS)
        if problem:
            fail("%s: the toast holds %s: %r" % (mode, problem, text[:80]))
        if mode == "600-empty" and text != "Network Error !":
            fail("%s: an empty message showed %r" % (mode, text))
        if mode == "600-huge" and not (len(text) == TOAST_CHARACTERS and text.startswith("Maintenance tonight.")
                                        and text.endswith("\u2026")):
            fail("%s: the cut message is %r" % (mode, text))
        if mode == "600-hostile":
            for part in ("Score saved", "evil", "ok", "\ufffd", "end"):
                if part not in text:
                    fail("%s: %r lost %r" % (mode, text, part))
        # The toast on screen for a while, drawn every frame.
        game.send("wait 2")
        state = game.dump()
        after = rss_kib(game.pid)
        grown = (after - before) / 1024.0
        answer_poll, usual = polls[-1], sorted(polls)[len(polls) // 2]
        sanitized = game.sanitized()
        if not sanitized and grown > MEMORY_MIB:
            fail("%s: anonymous memory grew by %.1f MiB with the toast (more than %d)" % (mode, grown, MEMORY_MIB))
        if answer_poll > ANSWER_POLL_WALL and not sanitized:
            fail("%s: the poll that handed the answer over took %.2f s" % (mode, answer_poll))
        if state["data"]["rank"] != (3 if mode == "huge-inform" else 7):
            fail("%s: the rank is %s" % (mode, state["data"]["rank"]))
        if game.quit() != 0:
            fail("%s: the game did not end cleanly" % mode)
        return text, grown, answer_poll, usual, sanitized
    finally:
        if game.proc.poll() is None:
            game.kill()
        server.stop()


def no_secret(work, verbose):
    name = "secret-verbose" if verbose else "secret"
    data_dir = os.path.join(work, name)
    url = closed_loopback_url().replace("http://", "http://%s:%s@" % (USER, PASSWORD))
    log_path = os.path.join(work, name + ".stderr")
    extra = ["--highscore-url", url] + (["--verbose"] if verbose else [])
    game = Game(data_dir, 7, extra, log_path=log_path, read_timeout=90)
    outputs = []
    try:
        game.send('until 300 scene == "menu"', "wait 1")
        outputs.append(repr(game.dump()))
        game.send("click bt-highscore")
        _, _ = poll_until_hidden(game)
        # From the finish dialog too, which sends the same request.
        game.send("click bt-highscore")
        calls, _ = poll_until_hidden(game)
        outputs.append(repr(calls))
        outputs.append(repr(game.dump()))
        if game.quit() != 0:
            fail("%s: the game did not end cleanly" % name)
    finally:
        if game.proc.poll() is None:
            game.kill()
    with open(log_path, "rb") as f:
        log = f.read().decode(errors="replace")
    places = {"standard error": log, "standard output": "\n".join(outputs)}
    for root, _, files in os.walk(data_dir):
        for file in files:
            with open(os.path.join(root, file), "rb") as f:
                places[os.path.join(root, file)] = f.read().decode(errors="replace")
    for where, text in places.items():
        for secret in (PASSWORD, USER + ":"):
            if secret in text:
                fail("%s: %r appears in %s" % (name, secret, where))
    if verbose and "POST http://127.0.0.1:" not in log:
        fail("%s: the failed request left no log line to check:\n%s" % (name, log))
    if not verbose and len(log.splitlines()) != 1:
        fail("%s: more than the start-up line on standard error:\n%s" % (name, log))
    return len(places)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    work = sys.argv[1]
    try:
        for mode in ("600-huge", "600-hostile", "600-empty", "huge-inform"):
            text, grown, answer_poll, usual, sanitized = hostile(work, mode)
            print("hostile_answers: %-11s text of %3d characters, anonymous memory %+5.1f MiB%s, answer poll %.3f s "
                  "(usual %.3f s)" % (mode, len(text), grown, " (sanitizer build: not checked)" if sanitized else "",
                                      answer_poll, usual), flush=True)
        for verbose in (False, True):
            checked = no_secret(work, verbose)
            print("hostile_answers: password in the address%s: in none of %d outputs and files" %
                  (" with --verbose" if verbose else "", checked), flush=True)
    except Fault as fault:
        print("FAIL: %s" % fault)
        sys.exit(1)


if __name__ == "__main__":
    main()
