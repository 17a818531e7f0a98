#!/usr/bin/env bash
# Start-up time: from starting the real binary, headless, to its first drawn
# menu frame. The game runs through its script interface (the loading screen
# waits for its textures, the menu comes up, `shot` draws the menu's first
# frame); the clock stops when the game answers the `dump` after that shot,
# less what writing the shot's PNG took (measured by a second shot of the
# same frame right after, which draws nothing new).
#
#   tests/bench/startup.sh [MIRRAPEL] [RUNS]
#
# MIRRAPEL defaults to $MIRRAPEL, then build/mirrapel; RUNS to 7. Prints the
# median and range of the runs. Then the floor, when a C compiler is at hand:
# a bare SDL program that opens the same off-screen renderer, decodes and
# uploads the same images the headless game holds (the 1x set) and draws one
# frame, timed the same way.
set -euo pipefail
# shellcheck source=SCRIPTDIR/bench_lib.bash
source "$(dirname "$0")/bench_lib.bash"
bench_setup startup "${1:-}"
runs=${2:-7}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

floor=""
if floor_buildable; then
  cat >"$work/floor.c" <<'C'
#include <SDL.h>
#include <SDL_image.h>

int main(int argc, char **argv) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    SDL_Window *window = SDL_CreateWindow("floor", 0, 0, 1280, 768, SDL_WINDOW_HIDDEN);
    SDL_Renderer *r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!r) return 1;
    SDL_Texture *target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1280, 768);
    SDL_SetRenderTarget(r, target);
    SDL_RenderClear(r);
    for (int i = 1; i < argc; ++i) {
        SDL_Surface *s = IMG_Load(argv[i]);
        if (!s) return 1;
        SDL_Texture *t = SDL_CreateTextureFromSurface(r, s);
        SDL_FreeSurface(s);
        if (t) SDL_RenderCopy(r, t, NULL, NULL);
    }
    Uint32 pixel;
    SDL_Rect one = {0, 0, 1, 1};
    SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    return 0;
}
C
  floor_cc floor
  floor=$work/floor
fi

python3 - "$binary" "$runs" "$work" "$floor" "$assets" <<'PY'
import glob
import statistics
import subprocess
import sys
import time

binary, runs, work, floor, assets = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]


def game_once(n):
    start = time.monotonic()
    game = subprocess.Popen(
        [binary, "--headless", "--script", "-", "--data-dir", "%s/data%d" % (work, n)],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
    def ask(commands):
        game.stdin.write(commands + "dump -\n")
        game.stdin.flush()
        if not game.stdout.readline():
            sys.exit("startup: the game ended before its menu (exit %s)" % game.wait())
        return time.monotonic()

    shown = ask('until 60 scene == "menu"\nshot %s/menu%d.png\n' % (work, n))
    before = ask("")
    png = ask("shot %s/again%d.png\n" % (work, n)) - before
    took = shown - start - png
    game.stdin.write("quit\n")
    game.stdin.close()
    game.wait(timeout=60)
    return took


def floor_once():
    images = sorted(glob.glob(assets + "/1x/drawable/*/*.*") + glob.glob(assets + "/1x/fonts/*.png"))
    start = time.monotonic()
    subprocess.run([floor] + images, check=True)
    return time.monotonic() - start


def report(name, times):
    print("%s: median %.3f s (%.3f to %.3f) over %d runs"
          % (name, statistics.median(times), min(times), max(times), len(times)))


game_once(-1)  # the first run after a build pays for cold file caches
report("start-up to the first drawn menu frame, headless", [game_once(n) for n in range(runs)])
if floor:
    report("floor: bare SDL, same renderer, decode and upload the same images, one frame",
           [floor_once() for _ in range(runs)])
PY
