#!/usr/bin/env bash
# The toolbar's buttons and the side sliders answer real clicks: Undo takes a stroke back and Redo
# brings it again, the Fill button chooses the fill tool, a second click on the active Brush opens
# the brushes sheet, and dragging the size slider to its top sets the brush size to 1000 (the
# opacity slider dragged to its bottom stops at 1 %); Gallery with unsaved changes asks first.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# Buttons, 30 x 26 points at y 13..39: Undo x 83..113, Redo 117..147, Brush 884..914, Fill
# 1020..1050. The size slider spans x 18..48, y 250..400. A fitted 400 x 300 canvas shows canvas
# pixel (x, y) at window point (x + 440, y + 286).
run_qa "new:400,300
color:#ff0000
view:fit
wait:2
drag:540,436,740,436
wait:2
click:98,26
wait:2
export:$work/undone.png
click:132,26
wait:2
export:$work/redone.png
click:1035,26
wait:2
shot:$work/fill_tool.png
click:640,330
wait:2
export:$work/filled.png
click:899,26
wait:2
click:899,26
move:640,760
wait:3
shot:$work/brushes_sheet.png
click:899,26
wait:2
drag:33,380,33,100
wait:2
drag:33,450,33,760
wait:2
shot:$work/slider.png
click:25,26
wait:3
shot:$work/question.png
export:$work/still_open.png
quit"
[ -z "${IVELORN_KEEP_SHOTS:-}" ] || cp "$work"/*.png "$IVELORN_KEEP_SHOTS"/
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: wrote $work/filled.png"
# Gallery on a drawing with unsaved changes only asks: the drawing is still there to export.
expect_line "qa: wrote $work/still_open.png"

# The checks read only the top of a screenshot: cut it down to that first (reading a whole window
# in Python takes over a second per check). Coordinates stay those of the window.
top_band() { /usr/bin/convert "$1" -crop 1280x${2}+0+0 +repage "PNG32:$1"; }
top_band "$work/fill_tool.png" 60
top_band "$work/brushes_sheet.png" 60

red='r > 200 and g < 60 and b < 60'
[ "$(png count "$work/undone.png" 0 0 400 300 "$red")" = 0 ] || fail "Undo did not undo"
[ "$(png count "$work/redone.png" 130 150 290 151 "$red")" = 160 ] || fail "Redo did not redo"
# The Fill button is drawn selected, and a click on the canvas fills it.
[ "$(png count "$work/fill_tool.png" 1020 13 1050 39 'b > g + 20')" -gt 100 ] ||
  fail "the fill tool is not selected"
[ "$(png count "$work/filled.png" 0 0 400 300 "$red")" -gt 100000 ] || fail "no fill"
# The second click on the active Brush opened the brushes sheet under it (window_bg, x 884..1244).
[ "$(png count "$work/brushes_sheet.png" 894 54 1234 56 'not (r == 58 and g == 58 and b == 63)')" = 0 ] ||
  fail "no brushes sheet after the second click on Brush"
# The size slider dragged to the top and the opacity slider (y 414..564) past its bottom: the
# settings written at the end hold a 1000-pixel brush at 1 % opacity.
"$python" - "$work/config/settings.json" <<'PY' || fail "the sliders did not set size and opacity"
import json, sys
s = json.load(open(sys.argv[1]))
brush = s["brushes"][s["brush"]]
ok = brush["size"] == 1000 and abs(brush["opacity"] - 0.01) < 1e-6
sys.exit(0 if ok else f"size {brush['size']} opacity {brush['opacity']}")
PY
echo "toolbar_clicks: ok"
