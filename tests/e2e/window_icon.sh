#!/usr/bin/env bash
# A real window under a virtual display carries the game's icon for the
# window manager (_NET_WM_ICON), at the size of the icon file it comes from.
set -euo pipefail
# shellcheck source=SCRIPTDIR/x11_lib.bash
source "$(dirname "$0")/x11_lib.bash"
x11_need Xvfb xdotool xprop
x11_work
x11_display

x11_start_game 300
xprop -id "$wid" _NET_WM_ICON >"$work/icon" || true
echo 'quit' >&3
exec 3>&-
wait "$game"

grep -q 'Icon (128 x 128)' "$work/icon" || { head -3 "$work/icon"; echo "FAIL: the window has no 128 x 128 icon"; exit 1; }
echo "PASS: the window shows the game's icon"
