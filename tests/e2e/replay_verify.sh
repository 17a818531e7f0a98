#!/usr/bin/env bash
# The pinned run's replays verify to the stored score; damaged ones are refused.
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
exec python3 "$(dirname "$0")/replay_verify.py" "$@"
