# Shell helpers for drivers that run mirrapel-hscore (sourced, not run).
# Loopback only, and every wait is bounded.

# start_hscore DATA_DIR [ARGS...]: starts $MIRRAPEL_HSCORE on 127.0.0.1 and a
# free port; sets HSCORE_PID, HSCORE_PORT and HSCORE_URL. Its standard error
# goes to DATA_DIR/server.log.
start_hscore() {
  local data=$1
  shift
  mkdir -p "$data"
  : >"$data/server.out"
  "$MIRRAPEL_HSCORE" --listen 127.0.0.1:0 --data "$data" "$@" >"$data/server.out" 2>>"$data/server.log" &
  HSCORE_PID=$!
  HSCORE_PORT=""
  for _ in $(seq 100); do
    HSCORE_PORT=$(sed -n 's/^mirrapel-hscore listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$data/server.out")
    [[ -n $HSCORE_PORT ]] && break
    kill -0 "$HSCORE_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -z $HSCORE_PORT ]]; then
    echo "mirrapel-hscore did not start:" >&2
    cat "$data/server.log" >&2
    return 1
  fi
  HSCORE_URL="http://127.0.0.1:$HSCORE_PORT"
}

# stop_hscore [SIGNAL]: sends SIGNAL (default TERM) and waits up to 5 s;
# returns the server's exit status, or 124 when it did not stop in time.
stop_hscore() {
  local signal=${1:-TERM}
  kill -"$signal" "$HSCORE_PID"
  for _ in $(seq 50); do
    kill -0 "$HSCORE_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$HSCORE_PID" 2>/dev/null; then
    kill -KILL "$HSCORE_PID"
    wait "$HSCORE_PID" 2>/dev/null
    return 124
  fi
  local status=0
  wait "$HSCORE_PID" || status=$?
  HSCORE_PID=""
  return $status
}

# submit BODY: POSTs BODY to the server as the game does; prints the status
# code, a blank, then the answer body.
submit() {
  curl -s --max-time 10 -X POST -H 'Content-Type: application/x-www-form-urlencoded' \
    --data-binary "$1" -w '\n%{http_code}' "$HSCORE_URL/hscore4" | {
    local body code
    body=$(cat)
    code=${body##*$'\n'}
    echo "$code ${body%$'\n'*}"
  }
}

# json_member NAME: reads a JSON object of the server's compact form on
# standard input and prints the value of NAME (strings without quotes).
json_member() {
  node -e '
    let s = ""; process.stdin.on("data", d => s += d).on("end", () => {
      const v = JSON.parse(s)[process.argv[1]];
      if (v === undefined) process.exit(3);
      process.stdout.write(String(v));
    });' "$1"
}

# drip_clients PORT COUNT SECONDS: COUNT connections to 127.0.0.1:PORT from
# addresses of 127.0.9.0/24, each sending one byte of a request head every
# 0.2 s, for at most SECONDS; runs in the background, sets DRIP_PID.
drip_clients() {
  python3 - "$1" "$2" "$3" <<'PY' &
import socket, sys, time
port, count, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
head = b"POST /hscore4 HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n" + b"X-Pad: " + b"a" * 400
socks = []
for i in range(count):
    s = socket.socket()
    s.bind(("127.0.9.%d" % (1 + i % 250), 0))
    s.connect(("127.0.0.1", port))
    socks.append(s)
end = time.monotonic() + seconds
at = 0
while time.monotonic() < end and at < len(head) and socks:
    for s in list(socks):
        try:
            s.send(head[at:at + 1])
        except OSError:
            socks.remove(s)
    at += 1
    time.sleep(0.2)
PY
  DRIP_PID=$!
}
