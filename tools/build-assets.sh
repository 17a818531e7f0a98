#!/usr/bin/env bash
# Regenerates every file under assets/ from the sources in tools/, the same
# bytes on every run. Needs the tool packages (scripts/install-deps.sh --tools)
# and node with `npm ci` run in tools/ (done here when node_modules is missing).
#
#   tools/build-assets.sh            everything
#   tools/build-assets.sh art        atlases and textures only
#   tools/build-assets.sh fonts      bitmap and TrueType fonts only
#   tools/build-assets.sh sound      music and effects only
#   tools/build-assets.sh icon       the application icon only
#
# Intermediate files, the contact sheet and the layout previews go to
# build-assets/ at the top of the repository.
set -euo pipefail

TOOLS="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(dirname "$TOOLS")"
ASSETS="$ROOT/assets"
SMALL="$ASSETS/1x"
WORK="$ROOT/build-assets"
BIN="$WORK/bin"
JOBS="${JOBS:-8}"
what="${1:-all}"

# Fixed locale and time zone: nothing in the output may depend on the machine.
export LC_ALL=C TZ=UTC SOURCE_DATE_EPOCH=0

mkdir -p "$BIN" "$ASSETS/drawable/objs" "$ASSETS/drawable/textures" "$ASSETS/fonts" "$ASSETS/raw" "$ASSETS/icons"

build_tools() {
  for tool in text_path make_font pack_atlas image_tool; do
    if [[ ! -x "$BIN/$tool" || "$TOOLS/src/$tool.cpp" -nt "$BIN/$tool" || -n "$(find "$TOOLS/src" -name '*.h' -newer "$BIN/$tool")" ]]; then
      g++ -std=c++20 -O2 -Wall -Wextra -I/usr/include -o "$BIN/$tool" "$TOOLS/src/$tool.cpp"
    fi
  done
  if [[ ! -d "$TOOLS/node_modules/@iconify-json/noto" ]]; then
    (cd "$TOOLS" && npm ci --no-audit --no-fund)
  fi
}

# Rasterises every SVG of $WORK/svg into $WORK/$1 at zoom $2, several at a
# time. The sources are drawn at two pixels a game unit: zoom 1 makes the 2x
# pictures, zoom 0.5 the 1x ones, each rendered from the vectors at its size.
rasterise() {
  mkdir -p "$WORK/$1"
  find "$WORK/svg" -name '*.svg' -printf '%f\n' | sort |
    xargs -P "$JOBS" -I{} sh -c 'rsvg-convert -z "$3" "$1/svg/$4" -o "$1/$2/${4%.svg}.png"' _ "$WORK" "$1" "$2" {}
}

# Writes a PNG as small as it gets without changing a pixel; it stays 8-bit
# RGBA (no palette or grey reduction), the format the game uploads.
optimise_png() {
  optipng -quiet -o2 -nx -strip all "$1"
}

# The 2x set lives at the asset root; the 1x set mirrors its picture files
# under 1x/ (atlas pages in the same layout at half size, so the property
# lists and font descriptions at the root serve both).
art() {
  rm -rf "$WORK/svg" "$WORK/png" "$WORK/png1x"
  TEXT_PATH="$BIN/text_path" node "$TOOLS/art/build-art.mjs" "$TOOLS/animals.txt" "$WORK"
  rasterise png 1
  rasterise png1x 0.5
  mkdir -p "$SMALL/drawable/objs" "$SMALL/drawable/textures"
  for atlas in objs0 objs1 objs2; do
    awk -v a="$atlas" -v dir="$WORK" '$2 == a { print $1, dir "/png/" $1 ".png", dir "/png1x/" $1 ".png" }' \
      "$WORK/frames.tsv" > "$WORK/$atlas.list"
    "$BIN/pack_atlas" "$WORK/$atlas.list" "$ASSETS/drawable/objs/$atlas" max=2048 gap=2 extrude=2 \
      half="$SMALL/drawable/objs/$atlas.png"
    optimise_png "$ASSETS/drawable/objs/$atlas.png"
    optimise_png "$SMALL/drawable/objs/$atlas.png"
  done
  for set in "png $ASSETS" "png1x $SMALL"; do
    read -r png out <<<"$set"
    "$BIN/image_tool" jpeg "$WORK/$png/background.png" "$out/drawable/textures/background.jpg" 88
    "$BIN/image_tool" jpeg "$WORK/$png/ic-splash.png" "$out/drawable/textures/ic-splash.jpg" 92
    # The loading bar and the pictures of the help's rules page, as they are.
    for name in loading-bar $(awk '$1 ~ /^rules-/ { print $1 }' "$WORK/textures.tsv"); do
      cp "$WORK/$png/$name.png" "$out/drawable/textures/$name.png"
      optimise_png "$out/drawable/textures/$name.png"
    done
  done

  awk -v dir="$WORK/png" '{ print $1, dir "/" $1 ".png" }' "$WORK/frames.tsv" > "$WORK/sheet.list"
  "$BIN/image_tool" sheet "$WORK/sheet.list" "$WORK/contact-sheet.png" /usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf
  echo "contact sheet: $WORK/contact-sheet.png"

  # The kinds a board can deal (the first 43 of the list), at 1x, as players
  # with each colour-vision deficiency see them; tests/assets holds the bounds.
  awk -v dir="$WORK/png1x" '$1 ~ /^item-[0-9]+$/ { n = substr($1, 6) + 0; if (n <= 43) print n, dir "/" $1 ".png" }' "$WORK/frames.tsv" > "$WORK/vision.list"
  "$BIN/image_tool" vision "$WORK/vision.list" "$WORK/tiles-colour-vision.png" /usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf
  "$BIN/image_tool" jpeg "$WORK/tiles-colour-vision.png" "$TOOLS/screenshots/tiles-colour-vision.jpg" 90
}

