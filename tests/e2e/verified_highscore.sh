#!/usr/bin/env bash
# A played game proves its score: level 1 of a seeded game played through
# by the driver, then the menu's highscore button in a new process sends the
# best game's replay and the score to a server that ranks only verified
# scores, with the game itself as its verifier inside the server's fence
# (tests/e2e/verified_highscore.py).
set -euo pipefail
source "$MIRRAPEL_SOURCE_DIR/tests/server/hscore_lib.bash"
for bin in "${MIRRAPEL_HSCORE:-}" "${MIRRAPEL:-}"; do
  [[ -x $bin ]] || { echo "FAIL: '$bin' is not a program (MIRRAPEL_HSCORE, MIRRAPEL)"; exit 1; }
done
work=$(mktemp -d)
trap '[[ -n ${HSCORE_PID:-} ]] && kill -KILL "$HSCORE_PID" 2>/dev/null; rm -rf "$work"' EXIT
# The verifier drops to nobody when the tests run as root: it must reach the game.
chmod 755 "$work"
start_hscore "$work/data" --verify require --verifier "$MIRRAPEL" --rate-per-device 0
timeout 300 python3 "$MIRRAPEL_SOURCE_DIR/tests/e2e/verified_highscore.py" "$work" "$HSCORE_URL"
stop_hscore TERM
grep -q ' verify verified ' "$work/data/server.log" || { echo "FAIL: no verification in the log"; exit 1; }
