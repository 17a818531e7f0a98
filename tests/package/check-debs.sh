#!/usr/bin/env bash
# Checks the Debian packages that `make package` made:
#
#   tests/package/check-debs.sh [PACKAGE_DIR]     (default build-deb/packages)
#
# - each package lists the layout it should (dpkg-deb --contents) and has
#   Depends worked out from its binaries;
# - lintian reports no error (warnings are printed, see the README) and no
#   binary without Debian's hardening;
# - on a throw-away CI machine (CI=true, as root): the game package installs
#   with dpkg -i, the installed game runs a script headless to the menu from
#   /usr/games with the assets under /usr/share/games/mirrapel, and dpkg -r
#   removes it without leaving a file behind; the server package installs,
#   its server answers from /usr/bin, and it is purged through its
#   maintainer scripts. Elsewhere that step says why it is skipped.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-deb/packages}
work=$(mktemp -d)
installed=false
# A run that fails half-way leaves the machine as it found it.
trap '$installed && dpkg -P mirrapel mirrapel-hscore >/dev/null 2>&1; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

game=$(ls "$dir"/mirrapel_*.deb 2>/dev/null | head -n 1)
server=$(ls "$dir"/mirrapel-hscore_*.deb 2>/dev/null | head -n 1)
[[ -n "$game" && -n "$server" ]] || fail "no mirrapel and mirrapel-hscore packages in $dir (make package)"

# The layout: each path must be listed by dpkg-deb --contents.
has() {
  local deb=$1
  shift
  dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's#^\./#/#' >"$work/contents"
  for path in "$@"; do
    grep -qx -- "$path" "$work/contents" || fail "$(basename "$deb") lacks $path"
  done
}
icons=()
for size in 16 24 32 48 64 128 256 512; do icons+=("/usr/share/icons/hicolor/${size}x${size}/apps/org.mirrapel.Mirrapel.png"); done
has "$game" /usr/games/mirrapel /usr/share/games/mirrapel/drawable/objs/objs0.png /usr/share/games/mirrapel/drawable/objs/objs0.plist \
  /usr/share/games/mirrapel/fonts/font-4.ttf /usr/share/games/mirrapel/raw/mu-common.mp3 /usr/share/games/mirrapel/icons/mirrapel-128.png \
  /usr/share/applications/org.mirrapel.Mirrapel.desktop /usr/share/metainfo/org.mirrapel.Mirrapel.metainfo.xml \
  "${icons[@]}" /usr/share/icons/hicolor/scalable/apps/org.mirrapel.Mirrapel.svg \
  /usr/share/man/man6/mirrapel.6.gz /usr/share/doc/mirrapel/copyright /usr/share/doc/mirrapel/changelog.Debian.gz \
  /usr/share/doc/mirrapel/automation.md.gz
! grep -q -e '^/usr/bin/mirrapel-hscore$' -e '^/usr/local' "$work/contents" || fail "the game package holds the server or /usr/local"
has "$server" /usr/bin/mirrapel-hscore /usr/lib/systemd/system/mirrapel-hscore.service \
  /usr/share/man/man1/mirrapel-hscore.1.gz /usr/share/doc/mirrapel-hscore/examples/mirrapel-hscore.conf \
  /usr/share/doc/mirrapel-hscore/copyright /usr/share/doc/mirrapel-hscore/changelog.Debian.gz
! grep -q -e '^/usr/games/mirrapel$' -e '^/usr/share/games/mirrapel/' "$work/contents" || fail "the server package holds the game"

for deb in "$game" "$server"; do
  depends=$(dpkg-deb --field "$deb" Depends)
  [[ "$depends" == *libc6* && "$depends" == *libsqlite3* ]] || fail "$(basename "$deb"): Depends is '$depends'"
done
[[ $(dpkg-deb --field "$game" Depends) == *libsdl2-2.0-0* ]] || fail "the game does not depend on SDL"
# Loaded at the first transfer, so not found by dpkg-shlibdeps: named by hand.
[[ $(dpkg-deb --field "$game" Depends) == *libcurl4* ]] || fail "the game does not depend on libcurl"
# Loaded when a PostgreSQL store first connects, named by hand too.
[[ $(dpkg-deb --field "$server" Depends) == *libpq5* ]] || fail "the server does not depend on libpq"

# Lintian: no error. The warnings left are listed in the README.
lintian -I --tag-display-limit 0 "$game" "$server" | tee "$work/lintian" || true
! grep -q '^E:' "$work/lintian" || fail "lintian reports errors"
# Built with Debian's hardening flags (make package passes them).
! grep -q 'hardening-no-' "$work/lintian" || fail "a binary lacks Debian's hardening"

if [[ "${CI:-}" != true || $(id -u) -ne 0 ]]; then
  echo "SKIPPED: dpkg -i and dpkg -r of the game package run only as root on a CI machine (CI=true)"
  echo "PASS: both packages hold their layout and lintian reports no error"
  exit 0
fi
for package in mirrapel mirrapel-hscore; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    fail "$package is installed already; this check would remove it"
  fi
done
installed=true
dpkg -i "$game" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i of the game package"; }
cat >"$work/menu.script" <<SCRIPT
until 30 scene == "menu"
shot $work/menu.png
SCRIPT
(cd "$work" && env -u MIRRAPEL_ASSETS SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  /usr/games/mirrapel --headless --seed 7 --script "$work/menu.script") || fail "the installed game did not reach the menu"
(( $(identify -format '%k' "$work/menu.png") > 2000 )) || fail "the installed game drew a blank menu"
# Started as a launcher starts the entry, with a PATH that lacks /usr/games
# (root's): its Exec must still find the game.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.mirrapel.Mirrapel.desktop)
(cd "$work" && env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin $exec_line --version) >/dev/null ||
  fail "the desktop entry's Exec=$exec_line is not found without /usr/games on PATH"
dpkg -r mirrapel >/dev/null || fail "dpkg -r mirrapel"
installed=false
[[ ! -e /usr/games/mirrapel && ! -e /usr/share/games/mirrapel ]] || fail "dpkg -r left the game behind"

installed=true
dpkg -i "$server" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i of the server package"; }
/usr/bin/mirrapel-hscore --listen 127.0.0.1:0 --data "$work/hscore" >"$work/hscore.out" 2>&1 &
server_pid=$!
for _ in $(seq 50); do grep -q listening "$work/hscore.out" && break; sleep 0.1; done
address=$(sed -n 's/.*listening on \([^,]*\),.*/\1/p' "$work/hscore.out")
curl -fsS "http://$address/healthz" >/dev/null || { kill "$server_pid"; fail "the installed server does not answer"; }
kill -TERM "$server_pid"
wait "$server_pid" || fail "the installed server did not stop cleanly on SIGTERM"
dpkg -P mirrapel-hscore >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -P mirrapel-hscore"; }
installed=false
[[ ! -e /usr/bin/mirrapel-hscore && ! -e /usr/lib/systemd/system/mirrapel-hscore.service ]] ||
  fail "dpkg -P left the server behind"
echo "PASS: both packages hold their layout, lintian reports no error, both install, run and go"
