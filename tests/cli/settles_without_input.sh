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
IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn,ivelorn::ui=debug "$ivelorn" "$drawing" \
  2>"$work/stderr" &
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
# Waits up to 10 s until pixel ($1, $2) is not the colour $3 ("R G B").
wait_changed() {
  for _ in $(seq 100); do
    [ "$(rgb "$1" "$2")" != "$3" ] && return 0
    sleep 0.1
  done
  fail "pixel $1,$2 stayed $3"
}

# The first frame: the paper in the middle of the window.
for _ in $(seq 100); do
  [ "$(rgb 640 436)" = "255 255 255" ] && break
  sleep 0.1
done
[ "$(rgb 640 436)" = "255 255 255" ] || fail "no paper in the window"

# The menu sheet opens under its button at (58, 26); its language box is its last row, and the
# list opens upwards from it with 日本語 fourth (after the system setting, English and Korean).
empty=$(rgb 100 787)
click 58 26
wait_changed 100 787 "$empty"
box=$(rgb 137 590)
click 188 787
wait_changed 137 590 "$box"
click 137 590
# Building the Japanese glyphs takes a moment (the log says when), then a second without input.
# A busy machine draws the frames after it slowly: the screen must come to rest within 10 s.
wait_for_line "$work/stderr" "glyph atlas built (generation 2,"
x11_window shot "$win" "$shots/language-1.png" >/dev/null
for _ in $(seq 10); do
  sleep 1
  x11_window shot "$win" "$shots/language-2.png" >/dev/null
  same "$shots/language-1.png" "$shots/language-2.png" && break
  cp "$shots/language-2.png" "$shots/language-1.png"
done
same "$shots/language-1.png" "$shots/language-2.png" ||
  fail "the screen went on changing without input after the language change"
xdotool mousemove --window "$win" 420 26  # an empty part of the toolbar
sleep 1
x11_window shot "$win" "$shots/language-moved.png" >/dev/null
same "$shots/language-2.png" "$shots/language-moved.png" ||
  fail "the screen after the language change was not the settled one (old glyphs?)"

# A stroke makes the drawing modified; Gallery then asks the save question over a scrim. The
# white paper under the scrim, a second and two seconds later, is the full scrim's shade.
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
sleep 1
x11_window shot "$win" "$shots/scrim-1s.png" >/dev/null
first=$(rgb 770 520)
sleep 1
second=$(rgb 770 520)
[ "$first" = "$second" ] || fail "the scrim went on changing without input: $first, then $second"
read -r r _ _ <<<"$second"
[ "$r" -le 185 ] || fail "the scrim stopped half-way: white became $second"
kill_tree "$pid"
pid=
echo "settles_without_input: ok"
