#!/usr/bin/env python3
"""Ends the game the ways a desktop ends it (the window's close button,
SIGTERM as at a logout, SIGINT as from a terminal) at every kind of moment,
then checks what the store holds and that the next start resumes it.

Each round starts the game on the same data folder, brings it to one moment
(the menu, a level's intro, plain play, a first tile chosen, a shift under
way, the pause dialog, a win or a loss dialog) and records the state the
game shows. Then it ends the game and the exit status must be 0. A level in
play must have been stored exactly as the pause dialog's home button stores
it: the board as it stands, the counters, the whole seconds left, "conti"
true and "win" false, as one whole group. A finish dialog's level end stays
as its dialog stored it, and the menu stores nothing. The next round's
start must resume the stored board when it plays on.

  close_save.py WORK_DIR ROUNDS

Environment: MIRRAPEL, MIRRAPEL_CLOSE_SEED (random when unset, printed).
"""

import itertools
import os
import random
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "soak"))
from mirrapel_game import (Fault, Game, first_pair, read_store, reshuffle_problem, saved_board,  # noqa: E402
                           save_problems, save_text, write_store)

MOMENTS = ("menu", "intro", "play", "chosen", "shift", "pause", "won", "lost")
WAYS = ("close", "SIGTERM", "SIGINT")


def fixture(data, seconds, tiles):
    """A stored save of level 6 holding only `tiles` ({(c, r): kind})."""
    rows = {"conti": 1, "win": 0, "level": 6, "moveType": 6, "change": 3, "score": 770, "lastscore": 700,
            "highscore": 900, "time": seconds, **saved_board(tiles)}
    write_store(data, rows)
    return rows


class Rounds:
    def __init__(self, work, seed):
        self.work = work
        self.data = os.path.join(work, "data")
        self.rng = random.Random(seed)
        self.seed = seed

    def fail(self, message):
        raise Fault(message)

    def expect(self, what, actual, wanted):
        if actual != wanted:
            self.fail("%s: %r, expected %r" % (what, actual, wanted))

    def match(self, game, play):
        pair = first_pair(play["tags"], play["visible"])
        if pair is None:
            self.fail("no linkable pair on a board in play")
        (c1, r1), (c2, r2) = pair
        game.send("cell %d %d" % (c1, r1), "cell %d %d" % (c2, r2))

    def round(self, moment, way):
        if moment == "won":
            fixture(self.data, 300, {(4, 3): 11, (5, 3): 11})
        elif moment == "lost":
            fixture(self.data, 1, {(4, 3): 11, (5, 3): 11, (0, 0): 2, (15, 7): 2})
        before = read_store(self.data)
        game = Game(self.data, self.rng.randrange(1, 1 << 30), log_path=os.path.join(self.work, "game.stderr"))
        game.send('until 300 scene == "menu"', "wait 1")

        if moment != "menu":
            game.send("click bt-play", 'until 10 scene == "play"')
            play = game.dump()["play"]
            if before.get("conti") == 1:
                # The level the last round stored plays on.
                problem = reshuffle_problem(play["tags"], play["visible"], before)
                if problem not in (None, "shuffled") or play["visible"] != before["save_bool"]:
                    self.fail("the start after a close did not resume the stored board (%s)" % problem)
            if moment in ("play", "chosen", "shift", "pause", "won"):
                game.send("until 10 play.status == 2")
            if moment == "play":
                for _ in range(self.rng.randrange(0, 4)):
                    self.match(game, game.dump()["play"])
                    game.send("until 5 play.moveTime == -1", "until 5 play.status == 2")
            elif moment == "chosen":
                state = game.dump()["play"]
                (c1, r1), _ = first_pair(state["tags"], state["visible"])
                game.send("cell %d %d" % (c1, r1))
                self.expect("a first tile", game.dump()["play"]["status"], 3)
            elif moment == "shift":
                self.match(game, game.dump()["play"])
                self.expect("a shift under way", game.dump()["play"]["status"], 4)
            elif moment == "pause":
                game.send("click bt-pause", "until 2 play.dialog == 0")
            elif moment == "won":
                self.match(game, game.dump()["play"])
                game.send("until 5 play.dialog == 1")
            elif moment == "lost":
                game.send("until 20 play.dialog == 2")
        state = game.dump()
        # The store as the moment left it, read while the game waits.
        at_moment = read_store(self.data)

        if way == "close":
            game.send("close")
        else:
            os.kill(game.pid, signal.SIGTERM if way == "SIGTERM" else signal.SIGINT)
        code = game.proc.wait(timeout=60)
        game.log.close()
        self.expect("the exit status after %s" % way, code, 0)

        store = read_store(self.data)
        problem = save_problems(store)
        if problem:
            self.fail("the store is not whole: " + problem)
        data, play = state["data"], state["play"]
        if moment == "menu" or moment in ("won", "lost"):
            self.expect("the store after a close at the %s" % moment, store, at_moment)
        else:
            want = {"conti": 1, "win": 0, "level": data["level"], "score": data["score"], "change": data["change"],
                    "moveType": data["moveType"], "time": int(play["timer"]["timePresent"]),
                    "save_str": save_text(play["tags"]), "save_bool": play["visible"]}
            got = {k: store.get(k) for k in want}
            self.expect("the level stored by a close at the %s" % moment, got, want)
        if moment == "won":
            self.expect("the won level", (store["win"], store["conti"], store["level"]), (1, 0, 7))
        if moment == "lost":
            self.expect("the lost game", (store["conti"], store["level"], store["save_str"]), (0, 1, ""))


def main():
    work, rounds = sys.argv[1], int(sys.argv[2])
    seed = int(os.environ.get("MIRRAPEL_CLOSE_SEED") or random.randrange(1, 1 << 30))
    print("close_save: seed %d" % seed)
    r = Rounds(work, seed)
    plan = list(itertools.product(MOMENTS, WAYS))
    r.rng.shuffle(plan)
    while len(plan) < rounds:
        plan.append((r.rng.choice(MOMENTS), r.rng.choice(WAYS)))
    for i, (moment, way) in enumerate(plan):
        try:
            r.round(moment, way)
        except Fault as e:
            print("FAIL: round %d (%s, %s): %s (MIRRAPEL_CLOSE_SEED=%d)" % (i, moment, way, e, seed))
            return 1
    print("PASS: %d closes by window, SIGTERM and SIGINT stored every level in play and resumed it" % len(plan))
    return 0


if __name__ == "__main__":
    sys.exit(main())
