#!/usr/bin/env bash
# Peak resident memory of a ten-minute game: the real binary, headless, plays
# 36,000 frames (600 s of game time) through its script interface: the menu,
# levels played by matching the pair the game's own hint search found (taps
# on board cells), a pause every few matches, a pause that goes home to the
# menu and a resume from there, the next level after every win. A scripted
# headless run draws only for a shot, so a shot every few matches keeps the
# drawing's memory in the figure.
#
#   tests/bench/memory_peak.sh [MIRRAPEL] [FRAMES]
#
# MIRRAPEL defaults to $MIRRAPEL, then build/mirrapel; FRAMES to 36000.
# Prints the peak resident set size (the kernel's high-water mark, VmHWM,
# read once the menu is up and again just before the game quits, so the
# loading screen's peak shows apart from play's), the resident size after the
# first minute and at the end (a steady game keeps them close), how much of it
# is mapped library files, and what was played.
#
# Then the floor, when a C compiler is at hand: a bare SDL program that opens
# the same off-screen renderer, uploads the same images as textures (the 1x
# set, which the headless game holds) and draws one frame. Then the same
# program with what the game opens besides (its store, the TrueType font,
# the audio device with the music and the effects, curl linked): what the
# game holds beyond that is the game's own.
set -euo pipefail
# shellcheck source=SCRIPTDIR/bench_lib.bash
source "$(dirname "$0")/bench_lib.bash"
bench_setup memory_peak "${1:-}"
frames=${2:-36000}

SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
python3 - "$binary" "$frames" "$work" <<'PY'
import json
import subprocess
import sys

binary, total, data_dir = sys.argv[1], int(sys.argv[2]), sys.argv[3]
ROWS = 8
MATCHES_PER_PAUSE = 7
PAUSES_PER_HOME = 3
MATCHES_PER_SHOT = 5

game = subprocess.Popen(
    [binary, "--headless", "--seed", "7", "--script", "-", "--data-dir", data_dir],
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


def reset_peak():
    # Writing 5 restarts the kernel's high-water mark from the current size.
    try:
        with open("/proc/%d/clear_refs" % game.pid, "w") as f:
            f.write("5")
        return True
    except OSError:
        return False


levels = matches = pauses = homes = 0
rss_after_minute = None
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
    if matches % MATCHES_PER_SHOT == 0:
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
send("quit")
game.stdin.close()
code = game.wait(timeout=120)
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
#include <curl/curl.h>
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

/* argv: [--libraries ASSETS DATA_DIR] IMAGE... */
int main(int argc, char **argv) {
    mallopt(M_MMAP_THRESHOLD, 1 << 20); /* as the game does */
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
    int first = 1;
#ifdef WITH_LIBRARIES
    /* What the game opens besides its images: the store, the TrueType
       font, the audio device with its music and effects; curl is linked
       (the game sets it up at its first transfer only). */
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
    for (unsigned i = 0; i < sizeof effects / sizeof *effects; ++i) {
        snprintf(path, sizeof path, "%s/raw/so-%s.mp3", assets, effects[i]);
        Mix_LoadWAV(path);
    }
    snprintf(path, sizeof path, "%s/raw/mu-common.mp3", assets);
    Mix_PlayMusic(Mix_LoadMUS(path), -1);
    (void)curl_version();
#endif
    SDL_Window *window = SDL_CreateWindow("floor", 0, 0, 1280, 768, SDL_WINDOW_HIDDEN);
    SDL_Renderer *r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!r) return 1;
    SDL_Texture *target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1280, 768);
    SDL_SetRenderTarget(r, target);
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
    printf("%s: resident %.1f MB without images; "
           "with the same %d images as textures %.1f MB (%.1f MB of it mapped files), peak %.1f MB\n",
           first > 1 ? "floor with the game's libraries (store, TrueType font, audio with its sounds, curl)"
                     : "floor: a bare SDL program, one frame drawn",
           bare / 1024.0, n, kib("VmRSS") / 1024.0, kib("RssFile") / 1024.0, kib("VmHWM") / 1024.0);
    return 0;
}
C
# A headless run draws the game area at one pixel a unit, so the game holds
# the 1x pictures, the splash only while it loads: the floor holds the same.
images=("$assets"/1x/drawable/objs/*.png "$assets"/1x/drawable/textures/background.jpg
        "$assets"/1x/drawable/textures/loading-bar.png "$assets"/1x/fonts/*.png)
floor_cc floor
"$work/floor" "${images[@]}"
if pkg-config --exists SDL2_ttf SDL2_mixer sqlite3 libcurl; then
  floor_cc floor-libs -DWITH_LIBRARIES SDL2_ttf SDL2_mixer sqlite3 libcurl
  mkdir -p "$work/floor-data"
  SDL_AUDIODRIVER=dummy "$work/floor-libs" --libraries "$assets" "$work/floor-data" "${images[@]}"
fi
