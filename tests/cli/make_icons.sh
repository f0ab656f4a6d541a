#!/usr/bin/env bash
# --make-icons writes the eight PNGs and the icon container without a display, replaces them on
# a second run with the same bytes, and independent tools accept every file.
set -euo pipefail
ivelorn=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

env -u DISPLAY -u WAYLAND_DISPLAY IVELORN_CONFIG_DIR="$work/config" "$ivelorn" --make-icons a/b
[ ! -e config ] || { echo "the export read or wrote settings"; exit 1; }
want="icon_1024.png icon_128.png icon_16.png icon_256.png icon_32.png icon_48.png icon_512.png icon_64.png ivelorn.ico"
[ "$(ls a/b | xargs)" = "$want" ] || { echo "files: $(ls a/b | xargs)"; exit 1; }
pngcheck -q a/b/*.png >/dev/null || { pngcheck a/b/*.png; exit 1; }
for size in 16 32 48 64 128 256 512 1024; do
  [ "$(/usr/bin/identify -format '%w %h' "a/b/icon_$size.png")" = "$size $size" ] \
    || { echo "icon_$size.png has the wrong size"; exit 1; }
done
# The corners of icon_64 lie outside the tile: fully transparent.
for at in 0,0 63,0 0,63 63,63; do
  alpha=$(/usr/bin/convert a/b/icon_64.png -format "%[fx:int(255*p{$at}.a)]" info:)
  [ "$alpha" = 0 ] || { echo "icon_64 corner $at has alpha $alpha"; exit 1; }
done

# The container: header, seven entries with offsets chained from 118, each stream a PNG that
# pngcheck accepts.
python3 - a/b/ivelorn.ico <<'PY'
import struct, subprocess, sys, tempfile
data = open(sys.argv[1], "rb").read()
assert data[:6] == bytes([0, 0, 1, 0, 7, 0]), data[:6].hex()
offset = 118
for i, size in enumerate([16, 24, 32, 48, 64, 128, 256]):
    w, h, colours, res, planes, bits, length, at = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
    assert (w, h) == ((0, 0) if size == 256 else (size, size)), (size, w, h)
    assert (colours, res, planes, bits) == (0, 0, 0, 32), i
    assert at == offset, (i, at, offset)
    png = data[at:at + length]
    assert png[:8] == b"\x89PNG\r\n\x1a\n", i
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        f.write(png)
        f.flush()
        subprocess.run(["pngcheck", "-q", f.name], check=True, stdout=subprocess.DEVNULL)
        got = subprocess.run(["/usr/bin/identify", "-format", "%w", f.name], check=True,
                             capture_output=True, text=True).stdout
        assert got == str(size), (size, got)
    offset += length
assert offset == len(data), (offset, len(data))
PY

# A second run replaces every file with the same bytes and leaves no temporary files.
cp -r a/b first
env -u DISPLAY "$ivelorn" --make-icons a/b
diff -r first a/b || { echo "a second run wrote other bytes"; exit 1; }
[ "$(ls a/b | wc -l)" = 9 ] || { echo "left files: $(ls a/b)"; exit 1; }

# Without an argument the folder is "icons".
env -u DISPLAY "$ivelorn" --make-icons
[ -s icons/ivelorn.ico ] || { echo "no icons/ivelorn.ico"; exit 1; }
echo "make_icons: ok"
