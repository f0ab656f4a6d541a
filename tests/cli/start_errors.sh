#!/usr/bin/env bash
# Start failures print "Error: " (and the causes) and end with status 1.
set -euo pipefail
ivelorn=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

check() {  # check NAME STATUS STDERR-FILE FIRST-LINE
  [ "$2" = 1 ] || { echo "$1: status $2"; exit 1; }
  head -n 1 "$3" | grep -q -x -- "$4" || { echo "$1: stderr: $(cat "$3")"; exit 1; }
}

set +e
env -u DISPLAY -u WAYLAND_DISPLAY IVELORN_CONFIG_DIR="$work/config" "$ivelorn" 2>no_display
status=$?
set -e
check "no display" "$status" no_display "Error: cannot open the display"
grep -q -x "Caused by:" no_display || { echo "no display: no causes"; exit 1; }

# A folder that cannot be made (a regular file of that name): nothing is written.
echo "not a folder" >out
set +e
env -u DISPLAY "$ivelorn" --make-icons out 2>icons
status=$?
set -e
check "make-icons" "$status" icons "Error: cannot write the icons into out"
[ "$(cat out)" = "not a folder" ] || { echo "make-icons wrote something"; exit 1; }
[ -z "$(ls -A | grep -v -x -e out -e icons -e no_display)" ] || { echo "make-icons left files"; exit 1; }
echo "start_errors: ok"
