#!/usr/bin/env bash
# Every toolbar button, and every segmented control, slider and switch of the options bar, answers
# a real click held as a person holds one (120 ms): what the click sets shows on screen. The tools
# read Brush ... Transform from the left, each with its own controls.
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"

drawing=$(dirname "$0")/data/paper-300x200.ivelorn
[ -f "$drawing" ] || fail "missing $drawing"
start_ivelorn "$drawing"

white='r > 245 and g > 245 and b > 245'
sheet='r == 58 and g == 58 and b == 63'  # window_bg of the dark scheme
# The paper covers 490..790 x 336..536 of the 1280 x 820 window.
wait_shown 600 400 680 440 "$white" 3200

# Tool buttons, 30 x 26 at y 13..39, 34 points apart from x 884: Brush, Eraser, Smudge, Blur &
# liquify, Fill, Eyedropper, Select, Transform.
tool_x0() { echo $((884 + 34 * $1)); }
pick_tool() {
  local x0
  x0=$(tool_x0 "$1")
  click_held $((x0 + 15)) 26
  wait_shown "$x0" 13 $((x0 + 30)) 39 'b > g + 20' 100
}
# The options bar's controls, left to right, as "track X0 Y0 X1 Y1" and "knob CX CY WIDTH".
controls() { x11_window tracks "$win" 700 820 >"$work/controls"; }
nth() { grep "^$1 " "$work/controls" | sed -n "$2p"; }
# segment_at TRACK N I: the rectangle "X0 Y0 X1 Y1" of segment I (0 = leftmost) of the N segments
# of track TRACK (1 = leftmost) as last scanned.
segment_at() {
  local x0 y0 x1 y1
  read -r _ x0 y0 x1 y1 <<<"$(nth track "$1")"
  [ -n "${y1:-}" ] || return 1
  echo "$((x0 + 2 + $3 * (x1 - x0 - 4) / $2)) $((y0 + 2)) $((x0 + 2 + ($3 + 1) * (x1 - x0 - 4) / $2)) $((y0 + 24))"
}
# segment TRACK N I: clicks the segment and waits until it is drawn selected (the bar, centred,
# may move as its controls change: the track is looked for again).
segment() {
  local sx0 sy0 sx1 sy1 end=$((SECONDS + check_wait))
  read -r sx0 sy0 sx1 sy1 <<<"$(segment_at "$@")" || fail "no segmented control $1: $(cat "$work/controls")"
  click_held $(((sx0 + sx1) / 2)) $(((sy0 + sy1) / 2))
  while :; do
    controls
    if read -r sx0 sy0 sx1 _ <<<"$(segment_at "$@")" &&
      [ "$(x11_window count "$win" $((sx0 + 6)) $((sy0 + 1)) $((sx1 - 6)) $((sy0 + 3)) \
        'r == 99 and g == 99 and b == 105')" -ge $((sx1 - sx0 - 12)) ]; then
      return 0
    fi
    [ "$SECONDS" -lt "$end" ] || fail "segment $3 of control $1 never drawn selected"
    sleep 0.1
  done
}
# slider K: clicks 25 points right of the thumb of slider K (1 = leftmost knob) and waits for the
# thumb there.
slider() {
  local cx cy
  read -r _ cx cy _ <<<"$(nth knob "$1")"
  [ -n "${cy:-}" ] || fail "no slider $1: $(cat "$work/controls")"
  click_held $((cx + 25)) "$cy"
  wait_shown $((cx + 23)) $((cy - 1)) $((cx + 28)) $((cy + 2)) "$white" 10
}

# The Eraser, then the Brush: each drawn selected as it is picked.
pick_tool 1
pick_tool 0
[ "$(x11_window count "$win" "$(tool_x0 1)" 13 "$(($(tool_x0 1) + 30))" 39 'b > g + 20')" = 0 ] ||
  fail "the eraser still looks selected"
