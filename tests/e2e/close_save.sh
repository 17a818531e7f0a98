#!/usr/bin/env bash
# Closing the window, SIGTERM and SIGINT at every kind of moment store a level
# in play as the pause dialog's home button does; the next start resumes it
# (tests/e2e/close_save.py). MIRRAPEL_CLOSE_SEED replays a failing run.
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
work=${MIRRAPEL_E2E_KEEP:-$(mktemp -d)}
[[ -n ${MIRRAPEL_E2E_KEEP:-} ]] || trap 'if [[ $? -eq 0 ]]; then rm -rf "$work"; else echo "kept $work"; fi' EXIT
python3 "$MIRRAPEL_SOURCE_DIR/tests/e2e/close_save.py" "$work" "${MIRRAPEL_CLOSE_ROUNDS:-40}"
