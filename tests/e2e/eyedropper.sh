#!/usr/bin/env bash
# The eyedropper: a click on red paint (in a layer under an empty active one) makes the next
# stroke red; the loupe beside the pointer shows the colour under it in a white ring.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# The fitted 400 x 300 canvas shows canvas pixel (x, y) at window point (x + 440, y + 286).
run_qa "new:400,300
size:40
color:#ff0000
stroke:50,150,350,150
layer:add
color:#0000ff
tool:picker
click:640,436
tool:brush
stroke:50,250,350,250
tool:picker
move:700,350
wait:3
shot:$work/loupe_paper.png
move:640,436
wait:3
shot:$work/loupe_red.png
click:700,350
tool:brush
stroke:200,100,200,200
export:$work/picked.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: wrote $work/picked.png"
[ "$(png pixel "$work/picked.png" 200 250)" = "255 0 0 255" ] || fail "the merged pick was not red"
# A pick over bare paper takes the paper's white, painted here across the red stroke.
[ "$(png pixel "$work/picked.png" 200 150)" = "255 255 255 255" ] || fail "the paper pick was not white"
# The loupe: a disc of radius 11 at the pointer + (18, -18), ringed in white.
[ "$(png pixel "$work/loupe_red.png" 658 418)" = "255 0 0 255" ] || fail "the loupe is not red"
[ "$(png count "$work/loupe_red.png" 646 406 671 431 'r > 240 and g > 240 and b > 240')" -gt 40 ] ||
  fail "no white ring"
[ "$(png pixel "$work/loupe_paper.png" 718 332)" = "255 255 255 255" ] || fail "the loupe is not white"
echo "eyedropper: ok"
