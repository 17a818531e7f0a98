#!/usr/bin/env bash
# What each library the game uses costs in resident memory at start, apart
# from the game: small C programs on the same display driver as a headless
# run (SDL's off-screen one, Mesa's GL) and the dummy audio device.
#
#   tests/bench/library_cost.sh
#
# First, linked and nothing called (the loader maps each library and what it
# needs, relocates them and runs their constructors): SDL and SDL_image
# alone, then each of SDL_ttf, SDL_mixer, SQLite and libcurl besides, then
# the set the game links. Then, in one program that links the game's set,
# each step the game takes as it starts, in its order, and last libcurl
# loaded and set up as the game does at its first transfer. Each figure is
# the median of three runs.
set -euo pipefail
# shellcheck source=SCRIPTDIR/bench_lib.bash
source "$(dirname "$0")/bench_lib.bash"
here=$(cd "$(dirname "$0")" && pwd)
assets=$here/../../assets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
floor_buildable && pkg-config --exists SDL2_ttf SDL2_mixer sqlite3 libcurl || {
  echo "library_cost: skipped (needs cc and the SDL2, SDL2_image, SDL2_ttf, SDL2_mixer, SQLite and curl development files)"
  exit 0
}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

cat >"$work/linked.c" <<'C'
#include <SDL.h>
#include <stdio.h>
#include <string.h>
/* Linked against the libraries named on the command line; only SDL's video
   is started, as every run of the game does first. */
int main(void) {
    SDL_Init(SDL_INIT_VIDEO);
    FILE *f = fopen("/proc/self/status", "r");
    char line[256];
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, "VmRSS:", 6) == 0) fputs(line + 6, stdout);
    return 0;
}
C
cat >"$work/steps.c" <<'C'
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <dlfcn.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>
static long last;
static long kib(void) {
    FILE *f = fopen("/proc/self/status", "r");
    char line[256];
    long v = 0;
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, "VmRSS:", 6) == 0) sscanf(line + 6, "%ld", &v);
    if (f) fclose(f);
    return v;
}
static void step(const char *what) {
    long now = kib();
    printf("%s\t%ld\n", what, now - last);
    last = now;
}
int main(int argc, char **argv) {
    (void)argc;
    mallopt(M_MMAP_THRESHOLD, 1 << 20); /* as the game does */
    const char *assets = argv[1], *data = argv[2];
    char path[4096];
    last = kib();
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO);
    SDL_Window *w = SDL_CreateWindow("cost", 0, 0, 1280, 768, SDL_WINDOW_HIDDEN);
    SDL_Renderer *r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    step("SDL started, its GL renderer made, a frame presented");
    sqlite3 *db = NULL;
    snprintf(path, sizeof path, "%s/store.db", data);
    sqlite3_open(path, &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS kv (k TEXT PRIMARY KEY, v TEXT);"
                     "INSERT OR REPLACE INTO kv VALUES ('level', '1'); SELECT * FROM kv;", 0, 0, 0);
    step("the SQLite store opened, written and read");
    TTF_Init();
    snprintf(path, sizeof path, "%s/fonts/font-4.ttf", assets);
    TTF_Font *font = TTF_OpenFont(path, 45);
    SDL_Surface *text = font ? TTF_RenderUTF8_Blended(font, "LEVEL : 1", (SDL_Color){255, 255, 255, 255}) : NULL;
    if (text) SDL_FreeSurface(text);
    step("the TrueType font opened, a line drawn");
    Mix_Init(MIX_INIT_MP3);
    Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024);
    step("the audio device opened (SDL_mixer)");
    const char *effects[] = {"button", "combo-1", "combo-2", "combo-3", "combo-4", "fail", "touch",
                             "link-false", "link-true", "timing", "win"};
    for (unsigned i = 0; i < sizeof effects / sizeof *effects; ++i) {
        snprintf(path, sizeof path, "%s/raw/so-%s.mp3", assets, effects[i]);
        Mix_LoadWAV(path);
    }
    step("the eleven effects decoded");
    snprintf(path, sizeof path, "%s/raw/mu-common.mp3", assets);
    Mix_PlayMusic(Mix_LoadMUS(path), -1);
    SDL_Delay(300);
    step("the music playing");
    void *curl = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    step("libcurl loaded (the game: at its first transfer)");
    int (*init)(long) = curl ? (int (*)(long))dlsym(curl, "curl_global_init") : NULL;
    if (init) init(3 /* CURL_GLOBAL_DEFAULT */);
    step("curl's global set-up (its TLS library)");
    return 0;
}
C
# Medians of three runs of a program printing one number (KiB) a line.
median3() {
  local runs=()
  for _ in 1 2 3; do runs+=("$("$@")"); done
  python3 - "${runs[@]}" <<'PY'
import statistics
import sys
rows = [[int(v.split()[0]) for v in run.strip().split("\n")] for run in sys.argv[1:]]
for column in zip(*rows):
    print(statistics.median(column))
PY
}
linked() {
  local name=$1
  shift
  # shellcheck disable=SC2046
  cc -O2 -o "$work/$name" "$work/linked.c" -Wl,--no-as-needed $(pkg-config --cflags --libs sdl2 "$@")
  median3 "$work/$name"
}
base=$(linked base SDL2_image)
echo "linked, nothing called: SDL and SDL_image $(awk -v k="$base" 'BEGIN { printf "%.1f MB", k / 1024 }')"
for set in "SDL2_ttf" "SDL2_mixer" "sqlite3" "SDL2_ttf SDL2_mixer sqlite3" "libcurl" "SDL2_ttf SDL2_mixer sqlite3 libcurl"; do
  # shellcheck disable=SC2086
  kib=$(linked "l${RANDOM}" SDL2_image $set)
  case $set in
    "SDL2_ttf SDL2_mixer sqlite3") label="the three the game links (SDL_ttf, SDL_mixer, SQLite)" ;;
    "SDL2_ttf SDL2_mixer sqlite3 libcurl") label="those and libcurl, as the game linked it before" ;;
    *) label=$set ;;
  esac
  awk -v k="$kib" -v b="$base" -v l="$label" 'BEGIN { printf "  + %-56s %+5.1f MB\n", l, (k - b) / 1024 }'
done
# shellcheck disable=SC2046
cc -O2 -o "$work/steps" "$work/steps.c" $(pkg-config --cflags --libs sdl2 SDL2_ttf SDL2_mixer sqlite3) -ldl
mkdir -p "$work/data"
"$work/steps" "$assets" "$work/data" | cut -f1 >"$work/labels"
median3 sh -c "'$work/steps' '$assets' '$work/data' | cut -f2" >"$work/costs"
echo "opened, one step after the other (the game's set linked):"
paste "$work/labels" "$work/costs" | awk -F'\t' '{ printf "  %-56s %+5.1f MB\n", $1, $2 / 1024 }'
