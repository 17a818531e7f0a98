#!/usr/bin/env bash
# The real mirrapel-hscore program: answers, refusals, its log, a clean stop
# on SIGTERM and SIGINT, and a restart on the same data.
set -euo pipefail
source "$MIRRAPEL_SOURCE_DIR/tests/server/hscore_lib.bash"
[[ -x ${MIRRAPEL_HSCORE:-} ]] || { echo "FAIL: MIRRAPEL_HSCORE is not a program: '${MIRRAPEL_HSCORE:-}'"; exit 1; }

work=$(mktemp -d)
trap '[[ -n ${HSCORE_PID:-} ]] && kill -KILL "$HSCORE_PID" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

game=4719053826143970
dev1=0123456789abcdef0123456789abcdef
dev2=fedcba9876543210fedcba9876543210
body() { echo "Di=$1&Gi=$game&Gv=25&Gr=1&Dt=0&S=$2&P="; }

"$MIRRAPEL_HSCORE" --help | grep -q -- '--public-base' || fail "--help lacks --public-base"
set +e
"$MIRRAPEL_HSCORE" --listen nowhere 2>"$work/err"; status=$?
set -e
[[ $status -eq 2 ]] && grep -q -- "--listen expects HOST:PORT" "$work/err" || fail "a bad flag gave status $status"

start_hscore "$work/data" --info 'Hello <b> & "you"' --version 26 --gift https://mirrapel.example.org/gift
requests=0

