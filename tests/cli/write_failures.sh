#!/usr/bin/env bash
# The writes the program makes by itself say when they fail: with a configuration folder where
# nothing can be written, opening a drawing shows "Couldn't save the settings: …" and, a minute
# after a stroke, the autosave shows "Couldn't autosave: …", each naming the file and the cause.
# (The autosave comes after its minute of UI time, so this check takes a little over a minute.)
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"

drawing=$(dirname "$0")/data/paper-300x200.ivelorn
# Below a regular file nothing can be created, not even by root.
touch "$work/file"
config="$work/file/config"
IVELORN_CONFIG_DIR="$config" IVELORN_LOG=warn,ivelorn::input=debug "$ivelorn" "$drawing" \
  2>"$work/stderr" &
pid=$!
win=$(wait_for_window "$pid")
wait_for_line "$work/stderr" "ivelorn::settings\] write $config/settings.json: Not a directory"

# The toast: a light line of text on its dark frame at the bottom centre of the window.
toast() { x11_window until "$win" 340 700 940 800 'r > 200 and g > 200 and b > 200' 100 "$@"; }
toast >/dev/null || fail "no toast for the failed settings write"

# A stroke across the paper (window 490..790 x 336..536), held down a moment at its start.
xdotool mousemove --window "$win" 560 436 mousedown 1
sleep 0.1
for x in $(seq 570 10 720); do xdotool mousemove --window "$win" "$x" 436; done
xdotool mouseup 1
wait_for_line "$work/stderr" 'button 0 release 720.0 436.0 mouse'

# The autosave tries once the minute is up, with no input at all (a loaded machine may take a
# while longer).
tried() {
  grep -q "autosave: write $config/recovery.ivelorn: Not a directory" "$work/stderr" ||
    { kill -0 "$pid" 2>/dev/null || fail "ivelorn ended"; return 1; }
}
end=$((SECONDS + 60 + check_wait))
until tried; do
  [ "$SECONDS" -lt "$end" ] || fail "no autosave within $((60 + check_wait)) s of the stroke"
  sleep 0.2
done
toast >/dev/null || fail "no toast for the failed autosave"
echo "write_failures: ok"
