#!/usr/bin/env bash
# The store corrupt, not a database, locked by another client, on a full
# disk and in a read-only folder: what stays on disk, what the next start
# shows and what the player is told (tests/soak/store_faults.py).
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
work=${MIRRAPEL_E2E_KEEP:-$(mktemp -d)}
[[ -n ${MIRRAPEL_E2E_KEEP:-} ]] || trap 'if [[ $? -eq 0 ]]; then rm -rf "$work"; else echo "kept $work"; fi' EXIT
python3 "$MIRRAPEL_SOURCE_DIR/tests/soak/store_faults.py" "$work"
