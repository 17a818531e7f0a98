#!/usr/bin/env bash
# A level paused, saved through the pause dialog's back button and resumed in
# a new process on the same data folder: the same board, level, score, hints
# and seconds left.
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
work=${MIRRAPEL_E2E_KEEP:-$(mktemp -d)}
[[ -n ${MIRRAPEL_E2E_KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
python3 "$MIRRAPEL_SOURCE_DIR/tests/e2e/level_ways.py" resume "$work"
