#!/usr/bin/env bash
# Plays the game against a local Quillbay service (make run-local). Everything of the run lives in
# BUILD_DIR/run-local and is kept from run to run: the service's data, its request log, and the
# game's own settings file, data folder and keyring, so a local account never mixes with the
# player's real ones. Closing the game stops the service.
#
#   tools/run-local.sh [BUILD_DIR]
set -euo pipefail

cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.."
build_dir=${1:-build}
server=$build_dir/server/quillbay-server
game=$build_dir/nookery

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run-local: no display (DISPLAY and WAYLAND_DISPLAY are unset); try: xvfb-run -a -s '-screen 0 1280x1024x24' make run-local" >&2
  exit 2
fi
for program in "$server" "$game"; do
  if [[ ! -x $program ]]; then
    echo "run-local: $program is not built; run: make build BUILD_DIR=$build_dir" >&2
    exit 2
  fi
done

mkdir -p "$build_dir/run-local"
run=$(cd "$build_dir/run-local" && pwd)
mkdir -p "$run/config/nookery" "$run/data" "$run/server-data"
log=$run/server.log

server_pid=""
game_group=""
stop_all() {
  # The game runs in a process group of its own with its bus and keyring: end them together.
  if [[ -n $game_group ]]; then
    kill -TERM -- "-$game_group" 2>/dev/null || true
  fi
  if [[ -n $server_pid ]] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null || true
    for ((try = 0; try < 50; try++)); do
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$server_pid" 2>/dev/null || true
  fi
  wait 2>/dev/null || true
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$server" --port 0 --data "$run/server-data" --packs server/sample_packs >"$run/server.out" 2>"$log" &
server_pid=$!
url=""
for ((try = 0; try < 100; try++)); do
  url=$(sed -n 's/^listening on //p' "$run/server.out" 2>/dev/null | head -n 1)
  [[ -n $url ]] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z $url ]]; then
  echo "run-local: quillbay-server did not start; its log ($log):" >&2
  cat "$log" >&2
  exit 1
fi

printf '[quillbay]\napi_base=%s\n' "$url" >"$run/config/nookery/nookery.conf"
echo "run-local: Quillbay service at $url"
echo "run-local: its request log: $log"

setsid tools/with-test-keyring.sh --keyring-dir "$run/keyring" --keep-display \
  env XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data" "$game" &
game_group=$!
status=0
wait "$game_group" || status=$?
game_group=""
exit "$status"
