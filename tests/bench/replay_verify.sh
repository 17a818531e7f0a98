#!/usr/bin/env bash
# How fast --verify checks a replay on one core, and its start-up.
#
#   tests/bench/replay_verify.sh [MIRRAPEL] [LEVELS] [RUNS]
#
# MIRRAPEL defaults to $MIRRAPEL, then build/mirrapel (measure a Release
# build); LEVELS to 10, RUNS to 9. See replay_verify.py.
set -euo pipefail
# shellcheck source=SCRIPTDIR/bench_lib.bash
source "$(dirname "$0")/bench_lib.bash"
bench_setup replay_verify "${1:-}"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
exec python3 "$here/replay_verify.py" "$binary" "${2:-10}" "${3:-9}"
