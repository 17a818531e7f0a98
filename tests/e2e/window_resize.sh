#!/usr/bin/env bash
# A real window under a virtual display: after the player resizes it to
# another shape, the 1280 x 768 game is scaled to fit with bands on the two
# sides that do not fill, never stretched.
set -euo pipefail
# shellcheck source=SCRIPTDIR/x11_lib.bash
source "$(dirname "$0")/x11_lib.bash"
x11_need Xvfb xdotool
x11_work
x11_display

x11_start_game 100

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
