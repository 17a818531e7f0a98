#!/usr/bin/env bash
# Peak resident memory of a ten-minute game: the real binary plays 36,000
# frames (600 s of game time) through its script interface: the menu, levels
# played by matching the pair the game's own hint search found (taps on
# board cells), a pause every few matches, a pause that goes home to the
# menu and a resume from there, the next level after every win.
#
#   tests/bench/memory_peak.sh [--window WxH] [MIRRAPEL] [FRAMES]
#
# MIRRAPEL defaults to $MIRRAPEL, then build/mirrapel; FRAMES to 36000.
#
# Headless (the default) the game draws its area at one pixel a unit and
# holds the 1x pictures. A scripted headless run draws only for a shot, so a
# shot every few matches keeps the drawing's memory in the figure.
#
# With --window the game runs in a real window of WxH under a virtual X
# server (Xvfb and xdotool needed), which draws every frame; above 1280 x
# 768 it holds the 2x pictures. First a fresh start at the default window,
# resized to WxH: the switch from the 1x to the 2x pictures, then a sweep of
# the window through five other sizes and back. Then a second start, at the
# size it remembers, with the 2x pictures from the first frame, plays the
# ten-minute game.
#
# Prints the peak resident set size (the kernel's high-water mark, VmHWM,
# read once the menu is up and again just before the game quits, so the
# loading screen's peak shows apart from play's), the resident size after the
# first minute and at the end (a steady game keeps them close), how much of it
# is mapped library files, and what was played.
#
# Then the floor, when a C compiler is at hand: a bare SDL program that opens
# the same renderer (the same off-screen target, or a window of the same
# size on the same display), uploads the same images as textures (the set
# the game holds) and draws one frame. Then the same program with what the
# game opens besides (its store, the TrueType font, the audio device with
# the music and the effects): what the game holds beyond that
# is the game's own. Last, what the pictures, the frame target, the decode
# buffers, the font and the sounds take by their sizes, region by region.
set -euo pipefail
# shellcheck source=SCRIPTDIR/bench_lib.bash
source "$(dirname "$0")/bench_lib.bash"
# shellcheck source=SCRIPTDIR/../e2e/x11_lib.bash
source "$(dirname "$0")/../e2e/x11_lib.bash"
window=""
if [[ ${1:-} == --window ]]; then
  window=${2:-}
  [[ $window =~ ^[0-9]+x[0-9]+$ ]] || { echo "memory_peak: --window needs a size such as 1920x1080" >&2; exit 1; }
  shift 2
fi
bench_setup memory_peak "${1:-}"
frames=${2:-36000}
export SDL_AUDIODRIVER=dummy
if [[ -n $window ]]; then
  x11_need Xvfb xdotool
  trap '[[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
  # Room around the window, and for the sweep's largest size.
  x11_display "$((${window%x*} + 400))x$((${window#*x} + 300))"
else
  export SDL_VIDEODRIVER=offscreen
fi

python3 - "$binary" "$frames" "$work" "$window" <<'PY'
import json
import subprocess
import sys
import time

binary, total, data_dir, window = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
ROWS = 8
MATCHES_PER_PAUSE = 7
PAUSES_PER_HOME = 3
# A window draws every frame; headless, only a shot draws.
MATCHES_PER_SHOT = 0 if window else 5
game = None


def start():
    global game
    game = subprocess.Popen(
        [binary] + ([] if window else ["--headless"]) + ["--seed", "7", "--script", "-", "--data-dir", data_dir],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)


def send(*lines):
    for line in lines:
        game.stdin.write(line + "\n")
    game.stdin.flush()


def dump():
    send("dump -")
    line = game.stdout.readline()
    if not line:
        sys.exit("memory_peak: the game ended early (exit %s)" % game.poll())
    return json.loads(line)


