"""Damaged asset files, one table: each case damages one file of a copy of
the asset folder and starts the real game on it. A file damaged in both
picture sets must end the game with status 1 and a line naming it, as a
missing one does; a picture damaged in one set only must be read from the
other with one line, and the game must then play (labels, tiles, the hint).
Never a signal, never a sanitizer finding, never a game without tiles or
labels that exits 0.

Usage: damaged_assets.py WORKDIR (MIRRAPEL and MIRRAPEL_SOURCE_DIR set).
"""

import os
import re
import shutil
import subprocess
import sys

SOURCE = os.path.join(os.environ["MIRRAPEL_SOURCE_DIR"], "assets")
BINARY = os.environ["MIRRAPEL"]

# Plays far enough to draw the board and its labels and to use a hint,
# which needs the hint counter's label.
SCRIPT = """until 30 scene == "menu"
click bt-play
until 10 play.status == 2
expect play.faces.0 != null
expect play.level_label == "1"
key h
frames 20
expect play.change_label == "9"
expect play.hintShown == true
quit
"""


def truncate(keep):
    def apply(path):
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(data[: len(data) * keep // 100])
    return apply


def flip_byte(path):
    """One byte in the middle of the file changed, its length kept."""
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        data[len(data) // 2] ^= 0x5A
        f.seek(0)
        f.write(data)


def garbage(path):
    size = os.path.getsize(path)
    with open(path, "wb") as f:
        f.write(bytes((i * 131 + 7) % 256 for i in range(size)))


def first_frame_rect(rect):
    """The first frame rectangle of an atlas list becomes `rect`."""
    def apply(path):
        with open(path) as f:
            text = f.read()
        text = re.sub(r"(<key>frame</key>\s*<string>)[^<]*", lambda m: m.group(1) + rect, text, count=1)
        with open(path, "w") as f:
            f.write(text)
    return apply


def first_glyph(field, value):
    """One field of the first printable glyph of a bitmap font."""
    def apply(path):
        with open(path) as f:
            text = f.read()
        text = re.sub(r"(char id=48 .*?\b%s=)-?\d+" % field, lambda m: m.group(1) + value, text, count=1)
        with open(path, "w") as f:
            f.write(text)
    return apply


ATLAS = "drawable/objs/objs0.png"
PLIST = "drawable/objs/objs0.plist"
FONT = "fonts/font-1.fnt"
PAGE = "fonts/font-1_0.png"
BOTH = ("", "1x/")
ONE_X = ("1x/",)

# what, file (as the game names it), the sets it is damaged in, the damage,
# and whether the game refuses ("refuse", or the file it names when that is
# another) or reads the other set ("other").
CASES = [
    ("font description truncated", FONT, ("",), truncate(40), "refuse"),
    ("font number out of range", FONT, ("",), first_glyph("x", "99999"), "refuse"),
    ("font glyph past its page", FONT, ("",), first_glyph("x", "600"), "refuse"),
    # The page's own line names the picture; the refusal names its font.
    ("font page truncated in both sets", PAGE, BOTH, truncate(50), FONT),
    ("font page truncated in the 1x set", PAGE, ONE_X, truncate(50), "other"),
    ("TrueType font truncated", "fonts/font-4.ttf", ("",), truncate(10), "refuse"),
    ("atlas picture truncated in both sets", ATLAS, BOTH, truncate(50), "refuse"),
    ("atlas picture garbage in both sets", ATLAS, BOTH, garbage, "refuse"),
    ("atlas picture truncated in the 1x set", ATLAS, ONE_X, truncate(50), "other"),
    ("atlas picture garbage in the 1x set", ATLAS, ONE_X, garbage, "other"),
    ("atlas picture with one byte changed in the 1x set", ATLAS, ONE_X, flip_byte, "other"),
    ("background garbage in both sets", "drawable/textures/background.jpg", BOTH, garbage, "refuse"),
    ("frame outside the picture", PLIST, ("",), first_frame_rect("{{4000,4},{172,172}}"), "refuse"),
    ("frame at a negative place", PLIST, ("",), first_frame_rect("{{-8,4},{172,172}}"), "refuse"),
    ("frame of 2^31 pixels", PLIST, ("",), first_frame_rect("{{0,0},{2147483648,172}}"), "refuse"),
    ("frame of zero size", PLIST, ("",), first_frame_rect("{{4,4},{0,0}}"), "refuse"),
    ("atlas list truncated", PLIST, ("",), truncate(50), "refuse"),
]


def run_case(work, index, case):
    what, name, sets, damage, expected = case
    root = os.path.join(work, "assets-%d" % index)
    # Links to the source files, except the damaged ones, which are copies.
    shutil.copytree(SOURCE, root, symlinks=False, copy_function=os.symlink)
    for prefix in sets:
        path = os.path.join(root, prefix + name)
        os.unlink(path)
        shutil.copyfile(os.path.join(SOURCE, prefix + name), path)
        damage(path)
    script = os.path.join(work, "play.script")
    env = dict(os.environ, MIRRAPEL_ASSETS=root)
    proc = subprocess.run([BINARY, "--headless", "--seed", "5", "--script", script,
                           "--data-dir", os.path.join(work, "data-%d" % index)],
                          env=env, capture_output=True, text=True, timeout=120)
    err = proc.stderr
    problems = []
    if proc.returncode < 0 or proc.returncode > 1:
        problems.append("exit status %d" % proc.returncode)
    for finding in ("runtime error", "AddressSanitizer", "LeakSanitizer"):
        if finding in err:
            problems.append("a sanitizer finding")
    # Nothing but the game's own lines: no decoder writes its own.
    foreign = [l for l in err.splitlines() if not l.startswith("mirrapel: ")]
    if foreign and not problems:
        problems.append("lines not of the game's own: %s" % foreign[:3])
    if expected != "other":
        named = name if expected == "refuse" else expected
        said = [l for l in err.splitlines() if "is damaged and the game cannot run" in l]
        if proc.returncode != 1:
            problems.append("exit status %d, not 1" % proc.returncode)
        if len(said) != 1 or os.path.join(root, named) not in said[0]:
            problems.append("no one line naming %s" % named)
        if "play.status" in err and "until" in err:
            problems.append("the script failed instead of the game ending")
    else:
        said = [l for l in err.splitlines() if "damaged" in l]
        if proc.returncode != 0:
            problems.append("exit status %d, not 0 (the game did not play on)" % proc.returncode)
        if len(said) != 1 or "1x/" + name not in said[0]:
            problems.append("%d lines about the damage, not one naming 1x/%s" % (len(said), name))
    return what, problems, err


def main():
    work = sys.argv[1]
    with open(os.path.join(work, "play.script"), "w") as f:
        f.write(SCRIPT)
    failed = 0
    for index, case in enumerate(CASES):
        what, problems, err = run_case(work, index, case)
        if problems:
            failed += 1
            print("FAIL: %s: %s\n%s" % (what, "; ".join(problems), err))
        else:
            print("ok: %s" % what)
    print("%d of %d cases failed" % (failed, len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
