#!/usr/bin/env python3
"""The game played by keyboard, headless: the menu's keys and dialogs, the
board's cursor taking a hinted pair exactly as taps do, pause and help keys,
the pause when the window loses the focus, the finish dialogs' Enter, and a
whole session that writes nothing to standard error beyond its start-up
line.

  desktop_keys.py WORK_DIR

Environment: MIRRAPEL.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import expect, fail  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "soak"))
from mirrapel_game import Game, closed_loopback_url, read_store, saved_board, write_store  # noqa: E402

MOVES = {(1, 0): "right", (-1, 0): "left", (0, 1): "up", (0, -1): "down"}


def played(state):
    return state["audio"]["played"]


def walk(game, to):
    """Moves the shown cursor to the cell `to` with arrow keys."""
    at = tuple(game.dump()["play"]["cursor"])
    while at != to:
        step = (1 if to[0] > at[0] else -1, 0) if at[0] != to[0] else (0, 1 if to[1] > at[1] else -1)
        game.send("key " + MOVES[step])
        at = (at[0] + step[0], at[1] + step[1])
    expect("the cursor after walking", tuple(game.dump()["play"]["cursor"]), to)


def menu_and_board(work):
    data = os.path.join(work, "keys")
    game = Game(data, 7, ["--highscore-url", closed_loopback_url()], log_path=os.path.join(work, "keys.stderr"))
    game.send('until 300 scene == "menu"', "wait 1")

    # A failing highscore submission: a toast for the player, no log line.
    game.send("click bt-highscore", "wait 2")
    toasts = [c["args"] for c in game.dump()["host"] if c["method"] == "showToast"]
    expect("the failed submission's toast", toasts, [["Network Error !", True]])
    game.send("key escape")
    expect("Escape in the menu", game.dump()["menu"]["dialog"], "exit")
    game.send("key escape", "until 2 menu.dialog == null", "click bt-setting")
    expect("the settings dialog", game.dump()["menu"]["dialog"], "setting")
    game.send("key escape", "until 2 menu.dialog == null")
    game.send("key enter", 'until 10 scene == "play"', "until 10 play.status == 2")

    state = game.dump()
    play = state["play"]
    expect("the cursor before any arrow key", play["cursor"], None)
    game.send("key right")
    expect("the first arrow key shows the cursor where it is", game.dump()["play"]["cursor"], [0, 7])
    game.send("key left", "key up")
    expect("the cursor stops at the board's edges", game.dump()["play"]["cursor"], [0, 7])

    game.send("key h")
    play = game.dump()["play"]
    expect("H presses the hint button", (play["hintShown"], play["change_label"]), (True, "9"))
    a, b = tuple(play["hintPoint1"]), tuple(play["hintPoint2"])
    before = play["visible"].count("1")
    walk(game, a)
    game.send("key enter")
    state = game.dump()
    expect("Enter touches the cursor's tile", (state["play"]["status"], state["play"]["choosePoint1"]), (3, list(a)))
    expect("the touch sound", played(state), ["raw/so-touch.mp3"])
    walk(game, b)
    game.send("key space")
    state = game.dump()
    play = state["play"]
    expect("Space takes the pair", (play["status"], play["visible"].count("1")), (4, before - 2))
    expect("the pair's score", state["data"]["score"], 10)
    expect("the match sound", played(state), ["raw/so-link-true.mp3"])
    game.send("until 5 play.moveTime == -1")

    # Pause and continue, each both ways.
    for pause, resume in (("p", "enter"), ("escape", "escape")):
        game.send("key " + pause)
        expect("%s pauses" % pause, game.dump()["play"]["dialog"], 0)
        game.send("key " + resume, "until 2 play.dialog == null")

    # The help pauses the level under it; the key or click that closes it
    # does nothing else.
    game.send("key f1")
    state = game.dump()
    expect("F1", (state["help"], state["play"]["dialog"]), (True, 0))
    game.send("key escape")
    state = game.dump()
    expect("the key that closes the help", (state["help"], state["play"]["dialog"]), (False, 0))
    # The arrows turn its pages and do nothing else; the next key closes it.
    game.send("key f1")
    cursor = game.dump()["play"]["cursor"]
    game.send("key right")
    state = game.dump()
    expect("the right arrow in the help", (state["help"], state["help_page"], state["play"]["cursor"]), (True, 2, cursor))
    game.send("key left")
    expect("the left arrow in the help", game.dump()["help_page"], 1)
    game.send("key right", "key h")
    state = game.dump()
    expect("a key on the rules page", (state["help"], state["help_page"], state["play"]["hintShown"]), (False, 0, False))
    game.send("key ?")
    expect("? opens the help", game.dump()["help"], True)
    game.send("tap 640 40")
    state = game.dump()
    expect("the click that closes the help", (state["help"], state["play"]["dialog"]), (False, 0))

    # Away: the pause dialog opens and stays when the focus comes back.
    game.send("focus out", "frames 30")
    expect("focus lost over the pause dialog", game.dump()["play"]["dialog"], 0)
    game.send("key escape", "until 2 play.dialog == null", "wait 1")
    seconds = game.dump()["play"]["timer"]["timePresent"]
    game.send("focus out")
    expect("focus lost in play", game.dump()["play"]["dialog"], 0)
    game.send("wait 3")
    play = game.dump()["play"]
    expect("the paused clock", (play["dialog"], play["timer"]["timePresent"]), (0, seconds))

    game.send("click bt-back", 'until 5 scene == "menu"')
    code = game.quit()
    expect("the exit status", code, 0)
    lines = open(os.path.join(work, "keys.stderr"), "rb").read().decode(errors="replace").splitlines()
    if len(lines) != 1:
        fail("a whole session wrote %d lines to stderr, not its one start-up line:\n%s" % (len(lines), "\n".join(lines)))


def fixture(data, level, seconds, tiles):
    """A save of `level` holding only `tiles` ({(c, r): kind})."""
    write_store(data, {"conti": 1, "win": 0, "level": level, "moveType": 1, "change": 4, "score": 500,
                       "time": seconds, **saved_board(tiles)})


def finish_dialogs(work):
    # Won: the last pair taken by keyboard; Escape leaves the win dialog,
    # Enter is next.
    data = os.path.join(work, "won")
    fixture(data, 3, 300, {(5, 2): 9, (6, 2): 9})
    game = Game(data, 7)
    game.send('until 300 scene == "menu"', "wait 1", "key enter", 'until 10 scene == "play"')
    expect("the intro", game.dump()["play"]["status"], 1)
    game.send("focus out")
    expect("focus lost in the intro", game.dump()["play"]["dialog"], None)
    game.send("until 10 play.status == 2", "key right")
    walk(game, (5, 2))
    game.send("key enter")
    walk(game, (6, 2))
    game.send("key enter", "until 5 play.dialog == 1", "key escape", "wait 1")
    expect("Escape on the win dialog", game.dump()["play"]["dialog"], 1)
    game.send("key enter", "until 5 data.level == 4", "until 5 play.dialog == null")
    expect("Enter on the win dialog is next", game.dump()["play"]["status"], 1)
    expect("exit", game.quit(), 0)

    # Lost: Enter on the loss dialog is replay, from level 1.
    data = os.path.join(work, "lost")
    fixture(data, 5, 1, {(5, 2): 9, (6, 2): 9, (0, 0): 3, (15, 7): 3})
    game = Game(data, 7)
    game.send('until 300 scene == "menu"', "wait 1", "key enter", 'until 10 scene == "play"',
              "until 20 play.dialog == 2", "key enter", "until 5 play.dialog == null")
    state = game.dump()
    expect("Enter on the loss dialog is replay", (state["data"]["level"], state["play"]["status"]), (1, 1))
    expect("exit", game.quit(), 0)
    expect("the stored loss", read_store(data)["level"], 1)


def main():
    work = sys.argv[1]
    menu_and_board(work)
    finish_dialogs(work)
    print("PASS: menu, board, dialogs and help answer the keyboard; focus loss pauses; one log line")


if __name__ == "__main__":
    main()
