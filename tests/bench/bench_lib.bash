# shellcheck shell=bash disable=SC2034 # what is set here is for the scripts that source it
# Sourced by the benchmark scripts: the paths and the binary they measure, a
# scratch folder, and the bare SDL "floor" programs they compare against.

# bench_setup NAME [MIRRAPEL]: sets $here (this folder), $assets, $binary (the
# argument, then $MIRRAPEL, then build/mirrapel; NAME prefixes the complaint
# when it is no program) and $work, a scratch folder removed at exit. A
# script with more to clean up sets its own trap, which removes $work too.
bench_setup() {
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  assets=$here/../../assets
  binary=${2:-${MIRRAPEL:-$here/../../build/mirrapel}}
  [[ -x $binary ]] || { echo "$1: $binary is not a program" >&2; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# Whether a floor can be built here: a C compiler and SDL's and SDL_image's
# development files.
floor_buildable() { command -v cc >/dev/null && pkg-config --exists sdl2 SDL2_image; }

# floor_cc OUT [-DNAME...] [PACKAGE...]: compiles $work/floor.c into
# $work/OUT with -O2, against SDL, SDL_image and the pkg-config packages
# named.
floor_cc() {
  local out=$1 arg flags=() packages=(sdl2 SDL2_image)
  shift
  for arg in "$@"; do
    if [[ $arg == -D* ]]; then flags+=("$arg"); else packages+=("$arg"); fi
  done
  # shellcheck disable=SC2046
  cc -O2 "${flags[@]}" -o "$work/$out" "$work/floor.c" $(pkg-config --cflags --libs "${packages[@]}")
}
