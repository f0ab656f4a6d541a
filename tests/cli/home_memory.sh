#!/usr/bin/env bash
# At the home screen the program holds no tile memory touched ahead of time: it is touched in the
# background when a drawing is created, and the resident memory grows then by most of the
# 128 MiB (so the home screen stays small, and the first strokes still find their memory ready).
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"

# The home screen holds for 300 frames (about five seconds), and the program is stopped while its
# memory is read, before the new drawing starts the warming. Should the frames have gone by before
# this script could look (a loaded machine may keep it waiting), it runs again.
printf '%s\n' "wait:300" "new:800,600" "wait:1000000" >"$work/script.qa"
mkdir -p "$work/config"
rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$pid/status"; }
home=
for _ in $(seq 5); do
  IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn "$ivelorn" --qa "@$work/script.qa" \
    2>"$work/stderr" &
  pid=$!
  wait_for_line "$work/stderr" '^qa: wait:300$'
  kill -STOP "$pid"
  if ! grep -q '^qa: new:' "$work/stderr"; then
    home=$(rss)
    kill -CONT "$pid"
    break
  fi
  kill_tree "$pid"
  wait "$pid" 2>/dev/null || true
done
[ -n "$home" ] || fail "the home screen's memory was never read before the new drawing"
wait_for_line "$work/stderr" '^qa: new:800,600$'
grown_by() { [ "$(rss)" -ge $((home + $1)) ] || { kill -0 "$pid" 2>/dev/null || fail "ivelorn ended"; return 1; }; }
until_done grown_by $((100 * 1024)) || true
grown=$(( $(rss) - home ))
[ "$grown" -ge $((100 * 1024)) ] || fail "the new drawing's tile memory grew $grown kB (home $home kB)"
echo "home_memory: ok (home $((home / 1024)) MiB, +$((grown / 1024)) MiB with a drawing)"
