#!/usr/bin/env bash
# When no OpenGL context can be made the program warns once, runs itself again on the software
# renderer, and that copy draws; with a back-end already chosen it fails with the error instead.
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"

# The zink driver needs Vulkan, which Xvfb lacks: Mesa cannot make a context with it.
MESA_LOADER_DRIVER_OVERRIDE=zink IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn \
  "$ivelorn" 2>"$work/stderr" &
pid=$!
wait_for_line "$work/stderr" 'relaunching with software'
# The first copy's window is gone once the second copy starts.
relaunched() { pgrep -P "$pid" >/dev/null || { kill -0 "$pid" 2>/dev/null || fail "ended without a relaunched copy"; return 1; }; }
until_done relaunched || true
child=$(pgrep -P "$pid") || fail "no relaunched copy runs"
win=$(wait_for_window "$child")
wait_drawn "$win"
x11_window close "$win"
wait_for_exit "$pid"
pid=
[ "$status" = 0 ] || fail "exit status $status"
warnings=$(grep -c 'GPU backend failed (.*); relaunching with software' "$work/stderr" || true)
[ "$warnings" = 1 ] || fail "$warnings fallback warnings"
grep -q 'ivelorn::gui' "$work/stderr" || fail "warning not on target ivelorn::gui"

# A back-end already chosen: no second relaunch, the error line and status 1.
status=0
MESA_LOADER_DRIVER_OVERRIDE=zink IVELORN_GPU_BACKEND=opengl IVELORN_CONFIG_DIR="$work/config" \
  timeout "$run_limit" "$ivelorn" 2>"$work/stderr2" || status=$?
[ "$status" = 1 ] || fail "status $status with the back-end set"
grep -q '^Error: cannot create an OpenGL 3.2 context$' "$work/stderr2" ||
  fail "error line: $(cat "$work/stderr2")"
grep -q '^Caused by:$' "$work/stderr2" || fail "no causes: $(cat "$work/stderr2")"
! grep -q 'relaunching' "$work/stderr2" || fail "relaunched although the back-end was set"
echo "gpu_fallback: ok"
