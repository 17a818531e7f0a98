#!/usr/bin/env bash
# A seeded scripted game of several levels ends in the state whose hash is
# pinned in determinism_pinned.py.
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
exec python3 "$(dirname "$0")/determinism_pinned.py" "$@"
