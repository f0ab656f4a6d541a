#!/usr/bin/env bash
# The QA widget page in both colour schemes: its frame, its accent-filled controls and its icons
# reach the screen.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

run_qa "gallery:dark
wait:3
shot:$work/dark.png
gallery:light
wait:3
shot:$work/light.png
gallery:off
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: shot $work/dark.png"
expect_line "qa: shot $work/light.png"

# An empty corner of the page shows the scheme's window fill.
[ "$(png pixel "$work/dark.png" 440 560)" = "58 58 63 255" ] || fail "dark fill $(png pixel "$work/dark.png" 440 560)"
[ "$(png pixel "$work/light.png" 440 560)" = "255 255 255 255" ] || fail "light fill $(png pixel "$work/light.png" 440 560)"
# The primary button and the switches are filled with the accent.
[ "$(png count "$work/dark.png" 40 60 460 580 'r == 26 and g == 115 and b == 232')" -gt 500 ] ||
  fail "no dark accent"
[ "$(png count "$work/light.png" 40 60 460 580 'r == 10 and g == 108 and b == 219')" -gt 500 ] ||
  fail "no light accent"
# The icon row holds white-ish icon pixels in the dark scheme (icons are tinted masks).
[ "$(png count "$work/dark.png" 56 100 300 130 'r > 150 and g > 150 and b > 150')" -gt 50 ] ||
  fail "no icons drawn"
echo "widget_gallery: ok"
