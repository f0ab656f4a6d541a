#!/usr/bin/env bash
# Adjustments: a blur preview shows on the canvas and Cancel leaves the layer as it was; Apply is
# one undo step; a blur too small to change anything adds none; "invert" turns (10, 20, 30) into
# (245, 235, 225). Saving while an adjustment or a transform is pending writes the pixels from
# before it: by Ctrl+S during a preview, and by the QA save during a transform.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

run_qa "new:400,300
color:#ff0000
size:20
stroke:100,100,300,100
export:$work/before.png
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
