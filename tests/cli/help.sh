#!/usr/bin/env bash
# The help requests print the usage line and end without a window.
set -euo pipefail
ivelorn=$1
want="usage: ivelorn [FILE] [--qa SCRIPT] | --make-icons DIR"
for args in "--help" "help" "picture.png --help"; do
  # shellcheck disable=SC2086
  out=$(env -u DISPLAY "$ivelorn" $args)
  [ "$out" = "$want" ] || { echo "ivelorn $args printed: $out"; exit 1; }
done
echo "help: ok"
