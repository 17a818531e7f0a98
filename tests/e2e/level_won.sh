#!/usr/bin/env bash
# A level won end to end: a driver plays level 1 of a seeded game through by
# choosing linkable pairs from the state dump, then checks the win dialog,
# the stored keys and the next level.
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
work=${MIRRAPEL_E2E_KEEP:-$(mktemp -d)}
[[ -n ${MIRRAPEL_E2E_KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
python3 "$MIRRAPEL_SOURCE_DIR/tests/e2e/level_ways.py" won "$work"
