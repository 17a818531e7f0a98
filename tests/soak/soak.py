#!/usr/bin/env python3
"""Long play of the real game, headless, with every step checked.

The driver plays level after level through `mirrapel --script -`: real
matches it finds with its own link search, random touches and drags,
hints, pauses, saves through the pause dialog, quits and restarts of the
process on the same data folder, the menu's dialogs and back key, wins,
losses by running out of time, next, replay and retry. After every step:

  - the visible tiles form pairs of equal kinds;
  - the score only drops where the rules reset it (retry goes back to the
    last score, a loss to 0);
  - the game's hint pair is the first linkable pair in the order of its
    move search, as the driver's own search finds it, and a board in play
    always has a move;
  - the store read from settings.db equals a model of it that the driver
    updates at every writer from what memory (the dump's data) held there;
    between writers the store does not change.

  soak.py WORK_DIR GAME_SECONDS [WALL_SECONDS]

Environment: MIRRAPEL (the game), MIRRAPEL_SOAK_SEED (driver seed; random
when unset, printed for a rerun).
"""

import collections
import json
import os
import random
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mirrapel_game import (CELLS, COLUMNS, FIRST_START, ROWS, Fault, Game, GameEnded,  # noqa: E402
                           after_match, board_of, closed_loopback_url, deal_kinds, first_pair, filled_grid,
                           kind_count, kinds_pair_up, linkable, loaded_mismatch, memory_value, read_store,
                           reshuffle_problem, save_problems, save_text)

FPS = 60
FADE_FRAMES = 31  # the 0.5 s fade into a scene, and the frame after it
MEMORY_SETTLE_FRAMES = 10 * FPS
MEMORY_GROWTH_MB = 192
# AddressSanitizer holds freed memory back (256 MB by default) and keeps its
# own shadow and allocator caches: a sanitizer build grows by that much more.
ASAN_QUARANTINE_MB = 384
COMBO_BONUS = {0: 0, 1: 0, 2: 10, 3: 20, 4: 30, 5: 40}


def combo_bonus(count):
    return COMBO_BONUS.get(count, 50)


