#!/usr/bin/env bash
# Synthetic input reaches the interface as real input would: a pointer drag over the canvas
# paints a stroke, Ctrl+Z (cmd+z) undoes it through the keyboard shortcut and Ctrl+Shift+Z
# redoes it; the screenshot shows the canvas.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# The fitted 400 x 300 canvas sits at zoom 1 in the middle of the canvas area below the 52-point
# toolbar, so canvas pixel (x, y) is window point (x + 440, y + 286).
run_qa "new:400,300
color:#ff0000
view:fit
drag:540,436,740,436
export:$work/dragged.png
shot:$work/window.png
key:cmd+z
export:$work/undone.png
key:shift+cmd+z
export:$work/redone.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: shot $work/window.png"
expect_line "qa: wrote $work/redone.png"

red='r > 200 and g < 60 and b < 60'
# Along the drag (canvas x 100 to 300 on row 150) the middle part is solid red.
[ "$(png count "$work/dragged.png" 130 150 290 151 "$red")" = 160 ] || fail "the drag did not paint"
[ "$(png count "$work/dragged.png" 0 0 400 140 "$red")" = 0 ] || fail "paint away from the drag"
[ "$(png count "$work/undone.png" 0 0 400 300 "$red")" = 0 ] || fail "cmd+z did not undo"
png same "$work/dragged.png" "$work/redone.png" || fail "shift+cmd+z did not redo"
# The screenshot shows the stroke where the drag went.
[ "$(png count "$work/window.png" 580 435 700 438 "$red")" -gt 200 ] ||
  fail "the screenshot does not show the stroke"
echo "input_paint: ok"
