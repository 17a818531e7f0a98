#!/usr/bin/env bash
# SIGKILL during play and inside every writer of the store; every restart
# must find a whole store and resume or deal as its keys say
# (tests/soak/crash_safety.py). MIRRAPEL_CRASH_SEED replays a failing run.
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
work=${MIRRAPEL_E2E_KEEP:-$(mktemp -d)}
[[ -n ${MIRRAPEL_E2E_KEEP:-} ]] || trap 'if [[ $? -eq 0 ]]; then rm -rf "$work"; else echo "kept $work"; fi' EXIT
python3 "$MIRRAPEL_SOURCE_DIR/tests/soak/crash_safety.py" "$work" \
  "${MIRRAPEL_CRASH_KILLS:-200}" "${MIRRAPEL_CRASH_WALL:-300}"
