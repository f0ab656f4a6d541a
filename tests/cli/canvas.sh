#!/usr/bin/env bash
# The canvas of an opened 300 x 200 drawing: shown centred at zoom 1 with its shadow; turned,
# mirrored and zoomed to 64 it still draws; a dragged stroke appears and Ctrl+Z removes it.
# With CANVAS_SHOTS set to a directory, the screenshots are kept there.
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"
shots=${CANVAS_SHOTS:-$work}
mkdir -p "$shots"

# A native drawing of 300 x 200 with white paper and one empty layer.
drawing=${CANVAS_DRAWING:-$(dirname "$0")/data/paper-300x200.ivelorn}
[ -f "$drawing" ] || fail "missing $drawing"

# The check waits on what the program logs and shows, never on the clock.
IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn,ivelorn::input=debug,ivelorn::gui=debug \
  "$ivelorn" "$drawing" 2>"$work/stderr" &
pid=$!
win=$(wait_for_window "$pid")
xdotool windowfocus "$win" || true
wait_for_line "$work/stderr" 'ivelorn::input\] focus in'

rgb_at() { x11_window pixel "$win" "$1" "$2"; }
is_white() { read -r r g b <<<"$(rgb_at "$1" "$2")"; [ "$r" -ge 245 ] && [ "$g" -ge 245 ] && [ "$b" -ge 245 ]; }
is_dark() { read -r r g b <<<"$(rgb_at "$1" "$2")"; [ "$r" -le 80 ] && [ "$g" -le 80 ] && [ "$b" -le 80 ]; }
white='r >= 245 and g >= 245 and b >= 245'

# Centred at zoom 1: the paper covers 490..790 x 336..536 (the toolbar takes the top 52 points); outside it is the backdrop.
wait_shown 490 336 790 536 "$white" 60000
x11_window shot "$win" "$shots/01-centred.png" >/dev/null
is_white 640 436 || fail "centre is $(rgb_at 640 436)"
is_white 495 341 || fail "top-left corner is $(rgb_at 495 341)"
is_white 785 531 || fail "bottom-right corner is $(rgb_at 785 531)"
is_white 480 436 && fail "left of the canvas is white"
is_white 640 546 && fail "below the canvas is white"

# A stroke dragged across the middle appears.
moves=(mousemove --window "$win" 560 426 mousedown 1)
for x in 570 580 590 600 610 620 630 640 650 660 670 680 690 700; do
  moves+=(mousemove --window "$win" "$x" 426)
done
xdotool "${moves[@]}" mouseup 1
wait_for_lines "$work/stderr" 'canvas release' 1
wait_shown 630 426 631 427 'r <= 80 and g <= 80 and b <= 80' 1
x11_window shot "$win" "$shots/02-stroke.png" >/dev/null

# Ctrl+Z removes it.
xdotool key ctrl+z
wait_shown 630 426 631 427 "$white" 1
x11_window shot "$win" "$shots/03-undone.png" >/dev/null

# Turned by 45 degrees (three Alt+wheel steps): a corner of the unturned canvas shows the backdrop.
xdotool mousemove --window "$win" 640 436
xdotool keydown alt click 4 click 4 click 4 keyup alt
wait_shown 495 341 496 342 "not ($white)" 1
x11_window shot "$win" "$shots/04-rotated.png" >/dev/null
is_white 640 436 || fail "centre after the turn is $(rgb_at 640 436)"
# Mirrored (the blank paper looks the same), then zoomed in to 64: the paper fills the canvas area,
# corners included, and still draws.
xdotool key h
for _ in $(seq 50); do xdotool keydown ctrl click 4 keyup ctrl; done
wait_shown 0 52 40 92 "$white" 1600
wait_shown 1240 780 1280 820 "$white" 1600
x11_window shot "$win" "$shots/05-mirrored-zoom64.png" >/dev/null
is_white 640 436 || fail "centre at zoom 64 is $(rgb_at 640 436)"

# The drawing now has unsaved changes (the undo), so closing would ask first; the check ends here.
kill_tree "$pid"
pid=
echo "canvas: ok"
