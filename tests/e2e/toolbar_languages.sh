#!/usr/bin/env bash
# The toolbar in Japanese, Korean and Simplified Chinese: the title and a tool's tooltip are drawn
# from the script's fonts (no "?" stand-ins), and the title line keeps its signs. The pointer
# rests on Blur & liquify for 100 frames, well past the tooltip's half second at any frame rate a
# software renderer reaches.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

for locale in ja_JP ko_KR zh_CN; do
  LC_ALL=$locale.UTF-8 run_qa "new:1920,1080
view:zoom,0.5
view:rot,350
view:flip
move:1001,26
wait:100
shot:$work/$locale.png
quit"
  [ "$status" = 0 ] || fail "$locale: exit status $status"
  expect_line "qa: shot $work/$locale.png"
done
[ -z "${IVELORN_KEEP_SHOTS:-}" ] || cp "$work"/*.png "$IVELORN_KEEP_SHOTS"/

# The checks read only the top of a screenshot: cut it down to that first (reading a whole window
# in Python takes over a second per check). Coordinates stay those of the window.
top_band() { /usr/bin/convert "$1" -crop 1280x${2}+0+0 +repage "PNG32:$1"; }
for f in "$work"/*.png; do top_band "$f" 60; done

ink='r > 120 and g > 120 and b > 120'
line2=
for locale in ja_JP ko_KR zh_CN; do
  shot=$work/$locale.png
  # The translated "Untitled" and the tooltip of Blur & liquify carry text.
  [ "$(png count "$shot" 580 10 700 24 "$ink")" -gt 15 ] || fail "$locale: no title"
  [ "$(png count "$shot" 1031 40 1101 60 "$ink")" -gt 15 ] || fail "$locale: no tooltip text"
  # The second line is drawn the same in every language: its signs come from the same font.
  count=$(png count "$shot" 580 28 700 42 "$ink")
  [ -z "$line2" ] || [ "$count" = "$line2" ] || fail "$locale: line 2 differs ($count, $line2)"
  line2=$count
done
echo "toolbar_languages: ok"
