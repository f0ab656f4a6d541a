#!/usr/bin/env bash
# The workspace frame: the toolbar band over the canvas with its title, and no chrome at all while
# the interface is hidden.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

run_qa "new:1920,1080
view:zoom,0.5
view:rot,350
view:flip
wait:3
shot:$work/toolbar.png
hideui
wait:3
shot:$work/hidden.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: shot $work/toolbar.png"
# IVELORN_KEEP_SHOTS=DIR keeps the screenshots for a person to look at.
[ -z "${IVELORN_KEEP_SHOTS:-}" ] || cp "$work"/*.png "$IVELORN_KEEP_SHOTS"/
echo "toolbar: ok"
