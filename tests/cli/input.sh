#!/usr/bin/env bash
# Pointer moves, a click and typed text reach the frame's input complete and in order; a key held
# down types once.
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"

GTK_IM_MODULE=gtk-im-context-simple IVELORN_CONFIG_DIR="$work/config" \
  IVELORN_LOG=warn,ivelorn::input=debug "$ivelorn" 2>"$work/stderr" &
pid=$!
win=$(wait_for_window "$pid")
# Keys go to the focused window; without a window manager the window may have to ask for it.
xdotool windowfocus "$win" || true
wait_for_line "$work/stderr" 'ivelorn::input\] focus in'

# 120 moves in one burst, as a fast stroke gives them, then a click where they ended.
moves=()
expected=()
for i in $(seq 0 119); do
  x=$((20 + 3 * i))
  y=$((30 + 2 * i))
  moves+=(mousemove --window "$win" "$x" "$y")
  expected+=("move $x.0 $y.0 mouse")
done
expected+=("button 0 press $x.0 $y.0 mouse" "button 0 release $x.0 $y.0 mouse")
xdotool "${moves[@]}"
xdotool click 1
# The last letter held down a second, as a slow hand may (and as a loaded machine may deliver a
# press and its release): it types once, the keyboard of the checks' X server never repeating.
xdotool type --delay 20 hell
xdotool keydown o sleep 1 keyup o
wait_for_line "$work/stderr" 'text "o"'
wait_for_line "$work/stderr" 'key release 79 '

x11_window close "$win"
wait_for_exit "$pid"
pid=
[ "$status" = 0 ] || fail "exit status $status"

sed -n 's/.*ivelorn::input\] //p' "$work/stderr" >"$work/events"
# From the first of our moves on: the moves and the click, nothing lost, nothing between.
first="${expected[0]}"
grep -n -x -F -- "$first" "$work/events" >/dev/null || fail "first move missing: $(head "$work/events")"
start=$(grep -n -x -F -- "$first" "$work/events" | head -n 1 | cut -d: -f1)
tail -n +"$start" "$work/events" | grep -E '^(move|button)' | head -n ${#expected[@]} >"$work/got"
printf '%s\n' "${expected[@]}" >"$work/want"
diff "$work/want" "$work/got" >&2 || fail "pointer events differ (want < > got)"

typed=$(sed -n 's/^text "\(.*\)"$/\1/p' "$work/events" | tr -d '\n')
[ "$typed" = hello ] || fail "typed text: '$typed'"
presses=$(grep -c -E '^key press (72|69|76|79) ' "$work/events" || true)
[ "$presses" = 5 ] || fail "$presses key presses for h e l l o"
grep -q -x "close requested" "$work/events" || fail "no close request in the input"
echo "input: ok"
