#!/usr/bin/env bash
# QuickShape with real pointer input: a wobbly line held still becomes a straight line whose end
# then follows the pointer; a circle held still becomes a clean ring that later
# moves leave alone. With QUICKSHAPE_SHOTS set to a directory, the screenshots are kept there.
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"
shots=${QUICKSHAPE_SHOTS:-$work}
mkdir -p "$shots"

drawing=$(dirname "$0")/data/paper-300x200.ivelorn
[ -f "$drawing" ] || fail "missing $drawing"

# The check waits on what the program logs (its focus, each recognised shape, each release of a
# press on the canvas) and on what it shows, never on the clock: a loaded machine only makes it
# slower.
IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn,ivelorn::input=debug,ivelorn::gui=debug \
  "$ivelorn" "$drawing" 2>"$work/stderr" &
pid=$!
win=$(wait_for_window "$pid")
xdotool windowfocus "$win" || true
wait_for_line "$work/stderr" 'ivelorn::input\] focus in'

rgb_at() { x11_window pixel "$win" "$1" "$2"; }
is_white() { read -r r g b <<<"$(rgb_at "$1" "$2")"; [ "$r" -ge 245 ] && [ "$g" -ge 245 ] && [ "$b" -ge 245 ]; }
is_dark() { read -r r g b <<<"$(rgb_at "$1" "$2")"; [ "$r" -le 80 ] && [ "$g" -le 80 ] && [ "$b" -le 80 ]; }
dark='r <= 80 and g <= 80 and b <= 80'
white='r >= 245 and g >= 245 and b >= 245'
# The paper covers 490..790 x 336..536 of the window.
wait_shown 600 400 680 440 "$white" 3200

# A line from (510, 380) to (700, 380) that wobbles by 3 points, held still until the program
# recognises it, then its end dragged down to (700, 480).
moves=(mousemove --window "$win" 510 380 mousedown 1)
for i in $(seq 1 19); do
  moves+=(mousemove --window "$win" $((510 + 10 * i)) $((380 + (i % 2) * 6 - 3)))
done
xdotool "${moves[@]}" mousemove --window "$win" 700 380
wait_for_line "$work/stderr" 'quickshape: Line'
xdotool mousemove --window "$win" 700 430 mousemove --window "$win" 700 480
wait_shown 688 473 693 478 "$dark" 1
xdotool mouseup 1
wait_for_lines "$work/stderr" 'canvas release' 1
x11_window shot "$win" "$shots/01-line.png" >/dev/null
is_dark 605 430 || fail "no straight line through 605,430: $(rgb_at 605 430)"
is_dark 690 475 || fail "the line does not reach the new end: $(rgb_at 690 475)"
is_white 605 380 || fail "the hand-drawn line is still there: $(rgb_at 605 380)"
is_white 690 380 || fail "the old end is still there: $(rgb_at 690 380)"
xdotool key ctrl+z
wait_shown 600 425 611 436 "$white" 121

# A circle of radius 60 about (640, 436), held still until recognised, then the pointer moved away.
moves=(mousemove --window "$win" 700 436 mousedown 1)
while read -r x y; do
  moves+=(mousemove --window "$win" "$x" "$y")
done < <(awk 'BEGIN { for (i = 1; i <= 36; i++) { a = 2 * 3.14159265 * i / 36;
  printf "%d %d\n", 640 + 60 * cos(a) + 0.5, 436 + 60 * sin(a) + 0.5 } }')
xdotool "${moves[@]}"
wait_for_line "$work/stderr" 'quickshape: Ellipse'
xdotool mousemove --window "$win" 770 520 mouseup 1
wait_for_lines "$work/stderr" 'canvas release' 2
x11_window shot "$win" "$shots/02-ellipse.png" >/dev/null
for at in "700 436" "580 436" "640 376" "640 496"; do
  set -- $at
  is_dark "$1" "$2" || fail "no ring at $at: $(rgb_at "$1" "$2")"
done
is_white 640 436 || fail "paint in the middle of the ring: $(rgb_at 640 436)"
is_white 760 512 || fail "the move after the recognition painted: $(rgb_at 760 512)"

kill_tree "$pid"
pid=
echo "quickshape_hold: ok"
