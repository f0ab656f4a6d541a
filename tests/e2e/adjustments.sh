#!/usr/bin/env bash
# Adjustments: a blur preview shows on the canvas and Cancel leaves the layer as it was; Apply is
# one undo step; a blur too small to change anything adds none; "invert" turns (10, 20, 30) into
# (245, 235, 225). The dialog's switch label is centred on the switch and Apply's Enter hint reads.
# Saving while an adjustment or a transform is pending writes the pixels from before it: by Ctrl+S
# during a preview, and by the QA save during a transform.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

run_qa "new:400,300
color:#ff0000
size:20
stroke:100,100,300,100
export:$work/before.png
filter:hue
wait:10
shot:$work/invert.png
filter:cancel
filter:noise
wait:10
shot:$work/monochrome.png
filter:cancel
filter:blur,8
wait:30
shot:$work/preview.png
filter:cancel
export:$work/cancelled.png
filter:blur,8
wait:30
filter:apply
export:$work/blurred.png
undo
export:$work/undone.png
filter:blur,0.4
filter:apply
undo
export:$work/small_blur_undone.png
new:400,300
color:#0a141e
fill:50,50
invert
export:$work/inverted.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
for f in before cancelled blurred undone small_blur_undone inverted; do
  expect_line "qa: wrote $work/$f.png"
done
expect_line "qa: shot $work/preview.png"

png same "$work/before.png" "$work/cancelled.png" || fail "cancel changed the layer"
png same "$work/before.png" "$work/blurred.png" && fail "the blur changed nothing"
png same "$work/before.png" "$work/undone.png" || fail "one undo does not restore the layer"
# The blur of 0.4 took no undo step: the undo after it took the stroke away.
[ "$(png count "$work/small_blur_undone.png" 0 0 400 300 'g < 250')" = 0 ] ||
  fail "a blur of 0.4 took an undo step"
[ "$(png pixel "$work/inverted.png" 200 150)" = "245 235 225 255" ] || fail "invert"
# The preview on screen: the stroke's edge is soft (pinkish pixels above the stroke). The canvas
# shows canvas pixel (x, y) at window (x + 440, y + 286).
[ "$(png count "$work/preview.png" 560 370 760 378 'r > 240 and 80 < g < 230')" -gt 400 ] ||
  fail "no blurred preview on screen"

# The dialog's switch and the Enter hint of Apply, in the 1280 x 820 window below the last slider:
# the switch's white knob within (570..612, 718..750), its label's grey text right of it, and
# the hint within (797..819, 755..795), after the label "Apply". The label's ink is centred on the
# switch, within a point; the hint stands as tall as the label's capitals.
for f in invert monochrome; do
  read -r _ ky0 _ ky1 < <(png box "$work/$f.png" 570 718 612 750 'r > 240 and g > 240 and b > 240')
  read -r _ ly0 _ ly1 < <(png box "$work/$f.png" 612 718 700 750 \
    'r > 110 and r < 230 and abs(r - b) < 20')
  [ -n "${ly1:-}" ] && [ -n "${ky1:-}" ] || fail "$f: no switch or no label"
  off=$(((ly0 + ly1) - (ky0 + ky1))) # twice the distance of the middles
  [ "${off#-}" -le 2 ] || fail "$f: the label's middle is $off / 2 points off the switch's"
  read -r _ hy0 _ hy1 < <(png box "$work/$f.png" 797 755 819 795 'r > 100')
  [ -n "${hy1:-}" ] && [ $((hy1 - hy0)) -ge 8 ] || fail "$f: the Enter hint is $((hy1 - hy0)) high"
done

# Saves in the middle: the reference first, then the same drawing saved while pending.
run_qa "new:400,300
color:#ff0000
size:20
stroke:100,100,300,100
save:$work/reference.ivelorn
save:$work/doc.ivelorn
tool:transform
xf:50,0
save:$work/mid_transform.ivelorn
xf:cancel
open:$work/doc.ivelorn
filter:blur,8
wait:30
key:cmd+s
wait:60
filter:cancel
quit"
[ "$status" = 0 ] || fail "exit status $status (saves)"
layer_png() {
  "$python" - "$1" <<'PY'
import sys, zipfile, hashlib
z = zipfile.ZipFile(sys.argv[1])
names = sorted(n for n in z.namelist() if n.startswith("layers/") or n.startswith("layer"))
print(" ".join(hashlib.sha256(z.read(n)).hexdigest() for n in names) or "none")
PY
}
want=$(layer_png "$work/reference.ivelorn")
[ "$want" != none ] || fail "no layer PNG in the reference file"
# Ctrl+S wrote doc.ivelorn after the QA save of mid_transform.ivelorn.
[ "$work/doc.ivelorn" -nt "$work/mid_transform.ivelorn" ] || fail "Ctrl+S saved nothing"
[ "$(layer_png "$work/doc.ivelorn")" = "$want" ] || fail "Ctrl+S during a preview wrote it"
[ "$(layer_png "$work/mid_transform.ivelorn")" = "$want" ] || fail "a save mid-transform differs"
echo "adjustments: ok"
