# Shared by the window checks: the X server set-up of tests/lib/xvfb.bash, then finding the
# program's window, waiting for it and looking at it.
# Source it, then call `in_xvfb "$0" "$@"` first thing (see tests/lib/xvfb.bash).

# shellcheck source=SCRIPTDIR/../lib/xvfb.bash
source "$(dirname "${BASH_SOURCE[0]}")/../../lib/xvfb.bash"
x11_window() { "$python" "$tests_dir/cli/x11_window.py" "$@"; }

# A command that fails names itself, with ivelorn's standard error.
set -E
trap 'fail "line $LINENO: $BASH_COMMAND"' ERR

# Prints the id of the visible window titled "Ivelorn" once it is there (up to 20 s), failing
# early when process $1 ends first.
wait_for_window() {
  local pid=$1 win
  for _ in $(seq 200); do
    win=$(xdotool search --onlyvisible --name '^Ivelorn$' 2>/dev/null | head -n 1 || true)
    if [ -n "$win" ]; then
      echo "$win"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "ivelorn ended before showing its window"
    sleep 0.1
  done
  fail "no window titled Ivelorn within 20 s"
}

# Waits up to 20 s for process $1, a child of this shell, to end; sets `status` to its exit status.
# shellcheck disable=SC2034  # `status` is read by the scripts
wait_for_exit() {
  local pid=$1
  for _ in $(seq 200); do
    if ! kill -0 "$pid" 2>/dev/null; then
      status=0
      wait "$pid" || status=$?
      return 0
    fi
    sleep 0.1
  done
  fail "ivelorn did not end within 20 s"
}

# Waits up to 20 s for file $1 to hold a line matching $2.
wait_for_line() {
  for _ in $(seq 200); do
    grep -q -- "$2" "$1" && return 0
    sleep 0.1
  done
  fail "no line matching '$2' within 20 s"
}

# Waits up to 20 s for file $1 to hold at least $3 lines matching $2.
wait_for_lines() {
  for _ in $(seq 200); do
    [ "$(grep -c -- "$2" "$1" || true)" -ge "$3" ] && return 0
    sleep 0.1
  done
  fail "fewer than $3 lines matching '$2' within 20 s"
}

# wait_shown X0 Y0 X1 Y1 COND MIN [SECONDS]: waits (20 s by default) until at least MIN pixels of
# the rectangle (X1, Y1 exclusive) of window $win meet COND, a Python expression over r, g, b.
wait_shown() { x11_window until "$win" "$@" >/dev/null || fail "never shown: $*"; }

# start_ivelorn [ARGS...]: runs the program with ARGS, a configuration directory of its own and
# the input log on standard error ($work/stderr); sets $pid and $win once the window has the
# input focus.
start_ivelorn() {
  IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn,ivelorn::input=debug "$ivelorn" "$@" \
    2>"$work/stderr" &
  pid=$!
  win=$(wait_for_window "$pid")
  xdotool windowfocus "$win" || true
  wait_for_line "$work/stderr" 'ivelorn::input\] focus in'
}

# A person's click on window $win at X Y: pressed, held 120 ms, let go.
click_held() { xdotool mousemove --window "$win" "$1" "$2" mousedown 1 sleep 0.12 mouseup 1; }

# grab_shot FILE: grabs window $win at once; the PNG appears as FILE once written. The grabber,
# started by the first call (make that one before any click it should catch), stays for the rest
# of the check, so that no program start delays a grab.
grab_shot() {
  if [ -z "${grab_in:-}" ]; then
    mkfifo "$work/grab.in" "$work/grab.out"
    # It ends with the X server, at the end of the check.
    { "$python" "$tests_dir/cli/x11_window.py" shots "$win" 2>/dev/null || true; } \
      <"$work/grab.in" >"$work/grab.out" &
    exec {grab_in}>"$work/grab.in" {grab_out}<"$work/grab.out"
  fi
  echo "$1" >&"$grab_in"
  read -r _ <&"$grab_out"
}

# click_held_shot X Y FILE: a person's click at X Y, the window grabbed as FILE while it is held.
click_held_shot() {
  xdotool mousemove --window "$win" "$1" "$2" mousedown 1
  grab_shot "$3"
  sleep 0.1
  xdotool mouseup 1
}

# Waits up to 20 s for the PNG FILE of a grab_shot to be written.
wait_for_png() {
  for _ in $(seq 200); do
    [ -f "$1" ] && return 0
    sleep 0.1
  done
  fail "$1 was never written"
}

# Waits up to 20 s for the centre pixel of window $1 to show the dark clear colour: a frame was
# drawn.
wait_drawn() {
  local rgb r g b
  for _ in $(seq 100); do
    rgb=$(x11_window pixel "$1" 640 410)
    read -r r g b <<<"$rgb"
    if [ "$r" -ge 20 ] && [ "$r" -le 40 ] && [ "$g" -ge 20 ] && [ "$g" -le 40 ] &&
      [ "$b" -ge 20 ] && [ "$b" -le 45 ]; then
      return 0
    fi
    sleep 0.2
  done
  fail "window centre is $rgb, not the dark background"
}
