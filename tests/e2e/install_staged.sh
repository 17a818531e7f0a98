#!/usr/bin/env bash
# The installed game runs from wherever its tree is put: installed with
# DESTDIR into a staging folder, the tree is moved elsewhere and the game
# started from there, headless with a script and MIRRAPEL_ASSETS unset. It
# reaches the menu, draws the real art (the same picture as the build tree's
# game), and never opens a file under the source or build tree. Without its
# assets (none, a folder lacking files, a wrong MIRRAPEL_ASSETS) it refuses
# to start: exit status 1 and one line naming where it looked.
set -euo pipefail
command -v strace >/dev/null || { echo "SKIPPED: strace is not installed"; exit 0; }
build=$(cd "$(dirname "$MIRRAPEL")" && pwd -P)
source=$(cd "$MIRRAPEL_SOURCE_DIR" && pwd -P)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/mirrapel >"$work/install.log"
mv "$work/stage/opt/mirrapel" "$work/moved"
rm -rf "$work/stage"
tree=$work/moved
game=$tree/games/mirrapel

for f in games/mirrapel bin/mirrapel-hscore \
         share/games/mirrapel/drawable/objs/objs0.png share/games/mirrapel/drawable/objs/objs0.plist \
         share/games/mirrapel/fonts/font-4.ttf share/games/mirrapel/raw/mu-common.mp3 share/games/mirrapel/icons/mirrapel-128.png \
         share/applications/org.mirrapel.Mirrapel.desktop share/metainfo/org.mirrapel.Mirrapel.metainfo.xml \
         share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256,512x512}/apps/org.mirrapel.Mirrapel.png \
         share/icons/hicolor/scalable/apps/org.mirrapel.Mirrapel.svg \
         share/man/man6/mirrapel.6.gz share/man/man1/mirrapel-hscore.1.gz \
         lib/systemd/system/mirrapel-hscore.service share/doc/mirrapel-hscore/examples/mirrapel-hscore.conf \
         share/doc/mirrapel/copyright share/doc/mirrapel/changelog.Debian.gz; do
  [[ -f "$tree/$f" ]] || fail "the install lacks $f"
done
for size in 16 24 32 48 64 128 256 512; do
  got=$(identify -format '%wx%h' "$tree/share/icons/hicolor/${size}x${size}/apps/org.mirrapel.Mirrapel.png")
  [[ "$got" == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $got"
done

cat >"$work/menu.script" <<SCRIPT
until 30 scene == "menu"
frames 90
shot $work/installed.png
SCRIPT
sed "s#installed.png#built.png#" "$work/menu.script" >"$work/built.script"

# From a neutral folder, so that no relative path can reach either tree.
# (LeakSanitizer cannot run under a tracer; the sanitizer build's other runs check leaks.)
cd "$work"
env -u MIRRAPEL_ASSETS ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq -o "$work/trace" -e trace=open,openat,openat2,creat,execve,stat,newfstatat,statx,access,readlink \
  "$game" --headless --seed 7 --script "$work/menu.script" 2>"$work/err" || { cat "$work/err"; fail "the installed game did not run its script"; }
[[ -f "$work/installed.png" ]] || fail "no shot from the installed game"
if grep -F -e "\"$source" -e "\"$build" "$work/trace" >"$work/touched"; then
  head -5 "$work/touched"
  fail "the installed game looked at the source or build tree ($(wc -l <"$work/touched") calls)"
fi
# (From whichever set of pictures the run chose.)
grep -qE "\"$tree/share/games/mirrapel/([^\"]*/)?drawable/objs/objs0\.png\"" "$work/trace" ||
  fail "the atlas was not read from the installed tree"

# The real art: as many colours as the menu has, and the picture the build
# tree's game draws of the same moment (the bee and clouds may be a frame apart).
colours=$(identify -format '%k' "$work/installed.png")
(( colours > 2000 )) || fail "the installed game's menu has only $colours colours: blank sprites?"
env -u MIRRAPEL_ASSETS "$MIRRAPEL" --headless --seed 7 --script "$work/built.script" 2>/dev/null
differing=$(compare -metric AE -fuzz 8% "$work/installed.png" "$work/built.png" null: 2>&1 || true)
(( differing < 1280 * 768 / 50 )) || fail "the installed game's menu differs from the build tree's in $differing pixels"

# Refusals. Each case: how to break the tree, the environment, what the line says.
refuses() {
  local what=$1 expect=$2 status=0
  shift 2
  "$@" "$game" --headless --script "$work/menu.script" >"$work/out" 2>"$work/err" || status=$?
  [[ $status -eq 1 ]] || fail "$what: exit status $status, not 1"
  [[ $(wc -l <"$work/err") -eq 1 ]] || { cat "$work/err"; fail "$what: not one line"; }
  grep -qF -- "$expect" "$work/err" || { cat "$work/err"; fail "$what: the line does not say '$expect'"; }
  [[ ! -s "$work/out" ]] || fail "$what: wrote to standard output"
}
refuses "a MIRRAPEL_ASSETS that does not exist" "looked in $work/nowhere (not found)" env MIRRAPEL_ASSETS="$work/nowhere"
mv "$tree/share/games/mirrapel/raw/so-win.mp3" "$work/"
refuses "a folder without one sound" "$tree/share/games/mirrapel (lacks raw/so-win.mp3)" env -u MIRRAPEL_ASSETS
mv "$tree/share/games/mirrapel" "$work/away"
refuses "no asset folder" "looked in $tree/share/games/mirrapel (not found), $tree/games/assets (not found)" env -u MIRRAPEL_ASSETS
# Named by MIRRAPEL_ASSETS, a complete folder anywhere is used.
mv "$work/so-win.mp3" "$work/away/raw/"
MIRRAPEL_ASSETS="$work/away" "$game" --headless --script "$work/menu.script" 2>"$work/err" || { cat "$work/err"; fail "MIRRAPEL_ASSETS did not lead to the assets"; }
echo "PASS: the moved install runs on its own assets and refuses to start without them"
