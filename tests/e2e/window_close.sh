#!/usr/bin/env bash
# A real window under a virtual display (tests/e2e/window_close.py): focus
# loss pauses, the close button stores the level, the next start resumes it.
set -euo pipefail
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIPPED: Xvfb or xdotool is not installed"; exit 0
fi
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
for _ in $(seq 50); do DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display
unset SDL_VIDEODRIVER
python3 "$MIRRAPEL_SOURCE_DIR/tests/e2e/window_close.py" "$work"
