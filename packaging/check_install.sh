#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop finds there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
app=com.venkabrook.ivelorn
entry=$prefix/share/applications/$app.desktop
fail() { echo "$*"; exit 1; }
for f in bin/ivelorn share/applications/$app.desktop share/mime/packages/$app.xml \
         share/icons/hicolor/16x16/apps/$app.png share/icons/hicolor/48x48/apps/$app.png \
         share/icons/hicolor/512x512@2/apps/$app.png; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
desktop-file-validate "$entry"
grep -q 'pattern="\*.ivelorn"' "$prefix/share/mime/packages/$app.xml"
# The command line opens one file, so the entry asks for one per start.
grep -qx 'Exec=ivelorn %f' "$entry" || fail "entry: $(grep '^Exec=' "$entry")"

# Every icon sits in a folder the hicolor theme lists (a desktop looks in no other) and has the
# pixels of that folder's size and scale.
theme=/usr/share/icons/hicolor/index.theme
folders=$(sed -n 's/^Directories=//p' "$theme" | tr ',' '\n')
cd "$prefix/share/icons/hicolor"
for icon in */apps/"$app".png; do
  folder=${icon%/"$app".png}
  grep -qx "$folder" <<<"$folders" || fail "the hicolor theme has no folder $folder"
  size=${folder%%x*}
  scale=1
  [[ $folder == *@2/* ]] && scale=2
  side=$((size * scale))
  [ "$(/usr/bin/identify -format '%w %h' "$icon")" = "$side $side" ] || fail "$icon is not $side px"
done
cd - >/dev/null

# A desktop with this prefix as the user's data folder offers the program for every type the
# entry names, and knows the native document by its extension. The caches are what a package's
# triggers build after installing.
export XDG_DATA_HOME=$prefix/share XDG_CONFIG_HOME=$prefix/config PATH=$prefix/bin:$PATH
update-desktop-database "$prefix/share/applications"
update-mime-database "$prefix/share/mime"
types=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d')
grep -qx image/png <<<"$types" || fail "the entry does not offer PNG"
for type in $types; do
  apps=$(gio mime "$type")
  grep -q "^\s*$app.desktop$" <<<"$apps" || fail "not offered for $type: $apps"
done
{ printf 'PK\5\6'; head -c 18 /dev/zero; } >"$prefix/a.ivelorn"  # an empty zip archive
info=$(gio info -a standard::content-type "$prefix/a.ivelorn")
grep -q "content-type: application/x-ivelorn$" <<<"$info" || fail "a.ivelorn: $info"
echo "install: ok"
