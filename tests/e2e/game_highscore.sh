#!/usr/bin/env bash
# The game and the highscore server together: the menu's highscore button in
# a scripted headless run gets its rank from a real mirrapel-hscore, and the
# page the game opens shows the player's row; a refused submission reaches
# the player as a toast with the server's message.
set -euo pipefail
source "$MIRRAPEL_SOURCE_DIR/tests/server/hscore_lib.bash"
for bin in "${MIRRAPEL_HSCORE:-}" "${MIRRAPEL:-}"; do
  [[ -x $bin ]] || { echo "FAIL: '$bin' is not a program (MIRRAPEL_HSCORE, MIRRAPEL)"; exit 1; }
done

work=$(mktemp -d)
trap '[[ -n ${HSCORE_PID:-} ]] && kill -KILL "$HSCORE_PID" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A player whose best is 4321, and a rival already on the board above.
mkdir -p "$work/game"
sqlite3 "$work/game/settings.db" \
  "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;
   INSERT INTO settings VALUES ('highscore', 4321);"
start_hscore "$work/data" --info "Welcome to the test board"
read -r code answer < <(submit "Di=rival&Gi=4719053826143970&Gv=25&Gr=1&Dt=0&S=5000&P=")
[[ $code == 200 ]] || fail "rival: $code $answer"

# Bounds are game time: frames run unpaced while textures load and answers
# arrive in real time, so a busy machine needs many frames.
cat >"$work/rank.script" <<SCRIPT
until 300 scene == "menu"
click bt-highscore
until 300 data.rank != 0
expect data.rank == 2
expect data.inform == "Welcome to the test board"
expect menu.rank_frame == "rank-2"
expect menu.inform_label == "Welcome to the test board"
dump $work/rank.json
SCRIPT
timeout 120 "$MIRRAPEL" --headless --seed 7 --script "$work/rank.script" --data-dir "$work/game" \
  --highscore-url "$HSCORE_URL/hscore4" || fail "the scripted run failed"

link=$(node -e 'const d = require(process.argv[1]); process.stdout.write(d.links[d.links.length - 1] || "")' \
  "$work/rank.json")
[[ $link == "$HSCORE_URL/leaderboard?me="* ]] || fail "the game opened '$link'"
curl -s --max-time 10 "$link" >"$work/page.html"
grep -q '<tr class="me" aria-current="true" data-rank="2">.*<td class="score">4321</td>' "$work/page.html" ||
  fail "the page does not show the player's row"
stop_hscore TERM

# A server for another game refuses; the player sees its message.
start_hscore "$work/data2" --game-id 1234567890123456
cat >"$work/refused.script" <<SCRIPT
until 300 scene == "menu"
click bt-highscore
dump $work/sent.json
until 300 host.1 != null
expect host.1.method == "showToast"
expect host.1.args.0 == "Unknown game."
expect data.rank == 0
SCRIPT
timeout 120 "$MIRRAPEL" --headless --seed 7 --script "$work/refused.script" --data-dir "$work/game2" \
  --highscore-url "$HSCORE_URL/hscore4" || fail "the refused run failed"
stop_hscore TERM
grep -q 'POST /hscore4 600 .*"Unknown game."' "$work/data2/server.log" || fail "the refusal is not in the log"
echo "game_highscore: the game got its rank and its page; a refusal became a toast"
