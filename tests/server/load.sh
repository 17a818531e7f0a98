#!/usr/bin/env bash
# Load test of mirrapel-hscore on loopback: a fixed number of submissions over
# several keep-alive connections, then every device's rank is asked of every
# process and every device's best compared with what the store holds. Prints
# submissions per second and latency percentiles.
#
#   tests/server/load.sh [BUILD_DIR]      (default: build)
#   REQUESTS=100000 DEVICES=2000 CONNECTIONS=8 tests/server/load.sh build
#   PREFILL=1000000 STORE=postgresql PROCESSES=4 tests/server/load.sh build
#   WORKLOAD=raise BOARD=1000000 REQUESTS=200000 tests/server/load.sh build
#
# PREFILL: devices put on the board first, through the store's own code,
# below every device of the run. STORE: sqlite (default) or postgresql (a
# private cluster in a temporary folder, made with pg_cluster.py). PROCESSES:
# servers sharing the PostgreSQL database, the connections spread over them.
# WORKLOAD: raise (every submission a new best) or resubmit (score 0, the
# rank only) of random devices over a board of BOARD prefilled devices,
# instead of the 2,000 fixed ones. DIRECT=1 (with WORKLOAD, SQLite or one
# process): the same submissions to the store itself on one thread, no
# server, no HTTP. Prints each server's resident memory after the run.
# STRAY=1 (PostgreSQL): a transaction holding an id stays open in another
# database of the cluster for the whole run, as any client's might.
# VERIFY: the servers' --verify mode, off by default so that the figures are
# the plain submission path's (with verification on, mark, the server's
# default, a raise also enters the day's and week's boards in the ledger's
# own file). GROUP=N (with DIRECT=1): N submissions a commit.
set -euo pipefail

build=${1:-build}
requests=${REQUESTS:-100000}
devices=${DEVICES:-2000}
connections=${CONNECTIONS:-8}
prefill=${PREFILL:-0}
store=${STORE:-sqlite}
processes=${PROCESSES:-1}
workload=${WORKLOAD:-}
board=${BOARD:-0}
direct=${DIRECT:-0}
verify=${VERIFY:-off}
group=${GROUP:-1}
[[ -n $workload && $board -le 0 ]] && { echo "load.sh: WORKLOAD needs BOARD" >&2; exit 2; }
[[ -n $workload ]] && prefill=$board
here=$(cd "$(dirname "$0")" && pwd)
server=$build/server/mirrapel-hscore
load=$build/server/mirrapel-hscore-load
for bin in "$server" "$load"; do
  [[ -x $bin ]] || { echo "load.sh: $bin not built (cmake --build $build --target mirrapel-hscore mirrapel-hscore-load)" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "load.sh: needs the sqlite3 command" >&2; exit 2; }
