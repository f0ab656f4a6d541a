# Shared by the end-to-end checks: each runs the real program with a QA script under its own X
# server and a fresh configuration directory, then looks at the "qa:" lines and the files.
# Source it, then call `in_xvfb "$0" "$@"` first thing (see tests/lib/xvfb.bash).

# shellcheck source=SCRIPTDIR/../lib/xvfb.bash
source "$(dirname "${BASH_SOURCE[0]}")/../lib/xvfb.bash"
export GSETTINGS_BACKEND=memory

# run_qa SCRIPT_TEXT: writes the script to a file and runs `ivelorn --qa @file` with a fresh
# configuration directory; the exit status lands in $status, standard error in $work/stderr and
# the "qa:" lines in $work/qa. The run may take $run_limit seconds: a slow software renderer on a
# loaded machine runs a few frames a second at worst.
run_qa() {
  printf '%s\n' "$1" >"$work/script.qa"
  rm -rf "$work/config"
  mkdir -p "$work/config"
  status=0
  IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn \
    timeout --kill-after=5 "$run_limit" "$ivelorn" --qa "@$work/script.qa" 2>"$work/stderr" ||
    status=$?
  grep '^qa: ' "$work/stderr" >"$work/qa" || true
  [ "$status" != 124 ] || fail "ivelorn did not end within $run_limit s"
}

# sheet_position SETUP: runs SETUP (which opens a popup sheet) and sets $sx and $sy to the sheet's
# top-left corner, as the QA word `sheet` reports it.
sheet_position() {
  run_qa "$1
sheet
quit"
  [ "$status" = 0 ] || fail "exit status $status"
  read -r sx sy < <(sed -n 's/^qa: sheet \([0-9-]*\),\([0-9-]*\)$/\1 \2/p' "$work/qa")
  [ -n "$sx" ] || fail "no sheet position"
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

png() { "$python" "$tests_dir/e2e/png_check.py" "$@"; }

# until_true COMMAND...: runs COMMAND every tenth of a second until it succeeds, for at most
# $check_wait seconds; fails at once when the program started in the background as $pid has ended.
running_and() { "$@" || { kill -0 "$pid" 2>/dev/null || fail "ivelorn ended"; return 1; }; }
until_true() { until_done running_and "$@"; }
