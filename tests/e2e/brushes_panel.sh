#!/usr/bin/env bash
# The brushes sheet: every preset row shows its sample stroke in the text colour, and Duplicate on
# Pencil puts "Pencil 2" right after it in settings.json, picked for the brush.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# Over a drawing of three painted layers.
setup="new:400,300
size:30
color:#ff0000
stroke:50,50,350,250
layer:add
color:#0080ff
stroke:50,250,350,50
layer:add
color:#20c020
stroke:200,20,200,280
pop:brushes
wait:3"
sheet_position "$setup"

# Rows are 52 points with 6 between them, the first 38 below the sheet's top, in a list 300
# points high; each preview is 220 x 44 at 110 + 8 points right of the sheet's left edge.
row_top() { echo $((sy + 38 + $1 * 58)); }
list_bottom=$((sy + 38 + 300))
run_qa "$setup
shot:$work/top.png
scroll:$((sx + 100)),$((sy + 100)),3
wait:3
shot:$work/middle.png
scroll:$((sx + 100)),$((sy + 100)),40
wait:3
shot:$work/bottom.png
scroll:$((sx + 100)),$((sy + 100)),-40
wait:3
click:$((sx + 50)),$(($(row_top 0) + 26))
wait:2
click:$((sx + 130)),$((sy + 627))
wait:3
shot:$work/duplicated.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: shot $work/duplicated.png"

# A preview: many pixels of the dark scheme's light text colour inside the strip.
previews_in() { # FILE TOP
  png count "$1" $((sx + 118)) $(($2 + 4)) $((sx + 338)) $(($2 + 48)) 'r > 90 and g > 90 and b > 90'
}
for k in 0 1 2 3 4; do
  [ "$(previews_in "$work/top.png" "$(row_top $k)")" -gt 40 ] || fail "no preview in row $k"
done
# The previews' soft edges over the sheet's fill (58, 58, 63) never darken it: the premultiplied
# pixels are blended as such. Row 1 (Ink, the brush's preset) has its own highlight.
for k in 0 2 3 4; do
  top=$(row_top $k)
  [ "$(png count "$work/top.png" $((sx + 118)) $((top + 4)) $((sx + 338)) $((top + 48)) \
    'r < 57 or g < 57 or b < 62')" = 0 ] || fail "dark fringe in row $k"
done
# Scrolled to the end, the last five rows sit at the bottom of the list, row 9 with the label
# "Smudge" where row 4 ("Soft airbrush") was.
png same "$work/top.png" "$work/bottom.png" && fail "the list did not scroll"
for k in 9 10 11 12 13; do
  top=$((list_bottom - 52 - (13 - k) * 58))
  [ "$(previews_in "$work/bottom.png" "$top")" -gt 40 ] || fail "no preview in row $k"
done

"$python" - "$work/config/settings.json" <<'PY' || fail "settings.json: no Pencil 2 after Pencil"
import json, sys
s = json.load(open(sys.argv[1]))
names = [b["name"] for b in s["brushes"]]
assert names[:2] == ["Pencil", "Pencil 2"], names
assert len(names) == 15, names
assert s["brush"] == 1, s["brush"]
PY
echo "brushes_panel: ok"
