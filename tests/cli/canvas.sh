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

IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn "$ivelorn" "$drawing" 2>"$work/stderr" &
pid=$!
win=$(wait_for_window "$pid")
xdotool windowfocus "$win" || true
sleep 1

rgb_at() { x11_window pixel "$win" "$1" "$2"; }
is_white() { read -r r g b <<<"$(rgb_at "$1" "$2")"; [ "$r" -ge 245 ] && [ "$g" -ge 245 ] && [ "$b" -ge 245 ]; }
is_dark() { read -r r g b <<<"$(rgb_at "$1" "$2")"; [ "$r" -le 80 ] && [ "$g" -le 80 ] && [ "$b" -le 80 ]; }

# Centred at zoom 1: the paper covers 490..790 x 336..536 (the toolbar takes the top 52 points); outside it is the backdrop.
x11_window shot "$win" "$shots/01-centred.png"
is_white 640 436 || fail "centre is $(rgb_at 640 436)"
is_white 495 341 || fail "top-left corner is $(rgb_at 495 341)"
is_white 785 531 || fail "bottom-right corner is $(rgb_at 785 531)"
is_white 480 436 && fail "left of the canvas is white"
is_white 640 546 && fail "below the canvas is white"

# A stroke dragged across the middle appears.
xdotool mousemove --window "$win" 560 426 mousedown 1
for x in 570 580 590 600 610 620 630 640 650 660 670 680 690 700; do
  xdotool mousemove --window "$win" "$x" 426
  sleep 0.03
done
xdotool mouseup 1
sleep 0.5
x11_window shot "$win" "$shots/02-stroke.png"
is_dark 630 426 || fail "no stroke at 630,426: $(rgb_at 630 426)"

# Ctrl+Z removes it.
xdotool key ctrl+z
sleep 0.5
x11_window shot "$win" "$shots/03-undone.png"
is_white 630 426 || fail "stroke still there after undo: $(rgb_at 630 426)"

# Turned by 45 degrees (three Alt+wheel steps), mirrored, then zoomed in to 64.
xdotool mousemove --window "$win" 640 436
xdotool keydown alt click 4 click 4 click 4 keyup alt
sleep 0.4
x11_window shot "$win" "$shots/04-rotated.png"
is_white 640 436 || fail "centre after the turn is $(rgb_at 640 436)"
# A corner of the unturned canvas now shows the backdrop.
is_white 495 341 && fail "the canvas did not turn"
xdotool key h
sleep 0.4
x11_window shot "$win" "$shots/05-mirrored.png"
is_white 640 436 || fail "centre after mirroring is $(rgb_at 640 436)"
for _ in $(seq 50); do xdotool keydown ctrl click 4 keyup ctrl; done
sleep 0.5
x11_window shot "$win" "$shots/06-zoom64.png"
is_white 640 436 || fail "centre at zoom 64 is $(rgb_at 640 436)"

# The drawing now has unsaved changes (the undo), so closing would ask first; the check ends here.
kill_tree "$pid"
pid=
echo "canvas: ok"
