#!/usr/bin/env bash
# The layers sheet over a drawing of three painted layers: its rows show the thumbnails without
# dark fringes, a click on an eye hides that layer in the export and one undo brings it back, and
# an opacity drag from 100 % to 40 % is one undo step.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# Three layers: red, blue, then green (active). The fitted 400 x 300 canvas shows canvas pixel
# (x, y) at window point (x + 440, y + 286).
setup="new:400,300
color:#ff0000
size:30
stroke:50,50,350,250
layer:add
color:#0080ff
stroke:50,250,350,50
layer:add
color:#20c020
stroke:200,20,200,280
pop:layers
wait:3"

# Where the sheet is: the clicks below are placed from its top-left corner.
sheet_position "$setup"

# Rows are 50 points with 6 between them, the first 34 below the sheet's top; the eye sits 28
# points in from the sheet's right edge. The opacity slider's track runs from 109 to 241 points
# right of the sheet's left edge, 246 points below its top with three rows.
row_mid() { echo $((sy + 34 + $1 * 56 + 25)); }
eye_x=$((sx + 292))
opacity_y=$((sy + 246))
run_qa "$setup
shot:$work/layers.png
export:$work/before.png
click:$eye_x,$(row_mid 2)
wait:2
shot:$work/hidden_shot.png
export:$work/hidden.png
undo
export:$work/shown.png
drag:$((sx + 241)),$opacity_y,$((sx + 162)),$opacity_y
wait:2
shot:$work/faded_shot.png
export:$work/faded.png
undo
export:$work/unfaded.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: wrote $work/unfaded.png"

red='r > 200 and g < 60 and b < 60'
# The eye of the bottom row (Layer 1, red) hides it; the active layer stays green.
[ "$(png count "$work/before.png" 0 0 400 300 "$red")" -gt 2000 ] || fail "no red layer"
[ "$(png count "$work/hidden.png" 0 0 400 300 "$red")" = 0 ] || fail "the eye did not hide red"
png same "$work/before.png" "$work/shown.png" || fail "one undo did not show the layer again"
# Green at 40 % over white paper: (32, 192, 32) x 0.4 + 255 x 0.6 = (166, 230, 166).
[ "$(png pixel "$work/faded.png" 200 10 | cut -d' ' -f1-3)" = "255 255 255" ] || fail "paint off the stroke"
faded=$(png pixel "$work/faded.png" 200 80)
read -r fr fg fb _ <<<"$faded"
[ "$fr" -ge 163 ] && [ "$fr" -le 169 ] && [ "$fg" -ge 227 ] && [ "$fg" -le 233 ] ||
  fail "opacity not 40 %: $faded"
png same "$work/before.png" "$work/unfaded.png" || fail "the opacity drag took more than one undo"

# Thumbnails sit in 40-point boxes at 6 points in from each row; the red, blue and green strokes
# over white must never darken below their own colour at their soft edges (a straight-alpha blend
# of premultiplied pixels would).
box() { echo "$((sx + 8 + 6 + 2)) $(($(row_mid "$1") - 25 + 5 + 2)) $((sx + 8 + 46 - 2)) $(($(row_mid "$1") - 25 + 45 - 2))"; }
# shellcheck disable=SC2046
{
  [ "$(png count "$work/layers.png" $(box 2) 'g < 100 and b < 100')" -gt 5 ] || fail "no red thumbnail"
  [ "$(png count "$work/layers.png" $(box 2) 'r < 245')" = 0 ] || fail "dark fringe on red"
  [ "$(png count "$work/layers.png" $(box 1) 'r < 100')" -gt 5 ] || fail "no blue thumbnail"
  [ "$(png count "$work/layers.png" $(box 1) 'b < 245')" = 0 ] || fail "dark fringe on blue"
  [ "$(png count "$work/layers.png" $(box 0) 'r < 100')" -gt 5 ] || fail "no green thumbnail"
  [ "$(png count "$work/layers.png" $(box 0) 'g < 185')" = 0 ] || fail "dark fringe on green"
}
echo "layers_panel: ok"
