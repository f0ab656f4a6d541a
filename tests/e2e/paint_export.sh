#!/usr/bin/env bash
# A stroke painted by a script shows in the exported PNG; undo takes it out again and redo
# brings it back; "save" to a picture writes the same file as "export".
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

run_qa "new:400,300
color:#ff0000
size:12
stroke:50,150,350,150
export:$work/painted.png
undo
export:$work/undone.png
redo
save:$work/redone.png
export:$work/bad.xyz
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: wrote $work/painted.png"
expect_line "qa: wrote $work/undone.png"
expect_line "qa: wrote $work/redone.png"
expect_line "qa: write failed: unsupported file type .xyz"

red='r > 200 and g < 60 and b < 60'
white='r == 255 and g == 255 and b == 255'
[ "$(png size "$work/painted.png")" = "400 300" ] || fail "size $(png size "$work/painted.png")"
# The line's middle is red; above and below it the white paper.
[ "$(png count "$work/painted.png" 60 148 340 153 "$red")" = 1400 ] ||
  fail "the stroke is not solid red along its middle"
[ "$(png count "$work/painted.png" 0 0 400 130 "$white")" = 52000 ] || fail "paint above the line"
[ "$(png count "$work/painted.png" 0 170 400 300 "$white")" = 52000 ] || fail "paint below the line"
[ "$(png count "$work/undone.png" 0 0 400 300 "$white")" = 120000 ] || fail "undo left paint"
png same "$work/painted.png" "$work/redone.png" || fail "redo did not bring the stroke back"
echo "paint_export: ok"
