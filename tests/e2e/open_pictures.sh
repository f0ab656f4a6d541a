#!/usr/bin/env bash
# Photos open upright with their colours: a JPEG whose EXIF says "turn clockwise" and a HEIC,
# both made by ImageMagick, are opened by a script and exported as PNG.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# 60 x 40 stored: red left half, blue right half.
/usr/bin/convert -size 30x40 xc:red -size 30x40 xc:blue +append -quality 95 "$work/plain.jpg"
# The same JPEG with an APP1 segment holding EXIF orientation 6, right after the SOI marker.
"$python" - "$work/plain.jpg" "$work/photo.jpg" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
tiff = b"II*\x00" + struct.pack("<IH", 8, 1) + struct.pack("<HHIHH", 0x0112, 3, 1, 6, 0) + b"\0\0\0\0"
body = b"Exif\x00\x00" + tiff
open(sys.argv[2], "wb").write(data[:2] + b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body + data[2:])
PY
# 64 x 64: red left half, blue right half.
/usr/bin/convert -size 32x64 xc:red -size 32x64 xc:blue +append "$work/photo.heic"

run_qa "open:$work/photo.jpg
export:$work/jpeg.png
open:$work/photo.heic
export:$work/heic.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: wrote $work/jpeg.png"
expect_line "qa: wrote $work/heic.png"

red='r > 200 and g < 60 and b < 60'
blue='b > 200 and r < 60 and g < 60'
# Turned clockwise: 40 x 60, the stored left (red) on top, the blue below.
[ "$(png size "$work/jpeg.png")" = "40 60" ] || fail "jpeg size $(png size "$work/jpeg.png")"
[ "$(png count "$work/jpeg.png" 0 0 40 26 "$red")" = 1040 ] || fail "the top of the photo is not red"
[ "$(png count "$work/jpeg.png" 0 34 40 60 "$blue")" = 1040 ] || fail "the bottom is not blue"
[ "$(png size "$work/heic.png")" = "64 64" ] || fail "heic size $(png size "$work/heic.png")"
[ "$(png count "$work/heic.png" 0 0 28 64 "$red")" = 1792 ] || fail "the left of the HEIC is not red"
[ "$(png count "$work/heic.png" 36 0 64 64 "$blue")" = 1792 ] || fail "the right is not blue"
echo "open_pictures: ok"
