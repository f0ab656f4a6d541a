#!/usr/bin/env bash
# Wobbly strokes drawn by the "shape" command come out as clean shapes: a line, a circle and a
# square are recognised (one "qa: quickshape" line each) and the export shows them without the
# wobble.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

run_qa "new:800,600
color:#000000
size:6
shape:50,60,750,60
shape:420,400,404,460,360,504,300,520,240,504,196,460,180,400,196,340,240,296,300,280,360,296,404,340,420,400
shape:500,200,700,200,700,400,500,400,500,200
export:$work/shapes.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
grep -c '^qa: quickshape ' "$work/qa" | grep -qx 3 || fail "not three quickshape lines"
grep -q '^qa: quickshape Line((50.0, 60.0), (' "$work/qa" || fail "no line"
grep -q '^qa: quickshape Ellipse { c: (' "$work/qa" || fail "no circle"
grep -q '^qa: quickshape Polygon(\[(' "$work/qa" || fail "no square"
expect_line "qa: wrote $work/shapes.png"

ink='a == 255 and r < 80'
white='r == 255 and g == 255 and b == 255'
count() { png count "$work/shapes.png" "$@"; }
# The line: solid along its middle, straight (the samples wobble by 2 px; the brush is 6 wide).
[ "$(count 60 59 700 61 "$ink")" = 1280 ] || fail "the line is not solid"
[ "$(count 0 66 800 80 "$white")" = 11200 ] || fail "paint below the line"
# The circle (centre about (300, 400), radius about 118): ink where the radius crosses the four
# axes, and clean paper inside and outside the ring.
for at in "414 400" "186 400" "300 514" "300 286"; do
  set -- $at
  [ "$(count $(($1 - 6)) $(($2 - 6)) $(($1 + 7)) $(($2 + 7)) "$ink")" -gt 20 ] ||
    fail "no ring at $at"
done
[ "$(count 240 340 360 460 "$white")" = 14400 ] || fail "paint inside the circle"
[ "$(count 150 250 170 550 "$white")" = 6000 ] || fail "paint left of the circle"
# The square (squared to an exact rectangle that leans a little with the first drawn edge): each
# edge a straight band at least 4 px thick, the inside clean.
[ "$(count 520 193 680 206 "$ink")" -ge 640 ] || fail "top edge"
[ "$(count 520 394 680 408 "$ink")" -ge 640 ] || fail "bottom edge"
[ "$(count 492 220 506 380 "$ink")" -ge 640 ] || fail "left edge"
[ "$(count 694 220 708 380 "$ink")" -ge 640 ] || fail "right edge"
[ "$(count 510 210 690 390 "$white")" = 32400 ] || fail "paint inside the square"
[ "$(count 510 180 690 190 "$white")" = 1800 ] || fail "paint above the square"
echo "quickshape: ok"
