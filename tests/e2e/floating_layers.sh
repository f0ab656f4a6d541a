#!/usr/bin/env bash
# Floating elements keep their layers: an open popup sheet stays over the options bar that appears
# after it (the menu open, then G), a status message sits above the options bar instead of over
# its controls, and a toolbar button's tooltip goes away when a click opens the button's sheet.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# In the 1280 x 820 window the menu sheet spans x 44..324 from y 45 down to the bottom; the fill
# tool's options bar sits at the bottom centre, its mode control at x 222..585, y 761..787. The
# Layers button spans x 1200..1230; its tooltip, after the half-second rest, hangs below it.
run_qa "new:1600,1200
pop:menu
wait:3
key:G
wait:5
shot:$work/menu_then_g.png
key:Escape
wait:3
shot:$work/bar.png
lock
click:640,300
wait:5
shot:$work/toast.png
move:1215,26
wait:100
click:1215,26
wait:5
shot:$work/sheet_after_tooltip.png
quit"
[ -z "${IVELORN_KEEP_SHOTS:-}" ] || cp "$work"/*.png "$IVELORN_KEEP_SHOTS"/
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: shot $work/sheet_after_tooltip.png"

# Reading a whole window in Python takes over a second per check: cut each shot down to the band
# it is checked in first. In the bottom band (from y 740) the rows are counted from its top.
crop() { /usr/bin/convert "$1" -crop "$2" +repage "PNG32:$3"; }
for f in menu_then_g bar toast; do crop "$work/$f.png" 1280x80+0+740 "$work/$f-bottom.png"; done
crop "$work/sheet_after_tooltip.png" 1280x100+0+0 "$work/top.png"

bar_colours='(r, g, b) in ((46, 46, 51), (99, 99, 105))'  # the mode control's track and choice
# Where the sheet and the bar overlap (rows 765..785), the sheet is on top; beside the sheet the
# bar is there.
[ "$(png count "$work/menu_then_g-bottom.png" 214 25 320 45 "$bar_colours")" = 0 ] ||
  fail "the options bar is drawn over the open menu"
[ "$(png count "$work/menu_then_g-bottom.png" 330 25 580 45 "$bar_colours")" -gt 1000 ] ||
  fail "no options bar beside the menu"
# The message "This layer is locked." floats above the bar, 8 points clear of it: the bar's
# controls in rows 780..802 show as without it. The message's soft shadow may fall on them and
# darken them a little (under 10 %); the message itself over them would change them wholly.
for f in bar toast; do crop "$work/$f-bottom.png" 860x22+210+40 "$work/$f-rows.png"; done
png same "$work/bar-rows.png" "$work/toast-rows.png" 24 || fail "the message covers the options bar"
# The layers sheet under the button shows its selected layer row (the accent wash) where the
# button's tooltip hung before the click.
[ "$(png count "$work/top.png" 1225 82 1265 90 'b > r + 20')" -gt 250 ] ||
  fail "the tooltip stays over the layers sheet"
echo "floating_layers: ok"
