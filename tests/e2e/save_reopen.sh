#!/usr/bin/env bash
# A drawing saved by a script is a sound archive of sound PNG files, and opening it again gives
# the same picture; a file that cannot be opened leaves the drawing as it was.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

run_qa "new:300,200
color:#0000ff
size:20
stroke:20,20,280,180
layer
color:#00c000
pen:20,180,280,20
layerset:blend,multiply
save:$work/drawing.ivelorn
export:$work/before.png
home
open:$work/drawing.ivelorn
export:$work/after.png
open:$work/not-there.ivelorn
export:$work/still.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: wrote $work/drawing.ivelorn"
expect_line "qa: wrote $work/after.png"
expect_line "qa: wrote $work/still.png"

unzip -t -q "$work/drawing.ivelorn" >/dev/null || fail "the saved drawing is no sound zip archive"
mkdir "$work/unpacked"
unzip -q "$work/drawing.ivelorn" -d "$work/unpacked"
pngs=$(find "$work/unpacked" -name '*.png' | sort)
[ "$(wc -l <<<"$pngs")" -ge 2 ] || fail "fewer than two PNG entries: $pngs"
# shellcheck disable=SC2086
pngcheck -q $pngs >/dev/null || fail "a PNG entry is not sound"

png same "$work/before.png" "$work/after.png" || fail "the reopened drawing looks different"
png same "$work/after.png" "$work/still.png" || fail "a failed open changed the drawing"
blue='b > 200 and r < 60 and g < 60'
[ "$(png count "$work/after.png" 0 0 300 200 "$blue")" -gt 500 ] || fail "the blue stroke is gone"
echo "save_reopen: ok"
