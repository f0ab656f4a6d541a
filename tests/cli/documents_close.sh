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

# The check waits on what the program logs and shows, never on the clock.
IVELORN_LOG=warn,ivelorn::input=debug,ivelorn::gui=debug "$ivelorn" "$drawing" 2>"$work/stderr" &
pid=$!
win=$(wait_for_window "$pid")
xdotool windowfocus "$win" 2>/dev/null || true
wait_for_line "$work/stderr" 'ivelorn::input\] focus in'
# The 200 x 100 paper in the middle of the window.
wait_shown 600 420 680 450 'r >= 245 and g >= 245 and b >= 245' 2400
eval "$(xdotool getwindowgeometry --shell "$win")"
cx=$((X + WIDTH / 2))
cy=$((Y + HEIGHT / 2))
moves=(mousemove $((cx - 60)) "$cy" mousedown 1)
for i in $(seq 0 12); do
  moves+=(mousemove $((cx - 60 + i * 10)) $((cy + i)))
done
xdotool "${moves[@]}" mouseup 1
wait_for_lines "$work/stderr" 'canvas release' 1

# The question's box covers (470, 470) with the window fill, lighter than the dimmed backdrop.
question_shown() {
  local r g b
  read -r r g b <<<"$(x11_window pixel "$win" 470 470)"
  [ "$r" -ge 45 ]
}
alive() { kill -0 "$pid" 2>/dev/null; }
wait_question() { wait_shown 470 470 471 471 'r >= 45' 1; }
wait_no_question() { wait_shown 470 470 471 471 'r < 45' 1; }

question_shown && fail "the question shows before any close"
x11_window close "$win"
wait_question
alive || fail "unsaved changes were closed without asking"
xdotool key Escape 2>/dev/null
wait_no_question
alive || fail "Escape closed the window"
x11_window close "$win"
wait_question
x11_window close "$win"
wait_for_exit "$pid"
pid=
[ "$status" = 0 ] || fail "exit status $status"