[[ $store == sqlite && $processes -ne 1 ]] && { echo "load.sh: SQLite is one process's store" >&2; exit 2; }

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cluster=""
stray=""
cleanup() {
  [[ -n $stray ]] && kill -TERM "$stray" 2>/dev/null || true
  for p in "${pids[@]}"; do
    if kill -0 "$p" 2>/dev/null; then kill -TERM "$p"; wait "$p" || true; fi
  done
  [[ -n $cluster ]] && python3 "$here/pg_cluster.py" stop "$cluster" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

store_args=(--data "$work")
if [[ $store == postgresql ]]; then
  cluster=$work/pg
  # Room for a million devices in memory and a run without a checkpoint
  # forced by WAL volume; full-page images compressed.
  PG_OPTIONS=${PG_OPTIONS:--c shared_buffers=1GB -c max_wal_size=8GB -c wal_compression=lz4} \
    python3 "$here/pg_cluster.py" start "$cluster" >/dev/null
  uri=$(python3 "$here/pg_cluster.py" create "$cluster" load)
  store_args=(--store "$uri")
  if [[ ${STRAY:-0} == 1 ]]; then
    elsewhere=$(python3 "$here/pg_cluster.py" create "$cluster" elsewhere)
    # Ended with the cluster, which ends its backend.
    psql -X -q -d "$elsewhere" -c "BEGIN; SELECT pg_current_xact_id(); SELECT pg_sleep(3600);" >/dev/null 2>&1 &
    stray=$!
    echo "a transaction held open in database elsewhere"
  fi
fi
base=0
if (( prefill > 0 )); then
  "$load" --prefill "$prefill" "${store_args[@]}"
  [[ -z $workload ]] && base=1000000000
  # The run starts right after a checkpoint: the first change of every page
  # then writes the whole page to the WAL, the dearest time for a large board.
  [[ $store == postgresql ]] && psql -X -q -d "$uri" -c CHECKPOINT
fi

if [[ -n $workload && $direct == 1 ]]; then
  echo "the store itself ($store, $board prefilled): $requests submissions, one thread, $group a commit"
  timeout 900 "$load" --workload "$workload" --board "$board" --requests "$requests" --direct 1 --group "$group" \
    "${store_args[@]}"
  exit 0
fi

ports=()
for i in $(seq "$processes"); do
  "$server" --listen 127.0.0.1:0 "${store_args[@]}" --quiet --rate-per-address 0 --rate-per-device 0 --verify "$verify" \
    >"$work/out$i" 2>"$work/err$i" &
  pids+=($!)
  port=""
  for _ in $(seq 600); do
    port=$(sed -n 's/^mirrapel-hscore listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/out$i")
    [[ -n $port ]] && break
    sleep 0.1
  done
  [[ -n $port ]] || { echo "load.sh: server $i did not start" >&2; cat "$work/err$i" >&2; exit 1; }
  ports+=("$port")
done
port_list=$(IFS=,; echo "${ports[*]}")

if [[ -n $workload ]]; then
  echo "mirrapel-hscore ($store, $processes process(es), board of $board): $requests submissions ($workload), $connections connections"
  timeout 900 "$load" --port "$port_list" --workload "$workload" --board "$board" --requests "$requests" \
    --connections "$connections" --expect "$work/expected"
else
  echo "mirrapel-hscore ($store, $processes process(es), $prefill prefilled): $requests submissions, $devices devices, $connections connections"
  timeout 600 "$load" --port "$port_list" --requests "$requests" --devices "$devices" \
    --connections "$connections" --expect "$work/expected" --score-base "$base"
fi

# Resident memory of each server, whole and per device on the board.
on_board=$(( prefill + (${#workload} ? 0 : devices) ))
for p in "${pids[@]}"; do
  rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$p/status")
  echo "memory:      $(( rss_kb / 1024 )) MB resident, $(( rss_kb * 1024 / on_board )) bytes a device (board of $on_board)"
done

for p in "${pids[@]}"; do kill -TERM "$p"; wait "$p"; done
pids=()

# The store itself, read after a clean stop: each device the run raised (or
# each of its fixed devices) holds the best it was sent.
if [[ $store == postgresql ]]; then
  psql -X -A -t -q -d "$uri" -c "SELECT token || '|' || best FROM scores WHERE best > $base" | sort >"$work/actual"
else
  sqlite3 "$work/hscore.db" "SELECT token || '|' || best FROM scores WHERE best > $base" | sort >"$work/actual"
fi
sort "$work/expected" >"$work/expected.sorted"
if [[ -n $workload ]]; then
  # Only the raised devices are known; the rest of the board is the prefill.
  join -t '|' "$work/expected.sorted" "$work/actual" | awk -F'|' '$2 == $3 {print $1 "|" $2}' >"$work/actual.known"
  mv "$work/actual.known" "$work/actual"
fi
if ! diff -q "$work/expected.sorted" "$work/actual" >/dev/null; then
  echo "bests:       the store differs from what was sent:" >&2
  diff "$work/expected.sorted" "$work/actual" | head -10 >&2
  exit 1
fi
echo "bests:       all $(wc -l <"$work/expected.sorted") devices the run knows hold their best in the store"
