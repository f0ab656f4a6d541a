#!/usr/bin/env bash
# The save-changes question end to end: after a stroke a window close is answered with the
# question (the window stays), Escape cancels it, the next close asks again, and a close while
# the question is shown ends the program.
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"
export IVELORN_CONFIG_DIR="$work/config"
cd "$work"  # anything the toolkit writes beside the program stays in the scratch folder
drawing="$work/Sketch.ivelorn"

printf 'new:200,100\nsave:%s\n' "$drawing" >"$work/write.qa"
IVELORN_LOG=warn "$ivelorn" --qa "@$work/write.qa" 2>"$work/stderr"

IVELORN_LOG=warn "$ivelorn" "$drawing" 2>"$work/stderr" &
pid=$!
win=$(wait_for_window "$pid")
sleep 1
xdotool windowfocus "$win" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$win")"
cx=$((X + WIDTH / 2))
cy=$((Y + HEIGHT / 2))
xdotool mousemove $((cx - 60)) "$cy" mousedown 1
for i in $(seq 0 12); do
  xdotool mousemove $((cx - 60 + i * 10)) $((cy + i))
  sleep 0.02
done
xdotool mouseup 1
sleep 0.5

# The question's box covers (470, 470) with the window fill, lighter than the dimmed backdrop.
question_shown() {
  local r g b
  read -r r g b <<<"$(x11_window pixel "$win" 470 470)"
  [ "$r" -ge 45 ]
}
alive() { kill -0 "$pid" 2>/dev/null; }

question_shown && fail "the question shows before any close"
x11_window close "$win"
sleep 1
alive || fail "unsaved changes were closed without asking"
question_shown || fail "no question after the window close"
xdotool key Escape 2>/dev/null
sleep 0.5
alive || fail "Escape closed the window"
question_shown && fail "Escape left the question up"
x11_window close "$win"
sleep 1
question_shown || fail "the second close did not ask again"
x11_window close "$win"
wait_for_exit "$pid"
pid=
[ "$status" = 0 ] || fail "exit status $status"
