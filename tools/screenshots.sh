#!/usr/bin/env bash
# Plays a short scripted session of the built game, headless, and keeps
# pictures of its screens in tools/screenshots/ (JPEG, for the READMEs).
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
SCRIPT

SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$GAME" --headless --seed 7 --script "$WORK/session.script"
for shot in menu settings level-toast play pause; do
  "$ROOT/build-assets/bin/image_tool" jpeg "$WORK/$shot.png" "$OUT/$shot.jpg" 85
done
echo "screenshots: $OUT"
