#!/usr/bin/env bash
# The window opens with its title, class, sizes and icon, draws, and a window-manager close ends
# the program with status 0.
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"

IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn "$ivelorn" 2>"$work/stderr" &
pid=$!
win=$(wait_for_window "$pid")

info=$(xwininfo -id "$win")
grep -q "Width: 1280" <<<"$info" || fail "width: $info"
grep -q "Height: 820" <<<"$info" || fail "height: $info"
props=$(xprop -id "$win" WM_NAME WM_CLASS WM_NORMAL_HINTS)
grep -q 'WM_NAME(STRING) = "Ivelorn"' <<<"$props" || fail "title: $props"
grep -q 'WM_CLASS(STRING) = "com.venkabrook.ivelorn"' <<<"$props" || fail "class: $props"
grep -q "minimum size: 760 by 520" <<<"$props" || fail "minimum size: $props"

# Task bars and window switchers show the application icon, in the sizes of the icon container,
# drawn exactly as the icon export draws it.
mkdir "$work/window_icon"
sizes=$(x11_window icons "$win" "$work/window_icon" | xargs)
[ "$sizes" = "16x16 24x24 32x32 48x48 64x64 128x128 256x256" ] || fail "window icon: '$sizes'"
env -u DISPLAY "$ivelorn" --make-icons "$work/made"
for size in 16 48 256; do
  differ=$(/usr/bin/compare -metric AE "$work/made/icon_$size.png" \
             "$work/window_icon/icon_$size.png" null: 2>&1) || true
  [ "$differ" = 0 ] || fail "the window's $size px icon differs in $differ pixels"
done

wait_drawn "$win"

x11_window close "$win"
wait_for_exit "$pid"
pid=
[ "$status" = 0 ] || fail "exit status $status"
echo "window: ok"
