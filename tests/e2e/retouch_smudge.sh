#!/usr/bin/env bash
# Blur & liquify and smudge change the painted pixels where they go and nowhere else: a scripted
# Blur stroke across a red line softens it there, and a smudge drag through the line with the
# pointer pulls red down into the empty area below it.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# The fitted 400 x 300 canvas sits at zoom 1 in the middle of the 1280 x 820 window, so canvas
# pixel (x, y) is window point (x + 440, y + 260).
run_qa "new:400,300
color:#ff0000
size:12
stroke:50,150,350,150
export:$work/painted.png
retouch:blur,120,110,120,190
export:$work/blurred.png
retouch:push,5,5,5,60
export:$work/pushed_nothing.png
tool:smudge
view:fit
drag:740,370,740,460
export:$work/smudged.png
undo
export:$work/unsmudged.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: wrote $work/smudged.png"
expect_line "qa: wrote $work/unsmudged.png"

red='r > 200 and g < 60 and b < 60'
white='r == 255 and g == 255 and b == 255'
pink='r > 200 and g < 250 and g > 0'
# The blur softens the line around x = 120: its edges turn pink above and below, its core is no
# longer solid red; elsewhere (x 200 .. 340) the line keeps every byte.
[ "$(png count "$work/painted.png" 110 140 131 161 "$pink")" -lt 60 ] || fail "the line is soft already"
[ "$(png count "$work/blurred.png" 110 140 131 161 "$pink")" -gt 150 ] || fail "the blur did not soften the line"
[ "$(png count "$work/blurred.png" 200 0 400 300 "$red")" = "$(png count "$work/painted.png" 200 0 400 300 "$red")" ] ||
  fail "the blur reached the far part of the line"
[ "$(png count "$work/blurred.png" 0 0 400 100 "$white")" = 40000 ] || fail "the blur reached the paper above"
# Pushing over empty canvas changes nothing.
png same "$work/blurred.png" "$work/pushed_nothing.png" || fail "a push over nothing changed pixels"
# The smudge drag goes down through the line at x = 300: red is pulled below it, and away from
# the drag the picture is as it was.
[ "$(png count "$work/blurred.png" 290 165 311 190 "$white")" = 525 ] || fail "paint below the line before the smudge"
[ "$(png count "$work/smudged.png" 290 165 311 190 "$white")" -lt 400 ] || fail "the smudge did not drag red down"
[ "$(png count "$work/smudged.png" 0 0 250 300 "$white")" = "$(png count "$work/blurred.png" 0 0 250 300 "$white")" ] ||
  fail "the smudge reached the left part"
png same "$work/blurred.png" "$work/unsmudged.png" || fail "undo did not take the smudge back"
echo "retouch_smudge: ok"
