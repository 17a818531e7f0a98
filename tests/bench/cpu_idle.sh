#!/usr/bin/env bash
# Processor time of the game left alone in a real window, the way a player's
# machine without a GPU driver runs it: a virtual display (Xvfb), Mesa's
# software OpenGL, the game's real-time loop at 60 frames a second. The
# window opens at 1280 x 768. Measured from the kernel's task clock of the
# whole process (every thread, the rasteriser's included) over SECONDS idle
# in the menu, then, after a click on the play button, over SECONDS idle in
# play, with the frames the loop ran and drew meanwhile (its --verbose
# lines). On a loaded machine the loop may fall below 60 frames a second, so
# the cores are also given scaled to 60 drawn frames a second.
#
#   tests/bench/cpu_idle.sh [MIRRAPEL] [SECONDS]
#
# MIRRAPEL defaults to $MIRRAPEL, then build/mirrapel; SECONDS to 10.
# MIRRAPEL_CPU_SHOTS=DIR saves the screen at the end of each phase there.
# Then, in the same display, the floor: a bare SDL program with the same
# renderer and window that draws the same full-screen background texture and
# presents it 60 times a second (timing itself the same way), which is what
# any game that redraws every frame pays at least.
set -euo pipefail
# shellcheck source=SCRIPTDIR/bench_lib.bash
source "$(dirname "$0")/bench_lib.bash"
# shellcheck source=SCRIPTDIR/../e2e/x11_lib.bash
source "$(dirname "$0")/../e2e/x11_lib.bash"
bench_setup cpu_idle "${1:-}"
seconds=${2:-10}
for tool in Xvfb xdotool cc pkg-config; do
  command -v $tool >/dev/null || { echo "cpu_idle: needs $tool" >&2; exit 1; }
done
game=""
cleanup() {
  for p in $game; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

x11_display
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1

ticks_per_second=$(getconf CLK_TCK)
# User and system time of every thread of process $1 so far, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Cores used by the game over $seconds, and the frames its loop ran and drew
# a second meanwhile (its --verbose line each second). On a loaded machine
# the rasteriser may not keep up with 60 frames a second, and a lower frame
# rate would pass for fewer cores: the last figure is the cores scaled to 60
# drawn frames a second.
cores() {
  local before after from to
  before=$(ticks "$1")
  from=$(wc -l <"$work/err")
  sleep "$seconds"
  after=$(ticks "$1")
  to=$(wc -l <"$work/err")
  sed -n "$((from + 1)),${to}p" "$work/err" | awk -v d=$((after - before)) -v t="$ticks_per_second" -v s="$seconds" '
    / loop: / { frames += $3; drawn += $5; secs += $8 }
    END {
      c = d / t / s
      printf "%.2f cores", c
      if (secs > 0) {
        printf ", %.0f frames a second, %.0f drawn", frames / secs, drawn / secs
        if (drawn > 0) printf "; %.2f cores at 60 drawn a second", c * 60 / (drawn / secs)
      }
    }'
}
window_of() {
  local wid=""
  for _ in $(seq 100); do
    wid=$(xdotool search --name "$1" 2>/dev/null | head -n 1) && [[ -n $wid ]] && break
    sleep 0.1
  done
  echo "$wid"
}

"$binary" --verbose --data-dir "$work/data" >/dev/null 2>"$work/err" &
game=$!
wid=$(window_of '^Mirrapel$')
[[ -n $wid ]] || { echo "cpu_idle: no window titled Mirrapel" >&2; cat "$work/err" >&2; exit 1; }
sleep 3 # loading screen, then the menu settles
menu=$(cores "$game")
shot() { [[ -n ${MIRRAPEL_CPU_SHOTS:-} ]] && import -window root "$MIRRAPEL_CPU_SHOTS/$1.png" || true; }
shot menu
# The play button's centre: (830 + 150, 370 + 65) in game units, y up, on a
# 1280 x 768 window.
xdotool mousemove --window "$wid" 980 333 click 1
sleep 4 # the fade and the level's opening toast
play=$(cores "$game")
shot play
kill "$game"
wait "$game" 2>/dev/null || true
game=""

cat >"$work/floor.c" <<'C'
#include <SDL.h>
#include <SDL_image.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* argv: PICTURE WARM_UP_SECONDS SECONDS */
int main(int argc, char **argv) {
    if (argc < 4 || SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window *window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 768,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer *r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                                          SDL_RENDERER_TARGETTEXTURE);
    if (!r) return 1;
    SDL_Surface *s = IMG_Load(argv[1]);
    SDL_Texture *background = s ? SDL_CreateTextureFromSurface(r, s) : NULL;
    if (!background) return 1;
    SDL_FreeSurface(s);
    const double warmUp = atof(argv[2]), seconds = atof(argv[3]);
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    const double start = now(CLOCK_MONOTONIC);
    double cpuFrom = 0, wallFrom = 0;
    int frames = -1;
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) return 0;
        SDL_RenderClear(r);
        SDL_RenderCopy(r, background, NULL, NULL);
        SDL_RenderPresent(r);
        const double wall = now(CLOCK_MONOTONIC);
        if (frames < 0 && wall - start >= warmUp) {
            frames = 0;
            cpuFrom = now(CLOCK_PROCESS_CPUTIME_ID);
            wallFrom = wall;
        } else if (frames >= 0) {
            ++frames;
            if (wall - wallFrom >= seconds) {
                const double span = wall - wallFrom;
                const double cores = (now(CLOCK_PROCESS_CPUTIME_ID) - cpuFrom) / span;
                printf("%.2f cores, %.0f frames a second, all drawn; %.2f cores at 60 drawn a second\n", cores,
                       frames / span, cores * 60 / (frames / span));
                return 0;
            }
        }
        /* Paced as the game paces itself when vsync does not. */
        const double elapsed = (double)(SDL_GetPerformanceCounter() - last) / (double)frequency;
        if (elapsed < 1.0 / 60) SDL_Delay((Uint32)((1.0 / 60 - elapsed) * 1000));
        last = SDL_GetPerformanceCounter();
    }
}
C
floor_cc floor
bare=$("$work/floor" "$assets/1x/drawable/textures/background.jpg" 1 "$seconds")

echo "idle menu, real window 1280 x 768, software GL, over $seconds s: $menu"
echo "idle play, real window 1280 x 768, software GL, over $seconds s: $play"
echo "floor: bare SDL presenting one full-screen picture 60 times a second: $bare"
