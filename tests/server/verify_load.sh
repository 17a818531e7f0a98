#!/usr/bin/env bash
# The verification figures of the server's README, side by side in one run,
# on loopback:
# 1. capacity: a burst of ten-level games to a server with one verifier
#    process, timed from the first replay to the last verdict;
# 2. verified submissions at RATE a second for SECONDS while the plain load
#    tool runs against the same server (its usual 100000 submissions over
#    8 connections), with PREFILL devices on the board first: the queue's
#    wait from the server's histogram, the plain path's rate and latency.
#
# 3. the same plain load without verification (--verify off), for comparison;
# 4. BOGUS replays of random bytes a second for SECONDS beside the plain
#    load, to a server with the default queue (1000): the flood is bounded,
#    the plain path's latency is what it keeps.
#
#   tests/server/verify_load.sh [BUILD_DIR]
#   RATE=100 SECONDS=20 WORKERS=12 PREFILL=1000000 BURST=200 tests/server/verify_load.sh build
#
# The replay is a ten-level game the game itself plays and exports (REPLAY=
# FILE to bring one). Not run by `make test`.
set -euo pipefail

build=${1:-build}
rate=${RATE:-100}
seconds=${SECONDS_RUN:-${SECONDS:-20}}
workers=${WORKERS:-12}
prefill=${PREFILL:-0}
burst=${BURST:-200}
bogus=${BOGUS:-1000}
here=$(cd "$(dirname "$0")" && pwd)
server=$build/server/mirrapel-hscore
load=$build/server/mirrapel-hscore-load
vload=$build/server/mirrapel-hscore-verify-load
game=$(cd "$build" && pwd)/mirrapel
for bin in "$server" "$load" "$vload" "$game"; do
  [[ -x $bin ]] || { echo "verify_load.sh: $bin not built" >&2; exit 2; }
done

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do
    if kill -0 "$p" 2>/dev/null; then kill -TERM "$p"; wait "$p" || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

replay=${REPLAY:-}
if [[ -z $replay ]]; then
  replay=$work/ten.replay
  MIRRAPEL=$game SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    python3 "$here/../e2e/play_levels.py" "$work/game" 10 >/dev/null
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$game" --data-dir "$work/game" --export-replay "$replay"
fi
"$game" --verify "$replay" | head -c 200; echo

# start_server NAME ARGS...: sets port
start_server() {
  local name=$1
  shift
  "$server" --listen 127.0.0.1:0 --quiet --rate-per-address 0 --rate-per-device 0 --verify mark \
    --verifier "$game" --verify-queue 100000 "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  port=""
  for _ in $(seq 600); do
    port=$(sed -n 's/^mirrapel-hscore listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/$name.out")
    [[ -n $port ]] && break
    sleep 0.1
  done
  [[ -n $port ]] || { echo "verify_load.sh: $name did not start" >&2; cat "$work/$name.err" >&2; exit 1; }
}

echo "== capacity: $burst ten-level games, one verifier process"
mkdir -p "$work/one"
start_server one --data "$work/one" --verify-workers 1
"$vload" --ports "$port" --replay "$replay" --burst "$burst"

# The plain tool's devices score above the replayed games' and the prefill,
# so it knows their ranks.
base=1000000000
for mode in mark off; do
  mkdir -p "$work/$mode"
  (( prefill > 0 )) && "$load" --prefill "$prefill" --data "$work/$mode"
  if [[ $mode == mark ]]; then
    echo "== $rate verified submissions a second for $seconds s ($workers verifiers), beside the plain load tool ($prefill prefilled)"
    start_server mark --data "$work/mark" --verify-workers "$workers"
    "$vload" --ports "$port" --replay "$replay" --rate "$rate" --seconds "$seconds" >"$work/verified.txt" &
    vpid=$!
  else
    echo "== the plain load tool alone, --verify off ($prefill prefilled)"
    start_server off --data "$work/off" --verify off
  fi
  "$load" --port "$port" --requests 100000 --devices 2000 --connections 8 --expect "$work/expected" \
    --score-base "$base"
  if [[ $mode == mark ]]; then
    wait "$vpid"
    cat "$work/verified.txt"
  fi
done

echo "== $bogus bogus replays a second for $seconds s ($workers verifiers, queue 1000), beside the plain load tool ($prefill prefilled)"
mkdir -p "$work/bogus"
(( prefill > 0 )) && "$load" --prefill "$prefill" --data "$work/bogus"
start_server bogus --data "$work/bogus" --verify-workers "$workers" --verify-queue 1000
"$vload" --ports "$port" --replay "$replay" --rate "$bogus" --seconds "$seconds" --bogus >"$work/bogus.txt" &
vpid=$!
"$load" --port "$port" --requests 100000 --devices 2000 --connections 8 --expect "$work/expected" \
  --score-base "$base"
wait "$vpid"
cat "$work/bogus.txt"
