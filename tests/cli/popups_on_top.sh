#!/usr/bin/env bash
# Escape closes only what is on top, and a click that closes a popup goes no further, with real
# clicks held as a person holds them: with the Symmetry drop-down open in the menu sheet, Escape
# closes the list and leaves the sheet, so that the next click lands on the QuickShape row; a
# second Escape closes the sheet. With the bucket, a click on the paper that closes the sheet
# fills nothing, where the same click with no sheet open fills the paper. A clicked menu row keeps
# no highlight once the pointer has left it.
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"

drawing=$(dirname "$0")/data/paper-300x200.ivelorn
[ -f "$drawing" ] || fail "missing $drawing"
start_ivelorn "$drawing"

# The 1280 x 820 window: the paper covers (490..790, 336..536); the Fill tool's button spans
# (1020..1050, 13..39); the menu sheet hangs from y 45 under the Menu button at (59, 26), its
# Symmetry drop-down at (190, 477) opens a list whose chosen "Off" fills (121..259, 495..519), and
# its QuickShape row spans (52..310, 490..516) with the check mark at its left end.
white='r > 245 and g > 245 and b > 245'
sheet='r == 58 and g == 58 and b == 63' # window_bg of the dark scheme
chosen='r == 50 and g == 72 and b == 105'
check_mark='b > g + 40'
wait_shown 490 336 790 536 "$white" 60000
grab_shot "$work/start.png"
sheet_open() { [ "$(x11_window count "$win" 56 47 312 50 "$sheet")" -ge 700 ]; }

click_held 1035 26
wait_shown 1020 13 1050 39 'b > g + 20' 100
click_held 59 26
wait_shown 56 47 312 50 "$sheet" 700

# The drop-down, then Escape: the list goes, the sheet stays, the paper is untouched.
click_held_shot 190 477 "$work/dropdown_held.png"
wait_shown 130 498 250 516 "$chosen" 1000
grab_shot "$work/dropdown.png"
xdotool key Escape
wait_shown 130 498 250 516 "not ($chosen)" 2160
grab_shot "$work/escaped.png"
sheet_open || fail "Escape closed the sheet under the drop-down"
[ "$(x11_window count "$win" 490 336 790 536 "not ($white)")" = 0 ] || fail "the paper changed"
# The next click is the row's: QuickShape goes off. Once the pointer has left the row (for the
# canvas beside the paper), the row is drawn as the sheet again.
[ "$(x11_window count "$win" 55 490 80 515 "$check_mark")" -gt 20 ] || fail "QuickShape not on"
click_held_shot 100 503 "$work/row_held.png"
wait_shown 55 490 80 515 "not ($check_mark)" 625
xdotool mousemove --window "$win" 400 650
wait_shown 80 492 300 514 "$sheet" 3000
grab_shot "$work/row_left.png"
sheet_open || fail "the row's click closed the sheet"
xdotool key Escape
wait_shown 56 47 312 50 "not ($sheet)" 768

# A click on the paper while the sheet is open closes the sheet and fills nothing; once the
# pointer (and the cursor drawn with it) is off the paper, all of it is still white.
click_held 59 26
wait_shown 56 47 312 50 "$sheet" 700
click_held_shot 640 436 "$work/closing_click_held.png"
wait_shown 56 47 312 50 "not ($sheet)" 768
xdotool mousemove --window "$win" 1000 700
wait_shown 490 336 790 536 "$white" 60000
grab_shot "$work/closed_by_click.png"
# The same click with nothing open fills the paper.
click_held 640 436
wait_shown 490 336 790 536 "not ($white)" 50000
grab_shot "$work/filled.png"
wait_for_png "$work/filled.png"
[ -z "${IVELORN_KEEP_SHOTS:-}" ] || cp "$work"/*.png "$IVELORN_KEEP_SHOTS"/
echo "popups_on_top: ok"
