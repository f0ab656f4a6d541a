#!/usr/bin/env bash
# At the home screen the program holds no tile memory touched ahead of time: it is touched in the
# background when a drawing is created, and the resident memory grows then by most of the
# 128 MiB (so the home screen stays small, and the first strokes still find their memory ready).
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"

# The home screen holds for 300 frames (about five seconds): time to read its memory, under load too,
# before the new drawing starts the warming.
printf '%s\n' "wait:300" "new:800,600" "wait:1000000" >"$work/script.qa"
mkdir -p "$work/config"
IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn "$ivelorn" --qa "@$work/script.qa" \
  2>"$work/stderr" &
pid=$!
rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$pid/status"; }

wait_for_line "$work/stderr" '^qa: wait:300$'
home=$(rss)
! grep -q '^qa: new:' "$work/stderr" || fail "the home screen's memory was read after the new drawing"
wait_for_line "$work/stderr" '^qa: new:800,600$'
for _ in $(seq 200); do
  [ "$(rss)" -ge $((home + 100 * 1024)) ] && break
  kill -0 "$pid" 2>/dev/null || fail "ivelorn ended"
  sleep 0.1
done
grown=$(( $(rss) - home ))
[ "$grown" -ge $((100 * 1024)) ] || fail "the new drawing's tile memory grew $grown kB (home $home kB)"
echo "home_memory: ok (home $((home / 1024)) MiB, +$((grown / 1024)) MiB with a drawing)"
