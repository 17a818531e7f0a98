#!/usr/bin/env bash
# A real window under a virtual display (tests/e2e/window_close.py): focus
# loss pauses, the close button stores the level, the next start resumes it.
set -euo pipefail
# shellcheck source=SCRIPTDIR/x11_lib.bash
source "$(dirname "$0")/x11_lib.bash"
x11_need Xvfb xdotool
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
x11_work
x11_display
python3 "$MIRRAPEL_SOURCE_DIR/tests/e2e/window_close.py" "$work"
