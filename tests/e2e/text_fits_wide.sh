#!/usr/bin/env bash
# No text is cut in any of the ten languages at the window's start size, 1280 x 820 (see
# text_fits.bash).
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
# shellcheck source=text_fits.bash
source "$(dirname "$0")/text_fits.bash"
in_xvfb "$0" "$@"
check_text_fits 1280 820
echo "text_fits_wide: ok"