read -r code answer < <(submit "$(body $dev1 1234)"); requests=$((requests + 1))
[[ $code == 200 ]] || fail "game body: status $code: $answer"
[[ $(json_member R <<<"$answer") == 1 ]] || fail "first rank: $answer"
[[ $(json_member V <<<"$answer") == 26 ]] || fail "version: $answer"
[[ $(json_member I <<<"$answer") == 'Hello <b> & "you"' ]] || fail "info: $answer"
[[ $(json_member Gf <<<"$answer") == https://mirrapel.example.org/gift ]] || fail "gift: $answer"
page1=$(json_member L <<<"$answer")
[[ $page1 == "$HSCORE_URL/leaderboard?me="* ]] || fail "page link: $page1"

read -r code answer < <(submit "$(body $dev2 2000)"); requests=$((requests + 1))
[[ $(json_member R <<<"$answer") == 1 ]] || fail "second device: $answer"
read -r code answer < <(submit "$(body $dev1 10)"); requests=$((requests + 1))
[[ $(json_member R <<<"$answer") == 2 ]] || fail "a lower score moved the rank: $answer"
[[ $(json_member L <<<"$answer") == "$page1" ]] || fail "the page link changed"

read -r code answer < <(submit "$(body $dev1 -1)"); requests=$((requests + 1))
[[ $code == 600 && $answer == "Score is out of range." ]] || fail "negative score: $code $answer"
read -r code answer < <(submit "Di=$dev1&Gi=1&Gv=25&Gr=1&Dt=0&S=1&P="); requests=$((requests + 1))
[[ $code == 600 && $answer == "Unknown game." ]] || fail "unknown game: $code $answer"
read -r code answer < <(submit "$(head -c 6000 /dev/zero | tr '\0' a)"); requests=$((requests + 1))
[[ $code == 600 && $answer == "Submission too large." ]] || fail "oversized: $code $answer"

curl -s --max-time 10 "$page1" >"$work/page.html"; requests=$((requests + 1))
grep -q 'class="me" aria-current="true" data-rank="2"' "$work/page.html" || fail "own row not marked"
grep -q 'Hello &lt;b&gt; &amp; &quot;you&quot;' "$work/page.html" || fail "info not escaped"
! grep -q -e $dev1 -e $dev2 "$work/page.html" || fail "a device id is on the page"

# An operator takes a device off the board while the server runs; the
# device below moves up. A token nobody has, or no token, is told apart.
token2=$(submit "$(body $dev2 0)" | sed -n 's/.*me=\([0-9a-f]*\)".*/\1/p'); requests=$((requests + 1))
[[ ${#token2} -eq 24 ]] || fail "no token for the second device"
"$MIRRAPEL_HSCORE" --remove "$token2" --data "$work/data" >"$work/removed" || fail "--remove: status $?"
grep -q "removed $token2" "$work/removed" || fail "--remove said: $(cat "$work/removed")"
read -r code answer < <(submit "$(body $dev1 10)"); requests=$((requests + 1))
[[ $(json_member R <<<"$answer") == 1 ]] || fail "after --remove: $answer"
set +e
"$MIRRAPEL_HSCORE" --remove "$token2" --data "$work/data" 2>/dev/null; status=$?
"$MIRRAPEL_HSCORE" --remove nothex --data "$work/data" 2>/dev/null; bad=$?
set -e
[[ $status -eq 3 && $bad -eq 2 ]] || fail "--remove of a token not there: $status, of a bad one: $bad"
[[ $(curl -s --max-time 10 "$HSCORE_URL/healthz") == ok ]] || fail "healthz"; requests=$((requests + 1))

# Slow clients still dripping their heads do not hold the stop up.
drip_clients "$HSCORE_PORT" 100 30
sleep 1
started=$(date +%s%N)
stop_hscore TERM || fail "SIGTERM under slow clients: exit status $?"
(( ($(date +%s%N) - started) / 1000000 < 5000 )) || fail "SIGTERM took over 5 s"
kill "$DRIP_PID" 2>/dev/null || true
wait "$DRIP_PID" 2>/dev/null || true
log=$work/data/server.log
grep -q "SIGTERM received, stopping" "$log" || fail "no stop line"
[[ $(grep -c ' /hscore4 \| /leaderboard \| /healthz ' "$log") -eq $requests ]] || fail "not one log line per request: $(cat "$log")"
token=${page1##*me=}
! grep -q -e $dev1 -e $dev2 -e "$token" "$log" || fail "the log names a device"

# The same data again: bests and page links are kept.
start_hscore "$work/data"
read -r code answer < <(submit "$(body $dev1 0)")
read -r code again < <(submit "$(body $dev2 5)")
[[ $(json_member R <<<"$answer") == 1 && $(json_member R <<<"$again") == 2 ]] || fail "after restart: $answer $again"
[[ $(json_member L <<<"$answer") == *"me=$token" ]] || fail "the token changed across a restart"
# A second server cannot take a port already served.
set +e
"$MIRRAPEL_HSCORE" --listen "127.0.0.1:$HSCORE_PORT" --data "$work/other" 2>"$work/err" >/dev/null &
other=$!
for _ in $(seq 50); do kill -0 $other 2>/dev/null || break; sleep 0.1; done
kill -0 $other 2>/dev/null && { kill -KILL $other; fail "a second server shared the port"; }
wait $other; status=$?
set -e
[[ $status -eq 1 ]] && grep -q "cannot listen" "$work/err" || fail "busy port: status $status"
stop_hscore INT || fail "SIGINT: exit status $?"

# HTTPS served directly, with a certificate made here for 127.0.0.1.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
start_hscore "$work/data" --tls-cert "$work/cert.pem" --tls-key "$work/key.pem"
grep -q "pages at https://127.0.0.1:$HSCORE_PORT" "$work/data/server.out" || fail "TLS page base: $(cat "$work/data/server.out")"
answer=$(curl -s --max-time 10 --cacert "$work/cert.pem" --data-binary "$(body $dev1 0)" "https://127.0.0.1:$HSCORE_PORT/hscore4")
[[ $(json_member R <<<"$answer") == 1 && $(json_member L <<<"$answer") == "https://127.0.0.1:$HSCORE_PORT/leaderboard?me=$token" ]] ||
  fail "over TLS: $answer"
curl -s --max-time 10 --cacert "$work/cert.pem" "https://127.0.0.1:$HSCORE_PORT/leaderboard?me=$token" | grep -q 'aria-current' ||
  fail "page over TLS"
# A client that opens TLS and never finishes its head is still cut off.
drip_clients "$HSCORE_PORT" 20 30
stop_hscore TERM || fail "SIGTERM with TLS: exit status $?"
kill "$DRIP_PID" 2>/dev/null || true
wait "$DRIP_PID" 2>/dev/null || true
set +e
"$MIRRAPEL_HSCORE" --listen 127.0.0.1:0 --data "$work/data" --tls-cert "$work/cert.pem" --tls-key "$work/nokey.pem" \
  >/dev/null 2>"$work/err"; status=$?
set -e
[[ $status -eq 1 ]] && grep -q "cannot load TLS key" "$work/err" || fail "a missing key: status $status: $(cat "$work/err")"
echo "hscore_server: all checks passed"
