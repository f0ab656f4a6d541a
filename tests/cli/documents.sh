#!/usr/bin/env bash
# Documents end to end: a QA run writes a drawing; the program opened with it as FILE, given
# relative to the folder it starts in as from a terminal, puts its whole path in the recent list
# of settings.json, and with no unsaved changes a window close ends at once. A later start from
# another folder (as from a menu) shows the drawing's tile on the home screen.
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"
export IVELORN_CONFIG_DIR="$work/config"
cd "$work"  # anything the toolkit writes beside the program stays in the scratch folder
drawing="$work/Sketch.ivelorn"

printf 'new:200,100\ncolor:#0000ff\nfill:100,50\nsave:%s\n' "$drawing" >"$work/write.qa"
IVELORN_LOG=warn "$ivelorn" --qa "@$work/write.qa" 2>"$work/stderr"
[ -s "$drawing" ] || fail "the QA run wrote no drawing"

IVELORN_LOG=warn "$ivelorn" ./Sketch.ivelorn 2>"$work/stderr" &
pid=$!
win=$(wait_for_window "$pid")
# The blue 200 x 100 drawing in the middle of the window: it is open and drawn.
wait_shown 600 420 680 450 'b > 200 and r < 60 and g < 60' 2400
x11_window close "$win"
wait_for_exit "$pid"
pid=
[ "$status" = 0 ] || fail "exit status $status"
grep -q "\"$(pwd -P)/Sketch.ivelorn\"" "$work/config/settings.json" ||
  fail "recent list: $(grep -A3 '"recent"' "$work/config/settings.json")"
[ ! -e "$work/config/recovery.ivelorn" ] || fail "a recovery file appeared"

# From the root folder: the home screen's first recent tile (its picture at about 120, 384 of
# the window without a recovery card) shows the blue drawing.
printf 'wait:3\nshot:%s\nquit\n' "$work/home.png" >"$work/home.qa"
(cd / && IVELORN_LOG=warn "$ivelorn" --qa "@$work/home.qa" 2>"$work/stderr")
blue=$("$python" "$tests_dir/e2e/png_check.py" count "$work/home.png" 36 300 204 470 \
  'b > 200 and r < 60 and g < 60')
[ "$blue" -gt 5000 ] || fail "no recent tile of the drawing after a start from / ($blue blue pixels)"
