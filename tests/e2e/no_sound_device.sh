#!/usr/bin/env bash
# A start with a window but no sound device (ALSA with no card configured,
# the same on every machine): the game plays silently and says so in one
# line of its own; the sound library's probes of the missing card are not
# written to standard error (they go to --verbose).
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; cat "$work/err"; exit 1; }
: >"$work/alsa.conf"
cat >"$work/menu.script" <<'SCRIPT'
until 30 scene == "menu"
click bt-play
until 10 play.status == 2
cell 0 0
expect audio.music_state == "playing"
quit
SCRIPT
run() {
  env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$work/alsa.conf" \
    "$MIRRAPEL" --seed 7 --data-dir "$work/data" --script "$work/menu.script" "$@"
}
run 2>"$work/err" || fail "the game did not play without a sound device"
grep -v '^mirrapel: ' "$work/err" | grep -q . && fail "lines not of the game's own on standard error"
(( $(grep -c '^mirrapel: audio: no sound device' "$work/err") == 1 )) || fail "not one line about the sound device"
run --verbose 2>"$work/err" || fail "the game did not play without a sound device (--verbose)"
grep -q '^mirrapel: audio: ALSA: ' "$work/err" || fail "--verbose does not show what the sound library said"
echo "PASS: without a sound device the game plays silently and writes one line about it"
