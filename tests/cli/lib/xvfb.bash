# Shared by the window checks: a private X server, finding the window, and cleaning up.
# Source it, then call `in_xvfb "$0" "$@"` first thing; it sets up $ivelorn (the program named by
# the first argument), a private $work directory and $pid (the program started in the background,
# killed at the end).

cli_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The system's Python when there is one: version-manager shims take a second to start.
if [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; else python=python3; fi
x11_window() { "$python" "$cli_dir/x11_window.py" "$@"; }
# No accessibility bus under Xvfb: without this GTK waits for one at start.
export NO_AT_BRIDGE=1
export IVELORN_LOG_STYLE=never
# Sanitizer builds: the OpenGL driver's own leaks are not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$cli_dir/../lsan.supp:print_suppressions=0"

# A command that fails names itself, with ivelorn's standard error.
set -E
trap 'fail "line $LINENO: $BASH_COMMAND"' ERR

# Runs the calling script again under its own X server, unless it already runs under one.
in_xvfb() {
  if [ -z "${IVELORN_CLI_XVFB:-}" ]; then
    export IVELORN_CLI_XVFB=1
    # A random first display number keeps parallel checks from racing for the same one.
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1200x24 -nolisten tcp" \
      bash "$@"
  fi
  ivelorn=$(realpath "$2")
  work=$(mktemp -d)
  pid=
  trap '[ -n "$pid" ] && kill_tree "$pid"; rm -rf "$work"' EXIT
}

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${work:-}" ] && [ -s "$work/stderr" ]; then
    echo "--- ivelorn's standard error:" >&2
    cat "$work/stderr" >&2
  fi
  exit 1
}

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

# Kills the process tree of $1 (ivelorn and a relaunched copy) if anything is left.
kill_tree() {
  local pid=$1 child
  for child in $(pgrep -P "$pid" 2>/dev/null || true); do kill -9 "$child" 2>/dev/null || true; done
  kill -9 "$pid" 2>/dev/null || true
}
