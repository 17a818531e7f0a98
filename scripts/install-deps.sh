#!/usr/bin/env bash
# Installs every Debian package the project needs. The README, the Makefile
# and CI all call this one script, so the list lives in one place.
#
#   scripts/install-deps.sh          build, run and test needs
#   scripts/install-deps.sh --tools  also the asset pipeline's tools
#   scripts/install-deps.sh --fuzz   also clang and libFuzzer (tests/fuzz/run.sh)
#   scripts/install-deps.sh --load   also the highscore server's load anchors (tests/server/load_anchors.sh)
set -euo pipefail

build_pkgs=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev
  libsqlite3-dev sqlite3 libcurl4-openssl-dev rapidjson-dev libpugixml-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libssl-dev
  # the highscore server's shared store, and a private cluster for its tests;
  # openssl makes the certificate of its HTTPS test
  libpq-dev postgresql openssl
  # the off-screen renderer of --headless runs OpenGL on Mesa's llvmpipe
  libgl1-mesa-dri libegl-mesa0
  # end-to-end checks: images, a real browser for the leaderboard page
  imagemagick chromium nodejs npm
  # the crash-safety check kills the game inside a store write; the install
  # check watches which files the installed game opens
  strace
  # a virtual display for the real-window checks (xprop reads the window's icon)
  xvfb xdotool x11-utils
  # the formatter of make format and scripts/check-format.sh
  clang-format
  # the Debian packages (CPack finds the binaries with file) and Debian's checks of them and of the desktop files
  dpkg-dev file fakeroot lintian desktop-file-utils appstream groff man-db systemd curl
)
tool_pkgs=(libstb-dev librsvg2-bin sox libsox-fmt-all lame fonts-cherrybomb fonts-quicksand optipng python3-fonttools)
# The fuzz job only; CI's test runs build with gcc.
fuzz_pkgs=(clang libclang-rt-14-dev)
# Measurement only, never run by make test: a sorted-set store to compare
# the highscore server with, and an independent HTTP load generator.
load_pkgs=(redis-server redis-tools wrk)

want=("${build_pkgs[@]}")
for option in "$@"; do
  case $option in
    --tools) want+=("${tool_pkgs[@]}") ;;
    --fuzz) want+=("${fuzz_pkgs[@]}") ;;
    --load) want+=("${load_pkgs[@]}") ;;
    *) echo "install-deps.sh: unknown option $option (--tools, --fuzz, --load)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# nodejs may come from another origin with npm built in
if command -v npm >/dev/null 2>&1; then
  missing=("${missing[@]/npm}")
fi
missing=(${missing[@]+"${missing[@]}"})
[[ ${#missing[@]} -eq 0 ]] && exit 0

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
