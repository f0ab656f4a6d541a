#!/usr/bin/env bash
# Fails when a program carries a library its level must not reach.
#   links_none_of.sh PROGRAM NAME...
# A NAME ending in "::" is the namespace of a library linked statically (ImGui::), looked for
# among the program's symbols; any other NAME is a shared library (gtk-3 for libgtk-3.so.0),
# looked for in what ldd lists. The program is linked with --no-as-needed, so ldd shows its whole
# link line and not only the libraries whose symbols it happens to use.
set -euo pipefail
program=$1
shift
deps=$(ldd "$program")
symbols=$(nm -C "$program")
status=0
for name in "$@"; do
    if [[ $name == *:: ]]; then
        found=$(grep -F -m 3 " $name" <<<"$symbols" || true)
    else
        found=$(grep -E "^\s*lib${name//./\\.}[-.]" <<<"$deps" || true)
    fi
    if [[ -n $found ]]; then
        echo "$(basename "$program") must not link $name:"
        echo "$found"
        status=1
    fi
done
exit $status
