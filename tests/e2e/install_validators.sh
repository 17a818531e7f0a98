#!/usr/bin/env bash
# Debian's own checks of what the install puts on the desktop: the desktop
# entry (desktop-file-validate), the AppStream data (appstreamcli, offline),
# both manual pages rendered without a warning (groff -ww, man), and the
# systemd unit (systemd-analyze verify against the installed server, and its
# security rating).
set -euo pipefail
build=$(cd "$(dirname "$MIRRAPEL")" && pwd -P)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
missing=()
for tool in desktop-file-validate appstreamcli groff man systemd-analyze; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if (( ${#missing[@]} )); then echo "SKIPPED: not installed: ${missing[*]} (scripts/install-deps.sh)"; exit 0; fi

cmake --install "$build" --prefix "$work/usr" >/dev/null
tree=$work/usr

desktop-file-validate "$tree/share/applications/org.mirrapel.Mirrapel.desktop" || fail "desktop-file-validate"
appstreamcli validate --pedantic --no-net --explain "$tree/share/metainfo/org.mirrapel.Mirrapel.metainfo.xml" ||
  fail "appstreamcli validate --pedantic"
# What software centres ask beyond validity: a summary of 35 characters or
# fewer, a developer with a name, a brand colour for each scheme, captions.
metainfo=$tree/share/metainfo/org.mirrapel.Mirrapel.metainfo.xml
python3 - "$metainfo" <<'PY' || fail "the metainfo falls short of the software centres' guidelines"
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
problems = []
summary = root.findtext("summary") or ""
if not 0 < len(summary) <= 35:
    problems.append("summary of %d characters" % len(summary))
if root.find("developer_name") is not None or not (root.findtext("developer/name") or "").strip():
    problems.append("no <developer> with a <name>")
schemes = {c.get("scheme_preference") for c in root.findall("branding/color") if c.get("type") == "primary"}
if schemes != {"light", "dark"}:
    problems.append("primary brand colours for %s" % sorted(s for s in schemes if s))
shots = root.findall("screenshots/screenshot")
if not shots or any(not (s.findtext("caption") or "").strip() for s in shots):
    problems.append("a screenshot without a caption")
for p in problems:
    print("metainfo:", p)
sys.exit(1 if problems else 0)
PY
# Launchers search only PATH, and games/ is not on every user's: the entry
# names the game by its full path.
grep -qx 'Exec=/.*/games/mirrapel' "$tree/share/applications/org.mirrapel.Mirrapel.desktop" ||
  fail "the desktop entry does not start the game by its full path"
# The manual page's pointer to the script interface is installed.
[[ -s "$tree/share/doc/mirrapel/automation.md.gz" ]] || fail "automation.md is not installed"
zcat "$tree/share/man/man6/mirrapel.6.gz" | grep -q '/share/doc/mirrapel/automation\.md\.gz' ||
  fail "mirrapel(6) does not name the installed automation.md"
# The metainfo names the desktop entry it launches, and the entry the icon the tree has.
grep -q '<launchable type="desktop-id">org.mirrapel.Mirrapel.desktop</launchable>' \
  "$tree/share/metainfo/org.mirrapel.Mirrapel.metainfo.xml" || fail "the metainfo launches another entry"
icon=$(sed -n 's/^Icon=//p' "$tree/share/applications/org.mirrapel.Mirrapel.desktop")
[[ -f "$tree/share/icons/hicolor/scalable/apps/$icon.svg" ]] || fail "no scalable icon named $icon"

for page in man6/mirrapel.6.gz man1/mirrapel-hscore.1.gz; do
  zcat "$tree/share/man/$page" >"$work/page"
  LC_ALL=C.UTF-8 groff -ww -man -z "$work/page" 2>"$work/groff" || fail "groff failed on $page"
  [[ ! -s "$work/groff" ]] || { cat "$work/groff"; fail "groff warns on $page"; }
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$tree/share/man/$page" >"$work/text" 2>"$work/man"
  [[ ! -s "$work/man" ]] || { cat "$work/man"; fail "man warns on $page"; }
done

# Every option of each program's --help is in its manual page.
options_of() { grep -oE '^ +(-h, )?--[a-z-]+' | grep -oE -- '--[a-z-]+'; }
check_options() {
  local program=$1 page=$2
  zcat "$tree/share/man/$page" | sed 's/\\-/-/g' >"$work/page.txt"
  "$program" --help | options_of | while read -r option; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" "$work/page.txt" || fail "$page does not describe $option"
  done
}
check_options "$tree/games/mirrapel" man6/mirrapel.6.gz
check_options "$tree/bin/mirrapel-hscore" man1/mirrapel-hscore.1.gz

# The unit names the configured prefix; verify a copy that points at this tree.
unit=$tree/lib/systemd/system/mirrapel-hscore.service
grep -q '^ExecStart=/.*/bin/mirrapel-hscore ' "$unit" || fail "the unit does not start the server by its full path"
for key in DynamicUser=yes StateDirectory=mirrapel-hscore ProtectSystem=strict Restart=on-failure NoNewPrivileges=yes; do
  grep -qx "$key" "$unit" || fail "the unit lacks $key"
done
sed "s#^ExecStart=[^ ]*#ExecStart=$tree/bin/mirrapel-hscore#" "$unit" >"$work/mirrapel-hscore.service"
MANPATH="$tree/share/man" systemd-analyze verify "$work/mirrapel-hscore.service" 2>"$work/verify" ||
  { cat "$work/verify"; fail "systemd-analyze verify"; }
# Its hardening, as systemd rates it (0 is the most confined, 10 the least;
# the unit rates 1.4): a loosened unit shows here.
exposure=$(systemd-analyze security --offline=yes "$work/mirrapel-hscore.service" 2>/dev/null |
  sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
[[ -n "$exposure" ]] || fail "systemd-analyze security gave no rating"
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "the unit's exposure is $exposure, above 2.0"
echo "PASS: desktop entry, AppStream data, manual pages and unit pass their checks"
