#!/usr/bin/env bash
# Runs a command with a Secret Service of its own: a fresh D-Bus session bus and a gnome-keyring
# daemon whose keyrings live in a temporary folder, unlocked with a throw-away password, and no
# display, so nothing can ask for a password on screen. The developer's own keyring, data and
# settings are never touched; the folder is removed at the end. Exits with the command's status.
#
#   tools/with-test-keyring.sh ctest --output-on-failure
#
# For playing against a local service (tools/run-local.sh): --keyring-dir DIR keeps the keyring
# in DIR from run to run instead, and --keep-display leaves the display and the command's own
# XDG folders alone (the daemon still gets folders of its own).
set -euo pipefail

usage() {
  echo "usage: tools/with-test-keyring.sh [--keyring-dir DIR] [--keep-display] COMMAND [ARG...]" >&2
  exit 2
}

# ---- Inside the new session bus: start the keyring, run the command, stop the keyring ----
if [[ "${NOOKERY_TEST_KEYRING_DIR:-}" != "" && "${NOOKERY_TEST_KEYRING_INSIDE:-}" == 1 ]]; then
  root=$NOOKERY_TEST_KEYRING_DIR
  keep_display=${NOOKERY_TEST_KEYRING_KEEP_DISPLAY:-0}
  unset NOOKERY_TEST_KEYRING_INSIDE NOOKERY_TEST_KEYRING_DIR NOOKERY_TEST_KEYRING_KEEP_DISPLAY

  printf '%s' "test-keyring" |
    env XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache" \
      XDG_RUNTIME_DIR="$root/runtime" \
      gnome-keyring-daemon --foreground --unlock --components=secrets >"$root/daemon.log" 2>&1 &
  daemon=$!
  stop_daemon() {
    kill "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
  }
  trap stop_daemon EXIT

  bus_call() {
    dbus-send --session --print-reply=literal --reply-timeout=2000 "$@" 2>/dev/null
  }
  # Ready once the daemon owns the service name and its default collection is unlocked. The
  # name is asked of the bus first: a call to an unowned name would start a second daemon.
  keyring_ready() {
    local owned collection locked
    owned=$(bus_call --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
      string:org.freedesktop.secrets) || return 1
    [[ "$owned" == *true* ]] || return 1
    collection=$(bus_call --dest=org.freedesktop.secrets /org/freedesktop/secrets \
      org.freedesktop.Secret.Service.ReadAlias string:default) || return 1
    collection=${collection//[[:space:]]/}
    [[ "$collection" == /org/freedesktop/secrets/collection/* ]] || return 1
    locked=$(bus_call --dest=org.freedesktop.secrets "$collection" org.freedesktop.DBus.Properties.Get \
      string:org.freedesktop.Secret.Collection string:Locked) || return 1
    [[ "$locked" == *false* ]]
  }
  ready=0
  for ((try = 0; try < 100; try++)); do
    if keyring_ready; then
      ready=1
      break
    fi
    kill -0 "$daemon" 2>/dev/null || break
    sleep 0.1
  done
  if [[ $ready -ne 1 ]]; then
    echo "with-test-keyring: the keyring daemon did not come up unlocked:" >&2
    cat "$root/daemon.log" >&2 || true
    exit 1
  fi

  if [[ $keep_display != 1 ]]; then
    export XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache" \
      XDG_RUNTIME_DIR="$root/runtime"
  fi
  status=0
  "$@" || status=$?
  exit "$status"
fi

# ---- Outside: a home for the keyring, then a new session bus ----
keyring_dir=""
keep_display=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --keyring-dir) [[ $# -ge 2 ]] || usage; keyring_dir=$2; shift 2 ;;
    --keep-display) keep_display=1; shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[[ $# -gt 0 ]] || usage

for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "with-test-keyring: $tool is missing; tools/install-deps.sh installs it" >&2
    exit 2
  fi
done

if [[ -n $keyring_dir ]]; then
  mkdir -p "$keyring_dir"
  root=$(cd "$keyring_dir" && pwd)
else
  root=$(mktemp -d "${TMPDIR:-/tmp}/nookery-keyring.XXXXXX")
  trap 'rm -rf "$root"' EXIT
fi
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -p "$root/data" "$root/config" "$root/cache" "$root/runtime"
chmod 700 "$root" "$root/runtime"

unset_display=(-u DISPLAY -u WAYLAND_DISPLAY)
[[ $keep_display == 1 ]] && unset_display=()
status=0
env "${unset_display[@]}" -u DBUS_SESSION_BUS_ADDRESS -u GNOME_KEYRING_CONTROL \
  NOOKERY_TEST_KEYRING_DIR="$root" NOOKERY_TEST_KEYRING_INSIDE=1 NOOKERY_TEST_KEYRING_KEEP_DISPLAY="$keep_display" \
  dbus-run-session -- bash "$(readlink -f "${BASH_SOURCE[0]}")" "$@" || status=$?
exit "$status"
