#!/usr/bin/env bash
# The workspace frame: the 52-point toolbar band (bar colour wherever no widget is, a divider as
# its last row) over the canvas, with the title line of a zoomed, turned and mirrored view; no
# chrome at all while the interface is hidden.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

run_qa "new:1920,1080
view:zoom,0.5
view:rot,350
view:flip
wait:3
shot:$work/toolbar.png
hideui
wait:3
shot:$work/hidden.png
hideui
wait:2
click:25,26
wait:3
shot:$work/gallery.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: shot $work/toolbar.png"
expect_line "qa: shot $work/hidden.png"
# IVELORN_KEEP_SHOTS=DIR keeps the screenshots for a person to look at.
[ -z "${IVELORN_KEEP_SHOTS:-}" ] || cp "$work"/*.png "$IVELORN_KEEP_SHOTS"/

# The checks read only a top-left part of a screenshot: cut it down to that first (reading a whole
# window in Python takes over a second per check). Coordinates stay those of the window.
top_left() { /usr/bin/convert "$1" -crop "$2+0+0" +repage "PNG32:$3"; }
top_left "$work/toolbar.png" 1280x53 "$work/toolbar.png"
top_left "$work/hidden.png" 100x820 "$work/hidden_left.png"
top_left "$work/hidden.png" 1280x40 "$work/hidden.png"
top_left "$work/gallery.png" 1280x53 "$work/gallery.png"

bar='r == 50 and g == 50 and b == 54'
divider='r == 65 and g == 65 and b == 71'
canvas_bg='r == 30 and g == 30 and b == 33'
shot=$work/toolbar.png
# Between the left group and the title, and between the title and the tools, only the bar.
[ "$(png count "$shot" 160 0 540 51 "not ($bar)")" = 0 ] || fail "not bar_bg left of the title"
[ "$(png count "$shot" 740 0 870 51 "not ($bar)")" = 0 ] || fail "not bar_bg right of the title"
[ "$(png count "$shot" 0 51 1280 52 "not ($divider)")" = 0 ] || fail "row 51 is not the divider"
# The canvas area starts at y 52 (the turned picture itself only further down).
[ "$(png count "$shot" 0 52 1280 53 "not ($canvas_bg)")" = 0 ] || fail "row 52 is not the canvas"
# The buttons, the title and the swatch are drawn.
for box in "10 13 40 39" "83 13 113 39" "884 13 914 39" "1122 13 1152 39" "1234 9 1268 43" \
  "580 10 700 24" "580 28 700 42"; do
  # shellcheck disable=SC2086
  [ "$(png count "$shot" $box "not ($bar)")" -gt 20 ] || fail "nothing drawn in $box"
done
# The tools read Brush, Eraser ... Transform from the left: the active Brush, leftmost, is drawn
# selected (the accent wash), the Eraser beside it not.
[ "$(png count "$shot" 884 13 914 39 'b > g + 20')" -gt 100 ] || fail "the brush is not selected"
[ "$(png count "$shot" 918 13 948 39 'b > g + 20')" = 0 ] || fail "the eraser looks selected"

hidden=$work/hidden.png
[ "$(png count "$hidden" 0 0 1280 40 "not ($canvas_bg)")" = 0 ] || fail "chrome while hidden"
[ "$(png count "$work/hidden_left.png" 0 0 100 820 "not ($canvas_bg)")" = 0 ] ||
  fail "side sliders while hidden"

# Gallery on a drawing without unsaved changes goes straight to the home screen: no toolbar band.
[ "$(png count "$work/gallery.png" 160 0 540 51 "$bar")" = 0 ] || fail "Gallery kept the drawing"
echo "toolbar: ok"
