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
#
# BOARD_WIDE=1: the board-wide table instead: for each size and each
# workload (raise, resubmit; random devices of the whole board), the
# server on each setup, then in the same minutes the anchors: SQLite
# itself (DIRECT=1), Redis and pgbench (tests/server/load_anchors.sh).
# ANCHORS="" leaves the anchors out; the anchor sqlite8 is SQLite itself
# with eight submissions a commit (GROUP=8). A setup may name the servers'
# --verify mode: sqlite:1:mark.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
sizes=${SIZES:-2000 200000 1000000}
setups=${SETUPS:-sqlite:1 postgresql:1 postgresql:4}
export REQUESTS=${REQUESTS:-100000} CONNECTIONS=${CONNECTIONS:-8} DEVICES=2000

field() { sed -n "$1" <<<"$2" | head -1; }

if [[ ${BOARD_WIDE:-0} == 1 ]]; then
  anchors=${ANCHORS-sqlite redis pgbench}
  echo "| workload | devices | what | per second | p50 | p99 | resident, bytes a device |"
  echo "| --- | --- | --- | --- | --- | --- | --- |"
  row() { printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$@"; }
  for size in $sizes; do
    for workload in raise resubmit; do
      for setup in $setups; do
        IFS=: read -r store processes verify <<<"$setup"
        what="server, $store x$processes${verify:+, verify $verify}"
        out=$(WORKLOAD=$workload BOARD=$size STORE=$store PROCESSES=$processes VERIFY=${verify:-off} \
          "$here/load.sh" "$build" 2>&1) || {
          echo "load_table.sh: $setup, $workload at $size failed:" >&2
          echo "$out" >&2
          exit 1
        }
        row "$workload" "$size" "$what" "$(field 's/^throughput: *\([0-9]*\) .*/\1/p' "$out")" \
          "$(field 's/^latency: *p50 \([0-9.]*\) ms.*/\1/p' "$out") ms" \
          "$(field 's/^latency:.*p99 \([0-9.]*\) ms.*/\1/p' "$out") ms" \
          "$(sed -n 's/^memory: .*, \([0-9]*\) bytes a device.*/\1/p' <<<"$out" | sort -n | tail -1)"
      done
      for anchor in $anchors; do
        if [[ $anchor == sqlite || $anchor == sqlite8 ]]; then
          group=1 && [[ $anchor == sqlite8 ]] && group=8
          out=$(WORKLOAD=$workload BOARD=$size DIRECT=1 GROUP=$group "$here/load.sh" "$build" 2>&1) || { echo "$out" >&2; exit 1; }
          row "$workload" "$size" "SQLite itself, one thread, $group a commit" "$(field 's/^throughput: *\([0-9]*\) .*/\1/p' "$out")" \
            "$(field 's/^latency: *p50 \([0-9.]*\) ms.*/\1/p' "$out") ms" \
            "$(field 's/^latency:.*p99 \([0-9.]*\) ms.*/\1/p' "$out") ms" ""
        else
          out=$(BOARD=$size "$here/load_anchors.sh" "$anchor" 2>&1) || { echo "$out" >&2; exit 1; }
          line=$(grep "^$workload " <<<"$out")
          row "$workload" "$size" "$anchor, $CONNECTIONS clients" "$(awk '{print $2}' <<<"$line" | tr -d /s)" \
            "$(awk '{print $4}' <<<"$line") ms" "$(awk '{print $7}' <<<"$line") ms" ""
        fi
      done
    done
  done
  exit 0
fi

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
