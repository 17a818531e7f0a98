#!/usr/bin/env bash
# The leaderboard page in a real browser: the system's chromium, driven by
# playwright-core, loads the page a submission's answer links to and checks
# ranks, the highlighted own row, the layout on a phone and a desktop, and
# that no device identifier appears. SHOT_DIR=DIR keeps the screenshots.
set -euo pipefail
source "$MIRRAPEL_SOURCE_DIR/tests/server/hscore_lib.bash"
[[ -x ${MIRRAPEL_HSCORE:-} ]] || { echo "FAIL: MIRRAPEL_HSCORE is not a program: '${MIRRAPEL_HSCORE:-}'"; exit 1; }

chromium_bin=$(command -v chromium || command -v chromium-browser || true)
if [[ -z $chromium_bin ]]; then
  echo "SKIPPED: no chromium on the PATH (scripts/install-deps.sh installs it)"
  exit 0
fi
command -v node >/dev/null || { echo "FAIL: node is missing (scripts/install-deps.sh installs it)"; exit 1; }

browser_dir=$MIRRAPEL_SOURCE_DIR/tests/server/browser
if [[ ! -d $browser_dir/node_modules/playwright-core ]]; then
  (cd "$browser_dir" && timeout 300 npm ci --no-audit --no-fund --loglevel=error)
fi

work=$(mktemp -d)
trap '[[ -n ${HSCORE_PID:-} ]] && kill -KILL "$HSCORE_PID" 2>/dev/null; rm -rf "$work"' EXIT

# The information text tries to inject markup; the page must show it as text.
# Replays are verified by the test's verifier, which answers what the
# replay's bytes say: three of the devices send one that verifies.
[[ -x ${MIRRAPEL_HOSTILE_VERIFIER:-} ]] || { echo "FAIL: no MIRRAPEL_HOSTILE_VERIFIER"; exit 1; }
start_hscore "$work/data" --info '<script>window.__injected = true</script><b>Season</b> & "friends"' \
  --verify mark --verifier "$MIRRAPEL_HOSTILE_VERIFIER" --verify-precheck off --rate-per-device 0

ids=()
scores=(900 1500 300 1500 1200 50 700 1500 0 2500 1100 800)
me=""
proven=(0 1 9)
for i in "${!scores[@]}"; do
  id=$(printf '%08x%024d' $((i * 2654435761 % 4294967296)) "$i")
  ids+=("$id")
  if [[ " ${proven[*]} " == *" $i "* ]]; then
    replay=$(printf 'answer {"score":%d,"device":"%s"} 0\n' "${scores[$i]}" "$id" | base64 -w0 | tr '+/' '-_' | tr -d '=')
    answer=$(curl -s --max-time 10 -X POST --data-binary "Di=$id&Gi=4719053826143970&S=${scores[$i]}&Rp=$replay" \
      "$HSCORE_URL/hscore4/replay")
    [[ $answer == '{"replay":"queued"}' ]] || { echo "FAIL: replay $i: $answer"; exit 1; }
  fi
  read -r code answer < <(submit "Di=$id&Gi=4719053826143970&Gv=25&Gr=1&Dt=0&S=${scores[$i]}&P=")
  [[ $code == 200 ]] || { echo "FAIL: submission $i: $code $answer"; exit 1; }
  # Device 4 (1200) ranks 5th: 2500, then the three 1500 in order of arrival.
  [[ $i -eq 4 ]] && me=$(json_member L <<<"$answer")
done
[[ -n $me ]] || { echo "FAIL: no page link"; exit 1; }
for _ in $(seq 100); do
  curl -s "$HSCORE_URL/metrics" | grep -q '^mirrapel_hscore_verifications_total{verdict="verified"} 3$' && break
  sleep 0.1
done
curl -s "$HSCORE_URL/metrics" | grep -q '^mirrapel_hscore_verifications_total{verdict="verified"} 3$' ||
  { echo "FAIL: the three replays were not verified"; exit 1; }

forbidden=$(printf '"%s",' "${ids[@]}")
# Every best was set today, so the day's and the week's boards hold the same
# rows (their top ten on the page); 2500, the first 1500 and 900 are verified.
expect="{\"ranks\": [1,2,3,4,5,6,7,8,9,10,11,12], \"me\": 5, \"forbidden\": [${forbidden%,}],
  \"boards\": [\"all\", \"day\", \"week\"], \"periodRanks\": [1,2,3,4,5,6,7,8,9,10], \"verified\": [1,2,7]}"
timeout 180 node "$browser_dir/check_leaderboard.mjs" "$chromium_bin" "$me" "$expect" "${SHOT_DIR:-}"
stop_hscore TERM
