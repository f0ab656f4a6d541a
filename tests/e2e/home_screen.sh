#!/usr/bin/env bash
# The home screen: presets and the empty recent hint at start; a recovery file gives the card,
# whose "Open it" opens the recovered pixels and whose "Discard" removes it; a drawing opened
# once shows up as a recent tile with its preview and opens again from it; the "Square" tile
# makes a 2048 x 2048 drawing.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# Points of the 1280 x 820 window, from the screenshots: with the card shown, "Open it" at
# (340, 106), "Discard" at (408, 106) and the first recent tile's picture at (120, 456); without
# it everything below the header moves up by 72 points: the Square tile at (111, 157), the custom
# width and height fields at (127, 237) and (238, 237), "Create" at (322, 237).
run_qa "wait:3
shot:$work/empty.png
new:300,200
color:#ff0000
stroke:20,100,280,100
save:$work/config/recovery.ivelorn
color:#0000ff
fill:150,50
save:$work/blue.ivelorn
open:$work/blue.ivelorn
home
wait:3
shot:$work/home.png
click:340,106
export:$work/recovered.png
home
click:408,106
wait:3
shot:$work/discarded.png
click:120,384
export:$work/reopened.png
home
click:111,157
export:$work/square.png
home
dblclick:127,237
keys:640
key:Enter
dblclick:238,237
keys:5
key:Enter
wait:3
shot:$work/typed.png
click:322,237
export:$work/custom.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
for f in empty home discarded; do expect_line "qa: shot $work/$f.png"; done

# The empty screen: the home fill, six preset tiles (their white aspect thumbnails), no tiles of
# recent drawings.
[ "$(png pixel "$work/empty.png" 640 700)" = "34 34 37 255" ] || fail "home fill"
white='r == 255 and g == 255 and b == 255'
[ "$(png count "$work/empty.png" 36 101 996 213 "$white")" -gt 6000 ] || fail "no preset thumbnails"
[ "$(png count "$work/empty.png" 36 300 1244 600 'r > 60')" = 0 ] || fail "something below the hint"
# With a recovery file and a recent drawing: the card's accent button, and the blue preview.
[ "$(png count "$work/home.png" 300 90 380 122 'r == 26 and g == 115 and b == 232')" -gt 500 ] ||
  fail "no Open it button"
[ "$(png count "$work/home.png" 36 372 204 540 'b > 200 and r < 60 and g < 60')" -gt 10000 ] ||
  fail "no recent preview"
# "Open it" opened the recovered picture: the red stroke on white, none of the later blue fill.
[ "$(png count "$work/recovered.png" 0 0 300 200 'r > 200 and g < 60 and b < 60')" -gt 500 ] ||
  fail "recovered pixels missing"
[ "$(png count "$work/recovered.png" 0 0 300 200 'b > 200 and r < 60')" = 0 ] || fail "blue in recovery"
# "Discard" removed the file, and with it the card.
[ ! -e "$work/config/recovery.ivelorn" ] || fail "the recovery file is still there"
[ "$(png count "$work/discarded.png" 36 78 1244 134 'r == 26 and g == 115 and b == 232')" = 0 ] ||
  fail "the card is still shown"
# The recent tile opened its drawing; the Square tile made a new one.
[ "$(png count "$work/reopened.png" 0 0 300 200 'b > 200 and r < 60 and g < 60')" -gt 40000 ] ||
  fail "the recent tile did not open the drawing"
[ "$(png size "$work/square.png")" = "2048 2048" ] || fail "square size $(png size "$work/square.png")"
# The custom size: a typed width, and a height typed below the range kept at its 16 px minimum.
[ "$(png size "$work/custom.png")" = "640 16" ] || fail "custom size $(png size "$work/custom.png")"
echo "home_screen: ok"
