# Shared by the end-to-end checks: each runs the real program with a QA script under its own X
# server and a fresh configuration directory, then looks at the "qa:" lines and the files.
# Source it, then call `e2e_start "$0" "$@"` first thing; the program's path is then $ivelorn.

e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The system's Python when there is one: version-manager shims take a second to start.
if [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; else python=python3; fi
# No accessibility bus under Xvfb: without this GTK waits for one at start.
export NO_AT_BRIDGE=1
export GSETTINGS_BACKEND=memory
export IVELORN_LOG_STYLE=never
# Sanitizer builds: the OpenGL driver's own leaks are not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$e2e_dir/../lsan.supp:print_suppressions=0"

# Runs the calling script again under its own X server (unless it already runs under one), then
# sets up $ivelorn and a private $work directory removed at the end.
e2e_start() {
  if [ -z "${IVELORN_E2E_XVFB:-}" ]; then
    export IVELORN_E2E_XVFB=1
    # A random first display number keeps parallel checks from racing for the same one.
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1200x24 -nolisten tcp" \
      bash "$@"
  fi
  ivelorn=$(realpath "$2")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$work/stderr" ]; then
    echo "--- ivelorn's standard error:" >&2
    cat "$work/stderr" >&2
  fi
  exit 1
}

# run_qa SCRIPT_TEXT: writes the script to a file and runs `ivelorn --qa @file` with a fresh
# configuration directory; the exit status lands in $status, standard error in $work/stderr and
# the "qa:" lines in $work/qa. A generous limit: a slow software renderer runs a few frames a
# second at worst.
run_qa() {
  printf '%s\n' "$1" >"$work/script.qa"
  rm -rf "$work/config"
  mkdir -p "$work/config"
  status=0
  IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn \
    timeout --kill-after=5 120 "$ivelorn" --qa "@$work/script.qa" 2>"$work/stderr" || status=$?
  grep '^qa: ' "$work/stderr" >"$work/qa" || true
  [ "$status" != 124 ] || fail "ivelorn did not end within 120 s"
}

# expect_line TEXT: the exact line is among the "qa:" lines.
expect_line() {
  grep -q -x -F -- "$1" "$work/qa" || fail "no line '$1'"
}

# expect_lines: the "qa:" lines are exactly standard input's lines.
expect_lines() {
  cat >"$work/want"
  diff "$work/want" "$work/qa" >&2 || fail "qa lines differ (want < > got)"
}

png() { "$python" "$e2e_dir/png_check.py" "$@"; }
