#!/usr/bin/env bash
# Installs the Debian packages that the build, the game, the tests and the local
# service need. Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qt6-qpa-plugins
  qtkeychain-qt6-dev libsecret-1-0
  libzip-dev nlohmann-json3-dev libsqlite3-dev libsodium-dev libssl-dev
  libxcb1-dev  # a second launch hands its startup token to the window manager
  zipcmp zipmerge ziptool  # libzip's CMake package names these tools
  libgtest-dev libbenchmark-dev libcpp-httplib-dev
  libxcb-damage0-dev libxcb-xtest0-dev  # make bench: the real-window probe (bench/window)
  clang-14 libfuzzer-14-dev libclang-rt-14-dev  # make fuzz: libFuzzer with ASan and UBSan
  clang-format-14 clang-tidy-14  # the code style check (tests/format_check.sh) and .clang-tidy
  lld  # links every build faster than the default linker
  libboost-dev libicu-dev postgresql-15 libpq-dev  # the service: Beast/Asio, ICU lower-casing, PostgreSQL
  ca-certificates openssl
  fonts-dejavu-core fonts-noto-color-emoji
  xvfb xauth xdotool x11-xkb-utils desktop-file-utils appstream dpkg-dev  # the last four: layout checks, validators, package builds
  dbus-daemon dbus-bin gnome-keyring libsecret-tools  # tools/with-test-keyring.sh: dbus-run-session, dbus-send, secret-tool
  at-spi2-core python3-pyatspi  # tools/atspi-check.sh: the accessibility bus, and a screen reader's view of it
  scdoc  # the manual pages (docs/man/*.scd) are made at build time
  lintian strace curl  # the packages' checks: Debian's checker, the packaged game's file opens, requests
  # The nginx example's test runs an nginx of its own; Debian's package also starts its default site
  # on port 80 where systemd runs (systemctl disable --now nginx if you do not want it).
  nginx
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "install-deps: these packages are missing: ${missing[*]}" >&2
  echo "install-deps: run this script as root, or install them with: apt-get install ${missing[*]}" >&2
  exit 2
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
