#!/usr/bin/env bash
# The colour sheet: the hex field applies a colour at its sixth digit, not before; a palette
# swatch sets its colour. Each is checked by the stroke painted next.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# Over a drawing of three layers, painted at its left and right edges only.
setup="new:400,300
size:20
color:#ff0000
stroke:20,20,20,280
layer:add
color:#0080ff
stroke:380,20,380,280
layer:add
color:#18181c
pop:color
wait:3"
sheet_position "$setup"

# The hex field is 92 points right of the sheet's left edge and 273 below its top; the palette's
# first swatch is centred 19 right and 338 below, the swatches 30 points apart.
run_qa "$setup
shot:$work/sheet.png
click:$((sx + 92)),$((sy + 273))
wait:2
keys:ff800
wait:2
stroke:50,50,350,50
keys:0
wait:2
shot:$work/typed.png
stroke:50,150,350,150
click:$((sx + 19 + 4 * 30)),$((sy + 338))
wait:2
stroke:50,250,350,250
export:$work/strokes.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: wrote $work/strokes.png"
[ "$(png pixel "$work/strokes.png" 200 50)" = "24 24 28 255" ] || fail "five digits changed the colour"
[ "$(png pixel "$work/strokes.png" 200 150)" = "255 128 0 255" ] || fail "ff8000 not applied"
[ "$(png pixel "$work/strokes.png" 200 250)" = "214 48 49 255" ] || fail "the swatch not applied"
# The swatch beside the field shows the typed colour.
[ "$(png count "$work/typed.png" $((sx + 10)) $((sy + 265)) $((sx + 36)) $((sy + 281)) \
  'r == 255 and g == 128 and b == 0')" -gt 300 ] || fail "the swatch does not show ff8000"
echo "colour_panel: ok"
