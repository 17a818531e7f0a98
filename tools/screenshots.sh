#!/usr/bin/env bash
# Plays a short scripted session of the built game, headless, and keeps
# pictures of its screens in tools/screenshots/ (JPEG, for the READMEs). The
# headless frame is 1280 x 768 pixels, drawn from the 1x pictures. When Xvfb
# and xdotool are at hand, the menu and play again in a real window that
# fills a 2560 x 1536 screen, drawn from the 2x pictures (menu-2x, play-2x).
#
#   tools/screenshots.sh PATH/TO/mirrapel
set -euo pipefail

TOOLS="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(dirname "$TOOLS")"
GAME="${1:?usage: tools/screenshots.sh PATH/TO/mirrapel}"
WORK="$ROOT/build-assets/screenshots"
OUT="$TOOLS/screenshots"
mkdir -p "$WORK" "$OUT"

cat > "$WORK/session.script" <<SCRIPT
until 10 scene == "menu"
wait 2.5
shot $WORK/menu.png
click bt-setting
wait 1
shot $WORK/settings.png
tap 640 20
wait 1
click bt-play
until 10 scene == "play"
wait 1.3
shot $WORK/level-toast.png
wait 3
shot $WORK/play.png
click bt-pause
wait 1.5
shot $WORK/pause.png
key f1
key right
wait 0.5
shot $WORK/rules.png
key escape
key tab
key tab
shot $WORK/focus.png
pad back
shot $WORK/pad-help.png
SCRIPT

SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$GAME" --headless --seed 7 --script "$WORK/session.script"
for shot in menu settings level-toast play pause rules focus pad-help; do
  "$ROOT/build-assets/bin/image_tool" jpeg "$WORK/$shot.png" "$OUT/$shot.jpg" 85
done

if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  display=:$((100 + RANDOM % 800))
  Xvfb "$display" -screen 0 2560x1536x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  for _ in $(seq 50); do DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  rm -f "$WORK/in"
  mkfifo "$WORK/in"
  DISPLAY=$display SDL_VIDEODRIVER= SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
    "$GAME" --seed 7 --script - --data-dir "$WORK/data-2x" <"$WORK/in" >"$WORK/out-2x" &
  game=$!
  exec 3>"$WORK/in"
  echo 'until 10 scene == "menu"' >&3
  echo 'dump -' >&3
  for _ in $(seq 100); do [ -s "$WORK/out-2x" ] && break; sleep 0.1; done
  wid=$(DISPLAY=$display xdotool search --name '^Mirrapel$' | head -n 1)
  # The whole screen: the game area at two pixels a unit, so the 2x set
  # loads in the background and is swapped in.
  DISPLAY=$display xdotool windowmove "$wid" 0 0 windowsize "$wid" 2560 1536
  sleep 1
  cat >&3 <<SCRIPT
wait 2.5
shot $WORK/menu-2x.png
click bt-play
until 10 scene == "play"
wait 4.3
shot $WORK/play-2x.png
quit
SCRIPT
  exec 3>&-
  wait "$game"
  for shot in menu-2x play-2x; do
    "$ROOT/build-assets/bin/image_tool" jpeg "$WORK/$shot.png" "$OUT/$shot.jpg" 90
  done
fi
echo "screenshots: $OUT"
