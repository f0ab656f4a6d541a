#!/usr/bin/env bash
# The canvas's cursor reaches the window: the fill tool's crosshair, the brush's hidden pointer
# (its outline is drawn instead), not-allowed over a locked layer, and back to the arrow over the
# toolbar, and the crosshair again over the reference picture. The window logs each cursor it
# sets on the drawing area.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

/usr/bin/convert -size 200x100 xc:'#00ff00' "PNG32:$work/ref.png"
printf '%s\n' "new:400,300
view:fit
tool:fill
move:640,436
wait:3
tool:brush
move:641,436
wait:3
lock
move:640,437
wait:3
move:640,26
wait:3
refimg:$work/ref.png
wait:1
move:1000,560
wait:3
quit" >"$work/script.qa"
mkdir -p "$work/config"
status=0
IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG="warn,ivelorn::window=debug" \
  timeout --kill-after=5 "$run_limit" "$ivelorn" --qa "@$work/script.qa" 2>"$work/stderr" || status=$?
[ "$status" = 0 ] || fail "exit status $status"

grep -o 'pointer cursor "[a-z-]*"' "$work/stderr" >"$work/cursors" || true
want='pointer cursor "crosshair"
pointer cursor "none"
pointer cursor "not-allowed"
pointer cursor ""
pointer cursor "crosshair"'
[ "$(cat "$work/cursors")" = "$want" ] || fail "cursors set: $(tr '\n' ' ' <"$work/cursors")"
echo "cursors: ok"
