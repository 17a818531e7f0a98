#!/usr/bin/env bash
# Load test of mirrapel-hscore on loopback: a fixed number of submissions over
# several keep-alive connections, then every device's best is compared with
# what the store holds. Prints submissions per second and latency percentiles.
#
#   tests/server/load.sh [BUILD_DIR]      (default: build)
#   REQUESTS=100000 DEVICES=2000 CONNECTIONS=8 tests/server/load.sh build
set -euo pipefail

build=${1:-build}
requests=${REQUESTS:-100000}
devices=${DEVICES:-2000}
connections=${CONNECTIONS:-8}
server=$build/server/mirrapel-hscore
load=$build/server/mirrapel-hscore-load
for bin in "$server" "$load"; do
  [[ -x $bin ]] || { echo "load.sh: $bin not built (cmake --build $build --target mirrapel-hscore mirrapel-hscore-load)" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "load.sh: needs the sqlite3 command" >&2; exit 2; }

work=$(mktemp -d)
pid=""
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill -TERM "$pid"; wait "$pid" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$server" --listen 127.0.0.1:0 --data "$work" --quiet --rate-per-address 0 --rate-per-device 0 >"$work/out" 2>"$work/err" &
pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^mirrapel-hscore listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/out")
  [[ -n $port ]] && break
  sleep 0.1
done
[[ -n $port ]] || { echo "load.sh: the server did not start" >&2; cat "$work/err" >&2; exit 1; }

echo "mirrapel-hscore on 127.0.0.1:$port: $requests submissions, $devices devices, $connections connections"
timeout 300 "$load" --port "$port" --requests "$requests" --devices "$devices" \
  --connections "$connections" --expect "$work/expected"

kill -TERM "$pid"
wait "$pid"
pid=""

# The store itself, read after a clean stop: one row per device, each with
# the best that device was sent.
sqlite3 "$work/hscore.db" "SELECT token || '|' || best FROM scores" | sort >"$work/actual"
sort "$work/expected" >"$work/expected.sorted"
if ! diff -q "$work/expected.sorted" "$work/actual" >/dev/null; then
  echo "bests:       the store differs from what was sent:" >&2
  diff "$work/expected.sorted" "$work/actual" | head -10 >&2
  exit 1
fi
echo "bests:       all $devices devices hold their best in the store"
