#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop finds there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
app=com.venkabrook.ivelorn
for f in bin/ivelorn share/applications/$app.desktop share/mime/packages/$app.xml \
         share/icons/hicolor/16x16/apps/$app.png share/icons/hicolor/1024x1024/apps/$app.png; do
  [ -s "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/$app.desktop"
[ "$(/usr/bin/identify -format '%w' "$prefix/share/icons/hicolor/256x256/apps/$app.png")" = 256 ]
grep -q 'pattern="\*.ivelorn"' "$prefix/share/mime/packages/$app.xml"
echo "install: ok"
