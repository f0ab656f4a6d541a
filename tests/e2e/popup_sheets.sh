#!/usr/bin/env bash
# Popup sheets hang 6 points under the toolbar button that anchors them: the menu under the Menu
# button, the brushes sheet of the eraser under the Eraser button but moved left to end 8 points
# before the window's right edge. A click away from a sheet closes it; so does Escape, and only
# the sheet when a transform is pending under it.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# In the 1280-point window the Menu button spans x 44..74 and the Eraser button x 918..948, both
# y 13..39.
run_qa "new:400,300
wait:2
pop:menu
wait:3
shot:$work/menu.png
tool:eraser
pop:brushes
wait:3
shot:$work/brushes.png
click:640,600
wait:3
shot:$work/clicked_away.png
pop:layers
wait:3
shot:$work/layers.png
key:Escape
wait:3
shot:$work/escaped.png
click:1251,26
wait:3
shot:$work/colour.png
click:1251,26
wait:3
shot:$work/colour_closed.png
tool:brush
color:#ff0000
size:20
stroke:100,100,300,100
tool:transform
wait:3
pop:layers
wait:3
key:Escape
wait:3
shot:$work/over_transform.png
key:Escape
wait:3
shot:$work/transform_cancelled.png
quit"
[ -z "${IVELORN_KEEP_SHOTS:-}" ] || cp "$work"/*.png "$IVELORN_KEEP_SHOTS"/
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: shot $work/escaped.png"

# The checks read only the top of a screenshot: cut it down to that first (reading a whole window
# in Python takes over a second per check). Coordinates stay those of the window.
top_band() { /usr/bin/convert "$1" -crop 1280x${2}+0+0 +repage "PNG32:$1"; }
# The bottom 60 rows of the shots over a transform, where its bar is, from y 760 on.
for f in over_transform transform_cancelled; do
  /usr/bin/convert "$work/$f.png" -crop 1280x60+0+760 +repage "PNG32:$work/$f.bottom"
done
for f in "$work"/*.png; do top_band "$f" 90; done

sheet='r == 58 and g == 58 and b == 63'  # window_bg of the dark scheme
# The menu sheet: its left edge at the button's (44), its top at the button's bottom + 6 (45).
m=$work/menu.png
[ "$(png count "$m" 56 47 312 50 "not ($sheet)")" = 0 ] || fail "no menu sheet at (56..312, 47)"
[ "$(png count "$m" 50 40 300 44 "$sheet")" = 0 ] || fail "the menu sheet starts above y 45"
[ "$(png count "$m" 30 55 43 58 "$sheet")" = 0 ] || fail "the menu sheet starts left of x 44"
# The brushes sheet (360 wide) under the Eraser would pass the edge: it ends at 1272 and so starts
# at 912.
b=$work/brushes.png
[ "$(png count "$b" 914 54 1270 56 "not ($sheet)")" = 0 ] || fail "no brushes sheet at 914..1270"
[ "$(png count "$b" 1273 45 1280 60 "$sheet")" = 0 ] || fail "the brushes sheet passes x 1272"
[ "$(png count "$b" 890 54 911 56 "$sheet")" = 0 ] || fail "the brushes sheet starts left of 912"
[ "$(png count "$b" 46 47 320 50 "$sheet")" = 0 ] || fail "the menu sheet is still open"
# A click on the canvas closed it; Escape closes the layers sheet.
[ "$(png count "$work/clicked_away.png" 900 45 1280 80 "$sheet")" = 0 ] || fail "still open"
[ "$(png count "$work/layers.png" 900 45 1280 80 "$sheet")" -gt 500 ] || fail "no layers sheet"
[ "$(png count "$work/escaped.png" 900 45 1280 80 "$sheet")" = 0 ] || fail "Escape kept it"

# The colour swatch (x 1234..1268) opens the 288-point colour sheet, clamped to start at 984;
# a second click on it closes the sheet again.
[ "$(png count "$work/colour.png" 994 54 1200 56 "not ($sheet)")" = 0 ] || fail "no colour sheet"
[ "$(png count "$work/colour.png" 960 54 983 56 "$sheet")" = 0 ] || fail "colour sheet too far left"
[ "$(png count "$work/colour_closed.png" 994 54 1200 56 "$sheet")" = 0 ] || fail "swatch kept it"

# Escape closes only what is on top: the layers sheet over a pending transform goes first, with
# the transform bar (about 410 points wide along the bottom) still shown; a second Escape cancels
# the transform.
bar_width() {
  local x0 x1
  read -r x0 _ x1 _ < <(png box "$work/$1.bottom" 200 0 1080 60 "$sheet")
  [ "$x0" = none ] && echo 0 || echo $((x1 - x0))
}
[ "$(png count "$work/over_transform.png" 900 45 1280 80 "$sheet")" = 0 ] || fail "sheet kept"
[ "$(bar_width over_transform)" -gt 300 ] || fail "Escape over the sheet ended the transform"
[ "$(bar_width transform_cancelled)" = 0 ] || fail "the second Escape kept the transform"
echo "popup_sheets: ok"
