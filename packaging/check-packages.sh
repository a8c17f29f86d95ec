#!/usr/bin/env bash
# Builds the Debian packages from a build folder and checks what they hold: every file where it
# belongs, the computed library dependencies, the hardening of the binaries, the menu entry, the
# service's maintainer scripts, conffile and unit. The packages stay in BUILD_DIR/package-check
# for the tests that use them (lintian, the game run from its package).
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
for path in /usr/games/nookery /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/$id.svg /usr/share/nookery/assets/pantry_items/canned.png \
            /usr/share/nookery/image_packs/default/ /usr/share/doc/nookery/README.md \
            /usr/share/doc/nookery/copyright /usr/share/doc/nookery/changelog.Debian.gz \
            /usr/share/man/man6/nookery.6.gz; do
  has "$game_files" "$path" nookery
done
for size in 16 22 24 32 48 64 128 256 512; do
  has "$game_files" "/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" nookery
done
lacks "$game_files" '^/usr/share/nookery/assets/src' nookery
lacks "$game_files" '^/usr/bin/' nookery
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
            /etc/default/quillbay-server /usr/share/quillbay/sample_packs/ \
            /usr/share/doc/quillbay-server/copyright /usr/share/doc/quillbay-server/changelog.Debian.gz \
            /usr/share/doc/quillbay-server/examples/nginx.conf \
            /usr/share/doc/quillbay-server/examples/quillbay-locations.conf \
            /usr/share/man/man8/quillbay-server.8.gz; do
  has "$server_files" "$path" quillbay-server
done
lacks "$server_files" '^/usr/games/\|^/usr/share/nookery' quillbay-server
lacks "$server_files" '^/usr/local\|^/var' quillbay-server
etc_files=$(grep '^/etc/.*[^/]$' <<<"$server_files" || true)
[[ $etc_files == /etc/default/quillbay-server ]] || problem "quillbay-server's files in /etc: $etc_files"
[[ $(dpkg-deb --ctrl-tarfile "$server" | tar -xO ./conffiles) == /etc/default/quillbay-server ]] ||
  problem "quillbay-server's conffiles are not exactly /etc/default/quillbay-server"
sdepends=$(field "$server" Depends)
for lib in adduser libc6 libstdc++6; do
  grep -q "\b$lib\b" <<<"$sdepends" || problem "quillbay-server's Depends lacks $lib: $sdepends"
done
control=$(dpkg-deb -I "$server")
for script in postinst prerm postrm conffiles; do
  grep -q " $script\$\| $script " <<<"$control" || problem "quillbay-server has no $script"
done
for deb in "$game" "$server"; do
  [[ $(field "$deb" Version) == *-[0-9]* ]] || problem "$(basename "$deb"): no Debian revision in $(field "$deb" Version)"
done

unpacked="$out/unpacked"
mkdir -p "$unpacked"
dpkg-deb -x "$game" "$unpacked"
dpkg-deb -x "$server" "$unpacked"
# Both unpacked in one tree, as installed. The programs must not look for libraries in the build
# folder, and carry Debian's hardening: a position-independent executable, relocations read-only
# after start-up and bound at once, the fortified and stack-checked C library calls.
for program in "$unpacked/usr/games/nookery" "$unpacked/usr/bin/quillbay-server"; do
  name=$(basename "$program")
  dynamic=$(readelf -d "$program")
  if grep -q 'RPATH\|RUNPATH' <<<"$dynamic"; then problem "$name keeps a run path"; fi
  grep -q 'FLAGS_1.*\bPIE\b' <<<"$dynamic" || problem "$name is not a position-independent executable"
  grep -q 'BIND_NOW\|FLAGS_1.*\bNOW\b' <<<"$dynamic" || problem "$name is not linked with -z now"
  readelf -lW "$program" | grep -q GNU_RELRO || problem "$name has no read-only relocations"
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q '__[a-z_]*_chk\b' <<<"$symbols" || problem "$name calls no fortified function"
  grep -q '__stack_chk_fail' <<<"$symbols" || problem "$name has no stack protector"
done

# The menu entry starts the packaged binary by its full path.
entry="$unpacked/usr/share/applications/$id.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ $exec_line == /usr/games/nookery ]] || problem "the packaged menu entry runs $exec_line"
[[ -x "$unpacked$exec_line" ]] || problem "the packaged menu entry's $exec_line is not in the package"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || problem "the packaged menu entry does not validate"
fi

# The unit as systemd reads it, with the packaged binary where the unit expects it.
if command -v systemd-analyze >/dev/null; then
  unit="$out/quillbay-server.service"
  sed "s|/usr/bin/quillbay-server|$unpacked/usr/bin/quillbay-server|" \
    "$unpacked/usr/lib/systemd/system/quillbay-server.service" >"$unit"
  grep -q '^User=quillbay$' "$unit" || problem "the unit runs as no user of its own"
  grep -qx 'EnvironmentFile=-\?/etc/default/quillbay-server' "$unit" || problem "the unit reads no options file"
  grep -q '^MemoryMax=[0-9]' "$unit" || problem "the unit has no memory ceiling"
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