def status_kib(field):
    with open("/proc/%d/status" % game.pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def enter_play():
    send('until 60 scene == "menu"', "wait 1", "click bt-play",
         'until 5 scene == "play"', "until 30 play.status == 2")


def hint_pair(play):
    """The pair the game's move search last found, when it is still one."""
    (c1, r1), (c2, r2) = play["hintPoint1"], play["hintPoint2"]
    a, b = c1 * ROWS + r1, c2 * ROWS + r2
    if a == b or not (0 <= a < len(play["visible"]) and 0 <= b < len(play["visible"])):
        return None
    if play["visible"][a] != "1" or play["visible"][b] != "1":
        return None
    if play["tags"][a] != play["tags"][b]:
        return None
    return (c1, r1), (c2, r2)


def anonymous_regions():
    """The anonymous mappings of 1 MiB or more resident (textures, the frame
    target, large buffers: the allocator maps each such block alone, and the
    kernel shows neighbours as one region), largest first, and the heap."""
    regions, heap, name = [], 0, None
    with open("/proc/%d/smaps" % game.pid) as f:
        for line in f:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5 and not line.startswith(("Rss", "Size")):
                name = fields[5] if len(fields) > 5 else ""
            elif fields[0] == "Rss:":
                kib = int(fields[1])
                if name == "[heap]":
                    heap += kib
                elif name == "" and kib >= 1024:
                    regions.append(kib)
    regions.sort(reverse=True)
    return "anonymous regions of 1 MiB or more: %s MiB (%.1f in all), the heap %.1f MiB" % (
        " ".join("%.1f" % (k / 1024) for k in regions), sum(regions) / 1024, heap / 1024)


def reset_peak():
    # Writing 5 restarts the kernel's high-water mark from the current size.
    try:
        with open("/proc/%d/clear_refs" % game.pid, "w") as f:
            f.write("5")
        return True
    except OSError:
        return False


def mb(kib):
    return "%.1f MB" % (kib / 1024)


def resize(width, height):
    """Gives the game's window a new size and lets it settle: the frames
    that follow upload and swap in the other set of pictures if it needs one."""
    wid = subprocess.run(["xdotool", "search", "--name", "^Mirrapel$"], capture_output=True,
                         text=True).stdout.split()
    if not wid:
        sys.exit("memory_peak: no window titled Mirrapel")
    subprocess.run(["xdotool", "windowsize", wid[0], str(width), str(height)], check=True)
    time.sleep(0.5)  # the X server's resize reaches the game as an event
    send("frames 90")
    dump()


def note_peak(label, kib):
    """Kept for the comparison with the floor at the end."""
    with open(data_dir + "/peaks", "a") as f:
        f.write("%s\t%d\n" % (label, kib))


def quit_game():
    send("quit")
    game.stdin.close()
    code = game.wait(timeout=120)
    if code != 0:
        sys.exit("memory_peak: the game exited with %d" % code)


if window:
    width, height = (int(v) for v in window.split("x"))
    start()
    send('until 60 scene == "menu"')
    dump()
    print("first start, a window of 1280 x 768 (1x pictures): peak while loading %s"
          % mb(status_kib("VmHWM")))
    reset_peak()
    resize(width, height)
    print("resized to %d x %d, the 2x pictures swapped in: peak %s, resident after it %s"
          % (width, height, mb(status_kib("VmHWM")), mb(status_kib("VmRSS"))))
    print("after the switch: " + anonymous_regions())
    note_peak("the switch to 2x", status_kib("VmHWM"))
    before = status_kib("VmRSS")
    for w in (1300, 1500, width + 100, width + 200, 1700):
        resize(w, w * 3 // 5)
    resize(width, height)
    print("after a sweep through five other sizes and back: resident %s (%+.1f MB)"
          % (mb(status_kib("VmRSS")), (status_kib("VmRSS") - before) / 1024))
    quit_game()
    # Started again it opens at the size it remembers, 2x from the start.

levels = matches = pauses = homes = 0
rss_after_minute = None
start()
send('until 60 scene == "menu"')
dump()
loading_peak = status_kib("VmHWM")
play_peak_known = reset_peak()
enter_play()
while True:
    state = dump()
    if rss_after_minute is None and state["frame"] >= 3600:
        rss_after_minute = status_kib("VmRSS")
    if state["frame"] >= total:
        break
    play = state["play"]
    if play is None:
        enter_play()
        continue
    if play["dialog"] == 1:
        levels += 1
        send("wait 1", "click bt-next", 'until 5 scene == "play"', "until 30 play.status == 2")
        continue
    if play["dialog"] == 2:
        send("wait 1", "click bt-replay", 'until 5 scene == "play"', "until 30 play.status == 2")
        continue
    if play["status"] != 2:
        send("frames 10")
        continue
    pair = hint_pair(play)
    if pair is None:
        send("frames 10")
        continue
    (c1, r1), (c2, r2) = pair
    send("cell %d %d" % (c1, r1), "cell %d %d" % (c2, r2), "frames 20")
    matches += 1
    if MATCHES_PER_SHOT and matches % MATCHES_PER_SHOT == 0:
        send("shot %s/frame.png" % data_dir)
    if matches % MATCHES_PER_PAUSE == 0:
        send("until 5 play.moveTime == -1")
        settled = dump()["play"]
        if settled["dialog"] is not None or settled["status"] != 2:
            continue  # the match ended the level
        pauses += 1
        send("click bt-pause", "wait 1")
        if pauses % PAUSES_PER_HOME == 0:
            # Home saves the board; the menu's play button resumes it.
            homes += 1
            send("click bt-back")
            enter_play()
        else:
            send("click bt-conti", "until 5 play.dialogOpen == false")

frame = dump()["frame"]
after_loading = status_kib("VmHWM")
peak = max(loading_peak, after_loading)
end = status_kib("VmRSS")
end_files = status_kib("RssFile")
regions = anonymous_regions()
send("quit")
game.stdin.close()
code = game.wait(timeout=120)
if window:
    print("second start, at %s (2x pictures from the first frame):" % window)
print("frames run: %d (%.0f s of game time)" % (frame, frame / 60))
print("played: %d levels won, %d matches, %d pauses, %d returns to the menu"
      % (levels, matches, pauses, homes))
print("resident after 1 min: %s, at the end: %.1f MB (%.1f MB of it mapped files: libraries)"
      % ("%.1f MB" % (rss_after_minute / 1024) if rss_after_minute else "-", end / 1024,
         end_files / 1024))
if play_peak_known:
    print("peak while loading: %.1f MB, peak after loading: %.1f MB"
          % (loading_peak / 1024, after_loading / 1024))
print("peak resident memory: %.1f MB" % (peak / 1024))
print("at the end: " + regions)
if play_peak_known:
    note_peak("loading", loading_peak)
    note_peak("play", after_loading)
else:
    note_peak("the whole run", peak)
sys.exit(0 if code == 0 else "memory_peak: the game exited with %d" % code)
PY

floor_buildable || {
  echo "floor: skipped (needs cc and the SDL2 and SDL2_image development files)"
  exit 0
}
cat >"$work/floor.c" <<'C'
#include <SDL.h>
#include <SDL_image.h>
#include <malloc.h>
#include <stdio.h>
#include <string.h>
#ifdef WITH_LIBRARIES
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <sqlite3.h>
#endif

static long kib(const char *field) {
    FILE *f = fopen("/proc/self/status", "r");
    char line[256];
    long value = 0;
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, field, strlen(field)) == 0) sscanf(line + strlen(field) + 1, "%ld", &value);
    if (f) fclose(f);
    return value;
}

