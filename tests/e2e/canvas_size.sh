#!/usr/bin/env bash
# The canvas-size dialog: with Keep proportions, typing a width of 1500 into a 1000 x 500 canvas
# sets the height to 750; Apply resizes the drawing, keeping the picture centred, and one undo
# brings the old size back; Escape closes the dialog without a change.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# The dialog sits in the middle of the window: the width field at (566, 361), Apply at
# (505, 492) (from the screenshot).
run_qa "new:1000,500
color:#ff0000
fill:10,10
canvasdialog
wait:3
shot:$work/dialog.png
dblclick:566,361
keys:1500
key:Enter
wait:3
shot:$work/typed.png
click:505,492
wait:3
export:$work/applied.png
undo
export:$work/undone.png
canvasdialog
wait:3
key:Escape
wait:3
shot:$work/escaped.png
export:$work/after_escape.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
for f in dialog typed escaped; do expect_line "qa: shot $work/$f.png"; done

[ "$(png size "$work/applied.png")" = "1500 750" ] || fail "applied size $(png size "$work/applied.png")"
# Extended around the centre: the old red picture from (250, 125) to (1250, 625), paper around it.
red='r == 255 and g == 0 and b == 0'
[ "$(png count "$work/applied.png" 250 125 1250 625 "$red")" = 500000 ] || fail "picture moved"
[ "$(png count "$work/applied.png" 0 0 1500 750 "$red")" = 500000 ] || fail "red in the margins"
[ "$(png size "$work/undone.png")" = "1000 500" ] || fail "undo size $(png size "$work/undone.png")"
png same "$work/undone.png" "$work/after_escape.png" || fail "Escape changed the drawing"
# The typed screenshot shows the dialog; the last one shows none (its accent Apply button gone).
accent='r == 26 and g == 115 and b == 232'
[ "$(png count "$work/typed.png" 470 470 540 510 "$accent")" -gt 500 ] || fail "no dialog"
[ "$(png count "$work/escaped.png" 470 470 540 510 "$accent")" = 0 ] || fail "dialog still shown"
echo "canvas_size: ok"
