#!/usr/bin/env bash
# A game played in a real window with xdotool, closed mid-level, resumed by a
# new process and played to the level's end: its replay verifies to the
# stored best score (tests/e2e/window_replay.py).
set -euo pipefail
# shellcheck source=SCRIPTDIR/x11_lib.bash
source "$(dirname "$0")/x11_lib.bash"
x11_need Xvfb xdotool
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
x11_work
x11_display
python3 "$MIRRAPEL_SOURCE_DIR/tests/e2e/window_replay.py" "$work"
