#!/usr/bin/env bash
# Every press on the canvas reaches the brush, with real pointer input: a grid of clicks over the
# whole visible canvas (its corners and upper-left included) paints under each click, at 1280 x 820
# and again at 1600 x 1200; clicks over an open popup sheet and behind the save-changes question
# paint nothing, and Tab does nothing behind the question. Prints the grid figures.
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"

# A 4000 x 3000 drawing, which at zoom 1 covers the canvas area at both sizes, and the settings of
# a 24-pixel red brush at full opacity.
printf '%s\n' new:4000,3000 size:24 opacity:1 'color:#ff0000' "save:$work/big.ivelorn" quit \
  >"$work/setup.qa"
IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn "$ivelorn" --qa "@$work/setup.qa" \
  2>"$work/stderr" || fail "the set-up run failed"

start_ivelorn "$work/big.ivelorn"

red='r > 200 and g < 90 and b < 90'
white='r > 245 and g > 245 and b > 245'
scrim='r < 200 and abs(r - g) < 8 and abs(g - b) < 12'

# The fitted picture leaves the backdrop in the corners; "1" shows it at zoom 1, edge to edge.
wait_shown 600 400 680 440 "$white" 3200
xdotool key 1
wait_shown 0 52 6 58 "$white" 36

# grid W H: clicks on a 7 x 6 grid over the canvas area (below the 52-point toolbar), from 3
# points inside each edge, leaving out the points on the side sliders' panel (12 points from the
# left, 170 above the middle, 42 x 334 points, with a margin); checks the paint under every one.
grid() {
  local w=$1 h=$2 x y n=0 spots=() moves=()
  local sy0=$((h / 2 - 174)) sy1=$((h / 2 - 170 + 334 + 4))
  for i in $(seq 0 6); do
    x=$((3 + i * (w - 7) / 6))
    for j in $(seq 0 5); do
      y=$((55 + j * (h - 59) / 5))
      if [ "$x" -ge 8 ] && [ "$x" -le 58 ] && [ "$y" -ge "$sy0" ] && [ "$y" -le "$sy1" ]; then
        continue
      fi
      spots+=("$x,$y")
      moves+=(mousemove --window "$win" "$x" "$y" mousedown 1 mouseup 1)
      n=$((n + 1))
    done
  done
  xdotool "${moves[@]}"
  # The last click painted: the others, earlier in the same stream of events, are done too. A
  # loaded machine draws a frame or two per click slowly: give it time.
  local last=${spots[-1]}
  x11_window until "$win" "${last%,*}" "${last#*,}" $((${last%,*} + 1)) $((${last#*,} + 1)) \
    "$red" 1 "$check_wait" >/dev/null || fail "${w}x$h: the last click never painted"
  x11_window points "$win" "$red" "${spots[@]}" >"$work/grid"
  local painted
  painted=$(head -n 1 "$work/grid")
  echo "press_grid: ${w}x${h}: $n presses, $painted painted"
  [ "$painted" = "$n" ] || fail "${w}x$h: no paint under $(tail -n +2 "$work/grid" | tr '\n' ' ')"
}

grid 1280 820

# Clear the layer (select all, Delete, deselect) and grow the window.
xdotool key ctrl+a Delete ctrl+d
wait_shown 0 52 40 92 "$white" 1600
xdotool windowmove "$win" 0 0 windowsize "$win" 1600 1200
wait_shown 1590 1190 1600 1200 "$white" 100
wait_shown 0 52 6 58 "$white" 36
grid 1600 1200

# The layers sheet under its button (1520..1550 in the 1600-point toolbar) ends 8 points before
# the right edge: x 1272..1592 from y 45. A click in its left margin paints nothing.
click_held 1535 26
wait_shown 1272 60 1280 120 'r == 58 and g == 58 and b == 63' 400
click_held 1276 100
xdotool key Escape
wait_shown 1300 60 1400 120 "$white" 5000
[ "$(x11_window count "$win" 1266 94 1287 107 "$red")" = 0 ] || fail "the click on the sheet painted"

# Gallery with the unsaved paint asks first; behind the question a click paints nothing and Tab
# hides nothing.
click_held 25 26
wait_shown 300 600 340 640 "$scrim" 1600
click_held 320 620
xdotool key Tab Escape
wait_shown 400 700 440 740 "$white" 1600
[ "$(x11_window count "$win" 310 610 331 631 "$red")" = 0 ] ||
  fail "the click behind the question painted"
wait_shown 0 0 200 40 'r == 50 and g == 50 and b == 54' 4000
echo "press_grid: ok"
