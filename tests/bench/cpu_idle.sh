#!/usr/bin/env bash
# Processor time of the game left alone in a real window, the way a player's
# machine without a GPU driver runs it: a virtual display (Xvfb), Mesa's
# software OpenGL, the game's real-time loop at 60 frames a second. The
# window opens at 1280 x 768. Measured from the kernel's task clock of the
# whole process (every thread, the rasteriser's included) over SECONDS idle
# in the menu, then, after a click on the play button, over SECONDS idle in
# play.
#
#   tests/bench/cpu_idle.sh [MIRRAPEL] [SECONDS]
#
# MIRRAPEL defaults to $MIRRAPEL, then build/mirrapel; SECONDS to 10.
# MIRRAPEL_CPU_SHOTS=DIR saves the screen at the end of each phase there.
# Then, in the same display, the floor: a bare SDL program with the same
# renderer and window that draws the same full-screen background texture and
# presents it 60 times a second, which is what any game that redraws every
# frame pays at least.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
assets=$here/../../assets
binary=${1:-${MIRRAPEL:-$here/../../build/mirrapel}}
seconds=${2:-10}
[[ -x $binary ]] || { echo "cpu_idle: $binary is not a program" >&2; exit 1; }
for tool in Xvfb xdotool cc pkg-config; do
  command -v $tool >/dev/null || { echo "cpu_idle: needs $tool" >&2; exit 1; }
done
work=$(mktemp -d)
game=""
floor=""
cleanup() {
  for p in $game $floor; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1

ticks_per_second=$(getconf CLK_TCK)
# User and system time of every thread of process $1 so far, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Cores used by process $1 over $seconds.
cores() {
  local before after
  before=$(ticks "$1")
  sleep "$seconds"
  after=$(ticks "$1")
  awk -v d=$((after - before)) -v t="$ticks_per_second" -v s="$seconds" 'BEGIN { printf "%.2f", d / t / s }'
}
window_of() {
  local wid=""
  for _ in $(seq 100); do
    wid=$(xdotool search --name "$1" 2>/dev/null | head -n 1) && [[ -n $wid ]] && break
    sleep 0.1
  done
  echo "$wid"
}

"$binary" --data-dir "$work/data" >/dev/null 2>"$work/err" &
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

int main(int argc, char **argv) {
    if (argc < 2 || SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window *window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 768,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer *r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                                          SDL_RENDERER_TARGETTEXTURE);
    if (!r) return 1;
    SDL_Surface *s = IMG_Load(argv[1]);
    SDL_Texture *background = s ? SDL_CreateTextureFromSurface(r, s) : NULL;
    if (!background) return 1;
    SDL_FreeSurface(s);
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) return 0;
        SDL_RenderClear(r);
        SDL_RenderCopy(r, background, NULL, NULL);
        SDL_RenderPresent(r);
        /* Paced as the game paces itself when vsync does not. */
        const double elapsed = (double)(SDL_GetPerformanceCounter() - last) / (double)frequency;
        if (elapsed < 1.0 / 60) SDL_Delay((Uint32)((1.0 / 60 - elapsed) * 1000));
        last = SDL_GetPerformanceCounter();
    }
}
C
# shellcheck disable=SC2046
cc -O2 -o "$work/floor" "$work/floor.c" $(pkg-config --cflags --libs sdl2 SDL2_image)
"$work/floor" "$assets/1x/drawable/textures/background.jpg" &
floor=$!
[[ -n $(window_of '^floor$') ]] || { echo "cpu_idle: the floor opened no window" >&2; exit 1; }
sleep 1
bare=$(cores "$floor")
shot floor

echo "idle menu, real window 1280 x 768, software GL: $menu cores over $seconds s"
echo "idle play, real window 1280 x 768, software GL: $play cores over $seconds s"
echo "floor: bare SDL presenting one full-screen picture 60 times a second: $bare cores"
