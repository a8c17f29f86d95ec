#!/usr/bin/env bash
# A screen reader's view of the game in a real X window: the game on an Xvfb display of its own,
# with a D-Bus session and an accessibility bus of their own (nested inside any session the caller
# runs, such as tools/with-test-keyring.sh's), read and played through AT-SPI alone by
# tools/atspi_check.py.
#
#   tools/atspi-check.sh [OUTDIR]
#
# GAME (or BUILD_DIR) names the binary; ATSPI_CHECK_WAIT bounds each wait (60 s);
# ATSPI_CHECK_VERBOSE=1 lists the tree of level 1 and every text spoken. The game's log goes to
# OUTDIR/game.log when a check fails. Exits 77 when Xvfb, xdotool, dbus-run-session, the AT-SPI bus
# or python3-pyatspi is missing. Fresh data, settings and state folders: your own are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
GAME=${GAME:-$BUILD_DIR/nookery}
WAIT=${ATSPI_CHECK_WAIT:-60}
BUS_LAUNCHER=${ATSPI_BUS_LAUNCHER:-/usr/libexec/at-spi-bus-launcher}
out=${1:-}

skip() { echo "atspi-check: skipped: $*" >&2; exit 77; }

# ---- Inside a D-Bus session of its own ----
if [[ "${NOOKERY_ATSPI_INSIDE:-}" == 1 ]]; then
  unset NOOKERY_ATSPI_INSIDE
  work=$(mktemp -d)
  xvfb_pid= bus_pid= game_pid=
  # Ends a process and waits for it, at most 10 s before SIGKILL.
  end_process() {
    [[ -n "$1" ]] || return 0
    kill "$1" 2>/dev/null || return 0
    local end=$((SECONDS + 10))
    while kill -0 "$1" 2>/dev/null; do
      if (( SECONDS >= end )); then kill -KILL "$1" 2>/dev/null; break; fi
      sleep 0.1
    done
    wait "$1" 2>/dev/null || true
  }
  cleanup() {
    end_process "$game_pid"
    end_process "$bus_pid"
    end_process "$xvfb_pid"
    rm -rf "$work"
  }
  trap cleanup EXIT

  mkfifo "$work/display"
  Xvfb -displayfd 3 -noreset -screen 0 820x1400x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  read -r -t "$WAIT" display_number <"$work/display" ||
    { echo "atspi-check: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
  export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/nookery" && chmod 700 "$XDG_RUNTIME_DIR"
  # The service's address is a port nobody listens on: its checks fail at once, with no network.
  printf '[quillbay]\napi_base=http://127.0.0.1:9/quillbay/api/v1\n' >"$XDG_CONFIG_HOME/nookery/nookery.conf"
  # A sanitizer build (make check): as tools/window-check.sh says, xkbcommon's reading of the X
  # keymap trips the strict string checks.
  [[ -z "${ASAN_OPTIONS:-}" ]] || export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"

  "$BUS_LAUNCHER" --launch-immediately >"$work/bus.log" 2>&1 &
  bus_pid=$!
  "$GAME" >"$work/game.log" 2>&1 &
  game_pid=$!
  # No window manager gives the window the keyboard's focus, which a reader's focus needs.
  end=$((SECONDS + WAIT))
  window=
  until [[ -n "$window" && "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]]; do
    kill -0 "$game_pid" 2>/dev/null || { echo "atspi-check: the game ended at start:" >&2; cat "$work/game.log" >&2; exit 1; }
    (( SECONDS < end )) || { echo "atspi-check: FAIL: the game window never took the focus" >&2; exit 1; }
    window=$(xdotool search --onlyvisible --name '^Nookery$' 2>/dev/null | head -1 || true)
    [[ -z "$window" ]] || xdotool windowfocus "$window" 2>/dev/null || true
    sleep 0.1
  done
  status=0
  /usr/bin/python3 "$PWD/tools/atspi_check.py" "$game_pid" "$WAIT" || status=$?
  if (( status == 0 )); then
    # The game ends as the window's close ends it, and says nothing its sanitizers would.
    kill "$game_pid"
    wait "$game_pid" || { status=$?; echo "atspi-check: FAIL: the game ended with status $status" >&2; }
    game_pid=
  fi
  if (( status != 0 )); then
    echo "atspi-check: the game said:" >&2
    tail -n 30 "$work/game.log" >&2
    if [[ -n "$out" ]]; then mkdir -p "$out" && cp "$work/game.log" "$out/game.log"; fi
  fi
  exit "$status"
fi

# ---- Outside: what it needs, then a new session bus ----
for tool in Xvfb xdotool dbus-run-session; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (tools/install-deps.sh)"
done
[[ -x "$BUS_LAUNCHER" ]] || skip "$BUS_LAUNCHER is missing (at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"
[[ -x "$GAME" ]] || { echo "atspi-check: $GAME is missing (build first)" >&2; exit 2; }
GAME=$(readlink -f "$GAME")
status=0
env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS NOOKERY_ATSPI_INSIDE=1 GAME="$GAME" \
  dbus-run-session -- bash "$(readlink -f "${BASH_SOURCE[0]}")" "$out" || status=$?
exit "$status"
