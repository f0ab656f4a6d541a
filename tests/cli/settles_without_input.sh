#!/usr/bin/env bash
# What changes by itself finishes without input: after Japanese is picked in the menu's language
# list, the screen comes to rest, is the same a second later, and the same as after the pointer
# moved away (the Japanese glyphs are baked between two frames; the frames before show English);
# the save question's scrim fades in fully while nothing moves.
# Real clicks, held 100 ms, and no input at all while the screenshots are taken.
# With SETTLE_SHOTS set to a directory, the screenshots are kept there.
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"
shots=${SETTLE_SHOTS:-$work}
mkdir -p "$shots" "$work/config"
printf '{"lang": "En"}\n' >"$work/config/settings.json"

drawing=$(dirname "$0")/data/paper-300x200.ivelorn
IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn,ivelorn::ui=debug,ivelorn::input=debug \
  "$ivelorn" "$drawing" 2>"$work/stderr" &
pid=$!
win=$(wait_for_window "$pid")
xdotool windowfocus "$win" || true

rgb() { x11_window pixel "$win" "$1" "$2"; }
same() { "$python" "$tests_dir/e2e/png_check.py" same "$1" "$2"; }
click() {
  xdotool mousemove --window "$win" "$1" "$2"
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
}
# Waits until pixel ($1, $2) is not the colour $3 ("R G B").
changed() { [ "$(rgb "$1" "$2")" != "$3" ]; }
wait_changed() { until_done changed "$@" || fail "pixel $1,$2 stayed $3"; }
# at_rest NAME: takes screenshots a second apart, without input, until two in a row are the same;
# the last is $shots/NAME.png. A busy machine draws slowly, but the screen must come to rest.
at_rest() {
  local end=$((SECONDS + check_wait))
  x11_window shot "$win" "$shots/$1.png" >/dev/null
  while :; do
    sleep 1  # a second without input
    cp "$shots/$1.png" "$work/before.png"
    x11_window shot "$win" "$shots/$1.png" >/dev/null
    same "$work/before.png" "$shots/$1.png" && return 0
    [ "$SECONDS" -lt "$end" ] || fail "the screen went on changing without input ($1)"
  done
}

# The first frame: the paper in the middle of the window.
wait_shown 640 436 641 437 'r == 255 and g == 255 and b == 255' 1

# The menu sheet opens under its button at (58, 26); its language box is its last row, and the
# list opens upwards from it with 日本語 fourth (after the system setting, English and Korean).
empty=$(rgb 100 787)
click 58 26
wait_changed 100 787 "$empty"
box=$(rgb 137 590)
click 188 787
wait_changed 137 590 "$box"
click 137 590
# Building the Japanese glyphs takes a moment (the log says when); then the screen comes to rest.
wait_for_line "$work/stderr" "glyph atlas built (generation 2,"
at_rest language
# The pointer moved to an empty part of the toolbar draws a frame: the screen at rest after it is
# the one before (the old glyphs would differ).
xdotool mousemove --window "$win" 420 26
wait_for_line "$work/stderr" 'ivelorn::input\] move 420.0 26.0'
at_rest language-moved
same "$shots/language.png" "$shots/language-moved.png" ||
  fail "the screen after the language change was not the settled one (old glyphs?)"

# A stroke makes the drawing modified; Gallery then asks the save question over a scrim. The
# white paper under the scrim fades to the full scrim's shade with no input, and stays there.
xdotool key Escape
xdotool mousemove --window "$win" 520 360 mousedown 1
for i in $(seq 1 10); do
  xdotool mousemove --window "$win" $((520 + 10 * i)) $((360 + 5 * i))
  sleep 0.02
done
xdotool mouseup 1
paper=$(rgb 770 520)
click 25 26
wait_changed 770 520 "$paper"
x11_window until "$win" 770 520 771 521 'r <= 185' 1 "$check_wait" >/dev/null ||
  fail "the scrim stopped half-way: white became $(rgb 770 520)"
at_rest scrim
read -r r _ _ <<<"$(rgb 770 520)"
[ "$r" -le 185 ] || fail "the scrim went back: white became $(rgb 770 520)"
kill_tree "$pid"
pid=
echo "settles_without_input: ok"