/* argv: [--libraries ASSETS DATA_DIR] IMAGE...
   FLOOR_WINDOW=WxH: a window of that size on the display, drawn into and
   presented; else the hidden window and off-screen target of a headless run. */
int main(int argc, char **argv) {
    mallopt(M_MMAP_THRESHOLD, 1 << 20); /* as the game does */
    const char *size = getenv("FLOOR_WINDOW");
    int ww = 1280, wh = 768;
    if (size) sscanf(size, "%dx%d", &ww, &wh);
    else SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
    int first = 1;
#ifdef WITH_LIBRARIES
    /* What the game opens besides its images: the store, the TrueType
       font, the audio device with its music and effects. Not curl: the
       game loads it at its first transfer. */
    if (argc < 4 || strcmp(argv[1], "--libraries") != 0) return 2;
    const char *assets = argv[2], *data = argv[3];
    first = 4;
    char path[4096];
    sqlite3 *db = NULL;
    snprintf(path, sizeof path, "%s/store.db", data);
    if (sqlite3_open(path, &db) != SQLITE_OK) return 1;
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS kv (k TEXT PRIMARY KEY, v TEXT);", 0, 0, 0);
    TTF_Init();
    snprintf(path, sizeof path, "%s/fonts/font-4.ttf", assets);
    TTF_Font *font = TTF_OpenFont(path, 45);
    SDL_Surface *text = font ? TTF_RenderUTF8_Blended(font, "LEVEL : 1", (SDL_Color){255, 255, 255, 255}) : NULL;
    if (text) SDL_FreeSurface(text);
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) return 1;
    const char *effects[] = {"button", "combo-1", "combo-2", "combo-3", "combo-4", "fail", "touch",
                             "link-false", "link-true", "timing", "win"};
    long sound = 0;
    for (unsigned i = 0; i < sizeof effects / sizeof *effects; ++i) {
        snprintf(path, sizeof path, "%s/raw/so-%s.mp3", assets, effects[i]);
        Mix_Chunk *chunk = Mix_LoadWAV(path);
        if (chunk) sound += chunk->alen;
    }
    printf("sounds: the eleven effects decoded take %.1f MB\n", sound / 1048576.0);
    snprintf(path, sizeof path, "%s/raw/mu-common.mp3", assets);
    Mix_PlayMusic(Mix_LoadMUS(path), -1);
