#!/usr/bin/env bash
# The game played by keyboard, headless (tests/e2e/desktop_keys.py).
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
work=${MIRRAPEL_E2E_KEEP:-$(mktemp -d)}
[[ -n ${MIRRAPEL_E2E_KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
python3 "$MIRRAPEL_SOURCE_DIR/tests/e2e/desktop_keys.py" "$work"
