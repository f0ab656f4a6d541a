#!/usr/bin/env bash
# The selection tools and commands, checked on exported pixels: a rectangle dragged between pixel
# centres fills with anti-aliased edges, a subtracted ellipse makes a hole, the magic wand takes a
# painted blob, invert / shrink / feather / clear work together, the shape choice reaches the
# settings file, linear and radial gradients fade steadily, and the outline shows its dashes (on
# white paper too, all round a circle).
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# The 400 x 300 canvas fits at zoom 1; zoom 4 about its centre puts canvas pixel (x, y) at window
# (4 x - 160, 4 y - 164).
run_qa "new:400,300
color:#ff0000
select:rect,100.5,100.5,200.5,150.5
sel:fill
export:$work/rect.png
selectsub:ellipse,120,105,180,145
sel:clear
export:$work/hole.png
new:400,300
color:#00ff00
size:40
stroke:100,100,160,100
color:#0000ff
wand:130,100
sel:fill
export:$work/wand.png
new:400,300
color:#ff0000
sel:all
sel:fill
select:rect,100,100,200,200
sel:invert
sel:grow,-3
sel:feather,2
sel:clear
export:$work/shrunk.png
new:400,300
color:#000000
gradient:0,0,400,0
export:$work/linear.png
undo
gradient:200,150,300,150,radial
export:$work/radial.png
new:400,300
color:#808080
sel:all
sel:fill
select:rect,100,100,200,150
view:zoom,4
wait:3
shot:$work/ants.png
selshape:1
new:400,300
select:ellipse,100,50,300,250
wait:3
shot:$work/ellipse.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
for f in rect hole wand shrunk linear radial; do expect_line "qa: wrote $work/$f.png"; done

red='r == 255 and g == 0 and b == 0'
white='r == 255 and g == 255 and b == 255'
# The rectangle from (100.5, 100.5) to (200.5, 150.5): 99 x 49 pixels fully red, the edge pixels
# half covered and the corners a quarter.
[ "$(png count "$work/rect.png" 0 0 400 300 "$red")" = 4851 ] || fail "rectangle fill"
[ "$(png pixel "$work/rect.png" 100 120)" = "255 127 127 255" ] || fail "left edge not half covered"
[ "$(png pixel "$work/rect.png" 200 149)" = "255 127 127 255" ] || fail "right edge"
[ "$(png pixel "$work/rect.png" 100 100)" = "255 191 191 255" ] || fail "corner"
[ "$(png count "$work/rect.png" 0 0 400 99 "not ($white)")" = 0 ] || fail "paint above the rectangle"
# The ellipse taken out of the selection leaves a hole in it: clearing empties the ring around
# the ellipse and leaves the ellipse red.
[ "$(png pixel "$work/hole.png" 150 125)" = "255 0 0 255" ] || fail "no hole in the selection"
[ "$(png pixel "$work/hole.png" 110 125)" = "255 255 255 255" ] || fail "the ring was not cleared"
[ "$(png count "$work/hole.png" 0 0 400 300 "$red")" -lt 4851 ] || fail "nothing cleared"
# The wand takes the green blob only.
[ "$(png pixel "$work/wand.png" 130 100)" = "0 0 255 255" ] || fail "wand missed the blob"
[ "$(png count "$work/wand.png" 0 150 400 300 "$white")" = 60000 ] || fail "wand leaked"
# Invert, shrink by 3 and feather: the square stays, a soft band about 3 pixels wide around it
# partly, and the rest is cleared.
[ "$(png count "$work/shrunk.png" 102 102 198 198 "$red")" = 9216 ] || fail "square cleared"
[ "$(png count "$work/shrunk.png" 0 0 90 300 "$white")" = 27000 ] || fail "outside not cleared"
soft="$(png count "$work/shrunk.png" 93 150 100 151 "g > 0 and g < 255")"
[ "$soft" -ge 4 ] || fail "no soft band after shrinking and feathering ($soft)"
# Gradients: black at the press point fading steadily to the paper.
"$python" - "$tests_dir/e2e" "$work/linear.png" "$work/radial.png" <<'PY' || fail "gradients"
import sys
sys.path.insert(0, sys.argv[1])
from png_check import read_png

def steady(values):
    return all(a <= b for a, b in zip(values, values[1:])) and values[0] < 10 and values[-1] == 255

_, _, linear = read_png(sys.argv[2])
_, _, radial = read_png(sys.argv[3])
rows = [[linear(x, y)[0] for x in range(400)] for y in (0, 150, 299)]
assert all(steady(r) for r in rows), "linear fade"
assert rows[0] == rows[1] == rows[2], "linear rows differ"
# Along four directions from the press point out to the drag's length and beyond.
for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
    ray = [radial(200 + dx * i, 150 + dy * i)[0] for i in range(0, 140)]
    assert steady(ray), f"radial fade towards {dx},{dy}"
    assert ray[90] < 255 and ray[101] == 255, "radial length"
PY
grep -q '"select_shape": 1' "$work/config/settings.json" || fail "selshape not in settings.json"
# The outline at zoom 4: black with white dashes along the top edge of the selection.
dark="$(png count "$work/ants.png" 260 235 620 238 "r < 40 and g < 40 and b < 40")"
light="$(png count "$work/ants.png" 260 235 620 238 "r > 215 and g > 215 and b > 215")"
[ "$dark" -ge 100 ] && [ "$light" -ge 100 ] || fail "no dashes on the outline ($dark dark, $light light)"
# A circle of radius 100 about (200, 150) on white paper, at zoom 1 (canvas pixel (x, y) at
# window (x + 440, y + 286)): its outline shows black dashes all round, also where it runs in
# one-pixel steps, half-way between the top and the sides.
for corner in "711 365" "569 365" "711 507" "569 507"; do
  read -r cx cy <<<"$corner"
  n="$(png count "$work/ellipse.png" $((cx - 12)) $((cy - 12)) $((cx + 12)) $((cy + 12)) \
    "r < 60 and g < 60 and b < 60")"
  [ "$n" -ge 6 ] || fail "no dashes on the circle near $cx,$cy ($n dark pixels)"
done
# The same through the pointer: a rectangle dragged with the select tool, and a gradient dragged
# with the fill tool. At zoom 1 canvas pixel (x, y) sits at window (x + 440, y + 286).
run_qa "new:400,300
tool:select
selshape:0
drag:540,386,640,436
color:#ff0000
sel:fill
export:$work/dragged.png
sel:none
tool:fill
fillmode:2
color:#000000
drag:640,436,740,436
wait:2
export:$work/dragged_radial.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
[ "$(png count "$work/dragged.png" 0 0 400 300 "$red")" = 5000 ] || fail "dragged rectangle"
[ "$(png count "$work/dragged.png" 100 100 200 150 "$red")" = 5000 ] || fail "rectangle placement"
[ "$(png pixel "$work/dragged_radial.png" 200 150)" = "0 0 0 255" ] || fail "radial centre"
[ "$(png pixel "$work/dragged_radial.png" 200 40)" = "255 255 255 255" ] || fail "radial reach"
[ "$(png count "$work/dragged_radial.png" 150 100 250 200 "r > 0 and r < 255")" -gt 5000 ] ||
  fail "no radial fade"
echo "selection: ok"