#endif
    SDL_Window *window = SDL_CreateWindow("floor", 0, 0, ww, wh, size ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    SDL_Renderer *r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!r) return 1;
    if (!size) {
        SDL_Texture *target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1280, 768);
        SDL_SetRenderTarget(r, target);
    }
    SDL_RenderClear(r);
    Uint32 pixel;
    SDL_Rect one = {0, 0, 1, 1};
    SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    const long bare = kib("VmRSS");
    SDL_Texture *textures[64];
    int n = 0;
    for (int i = first; i < argc && n < 64; ++i) {
        SDL_Surface *s = IMG_Load(argv[i]);
        if (!s) continue;
        textures[n] = SDL_CreateTextureFromSurface(r, s);
        SDL_FreeSurface(s);
        if (textures[n]) ++n;
    }
    SDL_RenderClear(r);
    for (int i = 0; i < n; ++i) SDL_RenderCopy(r, textures[i], NULL, NULL);
    SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    if (size) SDL_RenderPresent(r);
    printf("%s: resident %.1f MB without images; "
           "with the same %d images as textures %.1f MB (%.1f MB of it mapped files), peak %.1f MB\n",
           first > 1 ? "floor with the game's libraries (store, TrueType font, audio with its sounds)"
                     : "floor: a bare SDL program, one frame drawn",
           bare / 1024.0, n, kib("VmRSS") / 1024.0, kib("RssFile") / 1024.0, kib("VmHWM") / 1024.0);
    return 0;
}
C
if [[ -n $window ]]; then
  # Above one pixel a unit the game holds the 2x pictures.
  images=("$assets"/drawable/objs/*.png "$assets"/drawable/textures/background.jpg
          "$assets"/drawable/textures/loading-bar.png "$assets"/fonts/*.png)
  export FLOOR_WINDOW=$window
else
  # A headless run draws the game area at one pixel a unit, so the game holds
  # the 1x pictures, the splash only while it loads: the floor holds the same.
  images=("$assets"/1x/drawable/objs/*.png "$assets"/1x/drawable/textures/background.jpg
          "$assets"/1x/drawable/textures/loading-bar.png "$assets"/1x/fonts/*.png)
fi
floor_cc floor
"$work/floor" "${images[@]}" | tee "$work/floor.out"
if pkg-config --exists SDL2_ttf SDL2_mixer sqlite3; then
  floor_cc floor-libs -DWITH_LIBRARIES SDL2_ttf SDL2_mixer sqlite3
  mkdir -p "$work/floor-data"
  "$work/floor-libs" --libraries "$assets" "$work/floor-data" "${images[@]}"
fi

# The game's peak against the bare floor's, and what the regions take by
# their sizes: every picture at 4 bytes a pixel (as uploaded), the frame
# target the game draws into at the window's size, the largest decode (an
# image's pixels beside its texture while it uploads; a JPEG decodes to 3
# bytes a pixel first), the font file.
python3 - "$work/peaks" "$work/floor.out" "${window:-1280x768}" "$assets" "${images[@]}" <<'PY'
import os
import re
import struct
import sys

peak_file, floor_out, window, assets, images = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]


def size_of(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return struct.unpack(">II", data[16:24])
    i = 2  # JPEG: the first start-of-frame marker holds the size
    while i + 9 <= len(data):
        marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            h, w = struct.unpack(">HH", data[i + 5:i + 9])
            return w, h
        i += 2 + length
    raise SystemExit("memory_peak: no size in " + path)


MB = 1024 * 1024


def textures(paths):
    return sum(w * h * 4 for w, h in (size_of(p) for p in paths))


one_x = "/1x/" in images[0]
other = [p.replace("/1x/", "/") if one_x else p.replace(assets + "/", assets + "/1x/", 1) for p in images]
width, height = (int(v) for v in window.split("x"))
decode = max(w * h * (7 if p.endswith(".jpg") else 4) for p, (w, h) in ((p, size_of(p)) for p in images))
print("regions by their sizes: textures of the %s set %.1f MB (the %s set's %.1f MB are held beside them"
      " only until a switch's first swap); the frame target %.1f MB; the largest decode %.1f MB, one at a time;"
      " the TrueType font file %.1f MB"
      % ("1x" if one_x else "2x", textures(images) / MB, "2x" if one_x else "1x",
         textures([p for p in other if os.path.exists(p)]) / MB, width * height * 4 / MB, decode / MB,
         os.path.getsize(assets + "/fonts/font-4.ttf") / MB))
with open(floor_out) as f:
    floor_peak = float(re.search(r"peak ([0-9.]+) MB", f.read()).group(1))
with open(peak_file) as f:
    for line in f:
        label, kib = line.rstrip("\n").split("\t")
        print("peak of %s against the bare floor's: %.1f / %.1f MB = %.2fx"
              % (label, int(kib) / 1024, floor_peak, int(kib) / 1024 / floor_peak))
PY
