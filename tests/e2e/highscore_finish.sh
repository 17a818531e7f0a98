#!/usr/bin/env bash
# Submissions of the real game to a real mirrapel-hscore: from the win and
# the loss dialog's "bt-submit" and from the menu's "bt-highscore". The runs
# check the host calls (busy indicator, newer-version notice, page opened),
# the stored rank, information text and gift, the menu's badge as several
# players submit, and answers that arrive after their scene was left.
set -euo pipefail
source "$MIRRAPEL_SOURCE_DIR/tests/server/hscore_lib.bash"
for bin in "${MIRRAPEL_HSCORE:-}" "${MIRRAPEL:-}"; do
  [[ -x $bin ]] || { echo "FAIL: '$bin' is not a program (MIRRAPEL_HSCORE, MIRRAPEL)"; exit 1; }
done

work=${MIRRAPEL_E2E_KEEP:-$(mktemp -d)}
trap '[[ -n ${HSCORE_PID:-} ]] && kill -KILL "$HSCORE_PID" 2>/dev/null
      [[ -n ${MIRRAPEL_E2E_KEEP:-} ]] || rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
driver() { timeout 300 python3 "$MIRRAPEL_SOURCE_DIR/tests/e2e/highscore_finish.py" "$@"; }
best_held() { sqlite3 "$1/hscore.db" "select count(*) from scores where best = $2"; }

# The win dialog: a server announcing version 26 and a gift, one rival above
# the player and one below.
info="Spring cup: new levels in version 26"
gift="http://127.0.0.1/gift/spring"
start_hscore "$work/won-server" --info "$info" --version 26 --gift "$gift"
for rival in "rivalhigh 1000000" "rivallow 1"; do
  read -r code answer < <(submit "Di=${rival% *}&Gi=4719053826143970&Gv=25&Gr=1&Dt=0&S=${rival#* }&P=")
  [[ $code == 200 ]] || fail "rival ${rival% *}: $code $answer"
done
best=$(driver won "$work/won" "$HSCORE_URL" "$info" "$gift" 2) || fail "win dialog: $best"
[[ $(best_held "$work/won-server" "$best") == 1 ]] || fail "the server does not hold the best $best"
stop_hscore TERM

# The loss dialog and the gift rules: stored link and flag, the server's
# link (none: no --gift), the link and flag stored afterwards.
a="http://127.0.0.1/gift/a"
b="http://127.0.0.1/gift/b"
row=0
while read -r stored_gift stored_has served want_gift want_has; do
  row=$((row + 1))
  [[ $stored_gift == - ]] && stored_gift=""
  [[ $want_gift == - ]] && want_gift=""
  args=()
  [[ $served != - ]] && args=(--gift "$served")
  start_hscore "$work/lost-server-$row" "${args[@]}"
  driver lost "$work/lost-$row" "$HSCORE_URL" "$stored_gift" "$stored_has" "$want_gift" "$want_has" ||
    fail "loss dialog, gift row $row ($stored_gift $stored_has, served $served)"
  [[ $(best_held "$work/lost-server-$row" 900) == 1 ]] || fail "gift row $row: the server does not hold 900"
  stop_hscore TERM
done <<ROWS
-     0 $a      $a  1
$a    0 $a      $a  0
$a    1 $a      $a  1
$a    1 $b      $b  1
${a}2 0 $a      $a  1
$a    1 -       -   0
ROWS

# The menu's badge as players join: player, best, rank the answer gives.
start_hscore "$work/menu-server"
while read -r player best rank; do
  id=$(printf '%032x' "$player")
  driver menu "$work/player-$player" "$HSCORE_URL" "$id" "$best" "$rank" ||
    fail "menu: player $player with $best"
done <<ROWS
1 500 1
2 400 2
3 300 3
4 200 4
5 600 1
3 300 4
4 200 5
1 700 1
2 400 3
ROWS
[[ $(sqlite3 "$work/menu-server/hscore.db" "select count(*) from scores") == 5 ]] ||
  fail "the server does not hold five players"
stop_hscore TERM

# Answers held back by a stopped server until their scene was replaced.
start_hscore "$work/late-server"
driver late-play "$work/late-play" "$HSCORE_URL" "$HSCORE_PID" || fail "late answer after the play scene"
stop_hscore TERM
start_hscore "$work/late-server-2"
driver late-menu "$work/late-menu" "$HSCORE_URL" "$HSCORE_PID" || fail "late answer after the menu"
stop_hscore TERM
echo "highscore_finish: win and loss dialogs and the menu submitted; gift, notice, badge and late answers as expected"