# The application icon at every size the desktop's icon theme has, the
# scalable one, and the sheet of it at 16, 48 and 256 px for the README.
icon() {
  rm -rf "$WORK/icon"
  node "$TOOLS/art/build-icon.mjs" "$WORK"
  for svg in "$WORK"/icon/mirrapel-*.svg; do
    local png="$ASSETS/icons/$(basename "${svg%.svg}").png"
    rsvg-convert "$svg" -o "$png"
    optimise_png "$png"
  done
  cp "$WORK/icon/mirrapel.svg" "$ASSETS/icons/mirrapel.svg"
  cp "$ASSETS"/icons/mirrapel-{16,48,256}.png "$WORK/icon/"
  # Each pixel of the 16 px icon as an 8 x 8 block, to judge it by.
  convert "$WORK/icon/mirrapel-16.png" -filter point -resize 800% "$WORK/icon/mirrapel-16-x8.png"
  rsvg-convert "$WORK/icon/sheet.svg" -o "$TOOLS/screenshots/icon.png"
  optimise_png "$TOOLS/screenshots/icon.png"
}

DISPLAY_FONT=/usr/share/fonts/opentype/cherrybomb/CherryBomb-Regular.otf
TEXT_FONT=/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf

fonts() {
  mkdir -p "$SMALL/fonts"
  # font-1: the ticker and small numbers, white with a dark outline, 30 units a line.
  "$BIN/make_font" font="$TEXT_FONT" size=50 outline=3.5 spacing=2 stroke=2B1A10 fill=FFFFFF \
    ranges=32-126,160-255 face="Quicksand Bold" out="$ASSETS/fonts/font-1" half="$SMALL/fonts/font-1_0.png"
  # font-3: the level number, big round letters, 64 units a line.
  "$BIN/make_font" font="$DISPLAY_FONT" size=112 outline=7 spacing=4 stroke=4A2C17 fill=FFFFFF,FFE9A8 \
    ranges=32-126 face="Cherry Bomb" out="$ASSETS/fonts/font-3" half="$SMALL/fonts/font-3_0.png"
  for page in font-1_0 font-3_0; do
    optimise_png "$ASSETS/fonts/$page.png"
    optimise_png "$SMALL/fonts/$page.png"
  done
  # font-4: scores and toasts, the same round letters as TrueType.
  /usr/bin/python3 "$TOOLS/fonts/to_truetype.py" "$DISPLAY_FONT" "$ASSETS/fonts/font-4.ttf" "Mirrapel Score"
}

# Encodes WAV $1 to MP3 $2 with the lame options that follow. The file is
# written beside its place and renamed into it, so a game running from this
# tree, which may hold the old file open, never reads a half-written one.
encode() {
  local wav="$1" mp3="$2"
  shift 2
  lame --quiet "$@" --noreplaygain "$wav" "$mp3.part"
  mv -f "$mp3.part" "$mp3"
}

sound() {
  local dir="$WORK/sound"
  rm -f "$dir"/*.wav
  node "$TOOLS/sound/build-sound.mjs" "$dir"
  # The music: reverb over three copies of the loop, keep the middle one, so
  # the reverb tail of the end rings on at the start exactly as it would
  # after the end. LAME's gapless header lets the decoder drop its padding.
  local loop
  loop="$(cat "$dir/mu-common.frames")"
  sox -R "$dir/mu-common.wav" "$dir/mu-common-loop.wav" reverb 25 50 70 trim "${loop}s" "${loop}s" gain -n -1
  encode "$dir/mu-common-loop.wav" "$ASSETS/raw/mu-common.mp3" -V 4
  for wav in "$dir"/so-*.wav; do
    encode "$wav" "$ASSETS/raw/$(basename "${wav%.wav}").mp3" -m m -b 96
  done
}

# The licence texts that CREDITS.md names, taken from the installed packages.
licences() {
  debian_licence /usr/share/doc/fonts-cherrybomb/copyright > "$ASSETS/LICENSE-OFL-CherryBomb.txt"
  debian_licence /usr/share/doc/fonts-quicksand/copyright > "$ASSETS/LICENSE-OFL-Quicksand.txt"
  cp /usr/share/common-licenses/Apache-2.0 "$ASSETS/LICENSE-Apache-2.0.txt"
}

# Prints the copyright lines and the licence text of the first stanza (the
# upstream files) of a Debian copyright file.
debian_licence() {
  awk '
    /^Copyright:/ { sub(/^Copyright: */, ""); print "Copyright " $0; inCopy = 1; next }
    inCopy && /^ / { sub(/^ +/, ""); print "          " $0; next }
    { inCopy = 0 }
    /^License:/ { print ""; inText = 1; next }
    inText && /^ / { line = substr($0, 2); if (line == ".") line = ""; print line; next }
    inText { exit }
  ' "$1"
}

# Renders every screen from the finished assets, for judging sizes by eye.
preview() {
  rm -rf "$WORK/preview"
  TEXT_PATH="$BIN/text_path" node "$TOOLS/art/preview.mjs" "$ASSETS" "$WORK/preview"
  find "$WORK/preview" -name '*.svg' -printf '%f\n' | sort |
    xargs -P "$JOBS" -I{} sh -c 'rsvg-convert "$1/preview/$2" -o "$1/preview/${2%.svg}.png"' _ "$WORK" {}
  echo "previews: $WORK/preview/"
}

build_tools
case "$what" in
  all) art; icon; fonts; sound; licences; preview ;;
  art) art ;;
  icon) icon ;;
  fonts) fonts ;;
  sound) sound ;;
  preview) preview ;;
  *) echo "unknown part: $what" >&2; exit 2 ;;
esac
