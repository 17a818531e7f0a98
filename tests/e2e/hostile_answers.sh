#!/usr/bin/env bash
# Status-600 messages that are huge, hostile or empty become a short, clean
# toast without growing the game's memory; a password in the highscore
# address is written nowhere (tests/soak/hostile_answers.py).
set -euo pipefail
[[ -x ${MIRRAPEL:-} ]] || { echo "FAIL: MIRRAPEL is not a program"; exit 1; }
work=${MIRRAPEL_E2E_KEEP:-$(mktemp -d)}
[[ -n ${MIRRAPEL_E2E_KEEP:-} ]] || trap 'if [[ $? -eq 0 ]]; then rm -rf "$work"; else echo "kept $work"; fi' EXIT
python3 "$MIRRAPEL_SOURCE_DIR/tests/soak/hostile_answers.py" "$work"
