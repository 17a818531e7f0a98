#!/usr/bin/env bash
# The highscore submission against a loopback server that never answers,
# answers late, trickles, cuts, floods or talks nonsense: the game never
# hangs, hides the busy indicator and shows its toasts
# (tests/soak/network_faults.py).
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
# In the sanitizer build, LeakSanitizer's exit-time scan can read a stale
# dynamic-TLS range left by a GL module and crash in its own tracer (seen on
# some soak seeds); without the __tls_get_addr hook it scans static TLS only.
if [[ -n ${ASAN_OPTIONS:-} ]]; then export ASAN_OPTIONS="$ASAN_OPTIONS:intercept_tls_get_addr=0"; fi
work=${MIRRAPEL_E2E_KEEP:-$(mktemp -d)}
[[ -n ${MIRRAPEL_E2E_KEEP:-} ]] || trap 'if [[ $? -eq 0 ]]; then rm -rf "$work"; else echo "kept $work"; fi' EXIT
python3 "$MIRRAPEL_SOURCE_DIR/tests/soak/network_faults.py" "$work"
