#!/usr/bin/env bash
# The home screen's custom size fields take a single click, held as a person holds one, and then
# typing: the released click shows the value selected, and "1000" with Enter replaces it. A drag
# still drags, and typing after it goes nowhere. The canvas-size dialog's fields do the same.
# The canvas shows what the fields ended with: one up to 1216 x 704 is shown at 100 %, so its
# white paper is as many pixels as its size.
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"

start_ivelorn

# The 1280 x 820 home screen: the width field spans (82..172, 227..247), the height field
# (193..283, 227..247), "Create" is at (322, 237) and the Gallery button of a drawing at (25, 26).
field='r == 58 and g == 58 and b == 64'
selected='b > r + 40 and b > 90' # the selection behind a value about to be typed over
white='r > 250 and g > 250 and b > 250'
wait_shown 82 227 172 247 "$field" 1000
grab_shot "$work/home.png"

# paper W H: waits for the new canvas, then checks its white paper is W x H pixels (a row below
# the side sliders and inside every paper here, a column through the middle).
paper() {
  wait_shown 0 620 1280 621 "$white" $(($1 - 2))
  local across down
  across=$(x11_window count "$win" 0 620 1280 621 "$white")
  down=$(x11_window count "$win" 640 52 641 820 "$white")
  [ "$((across - $1))" -ge -1 ] && [ "$((across - $1))" -le 1 ] || fail "paper $across wide, not $1"
  [ "$((down - $2))" -ge -1 ] && [ "$((down - $2))" -le 1 ] || fail "paper $down high, not $2"
}

click_held_shot 127 237 "$work/width_held.png"
# Once let go, the value is selected; while held it is not yet.
wait_shown 82 227 172 247 "$selected" 40
grab_shot "$work/width_selected.png"
wait_for_png "$work/width_held.png"
[ "$("$python" "$tests_dir/e2e/png_check.py" count "$work/width_held.png" 82 227 172 247 \
  "$selected")" = 0 ] || fail "the value is selected while the button is still held"
xdotool type --delay 40 1000
xdotool key Return
wait_shown 82 227 172 247 "not ($selected)" 1800
click_held_shot 238 237 "$work/height_held.png"
wait_shown 193 227 283 247 "$selected" 40
xdotool type --delay 40 600
xdotool key Return
wait_shown 193 227 283 247 "not ($selected)" 1800
click_held 322 237
paper 1000 600
grab_shot "$work/created.png"

# Back home (nothing was drawn, so no question), the width dragged 50 points to the right: 4 per
# point, 1200. A key typed then changes nothing.
click_held 25 26
wait_shown 82 227 172 247 "$field" 1000
xdotool mousemove --window "$win" 127 237 mousedown 1
for x in 137 147 157 167 177; do
  sleep 0.03
  xdotool mousemove --window "$win" "$x" 237
done
xdotool mouseup 1
xdotool type 5
click_held 322 237
paper 1200 600
grab_shot "$work/dragged.png"

# The canvas-size dialog's fields take the same click: its width field spans (516..616, 351..371)
# and Apply is at (505, 492). With Keep proportions on, 800 wide makes the canvas 800 x 400.
click_held 59 26
wait_shown 56 47 312 50 'r == 58 and g == 58 and b == 63' 700
click_held 91 273
wait_shown 516 351 616 371 "$field" 1000
click_held_shot 566 361 "$work/dialog_held.png"
wait_shown 516 351 616 371 "$selected" 40
grab_shot "$work/dialog_selected.png"
xdotool type --delay 40 800
xdotool key Return
wait_shown 516 351 616 371 "not ($selected)" 2000
click_held 505 492
paper 800 400
wait_for_png "$work/dialog_selected.png"
[ -z "${IVELORN_KEEP_SHOTS:-}" ] || cp "$work"/*.png "$IVELORN_KEEP_SHOTS"/
echo "number_fields: ok"
