#!/usr/bin/env bash
# The desktop entry, the metainfo and the icons name one another: checks that they agree and that
# every icon has the size its folder promises.
#
#   packaging/check-desktop-files.sh PACKAGING_DIR
set -euo pipefail
cd "$1"
id=io.nookery.Nookery
fail=0
problem() { echo "check-desktop-files: $*" >&2; fail=1; }

entry=$id.desktop
meta=$id.metainfo.xml
[[ $(sed -n 's/^Icon=//p' "$entry") == "$id" ]] || problem "$entry: Icon is not $id"
[[ $(sed -n 's/^Exec=//p' "$entry" | cut -d' ' -f1) == nookery ]] || problem "$entry: Exec does not start nookery"
grep -q "<id>$id</id>" "$meta" || problem "$meta: id is not $id"
grep -q "<launchable type=\"desktop-id\">$entry</launchable>" "$meta" || problem "$meta: launchable is not $entry"
grep -q '<binary>nookery</binary>' "$meta" || problem "$meta: provides no nookery binary"

[[ -s icons/hicolor/scalable/apps/$id.svg ]] || problem "no scalable icon"
# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*2^24+$2*2^16+$3*2^8+$4, $5*2^24+$6*2^16+$7*2^8+$8 }'; }
for size in 16 22 24 32 48 64 128 256 512; do
  icon=icons/hicolor/${size}x${size}/apps/$id.png
  if [[ ! -f $icon ]]; then
    problem "no $icon"
  elif [[ $(head -c 8 "$icon" | od -An -tx1 | tr -d ' ') != 89504e470d0a1a0a ]]; then
    problem "$icon is not a PNG"
  elif [[ $(png_size "$icon") != "${size}x${size}" ]]; then
    problem "$icon is $(png_size "$icon")"
  fi
done
extra=$(find icons -type f ! -name "$id.png" ! -name "$id.svg")
[[ -z $extra ]] || problem "icons of another name: $extra"
exit $fail
