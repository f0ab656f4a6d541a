#!/usr/bin/env bash
# No text is cut in any of the ten languages at the window's smallest size, 760 x 520 (see
# text_fits.bash).
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
# shellcheck source=text_fits.bash
source "$(dirname "$0")/text_fits.bash"
in_xvfb "$0" "$@"
check_text_fits 760 520
echo "text_fits_narrow: ok"