# A second click on the active Brush opens the brushes sheet under it; a third closes it.
click_held 899 26
wait_shown 896 47 1232 50 "$sheet" 1000
click_held 899 26
wait_shown 896 47 1232 50 "not ($sheet)" 1000
# A stroke, for Undo, Redo and the Transform below.
xdotool mousemove --window "$win" 560 430 mousedown 1
for x in 580 600 620 640 660 680 700; do xdotool mousemove --window "$win" "$x" 430; done
xdotool mouseup 1
wait_shown 560 420 700 440 'r < 80 and g < 80 and b < 80' 150
click_held 98 26  # Undo
wait_shown 560 420 700 440 "$white" 2800
click_held 132 26  # Redo
wait_shown 560 420 700 440 'r < 80 and g < 80 and b < 80' 150

pick_tool 2  # Smudge

# Blur & liquify: six modes; Twirl right, then Blur again.
pick_tool 3
wait_shown 400 760 880 800 'r == 46 and g == 46 and b == 51' 2000
controls
segment 1 6 2
segment 1 6 0

# Fill: four modes, then the bucket's Tolerance and Close gaps sliders and the All layers switch.
pick_tool 4
wait_shown 300 760 980 800 'r == 46 and g == 46 and b == 51' 2000
controls
slider 1
controls
slider 2
controls
# The switch, 34 points wide, has its knob 10 points in from one end; on, its track is the accent.
read -r _ kx ky _ <<<"$(nth knob 3)"
[ -n "${ky:-}" ] || fail "no switch: $(cat "$work/controls")"
accent='r == 26 and g == 115 and b == 232'
off_track='r == 74 and g == 74 and b == 81'
box="$((kx - 26)) $((ky - 9)) $((kx + 26)) $((ky + 9))"
# shellcheck disable=SC2086
on=$(x11_window count "$win" $box "$accent")
click_held "$kx" "$ky"
# shellcheck disable=SC2086
if [ "$on" -gt 50 ]; then wait_shown $box "$off_track" 100; else wait_shown $box "$accent" 100; fi
segment 1 4 1  # Linear gradient: the bucket's controls go
controls
[ "$(grep -c '^knob ' "$work/controls" || true)" = 0 ] || fail "bucket controls with a gradient"
segment 1 4 0

pick_tool 5  # Eyedropper

# Select: four shapes (Ellipse, then Magic wand with its Tolerance slider) and three combine modes.
pick_tool 6
wait_shown 200 760 1080 800 'r == 46 and g == 46 and b == 51' 3000
controls
segment 1 4 1
segment 2 3 1
segment 1 4 3
controls
slider 1

# Transform lifts the stroke and shows its bar; the Brush commits it again.
pick_tool 7
pick_tool 0

# The sheet buttons: Menu (x 44..74) opens its sheet at x 44, Adjustments (1161..1191), Layers
# (1200..1230) and the colour swatch (1234..1268) open theirs ending 8 points before the right
# edge; each sheet hangs 6 points under its button (the swatch reaches y 43, the others 39). A
# second click closes each. Checked: three rows of the sheet's top margin.
for button in "59 56 312 47" "1176 1034 1260 47" "1215 964 1260 47" "1251 996 1260 51"; do
  read -r bx sx0 sx1 sy <<<"$button"
  click_held "$bx" 26
  wait_shown "$sx0" "$sy" "$sx1" $((sy + 3)) "$sheet" $(((sx1 - sx0) * 3))
  click_held "$bx" 26
  wait_shown "$sx0" "$sy" "$sx1" $((sy + 3)) "not ($sheet)" $(((sx1 - sx0) * 3))
done

# Gallery with the unsaved stroke asks first: the scrim darkens the paper (below the question).
click_held 25 26
wait_shown 600 512 680 532 'r < 200 and abs(r - g) < 8' 1600
xdotool key Escape
wait_shown 600 512 680 532 "$white" 1600
echo "control_clicks: ok"
