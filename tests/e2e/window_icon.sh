#!/usr/bin/env bash
# A real window under a virtual display carries the game's icon for the
# window manager (_NET_WM_ICON), at the size of the icon file it comes from.
set -euo pipefail
for tool in Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 0; }
done
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
for _ in $(seq 50); do DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display
unset SDL_VIDEODRIVER

mkfifo "$work/in"
"$MIRRAPEL" --script - --data-dir "$work/data" <"$work/in" >"$work/out" 2>"$work/err" &
game=$!
exec 3>"$work/in"
echo 'until 300 scene == "menu"' >&3
echo 'dump -' >&3
for _ in $(seq 300); do [ -s "$work/out" ] && break; sleep 0.1; done
wid=$(xdotool search --name '^Mirrapel$' | head -n 1)
[ -n "$wid" ] || { echo "FAIL: no window titled Mirrapel"; cat "$work/err"; exit 1; }
xprop -id "$wid" _NET_WM_ICON >"$work/icon" || true
echo 'quit' >&3
exec 3>&-
wait "$game"

grep -q 'Icon (128 x 128)' "$work/icon" || { head -3 "$work/icon"; echo "FAIL: the window has no 128 x 128 icon"; exit 1; }
echo "PASS: the window shows the game's icon"
