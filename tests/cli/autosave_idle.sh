#!/usr/bin/env bash
# The autosave runs in a window left alone: a stroke painted with real pointer input, then no
# input at all, and recovery.ivelorn appears once the minute of the autosave interval is up,
# holding the stroke. (The window draws frames only for input or when asked; this check waits out
# the interval, so it takes a little over a minute.)
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"

drawing=$(dirname "$0")/data/paper-300x200.ivelorn
recovery="$work/config/recovery.ivelorn"
IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn,ivelorn::input=debug "$ivelorn" "$drawing" \
  2>"$work/stderr" &
pid=$!
win=$(wait_for_window "$pid")
# The paper is drawn: its centre is white.
wait_shown 640 436 641 437 'r >= 245 and g >= 245 and b >= 245' 1

# A stroke across the middle of the 300 x 200 paper (window 490..790 x 336..536), held down a
# moment at its start as a hand would.
xdotool mousemove --window "$win" 560 436 mousedown 1
sleep 0.1
for x in $(seq 570 10 720); do xdotool mousemove --window "$win" "$x" 436; done
xdotool mouseup 1
wait_for_line "$work/stderr" 'button 0 release 720.0 436.0 mouse'
painted=$(date +%s)

# From here on no input: the file must come from the idle window by itself, after the minute (a
# loaded machine may take a while longer to write it).
while [ ! -s "$recovery" ] && [ $(($(date +%s) - painted)) -le $((60 + check_wait)) ]; do
  kill -0 "$pid" 2>/dev/null || fail "ivelorn ended"
  sleep 0.2
done
[ -s "$recovery" ] || fail "no recovery.ivelorn within $((60 + check_wait)) s of the stroke"
# The worker writes a temporary file and renames it, so what is there is complete.
kill_tree "$pid"
pid=

"$python" - "$recovery" "$work/layer.png" <<'EOF' || fail "recovery.ivelorn is not a valid drawing"
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    meta = json.loads(z.read("canvas.json"))
    assert (meta["width"], meta["height"]) == (300, 200), meta
    layer = meta["layers"][0]["file"]
    assert layer, "the painted layer has no picture"
    open(sys.argv[2], "wb").write(z.read(layer))
EOF
# The stroke ran along window row 436, canvas row 100, from canvas x 70 to 230.
dark='a > 200 and r < 100 and g < 100 and b < 100'
count=$("$python" "$tests_dir/e2e/png_check.py" count "$work/layer.png" 100 95 200 106 "$dark")
[ "$count" -gt 500 ] || fail "the recovered layer does not hold the stroke ($count dark pixels)"
echo "autosave_idle: ok ($(($(date +%s) - painted)) s after the stroke)"
