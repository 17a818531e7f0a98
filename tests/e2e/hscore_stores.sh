#!/usr/bin/env bash
# mirrapel-hscore on SQLite and on a private PostgreSQL cluster: the same
# ranks on both, --remove, and no acknowledged best lost to SIGKILL
# (tests/server/hscore_stores.py).
set -euo pipefail
[[ -x ${MIRRAPEL_HSCORE:-} ]] || { echo "FAIL: MIRRAPEL_HSCORE is not a program: '${MIRRAPEL_HSCORE:-}'"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
timeout 400 python3 "$MIRRAPEL_SOURCE_DIR/tests/server/hscore_stores.py" "$work"
