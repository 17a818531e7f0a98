#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, from its seed
# corpus and its kept finds.
#
#   tests/fuzz/run.sh [SECONDS] [TARGET...]   default: 60 s each, every target
#
# Environment: MIRRAPEL_FUZZ_BUILD (default build-fuzz), JOBS (default 8).
# New interesting inputs go to $MIRRAPEL_FUZZ_BUILD/fuzz-corpus/<name>/, never
# into the repository. A crash is written to $MIRRAPEL_FUZZ_BUILD/fuzz-finds/<name>/;
# fix it, then keep the input as tests/fuzz/regressions/<name>/<what-it-was>,
# where the normal tests replay it (fuzz_replay_tests).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
shift || true
build=${MIRRAPEL_FUZZ_BUILD:-$root/build-fuzz}
jobs=${JOBS:-8}

command -v clang++ >/dev/null || { echo "run.sh: clang++ is missing: scripts/install-deps.sh --fuzz"; exit 1; }

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for source in "$here"/*_fuzz.cpp; do
    stem=$(basename "$source" .cpp)
    targets+=("${stem%_fuzz}")
  done
fi

cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DMIRRAPEL_FUZZ=ON -DMIRRAPEL_BUILD_BENCHES=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/%/_fuzz}"

# The store of the highscore and save targets is written on every input: a
# memory-backed folder keeps that cheap when there is one.
if [[ -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=halt_on_error=1:print_stacktrace=1:detect_leaks=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitizer/ubsan.supp

# Longer answers and lines than the seeds, so deep nesting can be tried.
max_len() {
  case $1 in
    highscore_answer|script_line) echo 65536 ;;
    *) echo 0 ;;
  esac
}

status=0
summary=()
for name in "${targets[@]}"; do
  work="$build/fuzz-corpus/$name"
  finds="$build/fuzz-finds/$name"
  log="$build/fuzz-logs/$name.log"
  mkdir -p "$work" "$finds" "$(dirname "$log")" "$here/regressions/$name"
  args=(-max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1
        -close_fd_mask=2 -artifact_prefix="$finds/")
  len=$(max_len "$name")
  [[ $len -gt 0 ]] && args+=(-max_len="$len")
  echo "== $name: ${seconds} s"
  if "$build/tests/fuzz/${name}_fuzz" "${args[@]}" "$work" "$here/corpus/$name" \
       "$here/regressions/$name" >"$log" 2>&1; then
    result=clean
  else
    result="FOUND A FAULT (see $log and $finds)"
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
  summary+=("$name: ${runs:-?} executions in ${seconds} s, $cov, $result")
  tail -n 3 "$log"
done

echo
printf '%s\n' "${summary[@]}"
exit $status
