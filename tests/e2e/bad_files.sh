#!/usr/bin/env bash
# Bad files never end the program: a settings.json that is a folder, garbage, a symlink loop or
# unreadable lets it start, logs a warning and survives (kept as settings.json.bad or left as it
# was); folders and FIFOs given as a drawing, a reference image or the QA script give an error
# with its cause and no hang.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# run_with_config SETUP: a fresh configuration folder prepared by the shell code SETUP, then a
# short script that paints and exports, so the program surely started and reached its exit.
run_with_config() {
  rm -rf "$work/config" "$work/out.png"
  mkdir -p "$work/config"
  (cd "$work/config" && eval "$1")
  printf '%s\n' "new:40,30" "stroke:5,5,35,25" "export:$work/out.png" "quit" >"$work/script.qa"
  status=0
  IVELORN_CONFIG_DIR="$work/config" IVELORN_LOG=warn \
    timeout --kill-after=5 "$run_limit" "$ivelorn" --qa "@$work/script.qa" 2>"$work/stderr" || status=$?
  [ "$status" = 0 ] || fail "$1: exit status $status: $(tail -n 5 "$work/stderr")"
  grep -q -x -F "qa: wrote $work/out.png" "$work/stderr" || fail "$1: the script did not run"
}

# expect_warning TEXT: the settings warning of the last run mentions TEXT.
expect_warning() {
  grep -q "warning ivelorn::settings\] settings.json.*$1" "$work/stderr" ||
    fail "no warning about settings.json ($1): $(cat "$work/stderr")"
}

run_with_config 'mkdir settings.json'
[ -d "$work/config/settings.json" ] || fail "the settings folder is gone"
expect_warning "is a folder"

run_with_config 'printf "{\"brush\": 3, garbage" >settings.json'
[ "$(cat "$work/config/settings.json.bad")" = '{"brush": 3, garbage' ] ||
  fail "the damaged settings were not kept as settings.json.bad"
expect_warning "settings.json.bad"
[ -f "$work/config/settings.json" ] || fail "no new settings.json written at exit"

run_with_config 'ln -s loop settings.json; ln -s settings.json loop'
[ "$(readlink "$work/config/settings.json")" = loop ] || fail "the symlink loop was replaced"
expect_warning "symbolic links"

if [ "$(id -u)" != 0 ]; then
  run_with_config 'printf "{\"fill_gap\": 5}" >settings.json; chmod 000 settings.json'
  chmod 600 "$work/config/settings.json"
  [ "$(cat "$work/config/settings.json")" = '{"fill_gap": 5}' ] ||
    fail "the unreadable settings were overwritten"
  expect_warning "Permission denied"
fi

# Folders and FIFOs as drawings and as the reference image: an error each, logged with its
# cause, and the program goes on.
mkdir -p "$work/folder.png" "$work/folder.ivelorn"
mkfifo "$work/fifo.ivelorn" "$work/fifo.png"
run_qa "new:40,30
open:$work/folder.png
open:$work/folder.ivelorn
open:$work/fifo.ivelorn
open:$work/fifo.png
refimg:$work/fifo.png
export:$work/after.png
quit"
[ "$status" = 0 ] || fail "opening bad files: exit status $status"
expect_line "qa: wrote $work/after.png"
for name in "folder.png is a folder" "folder.ivelorn is a folder" "fifo.ivelorn is not a regular file" \
  "fifo.png is not a regular file"; do
  grep -q "warning.*Couldn't open.*$name" "$work/stderr" ||
    fail "no logged error '$name': $(cat "$work/stderr")"
done
grep -q "warning.*reference image: Couldn't open $work/fifo.png: .*fifo.png is not a regular file" \
  "$work/stderr" || fail "the reference image's failure is not logged with its cause"

# A folder as the QA script.
status=0
IVELORN_CONFIG_DIR="$work/config" timeout --kill-after=5 "$run_limit" "$ivelorn" --qa "@$work/folder.png" \
  2>"$work/stderr" || status=$?
[ "$status" != 124 ] || fail "--qa @folder hung"
grep -q "qa: cannot read $work/folder.png: folder.png is a folder" "$work/stderr" ||
  fail "--qa @folder: $(cat "$work/stderr")"
echo "bad_files: ok"
