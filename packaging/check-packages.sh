#!/usr/bin/env bash
# Builds the Debian packages from a build folder and checks what they hold: every file where it
# belongs, the computed library dependencies, the service's maintainer scripts and unit.
#
#   packaging/check-packages.sh BUILD_DIR [CPACK]
set -euo pipefail
build=$(cd "$1" && pwd)
cpack=${2:-cpack}
out="$build/package-check"
rm -rf "$out"
mkdir -p "$out"
fail=0
problem() { echo "check-packages: $*" >&2; fail=1; }

if ! (cd "$build" && "$cpack" -G DEB -B "$out" >"$out/cpack.log" 2>&1); then
  cat "$out/cpack.log" >&2
  echo "check-packages: cpack failed" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
shopt -s nullglob
games=("$out"/nookery_*_"$arch".deb)
servers=("$out"/quillbay-server_*_"$arch".deb)
[[ ${#games[@]} -eq 1 && ${#servers[@]} -eq 1 ]] || {
  ls -l "$out" >&2
  echo "check-packages: expected one nookery_<version>_$arch.deb and one quillbay-server_<version>_$arch.deb" >&2
  exit 1
}
game=${games[0]}
server=${servers[0]}

files() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./|/|'; }
has() { grep -qx -- "$2" <<<"$1" || problem "$3 lacks $2"; }
lacks() { if grep -q -- "$2" <<<"$1"; then problem "$3 holds $(grep -- "$2" <<<"$1" | head -1)"; fi; }
field() { dpkg-deb -f "$1" "$2"; }

game_files=$(files "$game")
id=io.nookery.Nookery
for path in /usr/bin/nookery /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/$id.svg /usr/share/nookery/assets/pantry_items/canned.png \
            /usr/share/nookery/image_packs/default/ /usr/share/doc/nookery/README.md; do
  has "$game_files" "$path" nookery
done
for size in 16 22 24 32 48 64 128 256 512; do
  has "$game_files" "/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" nookery
done
lacks "$game_files" '^/usr/share/nookery/assets/src' nookery
lacks "$game_files" 'quillbay-server\|systemd' nookery
lacks "$game_files" '^/usr/local\|^/home\|^/root\|^/tmp' nookery
lacks "$game_files" '^/\(etc\|var\|opt\|lib\)/' nookery
[[ $(field "$game" Package) == nookery ]] || problem "nookery's Package field is $(field "$game" Package)"
depends=$(field "$game" Depends)
for lib in libc6 libqt6widgets6 libqt6svg6 qt6-qpa-plugins libqt6network6 libzip4 libqt6keychain1; do
  grep -q "\b$lib\b" <<<"$depends" || problem "nookery's Depends lacks $lib: $depends"
done

server_files=$(files "$server")
for path in /usr/bin/quillbay-server /usr/lib/systemd/system/quillbay-server.service \
            /usr/share/quillbay/sample_packs/; do
  has "$server_files" "$path" quillbay-server
done
lacks "$server_files" '^/usr/bin/nookery$\|^/usr/share/nookery' quillbay-server
lacks "$server_files" '^/usr/local\|^/var\|^/etc' quillbay-server
sdepends=$(field "$server" Depends)
for lib in adduser libc6 libstdc++6; do
  grep -q "\b$lib\b" <<<"$sdepends" || problem "quillbay-server's Depends lacks $lib: $sdepends"
done
control=$(dpkg-deb -I "$server")
for script in postinst prerm postrm; do
  grep -q " $script\$\| $script " <<<"$control" || problem "quillbay-server has no $script"
done

# The installed programs must not look for libraries in the build folder.
unpacked="$out/unpacked"
mkdir -p "$unpacked"
dpkg-deb -x "$game" "$unpacked"
dpkg-deb -x "$server" "$unpacked"
for program in "$unpacked/usr/bin/nookery" "$unpacked/usr/bin/quillbay-server"; do
  if readelf -d "$program" | grep -q 'RPATH\|RUNPATH'; then problem "$(basename "$program") keeps a run path"; fi
done

# The unit as systemd reads it, with the packaged binary where the unit expects it.
if command -v systemd-analyze >/dev/null; then
  unit="$out/quillbay-server.service"
  sed "s|/usr/bin/quillbay-server|$unpacked/usr/bin/quillbay-server|" \
    "$unpacked/usr/lib/systemd/system/quillbay-server.service" >"$unit"
  grep -q '^User=quillbay$' "$unit" || problem "the unit runs as no user of its own"
  for setting in NoNewPrivileges=yes ProtectSystem=strict StateDirectory=quillbay; do
    grep -qx "$setting" "$unit" || problem "the unit lacks $setting"
  done
  verify=$(SYSTEMD_LOG_LEVEL=warning systemd-analyze verify "$unit" 2>&1 || true)
  # Outside a booted system systemd only warns about what it cannot reach (the bus, the user).
  if grep -i 'unknown\|invalid\|failed to parse\|not executable' <<<"$verify" | grep -q .; then
    problem "systemd-analyze verify: $verify"
  fi
fi

[[ $fail -eq 0 ]] && echo "check-packages: $(basename "$game") and $(basename "$server") hold what they should"
exit $fail
