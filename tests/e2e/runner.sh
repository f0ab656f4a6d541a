#!/usr/bin/env bash
# The runner's own behaviour in the real program: an empty script ends the program by itself,
# unknown keys and commands are reported and skipped, a screenshot is written as a PNG of the
# window, and a script file that cannot be read still ends the program.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

run_qa ""
[ "$status" = 0 ] || fail "empty script: exit status $status"
[ ! -s "$work/qa" ] || fail "empty script wrote qa lines: $(cat "$work/qa")"

run_qa "# a comment line
key:ctrl+z
key:cmd+shift+Nope
frobnicate:1,2; wait: 3
key:Escape
shot:$work/shot.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_lines <<EOT
qa: key:ctrl+z
qa: unknown key ctrl+z
qa: key:cmd+shift+Nope
qa: unknown key Nope
qa: frobnicate:1,2
qa: unknown command frobnicate
qa: wait: 3
qa: key:Escape
qa: shot:$work/shot.png
qa: shot $work/shot.png
qa: quit
EOT
pngcheck -q "$work/shot.png" >/dev/null || fail "the screenshot is no valid PNG"
read -r w h < <(png size "$work/shot.png")
{ [ "$w" -ge 760 ] && [ "$h" -ge 520 ]; } || fail "screenshot size ${w}x$h"
if [ -n "${IVELORN_E2E_KEEP:-}" ]; then cp "$work/shot.png" "$IVELORN_E2E_KEEP"; fi

# A screenshot into a folder that does not exist reports and goes on.
run_qa "shot:$work/missing/shot.png
quit"
[ "$status" = 0 ] || fail "failed shot: exit status $status"
grep -q '^qa: screenshot failed: ' "$work/qa" || fail "no screenshot failure line"
expect_line "qa: quit"

run_qa_missing() {
  status=0
  IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn \
    timeout --kill-after=5 "$run_limit" "$ivelorn" --qa "@$work/no-such.qa" 2>"$work/stderr" || status=$?
}
run_qa_missing
[ "$status" = 0 ] || fail "unreadable script: exit status $status"
grep -q "^qa: cannot read $work/no-such.qa: " "$work/stderr" || fail "no cannot-read line"
grep -q -x "qa: quit" "$work/stderr" || fail "the unreadable script did not quit"
echo "runner: ok"
