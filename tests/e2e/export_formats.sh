#!/usr/bin/env bash
# "export:" to every picture format the extension names, each file read back by an independent
# tool: the red stroke and the white paper where they were painted, the settings of each format,
# and the PSD's layers with their names, opacity and visibility.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

run_qa "new:200,100
color:#ff0000
size:12
stroke:20,50,180,50
layer
color:#0000ff
stroke:100,10,100,90
layerset:opacity,0.5
layer
color:#00ff00
stroke:20,20,180,20
layerset:hide
export:$work/a.jpg
export:$work/a.gif
export:$work/a.webp
export:$work/a.psd
export:$work/a.tif
quit"
[ "$status" = 0 ] || fail "exit status $status"
for ext in jpg gif webp psd; do expect_line "qa: wrote $work/a.$ext"; done
expect_line "qa: write failed: unsupported file type .tif"
[ ! -e "$work/a.tif" ] || fail "a refused export left a file"

# Each picture decoded to PNG by ImageMagick: red along the stroke's middle (away from the blue
# crossing), white paper above and below it, the hidden green stroke nowhere.
red='r > 200 and g < 70 and b < 70'
white='r > 245 and g > 245 and b > 245'
for ext in jpg gif webp; do
  /usr/bin/convert "$work/a.$ext" "PNG32:$work/$ext.png" || fail "ImageMagick cannot read a.$ext"
  [ "$(png size "$work/$ext.png")" = "200 100" ] || fail "$ext size $(png size "$work/$ext.png")"
  [ "$(png count "$work/$ext.png" 30 48 80 53 "$red")" = 250 ] || fail "$ext: no red stroke"
  [ "$(png count "$work/$ext.png" 0 0 90 10 "$white")" = 900 ] || fail "$ext: paper not white"
  [ "$(png count "$work/$ext.png" 0 60 90 100 "$white")" = 3600 ] || fail "$ext: paint below"
done
# Lossless: the WebP is the PNG the same drawing exports.
png same "$work/webp.png" "$work/gif.png" || fail "webp and gif pixels differ"

/usr/bin/identify -verbose "$work/a.jpg" >"$work/jpg.info"
grep -q 'Quality: 92' "$work/jpg.info" || fail "jpeg quality"
grep -q 'sampling-factor: 1x1,1x1,1x1' "$work/jpg.info" || fail "jpeg sampling"
grep -q 'Interlace: None' "$work/jpg.info" || fail "jpeg not baseline"

gifsicle --info "$work/a.gif" >"$work/gif.info"
grep -q 'loop forever' "$work/gif.info" || fail "gif does not loop"
grep -q 'disposal background delay 0.08s' "$work/gif.info" || fail "gif disposal or delay"

webpinfo "$work/a.webp" >"$work/webp.info"
grep -q 'Format: Lossless (2)' "$work/webp.info" || fail "webp not lossless"

[ "$(/usr/bin/identify "$work/a.psd" | wc -l)" = 5 ] || fail "ImageMagick does not see 4 PSD layers"
"$python" - "$work/a.psd" <<'PY' || fail "psd-tools disagrees"
import sys
from psd_tools import PSDImage
psd = PSDImage.open(sys.argv[1])
got = [(l.name, l.opacity, l.visible) for l in psd]
want = [("Paper", 255, True), ("Layer 1", 255, True), ("Layer 2", 128, True),
        ("Layer 3", 255, False)]
assert got == want, got
assert psd.size == (200, 100), psd.size
r, g, b, *_ = psd.composite().getpixel((50, 50))
assert r > 200 and g < 70 and b < 70, (r, g, b)
PY
echo "export_formats: ok"
