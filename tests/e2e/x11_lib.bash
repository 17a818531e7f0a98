# shellcheck shell=bash disable=SC2034 # what is set here is for the scripts that source it
# Sourced by the scripts that run the game in a real window: an X server of
# their own, and the game started under it. (Not a test itself: CTest runs
# only the *.sh here.)

# Skips the test when one of the tools it needs is missing.
x11_need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 0; }
  done
}

# A scratch folder in $work; at exit every background job (the X server, the
# game) is ended and the folder removed.
x11_work() {
  work=$(mktemp -d)
  trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
}

# Starts a virtual X server as a job of this shell, waits up to 5 s for it to
# answer and points the game at it rather than at the off-screen driver the
# headless runs pick. Sets $display and $xvfb, its process. $1, when given,
# is the screen's size (WxH; 1600x1000 else).
x11_display() {
  display=:$((100 + RANDOM % 800))
  Xvfb "$display" -screen 0 "${1:-1600x1000}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  export DISPLAY=$display
  unset SDL_VIDEODRIVER
}

# Starts the game in $work with its script interface on file descriptor 3,
# asks for a dump once the menu is up and waits up to $1 tenths of a second
# for it; then sets $wid, the game's window, and $game, its process. Fails the
# test when there is no such window.
x11_start_game() {
  mkfifo "$work/in"
  "$MIRRAPEL" --script - --data-dir "$work/data" <"$work/in" >"$work/out" 2>"$work/err" &
  game=$!
  exec 3>"$work/in"
  echo 'until 300 scene == "menu"' >&3
  echo 'dump -' >&3
  for _ in $(seq "$1"); do [ -s "$work/out" ] && break; sleep 0.1; done
  wid=$(xdotool search --name '^Mirrapel$' | head -n 1)
  [ -n "$wid" ] || { echo "FAIL: no window titled Mirrapel"; cat "$work/err"; exit 1; }
}
