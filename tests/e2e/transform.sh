#!/usr/bin/env bash
# The free transform: the tool lifts the layer and shows its box; "xf" moves it and Apply writes
# the moved pixels; undo gives the layer back byte for byte; Cancel changes nothing; a hidden
# layer stays hidden after a cancelled transform; a drag of the box moves the picture, Escape
# cancels and Enter applies.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# A 400 x 300 canvas fits at zoom 1: canvas pixel (x, y) shows at window (x + 440, y + 286).
run_qa "new:400,300
color:#ff0000
size:20
stroke:100,100,200,100
export:$work/before.png
tool:transform
wait:3
shot:$work/lifted.png
xf:100,50
wait:3
shot:$work/moved_box.png
xf:apply
export:$work/moved.png
undo
export:$work/undone.png
tool:transform
xf:30,-20,1.5,30
wait:3
shot:$work/turned.png
xf:cancel
export:$work/cancelled.png
tool:transform
drag:740,486,790,536
wait:3
shot:$work/dragged.png
key:Escape
wait:3
export:$work/escaped.png
tool:transform
drag:740,486,790,536
key:Enter
wait:3
export:$work/entered.png
undo
layerset:hide
tool:transform
xf:10,10
xf:cancel
layer
color:#0000ff
stroke:10,10,20,10
export:$work/hidden.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
for f in before moved undone cancelled escaped entered hidden; do
  expect_line "qa: wrote $work/$f.png"
done
for f in lifted moved_box turned dragged; do expect_line "qa: shot $work/$f.png"; done

red='r > 200 and g < 60 and b < 60'
before=$(png count "$work/before.png" 0 0 400 300 "$red")
[ "$before" -gt 1500 ] || fail "the stroke is missing ($before red pixels)"
# Moved by (100, 50): the same number of red pixels, none left where the stroke was.
[ "$(png count "$work/moved.png" 200 145 300 155 "$red")" -gt 900 ] || fail "not moved"
[ "$(png count "$work/moved.png" 0 0 400 120 "$red")" = 0 ] || fail "pixels left behind"
[ "$(png count "$work/moved.png" 0 0 400 300 "$red")" = "$before" ] || fail "moved pixels differ"
png same "$work/before.png" "$work/undone.png" || fail "undo is not byte-identical"
png same "$work/before.png" "$work/cancelled.png" || fail "cancel changed the layer"
png same "$work/before.png" "$work/escaped.png" || fail "Escape did not cancel"
# The drag moved the picture by (50, 50).
[ "$(png count "$work/entered.png" 150 145 250 155 "$red")" -gt 900 ] || fail "drag not applied"
[ "$(png count "$work/entered.png" 0 0 400 130 "$red")" = 0 ] || fail "drag left pixels behind"
# The hidden layer stays hidden: only the new layer's blue stroke shows.
[ "$(png count "$work/hidden.png" 0 0 400 300 "$red")" = 0 ] || fail "the hidden layer came back"

# The screenshots: the lifted picture with its box (accent lines) around the stroke.
[ "$(png count "$work/lifted.png" 530 376 650 396 "$red")" -gt 1000 ] || fail "no preview shown"
[ "$(png count "$work/moved_box.png" 630 426 750 446 "$red")" -gt 1000 ] || fail "preview not moved"
[ "$(png count "$work/moved_box.png" 530 376 600 396 "$red")" = 0 ] || fail "old place still shown"
echo "transform: ok"