class Soak:
    def __init__(self, work, game_seconds, wall_seconds, seed):
        self.work = work
        self.data_dir = os.path.join(work, "data")
        self.target_frames = int(game_seconds * FPS)
        self.wall_limit = wall_seconds
        self.seed = seed
        self.rng = random.Random(seed)
        self.url = closed_loopback_url()
        self.shot_path = os.path.join(work, "shot.png")
        self.model = {}            # what the store must hold
        self.frames_done = 0       # frames of the processes that ended
        self.frame = 0             # frames of the running one
        self.recent = collections.deque(maxlen=25)
        self.stats = collections.Counter()
        self.game = None
        self.start_wall = time.monotonic()
        self.reported = 0

    # ------------------------------------------------------------ plumbing

    def note(self, what):
        self.recent.append(what)

    def send(self, *lines):
        for line in lines:
            self.note(line)
        self.script.write("".join(line + "\n" for line in lines))
        self.game.send(*lines)

    def dump_line(self):
        self.script.write("dump -\n")

    def fail(self, message):
        raise Fault(message)

    def game_frames(self):
        return self.frames_done + self.frame

    def out_of_time(self):
        return (self.game_frames() >= self.target_frames or
                (self.wall_limit and time.monotonic() - self.start_wall > self.wall_limit))

    def chance(self, percent):
        return self.rng.random() * 100 < percent

    # ------------------------------------------------------------ the store

    def writer(self, name, keys, state, **forced):
        """A writer ran: its keys now hold what memory held."""
        for key in keys:
            self.model[key] = forced[key] if key in forced else memory_value(state, key)
        self.stats["writer " + name] += 1

    def check_store(self, where):
        store = read_store(self.data_dir)
        if store != self.model:
            diff = sorted(set(store) | set(self.model))
            lines = ["%s: store %r, expected %r" % (k, store.get(k, "<absent>"), self.model.get(k, "<absent>"))
                     for k in diff if store.get(k) != self.model.get(k)]
            self.fail("%s: the store is not what memory held at the last writer:\n  %s" %
                      (where, "\n  ".join(lines)))
        problem = save_problems(store)
        if problem:
            self.fail("%s: the stored save is not whole: %s" % (where, problem))
        return store

    # ------------------------------------------------------------ one step

    def observe(self):
        prev = self.prev_state
        self.dump_line()
        state = self.game.dump()
        self.prev_state = state
        if state["frame"] < self.frame:
            self.fail("the frame count went back from %d to %d" % (self.frame, state["frame"]))
        self.frame = state["frame"]
        self.check_memory()
        data = state["data"]
        if data["highscore"] < self.highscore:
            self.fail("the best score dropped from %d to %d" % (self.highscore, data["highscore"]))
        self.highscore = data["highscore"]
        self.check_score(state)
        self.check_audio(state, prev)
        play = state["play"]
        if state["scene"] == "play" and play is not None:
            self.check_board(state)
            if play["dialog"] in (1, 2) and not self.level_ended:
                self.level_ended = True
                (self.level_won if play["dialog"] == 1 else self.level_lost)(state, prev)
        return state

    def check_audio(self, state, prev):
        audio = state["audio"]
        # A switch that was off lets no effect through, not even the click
        # of the press that turns it on.
        if prev is not None and not prev["audio"]["sound"] and audio["played"]:
            self.fail("effects played with the sound switch off: %s" % audio["played"])
        play = state["play"]
        finished = state["scene"] == "play" and play is not None and play["dialog"] in (1, 2)
        if not audio["music"] and audio["music_state"] == "playing":
            self.fail("music plays with the music switch off")
        if audio["music"] and not finished and not self.in_background and state["scene"] in ("menu", "play") and \
                audio["music_state"] != "playing":
            self.fail("the music is %s with the switch on in the %s" % (audio["music_state"], state["scene"]))
        # The set-up starts the music after building the board, so a level
        # won during the set-up has it playing under its dialog.
        if finished and audio["music_state"] == "playing" and self.level_ended and not self.won_at_setup:
            self.fail("the music plays on under the finish dialog")

    def check_memory(self):
        """Past its first seconds a run may grow by the play scene's own
        nodes and labels, not with every frame or every level."""
        rss = self.game.rss_mb()
        self.stats["peak resident MB"] = max(self.stats["peak resident MB"], rss)
        if self.frame < MEMORY_SETTLE_FRAMES:
            self.memory_base = max(self.memory_base, rss)
        elif rss > self.memory_base + MEMORY_GROWTH_MB + (ASAN_QUARANTINE_MB if self.game.sanitized() else 0):
            self.fail("the game grew to %d MB resident by frame %d, from %d MB in its first %d s" %
                      (rss, self.frame, self.memory_base, MEMORY_SETTLE_FRAMES // FPS))

    def check_score(self, state):
        score = state["data"]["score"]
        reset = self.pending_reset
        if reset is not None:
            if score != reset:
                self.fail("after a reset the score is %d, expected %d" % (score, reset))
            self.pending_reset = None
        elif self.score is not None and score < self.score:
            play = state["play"]
            lost = play is not None and play["dialog"] == 2 and score == 0
            if not lost:
                self.fail("the score dropped from %d to %d" % (self.score, score))
        self.score = score

    def check_board(self, state):
        play = state["play"]
        tags, visible = play["tags"], play["visible"]
        if len(tags) != CELLS or len(visible) != CELLS:
            self.fail("the board dump has %d tags and %d cells" % (len(tags), len(visible)))
        problem = kinds_pair_up(tags, visible)
        if problem:
            self.fail("the tiles do not form pairs: " + problem)
        # Within a level kinds only ever leave the board, two at a time: a
        # shift or a shuffle moves them, nothing adds or changes one.
        kinds = collections.Counter(t for t, v in zip(tags, visible) if v == "1")
        if self.scene_kinds is not None:
            grown = kinds - self.scene_kinds
            gone = self.scene_kinds - kinds
            if grown or any(n % 2 for n in gone.values()):
                self.fail("the kinds on the board changed: %s came, %s went" % (dict(grown), dict(gone)))
        self.scene_kinds = kinds
        # The loss resets the count in memory; its label keeps the old one
        # under the loss dialog until the next deal.
        if play["dialog"] != 2 and play["change_label"] != str(state["data"]["change"]):
            self.fail("the hint label shows %s, %d hints are left" % (play["change_label"], state["data"]["change"]))
        if play["displayedScore"] > state["data"]["score"]:
            self.fail("the header shows %d, more than the score %d" % (play["displayedScore"], state["data"]["score"]))
        left = visible.count("1")
        if play["dialog"] == 1 and left:
            self.fail("the win dialog with %d tiles left" % left)
        if play["dialog"] == 2 and not (play["timer"]["lose"] and play["timer"]["timePresent"] == 0):
            self.fail("the loss dialog with time left: %s" % play["timer"])
        # The settle step ends every shift 0.6 s after its match; only the
        # win dialog leaves the move state standing.
        if play["status"] == 4 and play["dialog"] is None and (play["moveTime"] == -1 or play["moveTime"] > 0.7):
            self.fail("the board is stuck in its move state (moveTime %s)" % play["moveTime"])
        if play["status"] == 1 and play["dialog"] is None and self.scene_frame is not None and \
                state["frame"] - self.scene_frame > 4 * FPS:
            self.fail("the level intro did not end within 4 s")
        if play["toast_text"] == "NOT MOVE" and play["toast_visible"] and not self.shuffle_seen:
            self.shuffle_seen = True
            self.stats["boards shuffled (NOT MOVE)"] += 1
        elif not play["toast_visible"]:
            self.shuffle_seen = False
        if play["status"] == 2 and play["dialog"] is None and left:
            key = (tuple(tags), visible)
            if key != self.checked_board:
                self.checked_board = key
                mine = first_pair(tags, visible)
                if mine is None:
                    self.fail("a board in play without a linkable pair: %s" % visible)
                hint = (tuple(play["hintPoint1"]), tuple(play["hintPoint2"]))
                if hint != mine:
                    filled = filled_grid(visible)
                    a, b = hint
                    ok = (all(0 <= p[0] < COLUMNS and 0 <= p[1] < ROWS and filled[p[0]][p[1]] for p in hint)
                          and tags[a[0] * ROWS + a[1]] == tags[b[0] * ROWS + b[1]] and linkable(filled, a, b))
                    self.fail("the hint pair is %s (%s), the first linkable pair is %s" %
                              (hint, "linkable" if ok else "not linkable", mine))

    # ------------------------------------------------------------ processes

    def run(self):
        print("soak: driver seed %d, target %d s of game time" % (self.seed, self.target_frames // FPS), flush=True)
        while not self.out_of_time():
            self.session()
        wall = time.monotonic() - self.start_wall
        return wall

    def session(self):
        seed = self.rng.randrange(1, 1 << 30)
        self.stats["processes"] += 1
        self.frame = 0
        self.memory_base = 0
        self.score = None
        self.pending_reset = None
        self.highscore = self.model.get("highscore", 0)
        self.checked_board = None
        self.scene_kinds = None
        self.scene_frame = None
        self.shuffle_seen = False
        self.won_at_setup = False
        self.plan = None
        self.prev_state = None
        self.in_background = False
        self.level_ended = True
        self.submitted = False
        self.note("start --seed %d" % seed)
        # The process's commands and the folder it started on, kept for a
        # replay of a failing process with --script.
        replay = os.path.join(self.work, "replay")
        shutil.rmtree(replay, ignore_errors=True)
        if os.path.isdir(self.data_dir):
            shutil.copytree(self.data_dir, os.path.join(replay, "data"))
        os.makedirs(replay, exist_ok=True)
        self.script = open(os.path.join(replay, "session.script"), "w")
        self.replay_command = ("cp -r %s/data DIR && mirrapel --headless --seed %d --script %s/session.script "
                               "--data-dir DIR --highscore-url %s" % (replay, seed, replay, self.url))
        self.game = Game(self.data_dir, seed, ["--highscore-url", self.url],
                         log_path=os.path.join(self.work, "game.stderr"), read_timeout=300)
        rate = self.model.get("save_rate", 0)
        if rate != -1:
            self.model["save_rate"] = rate + 1
        try:
            self.send('until 300 scene == "menu"')
            state = self.observe()
            self.check_store("start")
            if state["data"]["rate"] != self.model["save_rate"]:
                self.fail("launch counter %d in memory, %d stored" % (state["data"]["rate"], self.model["save_rate"]))
            self.enter_menu(state)
            ended = self.loop()
        except GameEnded as e:
            self.fail("the game ended unexpectedly (exit status %s)\n%s" % (e.code, self.game.stderr_tail()))
        self.script.write("quit\n" if ended == "quit" else "")
        self.script.close()
        if ended == "quit":
            code = self.game.quit()
        else:
            code = self.game.wait_exit()
        self.frames_done += self.frame
        self.frame = 0
        if code != 0:
            self.fail("the game exited with status %d\n%s" % (code, self.game.stderr_tail()))
        self.check_store("after the process ended")

    def progress(self):
        minutes = self.game_frames() // (FPS * 600) * 10
        if minutes > self.reported:
            self.reported = minutes
            print("soak: %d min of game time, %d levels started, %d won, %d lost (%.0f s wall)" %
                  (minutes, self.stats["levels started"], self.stats["levels won"], self.stats["levels lost"],
                   time.monotonic() - self.start_wall), flush=True)

    def loop(self):
        while True:
            self.progress()
            if self.out_of_time():
                return "quit"
            if self.chance(2):
                # Headless frames are drawn only for a shot: draw now and
                # then, in whatever state the game is, fades and dialogs too.
                self.send("shot " + self.shot_path)
                self.stats["frames drawn"] += 1
            state = self.observe()
            self.check_store(state["scene"])
            scene = state["scene"]
            if scene == "menu":
                outcome = self.menu_step(state)
            elif scene == "play":
                outcome = self.play_step(state)
            else:
                self.send("frames 5")
                outcome = None
            if outcome:
                return outcome

    # ------------------------------------------------------------ menu

    def enter_menu(self, state):
        wrong = loaded_mismatch(state, read_store(self.data_dir))
        if wrong:
            self.fail("the menu did not load the store:\n  " + "\n  ".join(wrong))
        self.stats["menu entries"] += 1

    def menu_step(self, state):
        menu = state["menu"]
        if menu is None:
            self.send("frames 5")
            return None
        dialog = menu["dialog"]
        if dialog is not None and menu["buttons_enabled"]:
            self.fail("the menu buttons react under the %s dialog" % dialog)
        if dialog == "exit":
            return self.exit_dialog()
        if dialog == "rate":
            return self.rate_dialog(state)
        if dialog == "setting":
            return self.setting_dialog(state)
        self.send("wait %.2f" % self.rng.choice((0.8, 1.0, 1.5)))
        roll = self.rng.random() * 100
        if roll < 62:
            return self.menu_play(state)
        if roll < 72:
            self.send("key back")
            self.stats["menu back key"] += 1
            after = self.observe()
            shown = after["menu"]["dialog"]
            if state["data"]["rate"] > 5:
                if shown != "rate":
                    self.fail("the back key after %d starts showed %r, not the rate prompt" % (state["data"]["rate"], shown))
                self.writer("rate prompt", ["save_rate"], after)
                if self.model["save_rate"] != 0:
                    self.fail("the rate prompt left the counter at %d" % self.model["save_rate"])
            elif shown != "exit":
                self.fail("the back key showed %r, not the exit dialog" % shown)
            self.send("key back")  # a second press while the dialog is open does nothing
            return None
        if roll < 82:
            self.send("click bt-setting")
            self.stats["menu settings"] += 1
            return None
        if roll < 86:
            self.send("click bt-rate")
            after = self.observe()
            if not after["links"]:
                self.fail("the rate button opened no link")
            return None
        if roll < 90:
            self.send("click bt-highscore")
            self.stats["highscore submissions"] += 1
            return None
        if roll < 95:
            # A tap anywhere may land on a button, the play button too.
            store = read_store(self.data_dir)
            self.begin_scene(state)
            self.send("tap %d %d" % (self.rng.randrange(0, 1280), self.rng.randrange(0, 768)))
            after = self.observe()
            if after["scene"] == "play":
                self.stats["play entered by a random tap"] += 1
                self.new_play(after, "resume" if state["data"]["conti"] else "deal", store)
            return None
        return "quit"

    def dismiss_menu_dialog(self):
        # A touch that ends outside the dialog closes it; the corner is outside.
        self.send("tap 10 10", "wait 0.6")
        after = self.observe()
        if after["menu"]["dialog"] is not None:
            self.fail("a touch outside did not close the %s dialog" % after["menu"]["dialog"])

    def exit_dialog(self):
        self.send("wait 0.5")
        if self.chance(12):
            self.send("click bt-ok")
            self.stats["ended by the exit dialog"] += 1
            return "ended"
        self.dismiss_menu_dialog()
        return None

    def rate_dialog(self, state):
        self.send("wait 0.5")
        roll = self.rng.random() * 100
        if roll < 10:
            self.send("click bt-exit")
            self.stats["ended by the rate prompt"] += 1
            return "ended"
        if roll < 14:
            self.send("click bt-rate")
            after = self.observe()
            self.writer("rated", ["save_rate"], after)
            if self.model["save_rate"] != -1:
                self.fail("rating left the counter at %d" % self.model["save_rate"])
        elif roll < 40:
            self.send("click bt-share")
            after = self.observe()
            if not any(c["method"] == "share" for c in after["host"]):
                self.fail("the share button called no share: %s" % after["host"])
        self.dismiss_menu_dialog()
        return None

    def setting_dialog(self, state):
        self.send("wait 0.5")
        for name in ("sound", "music"):
            if self.chance(40):
                shown = "bt-%s-%s" % (name, "o" if state["audio"][name] else "f")
                self.send("click " + shown)
                after = self.observe()
                if after["audio"][name] == state["audio"][name]:
                    self.fail("the %s switch did not change" % name)
                self.writer(name + " switch", [name], after)
                self.check_store("the %s switch" % name)
                state = after
        self.dismiss_menu_dialog()
        return None

    def menu_play(self, state):
        store = read_store(self.data_dir)
        self.begin_scene(state)
        self.send("click bt-play", 'until 30 scene == "play"')
        after = self.observe()
        self.new_play(after, "resume" if state["data"]["conti"] else "deal", store)
        return None

    # ------------------------------------------------------------ play

    def begin_scene(self, before):
        """A new play scene is asked for; memory now holds its level."""
        self.level_at_start = before["data"]["level"]
        self.level_ended = False
        self.submitted = False
        self.checked_board = None
        self.scene_kinds = None
        self.scene_frame = None
        self.shuffle_seen = False
        self.won_at_setup = False
        # A lost level costs its whole 600 s of game time, a won one about a
        # minute: few losing plans keep many levels in an hour.
        roll = self.rng.random() * 100
        self.plan = "win" if roll < 72 else "mixed" if roll < 97 else "lose"
        self.note("plan " + self.plan)

    def new_play(self, state, how, store):
        play, data = state["play"], state["data"]
        self.scene_frame = state["frame"]
        self.stats["levels started"] += 1
        self.stats["highest level"] = max(self.stats["highest level"], data["level"])
        if how == "resume":
            self.stats["resumes"] += 1
            if play["visible"] != store["save_bool"]:
                self.fail("the resumed board shows %s, the save holds %s" % (play["visible"], store["save_bool"]))
            problem = reshuffle_problem(play["tags"], play["visible"], store)
            if problem == "shuffled":
                self.stats["resumed boards without a move, shuffled"] += 1
            elif problem:
                self.fail(problem)
            # A save of an empty board is won during the set-up, and the win
            # grants its hint at once.
            self.won_at_setup = play["dialog"] == 1
            granted = 1 if self.won_at_setup and store["level"] % 2 == 0 else 0
            if self.won_at_setup:
                self.stats["empty saves won at the set-up"] += 1
            for what, shown, want in (("level", play["level_label"], str(store["level"])),
                                      ("hints", play["change_label"], str(store["change"] + granted)),
                                      ("seconds", play["timer"]["timePresent"], store["time"]),
                                      ("score", data["score"], store["score"]),
                                      ("moveType", data["moveType"], store["moveType"])):
                if shown != want:
                    self.fail("the resumed %s is %r, the save holds %r" % (what, shown, want))
        else:
            self.stats["boards dealt"] += 1
            if play["visible"] != "1" * CELLS:
                self.fail("a new deal is not full: %s" % play["visible"])
            if play["level_label"] != str(data["level"]) or play["timer"]["timePresent"] != 600:
                self.fail("a new deal shows level %s with %s s" % (play["level_label"], play["timer"]["timePresent"]))
            if play["change_label"] != str(data["change"]):
                self.fail("a new deal shows %s hints, memory holds %d" % (play["change_label"], data["change"]))
            level = data["level"]
            dealt = dict(collections.Counter(play["tags"]))
            if play["kindCount"] != kind_count(level) or dealt != deal_kinds(level):
                self.fail("level %d dealt %d kinds %s" % (level, play["kindCount"], sorted(dealt.items())))
            if data["moveType"] != (level % 7 or 7):
                self.fail("level %d slides in mode %d" % (level, data["moveType"]))
        # The scene is entered as its fade starts, but touches reach it only
        # when the fade is over (a resumed board without a move is in play
        # from its set-up).
        if self.chance(80):
            self.send("wait 0.55")

    def play_step(self, state):
        play = state["play"]
        if play is None:
            self.send("frames 5")
            return None
        if play["dialog"] is not None:
            return self.dialog_step(state)
        if self.plan is None:
            self.fail("a play scene the driver did not ask for")
        if self.chance(0.15):
            self.stats["quit during play"] += 1
            return "quit"
        status = play["status"]
        fading = self.scene_frame is not None and state["frame"] - self.scene_frame <= FADE_FRAMES
        if status in (1, 4) or fading:
            if self.chance(30):
                self.random_touch()
            else:
                self.send("frames %d" % self.rng.randrange(1, 40))
            return None
        if play["timer"]["timePresent"] < 90 and self.plan != "lose":
            self.plan = "lose"  # little time left: let it run out
            self.note("plan lose")
        weights = {"win": (80, 8, 2, 3, 3, 4, 1, 1), "mixed": (45, 20, 3, 5, 20, 7, 2, 2),
                   "lose": (3, 12, 2, 3, 78, 2, 2, 2)}[self.plan]
        action = self.rng.choices(("match", "touch", "hint", "pause", "wait", "drag", "back key", "background"),
                                  weights)[0]
        if action == "match":
            self.match(state)
        elif action == "back key":
            self.play_back_key(state)
        elif action == "background":
            self.background(state)
        elif action == "touch":
            self.random_touch()
        elif action == "hint":
            self.hint(state)
        elif action == "pause":
            self.send("click bt-pause")
            self.stats["pauses"] += 1
            after = self.observe()
            if after["play"]["dialog"] != 0:
                self.fail("the pause button opened %r" % after["play"]["dialog"])
        elif action == "wait":
            seconds = {"win": (0.5, 1, 3), "mixed": (1, 3, 10), "lose": (30, 60, 120)}[self.plan]
            seconds = self.rng.choice(seconds)
            # Long waits in steps, each checked, so that a slow machine
            # never looks like a hung game.
            for _ in range(max(1, int(seconds // 10))):
                self.send("wait %s" % min(seconds, 10))
                if self.observe()["play"]["dialog"] is not None:
                    break
        else:
            cells = [(self.rng.randrange(0, 1280), self.rng.randrange(0, 768)) for _ in range(3)]
            self.send("press %d %d" % cells[0], "move %d %d" % cells[1], "release %d %d" % cells[2])
            self.stats["drags"] += 1
        return None

    def play_back_key(self, state):
        """The back key does nothing in play."""
        self.send("key back")
        self.stats["back keys in play"] += 1
        after = self.observe()
        play, aplay = state["play"], after["play"]
        if after["scene"] != "play" or aplay["dialog"] is not None or aplay["visible"] != play["visible"] or \
                aplay["choosePoint1"] != play["choosePoint1"]:
            self.fail("the back key in play changed the game: scene %s, dialog %s" % (after["scene"], aplay["dialog"]))

    def background(self, state):
        """In the background no frame runs and the music pauses; back in
        front, the music plays again when its switch is on."""
        self.send("background", "wait %d" % self.rng.choice((1, 5, 30)))
        self.stats["trips to the background"] += 1
        self.in_background = True
        away = self.observe()
        if away["frame"] != state["frame"]:
            self.fail("%d frames ran in the background" % (away["frame"] - state["frame"]))
        if away["audio"]["music_state"] == "playing":
            self.fail("the music plays on in the background")
        if away["play"]["timer"] != state["play"]["timer"]:
            self.fail("the level clock ran in the background")
        self.send("foreground", "frames 1")
        self.in_background = False
        self.observe()  # the music check of every step applies again

    def random_touch(self):
        self.stats["random touches"] += 1
        if self.chance(70):
            self.send("cell %d %d" % (self.rng.randrange(-1, COLUMNS + 1), self.rng.randrange(-1, ROWS + 1)))
        else:
            self.send("tap %d %d" % (self.rng.randrange(0, 1280), self.rng.randrange(0, 768)))

    def match(self, state):
        play = state["play"]
        mine = first_pair(play["tags"], play["visible"])
        if mine is None:
            return  # the check of the last dump already failed on this
        # The game's hint pair is a real pair too; use it half of the time.
        pair = (tuple(play["hintPoint1"]), tuple(play["hintPoint2"])) if self.chance(50) else mine
        if self.chance(50):
            pair = pair[::-1]
        if play["status"] == 3:
            chosen = tuple(play["choosePoint1"])
            if chosen == pair[1]:
                pair = pair[::-1]
            if chosen == pair[0]:
                pair = (pair[1],)  # the first tile is chosen already
            else:
                self.send("cell %d %d" % chosen)  # the same tile again drops it
                dropped = self.observe()["play"]
                if dropped["status"] != 2 or dropped["comboCount"] != 0:
                    self.fail("touching the chosen tile again left status %d, combo %d" %
                              (dropped["status"], dropped["comboCount"]))
        before = state["data"]["score"]
        tiles = play["visible"].count("1")
        both = [pair[0], pair[1]] if len(pair) == 2 else [tuple(play["choosePoint1"]), pair[0]]
        expected = after_match(play["tags"], play["visible"], both, state["data"]["moveType"])
        self.send(*("cell %d %d" % p for p in pair))
        after = self.observe()
        if after["scene"] != "play":
            self.fail("a match left the play scene")
        aplay = after["play"]
        if aplay["visible"].count("1") != tiles - 2:
            if aplay["timer"]["lose"]:
                return  # the time ran out under the touch
            self.fail("the pair %s was not removed (%d tiles, %d before)" % (pair, aplay["visible"].count("1"), tiles))
        if board_of(aplay["tags"], aplay["visible"]) != expected:
            self.fail("the board after matching %s and shifting in mode %d is %s, expected %s" %
                      (both, state["data"]["moveType"], board_of(aplay["tags"], aplay["visible"]), expected))
        gained = after["data"]["score"] - before
        if gained != 10 + combo_bonus(aplay["comboCount"]):
            self.fail("a match with combo %d added %d points" % (aplay["comboCount"], gained))
        self.stats["matches"] += 1
        if tiles == 2 and self.chance(40):
            # Paused before the win dialog: a save of an empty board, which
            # resumes as a won level.
            self.send("click bt-pause")
            self.stats["pauses before the win dialog"] += 1
            return
        if self.chance(85):
            self.send("until 5 play.moveTime == -1")

    def hint(self, state):
        play = state["play"]
        hints = state["data"]["change"]
        self.send("click bt-change")
        after = self.observe()
        aplay = after["play"]
        if aplay["dialog"] is not None:
            return
        usable = hints >= 1 and not play["hintShown"] and play["status"] in (2, 3)
        spent = hints - after["data"]["change"]
        if spent != (1 if usable else 0):
            self.fail("the hint button took %d hints (%d left, hint shown %s)" % (spent, hints, play["hintShown"]))
        if usable:
            self.stats["hints"] += 1
            if not aplay["hintShown"] or aplay["status"] != 2:
                self.fail("a hint was paid for but is not shown")
            if aplay["change_label"] != str(after["data"]["change"]):
                self.fail("the hint label shows %s, %d are left" % (aplay["change_label"], after["data"]["change"]))

    # ------------------------------------------------------------ play dialogs

    def dialog_step(self, state):
        play = state["play"]
        kind = play["dialog"]
        if kind == 0:
            return self.pause_dialog(state)
        self.send("wait %.2f" % self.rng.choice((0.5, 1.0)))
        roll = self.rng.random() * 100
        if roll < 10 and not self.submitted:
            self.send("click bt-submit")
            self.submitted = True
            self.stats["highscore submissions"] += 1
            return None
        if roll < 25:
            self.send("click bt-back", 'until 30 scene == "menu"')
            after = self.observe()
            self.enter_menu(after)
            return None
        store = read_store(self.data_dir)
        self.begin_scene(state)
        if kind == 1:
            self.send("click bt-next", 'until 30 play.dialog == null')
            self.stats["next"] += 1
        else:
            self.send("click bt-replay", 'until 30 play.dialog == null')
            self.stats["replay"] += 1
        after = self.observe()
        if after["data"]["level"] != store["level"]:
            self.fail("the new level is %d, the store holds %d" % (after["data"]["level"], store["level"]))
        self.new_play(after, "deal", store)
        return None

    @staticmethod
    def raised_best(state, prev):
        """The finish dialog stores the best score only when it beats it."""
        return ["highscore"] if state["data"]["highscore"] != prev["data"]["highscore"] else []

    def level_won(self, state, prev):
        data = state["data"]
        self.stats["levels won"] += 1
        won = self.level_at_start
        if data["level"] != won + 1:
            self.fail("after winning level %d memory holds level %d" % (won, data["level"]))
        want_change = prev["data"]["change"] + (1 if won % 2 == 0 else 0)
        if data["change"] != want_change:
            self.fail("after winning level %d there are %d hints, expected %d" % (won, data["change"], want_change))
        if not data["win"] or data["conti"] or data["lastscore"] != data["score"]:
            self.fail("a win left win %s, conti %s, last score %d (score %d)" %
                      (data["win"], data["conti"], data["lastscore"], data["score"]))
        toast = "Auto-saved" if won % 2 else "Bonus find-item"
        if not any(c["method"] == "showToast" and c["args"] == [toast, False] for c in state["host"]):
            self.fail("no %r toast after winning level %d: %s" % (toast, won, state["host"]))
        self.writer("win", ["win", "change", "level", "score", "conti", "lastscore"] + self.raised_best(state, prev), state)
        self.check_store("the win")

    def level_lost(self, state, prev):
        data = state["data"]
        self.stats["levels lost"] += 1
        wrong = {k: memory_value(state, k) for k in FIRST_START if memory_value(state, k) != FIRST_START[k]}
        if wrong:
            self.fail("a loss left %s" % wrong)
        if data["highscore"] < prev["data"]["score"]:
            self.fail("a loss with score %d left the best at %d" % (prev["data"]["score"], data["highscore"]))
        self.writer("loss", list(FIRST_START) + self.raised_best(state, prev), state)
        self.check_store("the loss")

    def pause_dialog(self, state):
        play = state["play"]
        if self.chance(20):
            # Nothing runs while paused.
            self.send("wait 2")
            later = self.observe()["play"]
            if later["timer"] != play["timer"] or later["visible"] != play["visible"]:
                self.fail("the level went on under the pause dialog: %s then %s" % (play["timer"], later["timer"]))
        # Buttons react during the slide-in, but a tap that moves with its
        # button is no press: let the dialog arrive first.
        self.send("wait 0.5")
        roll = self.rng.random() * 100
        if roll < 12:
            name = self.rng.choice(("sound", "music"))
            self.send("click bt-%s-%s" % (name, "o" if state["audio"][name] else "f"))
            after = self.observe()
            if after["audio"][name] == state["audio"][name]:
                self.fail("the pause dialog's %s switch did not change" % name)
            self.writer(name + " switch", [name], after)
            return None
        if roll < 55:
            self.send("click bt-conti", "wait 0.6")
            after = self.observe()["play"]
            if after["dialog"] == 1 and after["visible"].count("1") == 0:
                return None  # paused before the settle of the last match: the win comes now
            if after["dialog"] is not None or after["dialogOpen"] or not after["header_enabled"]:
                self.fail("the pause dialog did not go: dialog %s, open %s" % (after["dialog"], after["dialogOpen"]))
            return None
        if roll < 90:
            return self.save_to_menu(state)
        # Retry: the same level again from the score it began with.
        lastscore, level = state["data"]["lastscore"], state["data"]["level"]
        store = read_store(self.data_dir)
        self.begin_scene(state)
        self.send("click bt-replay", 'until 30 play.dialog == null')
        self.pending_reset = lastscore
        self.stats["retries"] += 1
        after = self.observe()
        self.new_play(after, "deal", store)
        if after["data"]["level"] != level:
            self.fail("retry changed the level from %d to %d" % (level, after["data"]["level"]))
        return None

    def save_to_menu(self, state):
        play = state["play"]
        # The save holds the board and counters exactly as they stand paused.
        self.writer("save", ["conti", "level", "moveType", "change", "score", "time", "save_bool",
                             "save_str", "win"], state,
                    conti=1, win=0, time=int(play["timer"]["timePresent"]),
                    save_bool=play["visible"], save_str=save_text(play["tags"]))
        self.send("click bt-back", 'until 30 scene == "menu"')
        after = self.observe()
        self.check_store("the save")
        if not any(c["method"] == "showToast" and c["args"] == ["Auto-saved", False] for c in after["host"]):
            self.fail("no Auto-saved toast for the save: %s" % after["host"])
        self.enter_menu(after)
        self.plan = None
        self.stats["saves"] += 1
        if self.chance(45):
            return "quit"  # resume in a new process
        return None


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        sys.exit(2)
    work, game_seconds = sys.argv[1], float(sys.argv[2])
    wall = float(sys.argv[3]) if len(sys.argv) == 4 else 0
    seed = int(os.environ.get("MIRRAPEL_SOAK_SEED") or random.SystemRandom().randrange(1, 1 << 31))
    soak = Soak(work, game_seconds, wall, seed)
    try:
        wall_used = soak.run()
    except Fault as fault:
        print("FAIL: %s" % fault)
        print("  driver seed %d (MIRRAPEL_SOAK_SEED=%d reruns it); last steps:" % (seed, seed))
        for step in soak.recent:
            print("    " + step)
        if soak.game:
            soak.script.close()
            print("  the failing process replays with: " + soak.replay_command)
        sys.exit(1)
    game_seconds_run = soak.frames_done / FPS
    report = dict(soak.stats)
    report.update({"seed": seed, "game_seconds": round(game_seconds_run), "wall_seconds": round(wall_used, 1),
                   "frames_per_wall_second": round(soak.frames_done / max(wall_used, 1e-9))})
    with open(os.path.join(work, "soak-report.json"), "w") as f:
        json.dump(report, f, indent=1, sort_keys=True)
    print("soak: %d levels started, %d won, %d lost in %.0f s of game time (%.0f s wall)" %
          (report.get("levels started", 0), report.get("levels won", 0), report.get("levels lost", 0),
           game_seconds_run, wall_used))
    print(json.dumps(report, sort_keys=True))
    if game_seconds_run * FPS < soak.target_frames:
        print("soak: the wall budget of %.0f s ended the run before %.0f s of game time" %
              (wall, soak.target_frames / FPS))


if __name__ == "__main__":
    main()
