#!/usr/bin/env bash
# A gradient dragged with the real pointer (xdotool) over a 2000 x 1500 drawing at zoom 0.5: while
# the button is held the canvas shows the gradient through its preview and composites no canvas
# tile again; the release writes the gradient into the layer, the canvas tiles are composited
# once, and the picture on the screen stays what the preview showed.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# The script waits (a million frames) while the pointer works; the program is ended at the end.
printf '%s\n' "new:2000,1500" "tool:fill" "fillmode:1" "color:#000000" "wait:1000000" \
  >"$work/script.qa"
mkdir -p "$work/config"
IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG="warn,ivelorn::gui=debug" \
  "$ivelorn" --qa "@$work/script.qa" 2>"$work/stderr" &
pid=$!
disown "$pid"  # ended by the clean-up at exit, without a job notice

# Canvas frames that composited tiles ("canvas frame: N tiles uploaded" with N > 0).
composited() { grep -c 'canvas frame: [1-9][0-9]* tiles uploaded' "$work/stderr" || true; }
released() { [ "$(composited)" -gt "$before" ]; }
# The window's canvas from y 100 to 399, $1 rows from the top of it (the 1280 x 820 window sits at
# the screen's top-left; the drawing fills x 140 to 1139 at zoom 0.5).
band() { import -window root -crop "1000x$2+140+100" +repage "PNG24:$1"; }
# Black left of the press, the paper right of the end, grey between: the gradient is shown.
shows_gradient() {
  band "$work/row.png" 1
  "$python" - "$tests_dir/e2e" "$work/row.png" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from png_check import read_png

_, _, row = read_png(sys.argv[2])
sys.exit(0 if row(0, 0)[0] < 30 and 60 < row(500, 0)[0] < 200 and row(990, 0)[0] > 225 else 1)
PY
}
ready() { grep -q '^qa: wait:1000000' "$work/stderr" && [ "$(composited)" -ge 1 ]; }

until_true ready || fail "the drawing never showed"
before=$(composited)
# Canvas x 300 to 1700 on row 1100 (screen 290 to 990 on row 611).
xdotool mousemove 290 611 mousedown 1
for x in 350 450 550 650 750 850 950 990; do xdotool mousemove "$x" 611; done
until_true shows_gradient || fail "no gradient on the screen while the button is held"
band "$work/held.png" 300
[ "$(composited)" = "$before" ] || fail "canvas tiles were composited during the drag"

xdotool mouseup 1
until_true released || fail "the release composited no tile"
until_true shows_gradient || fail "no gradient on the screen after the release"
band "$work/band.png" 300
# The preview at half size and the canvas at full size differ by rounding only.
"$python" - "$tests_dir/e2e" "$work/held.png" "$work/band.png" <<'PY' || fail "preview differs"
import sys
sys.path.insert(0, sys.argv[1])
from png_check import read_png

_, _, held = read_png(sys.argv[2])
_, _, after = read_png(sys.argv[3])
worst = max(abs(held(x, y)[c] - after(x, y)[c]) for y in range(0, 300, 7)
            for x in range(1000) for c in range(3))
assert worst <= 4, worst
PY
echo "gradient_drag: ok"
