#!/usr/bin/env python3
"""A whole game reached by keyboard focus alone and by a game controller
alone, headless, with no mouse event: the menu's four buttons, the settings
dialog's switches, a level won, the finish dialog's submit, next, a loss,
back to the menu and the exit dialog's OK that ends the game. The
controller is the script runner's SDL virtual controller, so everything
from SDL's controller events on is the real path; unplugging it mid-level
opens the pause dialog.

  focus_and_pad.py WORK_DIR

Environment: MIRRAPEL.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import expect, fail  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "soak"))
from mirrapel_game import Game, GameEnded, closed_loopback_url, saved_board, write_store  # noqa: E402

# What each way of playing sends for each intention.
WAYS = {
    "keys": {"up": "key up", "down": "key down", "left": "key left", "right": "key right",
             "press": "key enter", "also_press": "key space", "back": "key escape", "pause": "key p",
             "hint": "key h", "next": "key tab", "previous": "key shift+tab"},
    "pad": {"up": "pad up", "down": "pad down", "left": "pad left", "right": "pad right",
            "press": "pad a", "also_press": "pad a", "back": "pad b", "pause": "pad start",
            "hint": "pad y", "next": "pad right", "previous": "pad left"},
}


def fixture(data, level, seconds, tiles, extra=None):
    """A save of `level` holding only `tiles` ({(c, r): kind})."""
    write_store(data, {"conti": 1, "win": 0, "level": level, "moveType": 1, "change": 4, "score": 500,
                       "time": seconds, **saved_board(tiles), **(extra or {})})


class Player:
    def __init__(self, way, game):
        self.way, self.game, self.keys = way, game, WAYS[way]

    def do(self, *intentions):
        self.game.send(*(self.keys[i] for i in intentions))

    def state(self):
        return self.game.dump()

    def check(self, what, actual, wanted):
        expect("%s (%s)" % (what, self.way), actual, wanted)

    def walk(self, to):
        """Moves the shown board cursor to the cell `to`."""
        at = tuple(self.state()["play"]["cursor"])
        while at != to:
            if at[0] != to[0]:
                step = (1 if to[0] > at[0] else -1, 0)
            else:
                step = (0, 1 if to[1] > at[1] else -1)
            self.do({(1, 0): "right", (-1, 0): "left", (0, 1): "up", (0, -1): "down"}[step])
            at = (at[0] + step[0], at[1] + step[1])
        self.check("the cursor after walking", tuple(self.state()["play"]["cursor"]), to)


def toasts(state):
    return [c["args"][0] for c in state["host"] if c["method"] == "showToast"]


def won_game(way, work):
    data = os.path.join(work, way + "-won")
    fixture(data, 3, 300, {(5, 2): 9, (6, 2): 9})
    game = Game(data, 7, ["--highscore-url", closed_loopback_url()], log_path=os.path.join(work, way + ".stderr"))
    p = Player(way, game)
    game.send('until 300 scene == "menu"', "wait 1")
    if way == "pad":
        game.send("pad plug")
        p.check("a controller is connected", p.state()["pad"], True)
        # Back opens the help; the d-pad turns its pages; B closes it and
        # does nothing else.
        game.send("pad back")
        p.check("Back opens the help", p.state()["help_page"], 1)
        game.send("pad right")
        p.check("right: the rules", p.state()["help_page"], 2)
        game.send("pad left", "pad b")
        state = p.state()
        p.check("B closes the help only", (state["help"], state["menu"]["dialog"]), (False, None))
    else:
        p.check("no controller", p.state()["pad"], False)

    p.check("no focus before any key", p.state()["menu"]["focus"], None)
    p.do("down")
    p.check("the first key shows the focus on Play", p.state()["menu"]["focus"], "bt-play")
    p.do("down", "right")
    p.check("down and right", p.state()["menu"]["focus"], "bt-setting")

    # Settings: both switches, by the focus alone.
    p.do("press")
    game.send("until 2 menu.dialog == \"setting\"")
    p.do("down")
    p.check("the dialog's first switch", p.state()["menu"]["focus"], "bt-sound-o")
    p.do("press")
    p.check("sound off", p.state()["audio"]["sound"], False)
    p.do("next")
    p.check("the music switch", p.state()["menu"]["focus"], "bt-music-o")
    p.do("also_press")
    p.check("music off", p.state()["audio"]["music"], False)
    p.do("press", "previous", "press")
    state = p.state()
    p.check("both back on", (state["audio"]["sound"], state["audio"]["music"]), (True, True))
    p.do("back")
    game.send("until 2 menu.dialog == null")
    p.check("the focus after the dialog", p.state()["menu"]["focus"], "bt-setting")

    # The store page and the highscore button.
    p.do("left", "press")
    state = p.state()
    p.check("the rate button", (state["menu"]["focus"], len(state["links"])), ("bt-rate", 1))
    p.do("left", "press")
    game.send("wait 2")
    p.check("the highscore button", toasts(p.state()), ["Network Error !"])

    # Play the saved level to its end by the board's cursor.
    p.do("up", "press")
    game.send('until 10 scene == "play"', "until 10 play.status == 2")
    p.do("right")
    p.check("the board's cursor shows", p.state()["play"]["cursor"], [0, 7])
    p.walk((5, 2))
    p.do("press")
    p.walk((6, 2))
    p.do("press")
    game.send("until 5 play.dialog == 1")
    p.check("no focus on the new dialog", p.state()["play"]["focus"], None)
    p.do("left")
    p.check("the win dialog's first key", p.state()["play"]["focus"], "bt-next")
    p.do("left")
    p.check("left of next", p.state()["play"]["focus"], "bt-submit")
    p.do("press")
    game.send("wait 2")
    p.check("the finish dialog's submit", toasts(p.state()), ["Network Error !"])
    p.do("right", "press")
    game.send("until 5 data.level == 4", 'until 10 scene == "play"', "until 10 play.status == 2")

    # Pause and continue through the dialog's focus.
    p.do("pause")
    p.check("pause", p.state()["play"]["dialog"], 0)
    p.do("next")
    p.check("the pause dialog's focus", p.state()["play"]["focus"], "bt-conti")
    p.do("previous")
    p.check("one back from continue", p.state()["play"]["focus"], "bt-replay")
    p.do("next", "press")
    game.send("until 2 play.dialog == null")
    p.do("hint")
    p.check("the hint", p.state()["play"]["hintShown"], True)

    if way == "pad":
        # The controller goes away mid-level: the level waits in the pause dialog.
        game.send("pad unplug")
        state = p.state()
        p.check("unplugged mid-level", (state["pad"], state["play"]["dialog"]), (False, 0))
        game.send("pad plug", "pad b", "until 2 play.dialog == null")
        p.check("B continues", p.state()["play"]["dialog"], None)
    p.check("exit", game.quit(), 0)


def lost_game(way, work):
    data = os.path.join(work, way + "-lost")
    # The sixth start since the last prompt: leaving asks for a rating first.
    fixture(data, 5, 1, {(5, 2): 9, (6, 2): 9, (0, 0): 3, (15, 7): 3}, {"save_rate": 5})
    game = Game(data, 7, log_path=os.path.join(work, way + ".stderr"))
    p = Player(way, game)
    game.send('until 300 scene == "menu"', "wait 1")
    p.do("press")
    game.send('until 10 scene == "play"', "until 20 play.dialog == 2")
    p.do("left", "left", "left")
    p.check("the loss dialog's back button", p.state()["play"]["focus"], "bt-back")
    p.do("press")
    game.send('until 10 scene == "menu"', "wait 1")
    state = p.state()
    p.check("the loss is stored", (state["data"]["level"], state["data"]["score"]), (1, 0))
    p.do("back")
    p.check("the rate prompt", p.state()["menu"]["dialog"], "rate")
    p.do("left")
    p.check("the prompt's first key", p.state()["menu"]["focus"], "bt-exit")
    p.do("left", "press")
    state = p.state()
    p.check("its rate button", (state["menu"]["focus"], len(state["links"])), ("bt-rate", 1))
    p.do("right", "right", "press")
    state = p.state()
    p.check("its share button", (state["menu"]["focus"], [c["method"] for c in state["host"]]), ("bt-share", ["share"]))
    p.do("back")
    game.send("until 2 menu.dialog == null")
    p.do("back")
    p.check("back asks to leave", p.state()["menu"]["dialog"], "exit")
    p.do("down")
    p.check("the exit dialog's one button", p.state()["menu"]["focus"], "bt-ok")
    p.do("press")
    try:
        code = game.wait_exit()
    except GameEnded as ended:
        code = ended.args[0] if ended.args else 0
    p.check("the exit dialog's OK ends the game", code, 0)


def main():
    work = sys.argv[1]
    for way in WAYS:
        won_game(way, work)
        lost_game(way, work)
        lines = open(os.path.join(work, way + ".stderr"), "rb").read().decode(errors="replace").splitlines()
        if len(lines) != 2:
            fail("%s: two runs wrote %d lines to stderr, not their start-up lines:\n%s" % (way, len(lines),
                                                                                     "\n".join(lines)))
    print("PASS: every screen answers the keyboard's focus alone and the controller alone")


if __name__ == "__main__":
    main()
