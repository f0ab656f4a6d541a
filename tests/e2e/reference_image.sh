#!/usr/bin/env bash
# The reference window: shown over the home screen and the workspace; a click on its picture
# picks the colour the next stroke paints with, a click on a transparent part picks nothing; a
# file that cannot be loaded keeps the old picture.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# 200 x 100: the left half green, the right half transparent.
/usr/bin/convert -size 200x100 xc:none -fill '#00ff00' -draw 'rectangle 0,0 99,99' \
  "PNG32:$work/ref.png"

# The window's default place is (920, 480) with a 320 x 280 size; the picture fills its width
# (304 points at scale 1.52) just under the title bar.
run_qa "refimg:$work/ref.png
wait:3
shot:$work/home.png
new:400,300
color:#ff0000
click:960,540
stroke:20,50,380,50
click:1180,540
stroke:20,150,380,150
refimg:$work/missing.png
wait:3
shot:$work/kept.png
export:$work/strokes.png
quit"
[ "$status" = 0 ] || fail "exit status $status"

green='g > 200 and r < 60 and b < 60'
red='r > 200 and g < 60 and b < 60'
# Over the home screen the window shows the green half.
[ "$(png count "$work/home.png" 920 480 1240 760 "$green")" -gt 10000 ] || fail "no window on home"
# The click on the green half made the first stroke green; the click on the transparent half
# left it green for the second stroke too.
[ "$(png count "$work/strokes.png" 0 40 400 60 "$green")" -gt 1000 ] || fail "first stroke not green"
[ "$(png count "$work/strokes.png" 0 140 400 160 "$green")" -gt 1000 ] || fail "second stroke not green"
[ "$(png count "$work/strokes.png" 0 0 400 300 "$red")" = 0 ] || fail "a stroke kept the old colour"
# The missing file kept the picture in the window.
[ "$(png count "$work/kept.png" 920 480 1240 760 "$green")" -gt 10000 ] || fail "the old picture is gone"
echo "reference_image: ok"
