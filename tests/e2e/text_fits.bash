# Shared by the two checks that no text is cut (text_fits_*.sh): in each of the ten languages,
# the program watches every frame for glyphs past the edge of what they are drawn in, for the
# stand-ins of glyphs missing from the atlas and for windows whose contents reach past them or
# past the screen (the QA word "overruns"), while the script walks the home screen with the
# reference window, the toolbar, the flip-book bar, the options bars of the three tools that have
# one, every popup sheet (the menu scrolled to its end, its drop-down boxes showing a symmetry and
# the language; the brushes sheet with the presets' names), two adjustment dialogs, the transform
# bar, the canvas-size dialog and the save question. Then the menu once more in a run of its own
# per language, which comes from the locale: the language box shows "Use system setting".
# Source lib.bash first.

languages="En Ko Ja ZhHans ZhHant De Es Fr It Pt"
locales="en_US ko_KR ja_JP zh_CN zh_TW de_DE es_ES fr_FR it_IT pt_BR"

# expect_fits SIZE NAME...: the standard error holds one report per name, in their order, each at
# SIZE and of nothing cut.
expect_fits() {
  local size=$1 reports
  shift
  reports=$(grep -c "^qa: overruns [0-9]* " "$work/stderr" || true)
  [ "$reports" = $# ] || fail "$reports reports instead of $#"
  paste <(printf '%s\n' "$@") <(grep "^qa: overruns [0-9]* " "$work/stderr") |
    while read -r name _ _ count shown; do
      [ "$shown" = "$size" ] || fail "$name: the window was $shown, not $size"
      if [ "$count" != 0 ]; then
        grep "^qa: overrun " "$work/stderr" >&2
        fail "$name at $size: $count texts cut"
      fi
    done
}

# check_text_fits W H: one run through all languages in a window of W x H points.
check_text_fits() {
  local size="$1x$2" lang
  {
    printf '%s\n' "new:64,64" "export:$work/reference.png" "window:$1,$2" "overruns:watch"
    for lang in $languages; do
      # The menu sheet lies under its button near the top-left corner at any size.
      printf '%s\n' "lang:$lang" home "refimg:$work/reference.png" new:800,600 \
        stroke:100,100,500,400 flipbook tool:select selshape:3 sym:r12 pop:menu scroll:150,300,40 \
        tool:fill pop:layers tool:retouch pop:brushes pop:color pop:adjust pop:none filter:hue \
        filter:cancel filter:noise filter:cancel tool:transform xf:cancel canvasdialog \
        click:25,26 key:Escape overruns
    done
    echo quit
  } >"$work/script.qa"
  mkdir -p "$work/config"
  status=0
  IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn \
    timeout --kill-after=5 "$run_limit" "$ivelorn" --qa "@$work/script.qa" 2>"$work/stderr" || status=$?
  [ "$status" = 0 ] || fail "exit status $status"
  grep "^qa: unknown" "$work/stderr" && fail "a QA word was not known"
  # One report per language, in the order of the list, each at the size asked for.
  # shellcheck disable=SC2086  # one name per language
  expect_fits "$size" $languages

  # With no language chosen, the locale's: a fresh configuration per run.
  local locale
  printf '%s\n' "window:$1,$2" "overruns:watch" new:800,600 pop:menu scroll:150,300,40 \
    overruns quit >"$work/script.qa"
  for locale in $locales; do
    rm -rf "$work/config"
    mkdir -p "$work/config"
    status=0
    LC_ALL=$locale.UTF-8 IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn \
      timeout --kill-after=5 "$run_limit" "$ivelorn" --qa "@$work/script.qa" 2>"$work/stderr" || status=$?
    [ "$status" = 0 ] || fail "$locale: exit status $status"
    expect_fits "$size" "$locale"
  done
}
