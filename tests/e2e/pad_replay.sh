#!/usr/bin/env bash
# A level won by the virtual controller alone replays to its score
# (tests/e2e/pad_replay.py).
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
work=${MIRRAPEL_E2E_KEEP:-$(mktemp -d)}
[[ -n ${MIRRAPEL_E2E_KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
python3 "$MIRRAPEL_SOURCE_DIR/tests/e2e/pad_replay.py" "$work"
