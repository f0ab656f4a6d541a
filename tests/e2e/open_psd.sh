#!/usr/bin/env bash
# A layered PSD written by ImageMagick opens with its layers in place: the exported picture
# shows the opaque red layer, the half-transparent blue one, and nothing (no paper) elsewhere;
# so does the PSB file of the same picture under its own extension.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# The merged image comes first; the layers follow it. The same picture as a PSB file, named so:
# the PSD reader reads both.
for name in layers.psd layers.psb; do
  target="$work/$name"
  [ "$name" = layers.psb ] && target="PSB:$work/$name"
  /usr/bin/convert -size 200x100 xc:'#204080' \
    \( -size 80x60 xc:red -set label 'red one' \) \
    \( -size 50x40 xc:'rgba(0,0,255,0.501961)' -set label blue -repage +100+30 \) \
    -depth 8 -compress RLE "$target"
  [ "$name" = layers.psd ] || [ "$(head -c 6 "$work/$name" | od -An -tx1 | tr -d ' ')" = 384250530002 ] ||
    fail "$name is no PSB file"

  rm -f "$work/opened.png"
  run_qa "open:$work/$name
export:$work/opened.png
shot:$work/$name.shot.png
quit"
  [ "$status" = 0 ] || fail "$name: exit status $status"
  expect_line "qa: wrote $work/opened.png"

  [ "$(png size "$work/opened.png")" = "200 100" ] || fail "$name: size $(png size "$work/opened.png")"
  red='r == 255 and g == 0 and b == 0 and a == 255'
  blue='r == 0 and g == 0 and b == 255 and a == 128'
  clear='a == 0'
  [ "$(png count "$work/opened.png" 0 0 80 60 "$red")" = 4800 ] || fail "$name: the red layer is not there"
  [ "$(png count "$work/opened.png" 100 30 150 70 "$blue")" = 2000 ] ||
    fail "$name: the blue layer is not there: $(png pixel "$work/opened.png" 120 50)"
  [ "$(png count "$work/opened.png" 0 60 100 100 "$clear")" = 4000 ] ||
    fail "$name: paint below the red layer"
  [ "$(png count "$work/opened.png" 150 0 200 100 "$clear")" = 5000 ] ||
    fail "$name: paint right of the blue layer"
  if [ -n "${IVELORN_E2E_KEEP:-}" ]; then cp "$work/$name.shot.png" "$IVELORN_E2E_KEEP.$name.png"; fi
done
echo "open_psd: ok"
