#!/usr/bin/env bash
# Copy and paste with other programs through the X clipboard: a copy here is offered as
# image/png (cut to the copied pixels) and image/bmp, a PNG put on the clipboard elsewhere pastes
# as a "Pasted" layer in the middle of the canvas, and a copy pasted back lands where it was
# copied from. The other program is xclip.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

command -v xclip >/dev/null || fail "xclip is missing (scripts/install-deps installs it)"
clip_get() { xclip -selection clipboard -t "$1" -o; }
# In the background, so that $! is the process serving the clipboard.
clip_put_png() { xclip -quiet -selection clipboard -t image/png -i "$1" >/dev/null 2>&1 & }

# waits for a file to appear
wait_for() { until_true test -e "$1" || fail "$1 did not appear"; }

# 1. A red 50 x 20 block at (100, 100) copied, with a half-covered column of a selection that
# ends at x = 150.5; the program then stays up while the clipboard is read.
printf '%s\n' "new:400,300
color:#ff0000
select:rect,100,100,150.5,120
sel:fill
sel:all
copy
export:$work/copied.png
wait:1000000
quit" >"$work/copy.qa"
mkdir -p "$work/config"
IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn "$ivelorn" --qa "@$work/copy.qa" \
  2>"$work/stderr" &
pid=$!
wait_for "$work/copied.png"
clip_get TARGETS >"$work/targets" || fail "no clipboard targets"
grep -qx image/png "$work/targets" || fail "image/png not offered: $(cat "$work/targets")"
grep -qx image/bmp "$work/targets" || fail "image/bmp not offered"
clip_get image/png >"$work/clip.png" || fail "image/png could not be read"
clip_get image/bmp >"$work/clip.bmp" || fail "image/bmp could not be read"
kill_tree "$pid"
wait "$pid" 2>/dev/null || true
pid=
# The copy is cut to the painted pixels, the soft column included, with straight alpha.
[ "$(png size "$work/clip.png")" = "51 20" ] || fail "copied size $(png size "$work/clip.png")"
[ "$(png count "$work/clip.png" 0 0 50 20 "r == 255 and g == 0 and a == 255")" = 1000 ] ||
  fail "copied pixels"
[ "$(png pixel "$work/clip.png" 50 10)" = "255 0 0 128" ] || fail "the soft column"
[ "$(/usr/bin/identify -format '%w %h' "$work/clip.bmp")" = "51 20" ] || fail "BMP size"
/usr/bin/convert "$work/clip.bmp" "PNG32:$work/from_bmp.png"
png same "$work/clip.png" "$work/from_bmp.png" || fail "the BMP holds other pixels than the PNG"

# 2. A 60 x 40 green PNG from another program pastes centred on a 400 x 300 canvas.
/usr/bin/convert -size 60x40 xc:'#00ff00' "$work/green.png"
clip_put_png "$work/green.png"
clip_pid=$!
# Once xclip holds the clipboard it offers the picture.
offered() { grep -qx image/png <<<"$(clip_get TARGETS 2>/dev/null)"; }
until_done offered || fail "xclip never offered the picture"
run_qa "new:400,300
paste
wait:60
export:$work/pasted.png
export:$work/pasted.psd
quit"
kill "$clip_pid" 2>/dev/null || true
wait "$clip_pid" 2>/dev/null || true
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: wrote $work/pasted.png"
[ "$(png count "$work/pasted.png" 170 130 230 170 "r == 0 and g == 255 and b == 0")" = 2400 ] ||
  fail "the picture is not in the middle"
[ "$(png count "$work/pasted.png" 0 0 400 300 "g == 255 and r == 0")" = 2400 ] || fail "pasted size"
"$python" - "$work/pasted.psd" <<'PY' || fail "no Pasted layer on top"
import sys
from psd_tools import PSDImage
names = [layer.name for layer in PSDImage.open(sys.argv[1])]
assert names[-1] == "Pasted", names
PY

# 3. Copied and pasted back here: the new layer covers the copied pixels exactly.
run_qa "new:400,300
color:#0000ff
stroke:30,40,90,70
copy
paste
wait:60
layerset:hide
export:$work/without.png
layerset:hide
layer:down
layerset:hide
export:$work/only_pasted.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
# With the pasted layer hidden the stroke shows; with only the pasted layer the same pixels do.
png same "$work/without.png" "$work/only_pasted.png" || fail "the paste is not over the copy"
[ "$(png count "$work/only_pasted.png" 0 0 400 300 "b == 255 and r == 0")" -gt 100 ] ||
  fail "nothing pasted"
echo "clipboard: ok"
