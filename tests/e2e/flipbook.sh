#!/usr/bin/env bash
# A flip-book end to end: three layers become a background and two frames; the bottom bar shows
# the two frame cells; choosing a frame changes what an export shows; playback runs; the GIF
# export holds one picture per frame with the frame period as its delay; a toast keeps above the
# bar.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

run_qa "new:300,200
color:#ff0000
stroke:20,100,80,100
layer
color:#00ff00
stroke:120,100,180,100
layer
color:#0000ff
stroke:220,100,280,100
flipbook
shot:$work/bar.png
frame:2
export:$work/frame2.png
frame:1
export:$work/frame1.png
frame:9
export:$work/frame9.png
export:$work/anim.gif
play
wait:30
shot:$work/playing.png
play
click:168,798
export:$work/cell1.png
click:125,798
export:$work/next.png
click:125,798
export:$work/wrapped.png
click:36,798
export:$work/back.png
click:256,798
export:$work/added.gif
open:$work/missing.png
wait:5
shot:$work/toast.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: wrote $work/anim.gif"

red='r > 200 and g < 60 and b < 60'
green='g > 200 and r < 60 and b < 60'
blue='b > 200 and r < 60 and g < 60'
count() { png count "$1" 0 0 300 200 "$2"; }
# Frame 2 is layer 2 over the background; frame 1 is layer 1 over it; frame 9 is the last one.
[ "$(count "$work/frame2.png" "$red")" -gt 300 ] || fail "frame 2 lacks the background"
[ "$(count "$work/frame2.png" "$blue")" -gt 300 ] || fail "frame 2 lacks its layer"
[ "$(count "$work/frame2.png" "$green")" = 0 ] || fail "frame 2 shows frame 1"
[ "$(count "$work/frame1.png" "$green")" -gt 300 ] || fail "frame 1 lacks its layer"
[ "$(count "$work/frame1.png" "$blue")" = 0 ] || fail "frame 1 shows frame 2"
png same "$work/frame2.png" "$work/frame9.png" || fail "frame 9 is not clamped to the last frame"

# The bar along the bottom holds the two frame cells; the current one (layer 2, active since it
# was added) is filled with the accent.
[ "$(png count "$work/bar.png" 0 780 1280 820 'r == 26 and g == 115 and b == 232')" -gt 400 ] ||
  fail "no accent-filled frame cell"

# The bar's buttons (from the screenshot: "◀" at (36, 798), "▶" at (125, 798), the first cell at
# (168, 798), "Add frame" at (256, 798)): the cell chose frame 1, "▶" stepped to 2 and wrapped
# to 1, "◀" wrapped back to 2, and "Add frame" added a third frame.
png same "$work/cell1.png" "$work/frame1.png" || fail "the cell did not choose frame 1"
png same "$work/next.png" "$work/frame2.png" || fail "next did not step to frame 2"
png same "$work/wrapped.png" "$work/frame1.png" || fail "next did not wrap to frame 1"
png same "$work/back.png" "$work/frame2.png" || fail "previous did not wrap to frame 2"
# (Read whole before grep: with pipefail, a grep -q that ends at its match would fail the writer.)
grep -q '3 images' <<<"$(gifsicle --info "$work/added.gif")" || fail "Add frame did not add a frame"

# A failure's toast keeps above the bar (its top edge at y 776): its fill (window_bg) ends above.
read -r _ _ _ toast_end < <(png box "$work/toast.png" 640 600 641 820 'r == 58 and g == 58 and b == 63')
[ -n "${toast_end:-}" ] || fail "no toast"
[ "$toast_end" -le 770 ] || fail "the toast reaches y $toast_end, over the flip-book bar at 776"

# The GIF: two frames (the background is not one), 1/12 s each (8 hundredths).
info=$(gifsicle --info "$work/anim.gif")
grep -q '2 images' <<<"$info" || fail "not two images: $info"
[ "$(grep -c 'delay 0.08s' <<<"$info")" = 2 ] || fail "delays are not 0.08 s: $info"
echo "flipbook: ok"
