#!/usr/bin/env bash
# Runs the game from its unpacked Debian package, on Qt's offscreen platform with folders of its
# own, and watches with strace which files it opens: it must read its pictures and packs from the
# package's /usr/share/nookery, found as ../share/nookery beside /usr/games/nookery, and touch
# nothing of the source tree's resources; SIGTERM then closes it cleanly. Skipped (77) without
# strace.
#
#   packaging/check-packaged-game.sh PACKAGE_DIR SOURCE_DIR
set -euo pipefail
if ! command -v strace >/dev/null; then
  echo "check-packaged-game: strace is not installed: skipped"
  exit 77
fi
shopt -s nullglob
debs=("$1"/nookery_*.deb)
[[ ${#debs[@]} -eq 1 ]] || { echo "check-packaged-game: expected one nookery package in $1" >&2; exit 1; }
source_dir=$(cd "$2" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/nookery-packaged.XXXXXX")
game_pid=""
strace_pid=""
# Whatever went wrong: the game (strace's child) first, then strace.
cleanup() {
  if [[ -n $strace_pid ]]; then
    for pid in $(pgrep -P "$strace_pid" || true); do kill -KILL "$pid" 2>/dev/null || true; done
    kill -TERM "$strace_pid" 2>/dev/null || true
    wait "$strace_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

root="$work/root"
dpkg-deb -x "${debs[0]}" "$root"
resources="$root/usr/share/nookery"
mkdir -p "$work"/{data,config/nookery,state,cache,runtime,trace}
chmod 0700 "$work/runtime"
# A closed port on the loopback: the start-up's health check fails at once and goes nowhere else.
printf '[quillbay]\napi_base=http://127.0.0.1:9/quillbay/api/v1\n' >"$work/config/nookery/nookery.conf"

env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
  XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
  XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" \
  strace -f -ff -qq -e trace=%file -o "$work/trace/t" "$root/usr/games/nookery" >"$work/game.log" 2>&1 &
strace_pid=$!

# Successful opens of files below a folder, from every thread's trace.
opened() { cat "$work"/trace/t.* 2>/dev/null | grep -E "^open(at)?\(.*\"$1/[^\"]+\", [^)]*\) = [0-9]+$" || true; }
for _ in $(seq 1 600); do
  if [[ -n $(opened "$resources/assets/pantry_items") && -n $(opened "$resources/image_packs/default") ]]; then
    break
  fi
  kill -0 "$strace_pid" 2>/dev/null || break
  sleep 0.1
done
game_pid=$(pgrep -P "$strace_pid" -x nookery || true)

fail=0
problem() { echo "check-packaged-game: $*" >&2; fail=1; }
[[ -n $(opened "$resources/assets/pantry_items") ]] || problem "opened no item picture of the package's $resources/assets/pantry_items"
[[ -n $(opened "$resources/image_packs/default") ]] || problem "opened no picture of the package's default pack in $resources/image_packs/default"
touched=$(cat "$work"/trace/t.* | grep -F -e "\"$source_dir/assets" -e "\"$source_dir/image_packs" || true)
[[ -z $touched ]] || problem "looked at the source tree's resources: $(head -3 <<<"$touched")"

if [[ -z $game_pid ]]; then
  problem "the game was gone before it was asked to close"
  cat "$work/game.log" >&2
else
  kill -TERM "$game_pid"
  status=0
  wait "$strace_pid" || status=$?
  strace_pid=""
  game_pid=""
  [[ $status -eq 0 ]] || { problem "the game ended with status $status on SIGTERM"; cat "$work/game.log" >&2; }
fi
[[ $fail -eq 0 ]] && echo "check-packaged-game: the packaged game reads its resources from its own /usr/share/nookery"
exit $fail
