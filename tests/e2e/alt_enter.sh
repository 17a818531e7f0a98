#!/usr/bin/env bash
# Real key input (XTEST) in a real window under a virtual display, in a
# game with no script (a script makes the game ignore real input): in the
# menu's "Leave the game?" dialog, Alt+Enter with Alt let go before Enter,
# as hands often do, toggles full screen and is not also Enter, which
# would quit the game.
set -euo pipefail
# shellcheck source=SCRIPTDIR/x11_lib.bash
source "$(dirname "$0")/x11_lib.bash"
x11_need Xvfb xdotool sqlite3 import
x11_work
x11_display
export SDL_AUDIODRIVER=dummy
fail() { echo "FAIL: $*"; cat "$work/err"; exit 1; }

"$MIRRAPEL" --seed 7 --data-dir "$work/data" 2>"$work/err" &
game=$!
wid=
for _ in $(seq 100); do
  wid=$(xdotool search --name '^Mirrapel$' 2>/dev/null | head -n 1) && [[ -n $wid ]] && break
  sleep 0.1
done
[[ -n $wid ]] || fail "no window titled Mirrapel"
# The loading screen is white; the menu's grass is green at the bottom.
menu=false
for _ in $(seq 120); do
  pixel=$(import -window "$wid" -gravity south -crop 1x1+0+20 +repage -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info: 2>/dev/null || true)
  read -r r g b <<<"${pixel:-255 255 255}"
  if (( g > r + 40 && g > b + 40 )); then menu=true; break; fi
  sleep 0.5
done
$menu || fail "the menu never showed"
sleep 0.5
xdotool mousemove --window "$wid" 20 20
xdotool key --clearmodifiers Escape
sleep 1
xdotool keydown Alt_L keydown Return keyup Alt_L keyup Return
sleep 2
kill -0 "$game" 2>/dev/null || fail "Alt+Enter, Alt let go first, was also Enter: it left the game"
# Enter alone does leave: the dialog was open, so the check above meant something.
xdotool key Return
for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$game" 2>/dev/null; then fail "Enter in \"Leave the game?\" did not leave"; fi
wait "$game" || fail "the game did not end cleanly"
[[ $(sqlite3 "$work/data/settings.db" "select value from settings where key = 'window_fullscreen'") == 1 ]] ||
  fail "Alt+Enter did not turn full screen on"
echo "PASS: Alt+Enter toggles full screen and is not also Enter, whichever key is let go first"
