#!/usr/bin/env bash
# The load figures of server/README.md: submissions/s, p50 and p99 on boards
# of 2,000, 200,000 and 1,000,000 devices, for SQLite and for PostgreSQL with
# one and with four server processes. Each run is tests/server/load.sh: the
# board prefilled through the store's own code, then REQUESTS submissions of
# 2,000 devices over CONNECTIONS connections, every rank and best checked.
# Takes about a quarter of an hour; loopback only.
#
#   tests/server/load_table.sh [BUILD_DIR]
#   SIZES="2000 200000" SETUPS="sqlite:1 postgresql:4" tests/server/load_table.sh build
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
sizes=${SIZES:-2000 200000 1000000}
setups=${SETUPS:-sqlite:1 postgresql:1 postgresql:4}
export REQUESTS=${REQUESTS:-100000} CONNECTIONS=${CONNECTIONS:-8} DEVICES=2000

echo "| store | processes | devices on the board | submissions/s | p50 | p99 | wrong |"
echo "| --- | --- | --- | --- | --- | --- | --- |"
for setup in $setups; do
  for size in $sizes; do
    out=$(STORE=${setup%:*} PROCESSES=${setup#*:} PREFILL=$((size - DEVICES)) "$here/load.sh" "$build" 2>&1) || {
      echo "load_table.sh: $setup at $size failed:" >&2
      echo "$out" >&2
      exit 1
    }
    rate=$(sed -n 's/^throughput: *\([0-9]*\) .*/\1/p' <<<"$out")
    p50=$(sed -n 's/^latency: *p50 \([0-9.]*\) ms.*/\1/p' <<<"$out")
    p99=$(sed -n 's/^latency:.*p99 \([0-9.]*\) ms.*/\1/p' <<<"$out")
    wrong=$(sed -n 's/^ranks: *\([0-9]*\) of.*/\1/p' <<<"$out")
    printf '| %s | %s | %s | %s | %s ms | %s ms | %s |\n' "${setup%:*}" "${setup#*:}" "$size" "$rate" "$p50" "$p99" "$wrong"
  done
done
