#!/usr/bin/env bash
# Long play of the real game with every step checked (tests/soak/soak.py).
# CTest plays an hour of game time (headless frames are undrawn, so that
# takes well under a minute) within a wall budget; `make soak` plays ten
# hours (MIRRAPEL_SOAK_SECONDS, MIRRAPEL_SOAK_WALL=0 for no budget).
# MIRRAPEL_SOAK_SEED replays a failing run's driver choices.
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
# In the sanitizer build, LeakSanitizer's exit-time scan can read a stale
# dynamic-TLS range left by a GL module and crash in its own tracer (seen on
# some soak seeds); without the __tls_get_addr hook it scans static TLS only.
if [[ -n ${ASAN_OPTIONS:-} ]]; then export ASAN_OPTIONS="$ASAN_OPTIONS:intercept_tls_get_addr=0"; fi
work=${MIRRAPEL_E2E_KEEP:-$(mktemp -d)}
# A failed run keeps its store and the game's messages for a look.
[[ -n ${MIRRAPEL_E2E_KEEP:-} ]] || trap 'if [[ $? -eq 0 ]]; then rm -rf "$work"; else echo "kept $work"; fi' EXIT
python3 "$MIRRAPEL_SOURCE_DIR/tests/soak/soak.py" "$work" \
  "${MIRRAPEL_SOAK_SECONDS:-3600}" "${MIRRAPEL_SOAK_WALL:-420}"
