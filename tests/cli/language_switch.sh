#!/usr/bin/env bash
# A change to each East Asian language in the menu's language list, by real clicks held 100 ms,
# with the Select tool active:
#   - no frame from the click on shows the stand-in ("?") of a glyph the atlas lacks: the
#     program's trace counts them in every frame it draws, and the screenshots taken from the
#     moment of the click on are kept for a person to look at (LANGUAGE_SHOTS=DIR keeps them);
#   - the options bar takes the width of its new labels without any input: once the program draws
#     no more frames by itself, the bar is the one drawn after the pointer has moved.
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"
shots=${LANGUAGE_SHOTS:-$work/shots}
mkdir -p "$shots"
drawing=$(dirname "$0")/data/paper-300x200.ivelorn

white='r > 245 and g > 245 and b > 245'
sheet='r == 58 and g == 58 and b == 63' # window_bg of the dark scheme
idle='ivelorn::window\] frame drawn, none follows'

# The number of lines of the program's standard error so far.
log_lines() { wc -l <"$work/stderr"; }
# Waits for a line matching $2 after the first $1 lines of the standard error.
line_after() {
  grep -q -- "$2" <(tail -n +"$(($1 + 1))" "$work/stderr") ||
    { kill -0 "$pid" 2>/dev/null || fail "ivelorn ended"; return 1; }
}
wait_for_line_after() {
  until_done line_after "$@" || fail "no line matching '$2' after line $1 within $check_wait s"
}
# The options bar's band of screenshot $1 (right of the menu sheet), as raw pixels' checksum.
bar_of() { /usr/bin/convert "$1" -crop 950x120+330+700 +repage rgb:- | md5sum; }
# Takes screenshot $1 once the screen stops changing: two shots in a row alike.
shot_at_rest() {
  local end=$((SECONDS + check_wait))
  x11_window shot "$win" "$1" >/dev/null
  while [ "$SECONDS" -lt "$end" ]; do
    x11_window shot "$win" "$work/again.png" >/dev/null
    cmp -s "$1" "$work/again.png" && return 0
    mv "$work/again.png" "$1"
  done
  fail "the screen went on changing: $1"
}

# switch_to NAME Y: from English, picks the list's entry at height Y (the list opens upwards
# from the language box, the system setting first, then English, 한국어, 日本語, 简体中文, 繁體中文).
switch_to() {
  local name=$1 y=$2 before at shooter
  rm -rf "$work/config"
  mkdir -p "$work/config"
  printf '{"lang": "En"}\n' >"$work/config/settings.json"
  IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn,ivelorn::ui=debug,ivelorn::input=debug,ivelorn::window=debug \
    "$ivelorn" "$drawing" 2>"$work/stderr" &
  pid=$!
  win=$(wait_for_window "$pid")
  wait_shown 600 400 680 440 "$white" 3200

  # The Select tool (seventh of the tool buttons from x 884, 34 apart) brings the options bar.
  click_held 1103 26
  wait_shown 1088 13 1118 39 'b > g + 20' 100
  wait_shown 400 770 880 790 "$sheet" 400
  # The menu sheet under its button; its language box is its last row.
  click_held 58 26
  wait_shown 60 700 300 720 "$sheet" 1000
  click_held 188 787
  # The list is open when its chosen entry, English, shows in the accent.
  wait_shown 120 537 250 549 'b > r + 40' 500
  # Pointed at first, as a person does: the entry lights up.
  before=$(x11_window pixel "$win" 250 "$y")
  xdotool mousemove --window "$win" 160 "$y"
  lit() { [ "$(x11_window pixel "$win" 250 "$y")" != "$before" ]; }
  until_done lit || fail "$name: the entry never lit up"

  # Screenshots from the moment of the click until the program draws no more by itself.
  (
    n=0
    while :; do
      x11_window shot "$win" "$shots/$name-$(printf %03d $n).png" >/dev/null 2>&1 || true
      n=$((n + 1))
    done
  ) &
  shooter=$!
  at=$(log_lines)
  xdotool mousedown 1 sleep 0.1 mouseup 1
  wait_for_line_after "$at" 'button 0 release'
  wait_for_line_after "$at" 'glyph atlas built (generation 2,'
  at=$(grep -n 'glyph atlas built (generation 2,' "$work/stderr" | cut -d: -f1)
  wait_for_line_after "$at" "$idle"
  shot_at_rest "$shots/$name-rest.png"
  kill "$shooter"
  wait "$shooter" 2>/dev/null || true
  if grep 'missing glyphs drawn' "$work/stderr" >&2; then
    fail "$name: a frame showed the stand-in of a missing glyph"
  fi
  # The screen at rest is the one a moving pointer brings: the bar had its width already.
  at=$(log_lines)
  xdotool mousemove --window "$win" 420 26 # an empty part of the toolbar
  wait_for_line_after "$at" 'move 420.0 26.0'
  wait_for_line_after "$at" "$idle"
  shot_at_rest "$shots/$name-moved.png"
  [ "$(bar_of "$shots/$name-rest.png")" = "$(bar_of "$shots/$name-moved.png")" ] ||
    fail "$name: the options bar changed only once the pointer moved"
  kill_tree "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

switch_to ko 566
switch_to ja 590
switch_to zh-Hans 614
switch_to zh-Hant 638
echo "language_switch: ok"
