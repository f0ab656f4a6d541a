#!/usr/bin/env bash
# "bench" paints its strokes in the running program and reports the time they took.
set -euo pipefail
# shellcheck source=lib.bash
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

run_qa "new
bench:50
export:$work/bench.png
quit"
[ "$status" = 0 ] || fail "exit status $status"
grep -q -E -x 'qa: bench 50 strokes in [0-9]+ ms' "$work/qa" || fail "no bench line"
grep -q -E -x 'qa: page faults [0-9]+' "$work/qa" || fail "no page-fault line"
grep -E '^qa: (bench|page faults) ' "$work/qa"
# The strokes run from x 30 to 1830 on rows 40 to 1167 of the 1600 x 1200 drawing (in colour 24, 24, 28 on white).
dark='r < 100 and g < 100 and b < 100'
[ "$(png count "$work/bench.png" 900 0 901 1200 "$dark")" -gt 100 ] || fail "no strokes painted"
echo "bench: ok"
