#!/usr/bin/env bash
# A program killed (SIGKILL) in the middle of a save and of an export leaves its temporary beside
# the file; the next start removes it, also in an export folder that holds no recent file, and
# those in the configuration folder, while a running program's temporary stays. The drawing
# itself is whole.
set -euo pipefail
# shellcheck source=lib/window.bash
source "$(dirname "$0")/lib/window.bash"
in_xvfb "$0" "$@"
export IVELORN_CONFIG_DIR="$work/config"
export GSETTINGS_BACKEND=memory
cd "$work"
drawing="$work/d.ivelorn"

# A drawing of incompressible noise, so that writing it takes a while; opening it puts it in
# the recent list.
printf '%s\n' "new:3000,3000" "color:#4080c0" "fill:100,100" "filter:noise,1" "filter:apply" \
  "save:$drawing" "open:$drawing" "quit" >"$work/make.qa"
IVELORN_LOG=warn timeout --kill-after=5 "$run_limit" "$ivelorn" --qa "@$work/make.qa" 2>"$work/stderr"
[ -s "$drawing" ] || fail "no drawing written"
grep -q "\"$drawing\"" "$work/config/settings.json" || fail "the drawing is not a recent file"
cp "$drawing" "$work/before.ivelorn"

# kill_while_writing WORD TARGET: runs a script that writes TARGET (save or export) over and over
# and kills the program the moment a temporary of TARGET's name is there; retries until one is
# left behind. Each start removes what the run before left (logged to $work/log).
kill_while_writing() {
  local word=$1 target=$2 stem
  stem="${target%.*}"
  {
    echo "open:$drawing"
    for _ in $(seq 40); do echo "$word:$target"; done
    echo "quit"
  } >"$work/write.qa"
  for _ in $(seq 5); do
    IVELORN_LOG=info "$ivelorn" --qa "@$work/write.qa" 2>>"$work/log" &
    pid=$!
    "$python" - "$stem.ivelorn-tmp-" "$pid" "$run_limit" <<'EOF'
import glob, os, signal, sys, time
prefix, pid = sys.argv[1], int(sys.argv[2])
end = time.time() + float(sys.argv[3])
while time.time() < end:
    if glob.glob(glob.escape(prefix) + "*"):
        os.kill(pid, signal.SIGKILL)
        break
    time.sleep(0.001)
EOF
    wait "$pid" 2>/dev/null || true
    pid=
    compgen -G "$stem.ivelorn-tmp-*" >/dev/null && return 0
  done
  fail "no $word was killed while its temporary was there"
}
kill_while_writing save "$drawing"
kill_while_writing export "$work/e.png"
mkdir "$work/out"
kill_while_writing export "$work/out/e.png"
cmp -s "$drawing" "$work/before.ivelorn" || fail "the killed save damaged the drawing"

# What an autosave or a settings write of an ended program left, and a running program's.
sleep 0.01 &
ended=$!
wait "$ended"
touch "$work/config/recovery.ivelorn-tmp-$ended-1" "$work/config/settings.ivelorn-tmp-$ended-2"
touch "$work/config/settings.ivelorn-tmp-$$-1"
ls "$work" "$work/out" "$work/config" >"$work/left"

# The next start tidies up, off the main thread: wait for it.
IVELORN_LOG=info "$ivelorn" 2>>"$work/log" &
pid=$!
wait_for_window "$pid" >/dev/null
left_over() {
  compgen -G "$work/*.ivelorn-tmp-*" || true
  compgen -G "$work/out/*.ivelorn-tmp-*" || true
  compgen -G "$work/config/*.ivelorn-tmp-$ended-*" || true
}
tidied() { [ -z "$(left_over)" ]; }
until_done tidied || true
left=$(left_over)
[ -z "$left" ] || fail "temporaries left after the start: $left (before: $(cat "$work/left"))"
[ -e "$work/config/settings.ivelorn-tmp-$$-1" ] || fail "a running program's temporary was removed"
for name in d e out/e config/recovery config/settings; do
  grep -q "info ivelorn::files\] removed $work/$name.ivelorn-tmp-" "$work/log" ||
    fail "the removal of $name's temporary is not logged: $(cat "$work/log")"
done
kill_tree "$pid"
pid=
echo "stale_temporaries: ok"
