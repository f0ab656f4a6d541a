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
# The longest a check waits for one thing the program should show, log or do, and the longest one
# run of the program may take. Both lie far above what any of it takes: they only end a hang. A
# loaded machine runs the program many times slower (the sanitizer build slower still), so a check
# waits on what happens, not on the clock.
# shellcheck disable=SC2034  # for the scripts that source this
check_wait=300
# shellcheck disable=SC2034
run_limit=1200
# Sanitizer builds: the OpenGL driver's own leaks are not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$tests_dir/lsan.supp:print_suppressions=0"

# Gives the calling script an X server of its own, unless it already runs under one. Checks run
# side by side: a server refuses a display number another holds (its lock file), so the first
# number that starts is ours alone; a random first number keeps recently freed ones unused. With
# -noreset the server stays up between programs: a reset as one program ends would turn away the
# next one connecting in that moment. With -r the keyboard never repeats a key: on a loaded
# machine a key's press and release from xdotool can lie further apart than the repeat delay,
# and a repeat would type the key twice.
in_xvfb() {
  if [ -z "${IVELORN_XVFB:-}" ]; then
    export IVELORN_XVFB=1
    local n display=
    for n in $(seq $((100 + RANDOM % 800)) 999) $(seq 100 999); do
      coproc xvfb { exec Xvfb ":$n" -displayfd 1 -screen 0 1600x1200x24 -nolisten tcp -noreset -r 2>/dev/null; }
      xvfb_pid=$xvfb_PID
      # The server writes its number once it takes connections, and ends at once when it can't.
      if read -r -t "$check_wait" display <&"${xvfb[0]}"; then break; fi
      kill "$xvfb_pid" 2>/dev/null || true
      wait "$xvfb_pid" 2>/dev/null || true
      xvfb_pid= display=
    done
    [ -n "$display" ] || { echo "FAIL: no X server would start" >&2; exit 1; }
    export DISPLAY=":$display"
  fi
  # shellcheck disable=SC2034  # for the scripts that source this
  ivelorn=$(realpath "$2")
  work=$(mktemp -d)
  pid=
  trap 'end_check' EXIT
}

# Ends what the check started: the program, then its X server (waited for, so that its display
# number is free again when the check is over), then the work directory.
end_check() {
  [ -n "$pid" ] && kill_tree "$pid"
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}

# until_done COMMAND...: runs COMMAND every tenth of a second until it succeeds, for at most
# $check_wait seconds; fails when that time is up.
until_done() {
  local end=$((SECONDS + check_wait))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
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
