#!/usr/bin/env bash
# A WebP export through the real Export dialog (Ctrl+E, a path typed, Return) runs on a worker:
# "Saving…" shows in the window's bottom-right corner while it runs and goes when it is done, and
# the file is a lossless WebP of exactly the drawing's pixels.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# A 4096 x 2048 drawing of grey noise, long enough to encode that the label is seen.
printf '%s\n' "new:4096,2048" "color:#808080" "fill:10,10" "filter:noise,0.6" "filter:apply" \
  "export:$work/ref.png" "wait:1000000" >"$work/script.qa"
mkdir -p "$work/config"
IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn \
  "$ivelorn" --qa "@$work/script.qa" 2>"$work/stderr" &
pid=$!
disown "$pid"  # ended by the clean-up at exit, without a job notice

ready() { grep -q '^qa: wait:1000000' "$work/stderr"; }
dialog() { xdotool search --onlyvisible --name '^Export…$' 2>/dev/null | head -n 1; }
dialog_shown() { [ -n "$(dialog)" ]; }
# Pixels of the label's corner (the 1280 x 820 window sits at the screen's top-left) that are
# lighter than the dark background: the text "Saving…".
label_pixels() {
  import -window root -crop 150x24+1114+786 +repage "PNG24:$work/corner.png"
  png count "$work/corner.png" 0 0 150 24 "r > 90 and g > 90 and b > 90"
}
saving_shown() { [ "$(label_pixels)" -gt 20 ]; }
saving_gone() { [ -s "$work/a.webp" ] && [ "$(label_pixels)" -lt 5 ]; }

until_true ready || fail "the drawing was never ready"
[ "$(label_pixels)" -lt 5 ] || fail "the corner is not empty before the export"
# The pointer over the window's title text, where a key goes to the window without a click.
xdotool mousemove 640 20
xdotool key ctrl+e
until_true dialog_shown || fail "no Export dialog"
xdotool windowfocus "$(dialog)" || true
# The name field has the focus in a save dialog; a full path there chooses the folder too.
xdotool key ctrl+a
xdotool type --delay 5 "$work/a.webp"
xdotool key Return
until_true saving_shown || fail "no \"Saving…\" while the export runs"
until_true saving_gone || fail "\"Saving…\" stayed after the export"

webpinfo "$work/a.webp" >"$work/webp.info" || fail "webpinfo rejects the file"
grep -q 'Format: Lossless (2)' "$work/webp.info" || fail "not lossless"
dwebp "$work/a.webp" -o "$work/a.png" 2>/dev/null || fail "dwebp cannot decode the file"
[ "$(compare -metric AE "$work/a.png" "$work/ref.png" null: 2>&1)" = 0 ] ||
  fail "the WebP's pixels differ from the PNG export's"
echo "export_saving: ok"
