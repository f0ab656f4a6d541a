#!/usr/bin/env bash
# The system save dialog under Xvfb: shown by show_file_dialog, a name typed into it comes back
# as the answer on the main loop (the platform test program does the showing).
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"
tests=$(dirname "$(realpath "$1")")/tests/platform_tests
[ -x "$tests" ] || { echo "no platform_tests beside $1; skipped"; exit 0; }

typed="$work/typed.ivelorn"
# In a subshell whose own standard error is dropped: see the verdict below.
(IVELORN_DIALOG_E2E="$typed" "$tests" --gtest_filter='FileDialogs.SaveDialogAnswersTheTypedPath' \
  >"$work/stderr" 2>&1 || true) 2>/dev/null &
pid=$!
dialog() { xdotool search --onlyvisible --name '^ivelorn-dialog-test$' 2>/dev/null | head -n 1; }
dialog_shown() { [ -n "$(dialog)" ] || { kill -0 "$pid" 2>/dev/null || fail "the test ended before showing the dialog"; return 1; }; }
until_done dialog_shown || fail "no dialog within $check_wait s"
win=$(dialog)
# The test program reports what the dialog shows: whether its name field has the keys, and what
# the field holds. The name field has the focus in a save dialog once the dialog has it; a full
# path there chooses the folder too.
shown() { grep '^dialog: ' "$work/stderr" | tail -n 1 || true; }
shows() { [ "$(shown)" = "dialog: name field focused, holding \"$1\"" ]; }
wait_shows() {
  until_done shows "$1" || fail "the dialog never showed \"$1\" ready to type; it showed: $(shown)"
}
xdotool windowfocus "$win" || true
wait_shows Untitled.ivelorn
xdotool key ctrl+a 2>/dev/null
xdotool type --delay 5 "$typed" 2>/dev/null
wait_shows "$typed"
xdotool key Return 2>/dev/null
wait_for_exit "$pid"
pid=
# The verdict is the test's own line: the run's status also covers the program's teardown.
grep -q '^\[       OK \] FileDialogs.SaveDialogAnswersTheTypedPath' "$work/stderr" ||
  fail "the dialog did not answer $typed"
