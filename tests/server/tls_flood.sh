#!/usr/bin/env bash
# The TLS flood of tls_test.cpp, run a few times for its figures: one client
# replays a recorded ClientHello for 5 s while another's requests on a kept
# connection and on fresh handshakes are timed. Prints one line a run.
#
#   tests/server/tls_flood.sh [BUILD_DIR]          (default: build)
#   RUNS=5 CPUS=0,1 tests/server/tls_flood.sh build   # CPUS: pinned with taskset
set -euo pipefail

build=${1:-build}
runs=${RUNS:-3}
tests=$build/tests/server_tests
[[ -x $tests ]] || { echo "tls_flood.sh: $tests not built (cmake --build $build --target server_tests)" >&2; exit 2; }
pin=()
if [[ -n ${CPUS:-} ]]; then pin=(taskset -c "$CPUS"); fi

status=0
for ((i = 1; i <= runs; i++)); do
  out=$("${pin[@]}" "$tests" --gtest_filter='Tls.AClientReplayingClientHellosDoesNotStallOthers' 2>&1) || status=1
  grep -o 'tls flood: .*' <<<"$out" || { echo "$out"; status=1; }
done
exit $status
