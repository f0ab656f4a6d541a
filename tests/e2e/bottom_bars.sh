#!/usr/bin/env bash
# What sits on the bars at the bottom of the screen lines up and reads: the adjustment dialog's
# Invert and Monochrome labels are centred on their switch, the Enter hint of Apply stands as tall
# as the label's capitals, and a failure's toast keeps above the flip-book bar.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

run_qa "new:400,300
color:#ff0000
size:20
stroke:100,100,300,100
filter:hue
wait:10
shot:$work/invert.png
filter:cancel
filter:noise
wait:10
shot:$work/monochrome.png
filter:cancel
flipbook
open:$work/missing.png
wait:5
shot:$work/toast.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: shot $work/toast.png"
[ -z "${IVELORN_KEEP_SHOTS:-}" ] || cp "$work"/*.png "$IVELORN_KEEP_SHOTS"/

# In the 1280 x 820 window, below the dialog's last slider: the switch's white knob within
# (570..612, 718..750), its label's grey text right of it, and Apply's hint within
# (797..819, 755..795), after the label "Apply".
for f in invert monochrome; do
  read -r _ ky0 _ ky1 < <(png box "$work/$f.png" 570 718 612 750 'r > 240 and g > 240 and b > 240')
  read -r _ ly0 _ ly1 < <(png box "$work/$f.png" 612 718 700 750 \
    'r > 110 and r < 230 and abs(r - b) < 20')
  [ -n "${ly1:-}" ] && [ -n "${ky1:-}" ] || fail "$f: no switch or no label"
  # Twice the centres: the knob's and the label's ink lie within a point of each other.
  off=$(((ly0 + ly1) - (ky0 + ky1)))
  [ "${off#-}" -le 2 ] || fail "$f: the label's middle is $off / 2 points off the switch's"
  read -r _ hy0 _ hy1 < <(png box "$work/$f.png" 797 755 819 795 'r > 100')
  [ -n "${hy1:-}" ] && [ $((hy1 - hy0)) -ge 8 ] || fail "$f: the Enter hint is $((hy1 - hy0)) high"
done

# The flip-book bar's top edge is at y 776; the toast's fill (window_bg) ends above it.
read -r _ ty0 _ ty1 < <(png box "$work/toast.png" 640 600 641 820 'r == 58 and g == 58 and b == 63')
[ -n "${ty1:-}" ] || fail "no toast"
[ "$ty1" -le 770 ] || fail "the toast reaches y $ty1, over the flip-book bar at 776"
echo "bottom_bars: ok"
