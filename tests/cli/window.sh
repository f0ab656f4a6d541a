#!/usr/bin/env bash
# The window opens with its title, class and sizes, draws, and a window-manager close ends the
# program with status 0.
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

wait_drawn "$win"

x11_window close "$win"
wait_for_exit "$pid"
pid=
[ "$status" = 0 ] || fail "exit status $status"
echo "window: ok"
