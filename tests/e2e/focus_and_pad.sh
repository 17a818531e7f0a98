#!/usr/bin/env bash
# A whole game by keyboard focus alone and by a virtual controller alone,
# headless (tests/e2e/focus_and_pad.py).
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
work=${MIRRAPEL_E2E_KEEP:-$(mktemp -d)}
[[ -n ${MIRRAPEL_E2E_KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
python3 "$MIRRAPEL_SOURCE_DIR/tests/e2e/focus_and_pad.py" "$work"
