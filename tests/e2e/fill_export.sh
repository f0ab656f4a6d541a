#!/usr/bin/env bash
# The bucket: a fill leaks through a break in a painted wall, "fillgap" closes the break, a hidden
# reference layer still decides the area for another layer, and with "fillmode" 0 a click of the
# fill tool fills too. Each result is exported and its pixels checked.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# A wall down the middle of a 400 x 300 canvas with a break of about 14 pixels around y = 150.
# The fitted canvas sits at zoom 1 in the window, canvas pixel (x, y) at window (x + 440, y + 260).
run_qa "new:400,300
color:#000000
size:6
stroke:200,-20,200,140
stroke:200,160,200,320
color:#0000ff
fill:50,150
export:$work/leak.png
undo
fillgap:8
fill:50,150
export:$work/closed.png
undo
reference
layerset:hide
layer
fill:50,150
export:$work/reference.png
view:fit
tool:fill
fillmode:0
click:790,410
export:$work/clicked.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
for f in leak closed reference clicked; do expect_line "qa: wrote $work/$f.png"; done

blue='b > 200 and r < 60 and g < 60'
white='r == 255 and g == 255 and b == 255'
# Without closing, the right side is filled through the break.
[ "$(png count "$work/leak.png" 220 0 400 300 "$blue")" = 54000 ] || fail "no leak without a gap"
# Gap 8 closes the break: the left side up to the wall, nothing beyond it.
[ "$(png count "$work/closed.png" 0 0 190 300 "$blue")" = 57000 ] || fail "left side not filled"
[ "$(png count "$work/closed.png" 220 0 400 300 "$blue")" = 0 ] || fail "the fill leaked"
[ "$(png count "$work/closed.png" 220 0 400 300 "$white")" = 54000 ] || fail "right side changed"
# The hidden reference layer holds the wall; the new layer is filled on its left side only, and
# the hidden wall shows nowhere.
[ "$(png count "$work/reference.png" 0 0 190 300 "$blue")" = 57000 ] || fail "reference fill"
[ "$(png count "$work/reference.png" 199 0 201 140 "$white")" = 280 ] || fail "the wall shows"
[ "$(png count "$work/reference.png" 220 0 400 300 "$white")" = 54000 ] || fail "fill leaked"
# A click of the fill tool in bucket mode fills the right side too.
[ "$(png count "$work/clicked.png" 220 0 400 300 "$blue")" = 54000 ] || fail "the click did not fill"
echo "fill_export: ok"
