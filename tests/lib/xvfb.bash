# Shared by every check that runs the real program under its own X server (tests/cli, tests/e2e):
# the environment, the server, a private work directory, cleaning up and failing.
# Source it, then call `in_xvfb "$0" "$@"` first thing; it sets up $ivelorn (the program named by
# the first argument), a private $work directory and $pid (a program the check starts in the
# background, killed at the end).

tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The system's Python when there is one: version-manager shims take a second to start.
# shellcheck disable=SC2034  # for the scripts that source this
if [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; else python=python3; fi
# No accessibility bus under Xvfb: without this GTK waits for one at start.
export NO_AT_BRIDGE=1
export IVELORN_LOG_STYLE=never
# Sanitizer builds: the OpenGL driver's own leaks are not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$tests_dir/lsan.supp:print_suppressions=0"

# Gives the calling script an X server of its own, unless it already runs under one. The server
# picks its display number itself (-displayfd takes the first number whose lock it can create),
# so checks may start side by side without racing for a number.
in_xvfb() {
  if [ -z "${IVELORN_XVFB:-}" ]; then
    export IVELORN_XVFB=1
    local display
    coproc xvfb { exec Xvfb -displayfd 1 -screen 0 1600x1200x24 -nolisten tcp 2>/dev/null; }
    xvfb_pid=$xvfb_PID
    read -r -t 60 display <&"${xvfb[0]}" || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$display"
  fi
  # shellcheck disable=SC2034  # for the scripts that source this
  ivelorn=$(realpath "$2")
  work=$(mktemp -d)
  pid=
  trap '[ -n "$pid" ] && kill_tree "$pid"; [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
}

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${work:-}" ] && [ -s "$work/stderr" ]; then
    echo "--- ivelorn's standard error:" >&2
    cat "$work/stderr" >&2
  fi
  exit 1
}

# Kills the process tree of $1 (ivelorn and a relaunched copy) if anything is left.
kill_tree() {
  local pid=$1 child
  for child in $(pgrep -P "$pid" 2>/dev/null || true); do kill -9 "$child" 2>/dev/null || true; done
  kill -9 "$pid" 2>/dev/null || true
}
