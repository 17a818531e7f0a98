#!/usr/bin/env bash
# A real window under a virtual display: after the player resizes it to
# another shape, the 1280 x 768 game is scaled to fit with bands on the two
# sides that do not fill, never stretched.
set -euo pipefail
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIPPED: Xvfb or xdotool is not installed"; exit 0
fi
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
for _ in $(seq 50); do xdotool -v >/dev/null 2>&1 && DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display
unset SDL_VIDEODRIVER

mkfifo "$work/in"
"$MIRRAPEL" --script - --data-dir "$work/data" <"$work/in" >"$work/out" 2>"$work/err" &
game=$!
exec 3>"$work/in"
echo 'until 300 scene == "menu"' >&3
echo 'dump -' >&3
for _ in $(seq 100); do [ -s "$work/out" ] && break; sleep 0.1; done
wid=$(xdotool search --name '^Mirrapel$' | head -n 1)
[ -n "$wid" ] || { echo "FAIL: no window titled Mirrapel"; cat "$work/err"; exit 1; }

# 900 x 700 is taller than 5:3: the game gets 900 x 540 and bands of 80 above and below.
xdotool windowsize "$wid" 900 700
sleep 1
echo 'frames 10' >&3
echo "shot $work/resized.png" >&3
echo 'quit' >&3
exec 3>&-
wait "$game"

pixel() { convert "$work/resized.png" -format "%[pixel:p{$1,$2}]" info:; }
size=$(identify -format '%wx%h' "$work/resized.png")
[ "$size" = "900x700" ] || { echo "FAIL: the frame is $size, not the window's 900x700"; exit 1; }
for y in 5 40 75 625 660 695; do
  p=$(pixel 450 $y)
  case "$p" in srgb\(0,0,0\)|black|srgba\(0,0,0,1\)) ;; *) echo "FAIL: band pixel at y=$y is $p"; exit 1 ;; esac
done
p=$(pixel 450 350)
case "$p" in srgb\(0,0,0\)|black|srgba\(0,0,0,1\)) echo "FAIL: the game area is black at its centre"; exit 1 ;; esac
echo "PASS: the resized window letterboxes the game"
