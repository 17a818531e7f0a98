#!/usr/bin/env bash
# A level lost end to end: nobody plays and the 600 seconds run out. The
# timer ticks once per 61 frames of 1/60 s once the level toast has gone, so
# the loss comes a little after 611 s of game time; every frame is drawn, so
# this takes minutes of real time.
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
work=${MIRRAPEL_E2E_KEEP:-$(mktemp -d)}
[[ -n ${MIRRAPEL_E2E_KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A best score from an earlier game, which the loss must keep.
mkdir -p "$work/data"
sqlite3 "$work/data/settings.db" \
  "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;
   INSERT INTO settings VALUES ('highscore', 777), ('level', 4), ('score', 900), ('lastscore', 900),
                               ('change', 6), ('rank', 3), ('inform', 'kept');"

cat >"$work/lost.script" <<SCRIPT
until 300 scene == "menu"
click bt-play
until 300 scene == "play"
until 30 play.status == 2
expect play.level_label == "4"
wait 600
expect play.dialog == null
expect play.timer.lose == false
until 30 play.timer.lose == true
expect play.timer.timePresent == 0
expect play.timer.bar_width == 0
# The loss dialog opens in the frame after the tick that found no time.
expect play.dialog == null
frames 1
expect play.dialog == 2
expect play.dialogOpen == true
expect play.header_enabled == false
expect data.level == 1
expect data.score == 0
expect data.lastscore == 0
expect data.highscore == 900
expect data.change == 10
expect data.moveType == 0
expect data.conti == false
expect data.save_str == ""
expect play.score_label == "0"
expect audio.music_state != "playing"
wait 1
shot $work/lost.png
click bt-replay
until 30 play.status == 2
expect play.dialog == null
expect play.timer.timePresent == 600
expect play.level_label == "1"
expect play.score_label == "0"
quit
SCRIPT
timeout 590 "$MIRRAPEL" --headless --seed 7 --script "$work/lost.script" --data-dir "$work/data" ||
  fail "the scripted run failed"

stored() { sqlite3 "$work/data/settings.db" "select quote(value) from settings where key = '$1'"; }
for pair in level=1 score=0 lastscore=0 change=10 moveType=0 time=0 conti=0 win=0 \
            "save_str=''" "save_bool=''" highscore=900 rank=3 "inform='kept'"; do
  key=${pair%%=*} want=${pair#*=}
  got=$(stored "$key")
  [[ $got == "$want" ]] || fail "stored $key is $got, expected $want"
done
echo "ok: lost"
