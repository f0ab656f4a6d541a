#!/usr/bin/env bash
# The main menu and the options bar driven by clicks: a canvas command changes the exported
# picture, "Transparent background" is one undo step, the preferences and tool options reach
# settings.json when the program ends, and the menu shows its Japanese, Korean and Chinese texts.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# sheet_origin BEFORE AFTER: "X Y" of the menu sheet's top-left corner: the box of the pixels in
# the window fill (the dark scheme's) that the sheet brought to the screen, wherever its button
# put it.
sheet_origin() {
  "$python" - "$tests_dir/e2e" "$1" "$2" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
from png_check import read_png
w, h, before = read_png(sys.argv[2])
_, _, after = read_png(sys.argv[3])
fill = (58, 58, 63)
xs, ys = [], []
for y in range(h):
    for x in range(w):
        if after(x, y)[:3] == fill and before(x, y)[:3] != fill:
            xs.append(x)
            ys.append(y)
print(min(xs), min(ys)) if xs else print("none")
EOF
}

run_qa "new:400,300
wait:3
shot:$work/before.png
pop:menu
wait:3
shot:$work/menu.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
read -r sx sy <<<"$(sheet_origin "$work/before.png" "$work/menu.png")"
[ "$sx" != none ] || fail "no menu sheet on the screen"
# The rows' centres below the sheet's top-left corner (8 points of margin, rows 26 high, 2 apart,
# separators 9 high).
at() { echo "$((sx + 60)),$((sy + $1))"; }
rotate_cw=$(at 284)
quickshape=$(at 458)
eyedropper=$(at 486)
transparent=$(at 595)
fingers=$(at 623)
fill_all=$(at 651)
dark=$(at 718)
# The symmetry list opens under its box: Radial 6 is its seventh row of 24.
radial6="$((sx + 110)),$((sy + 433 + 13 + 4 + 6 * 24 + 12))"
symmetry_box="$((sx + 140)),$((sy + 433))"

# The options bar sits at the bottom centre whatever the menu does; its row is centred 38
# points above the window's bottom (820).
run_qa "new:400,300
pop:menu
wait:3
click:$rotate_cw
wait:3
export:$work/rotated.png
pop:menu
wait:3
click:$transparent
wait:3
shot:$work/transparent.png
export:$work/clear.png
undo
export:$work/white.png
click:$quickshape
click:$eyedropper
click:$fingers
click:$fill_all
click:$symmetry_box
wait:3
shot:$work/symmetry.png
click:$radial6
wait:3
shot:$work/toggled.png
click:$dark
wait:3
shot:$work/light.png
pop:none
tool:fill
wait:3
click:537,782
tool:select
wait:3
click:469,782
tool:retouch
wait:3
click:737,782
wait:3
shot:$work/retouch.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
expect_line "qa: wrote $work/rotated.png"
[ "$(png size "$work/rotated.png")" = "300 400" ] || fail "rotated size $(png size "$work/rotated.png")"
[ "$(png pixel "$work/clear.png" 150 200)" = "0 0 0 0" ] ||
  fail "transparent background: $(png pixel "$work/clear.png" 150 200)"
[ "$(png pixel "$work/white.png" 150 200)" = "255 255 255 255" ] ||
  fail "undo of the transparent background: $(png pixel "$work/white.png" 150 200)"

settings="$work/config/settings.json"
for want in '"quickshape": false' '"pick_layer_only": true' '"finger_paints": false' \
  '"fill_all_layers": false' '"theme": "Light"' '"Radial": 6' '"fill_mode": 3' \
  '"select_shape": 3' '"retouch": "Pinch"'; do
  grep -q -F -- "$want" "$settings" || fail "settings.json lacks $want: $(cat "$settings")"
done
# The light scheme's window fill in the sheet.
[ "$(png pixel "$work/light.png" "$((sx + 150))" "$((sy + 4))")" = "255 255 255 255" ] ||
  fail "the menu is not light after Dark was clicked"

# "New canvas…" on an unchanged drawing closes it for the home screen: nothing is left to export.
run_qa "new:400,300
pop:menu
wait:3
click:$(at 21)
wait:3
export:$work/after-new.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
[ ! -e "$work/after-new.png" ] || fail "the drawing stayed open after New canvas"

# The menu in the three languages with their own scripts, scrolled to its end so that the
# language row shows its own name.
for lang in Ja Ko ZhHans; do
  rm -rf "$work/config"
  mkdir -p "$work/config"
  printf '{"lang": "%s"}\n' "$lang" >"$work/config/settings.json"
  printf '%s\n' "new:400,300" "pop:menu" "wait:3" "shot:$work/menu-$lang.png" \
    "scroll:$((sx + 140)),$((sy + 300)),20" "wait:3" "shot:$work/menu-$lang-end.png" "quit" \
    >"$work/script.qa"
  status=0
  IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn \
    timeout --kill-after=5 "$run_limit" "$ivelorn" --qa "@$work/script.qa" 2>"$work/stderr" || status=$?
  [ "$status" = 0 ] || fail "$lang: exit status $status"
  [ -s "$work/menu-$lang-end.png" ] || fail "$lang: no screenshot"
done
if [ -n "${IVELORN_KEEP_SHOTS:-}" ]; then cp "$work"/*.png "$IVELORN_KEEP_SHOTS"/; fi
echo "main_menu: ok"
