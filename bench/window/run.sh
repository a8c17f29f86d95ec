#!/usr/bin/env bash
# The real-window rows of `make bench`: the game's own binary in an Xvfb window of 972 x 1728 (the
# default window on a 1080 x 1768 screen), input through XTest and every time taken from the X
# server's DAMAGE reports (nookery-window-probe), each figure beside a bare Qt window doing the same
# kind of work in the same run. Xvfb and the probe have a core each, the programs the others.
#
#   bench/window/run.sh BUILD_DIR [ROWS]     ROWS: a regex over tap next coldstart memory gallery idle
#
# Skipped (exit 0, with a line saying why) without Xvfb or xdotool, or on fewer than 4 cores. Not a
# test: a busy machine moves every figure; read the ratios.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${1:-build}
ROWS=${2:-.}
GAME=$BUILD_DIR/nookery
PROBE=$BUILD_DIR/bench/nookery-window-probe
BARE=$BUILD_DIR/bench/nookery-bare-window
skip() { echo "real-window benchmarks skipped: $*"; exit 0; }
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
for tool in "$GAME" "$PROBE" "$BARE"; do [[ -x "$tool" ]] || { echo "run.sh: $tool is missing (build first)" >&2; exit 2; }; done
cores=$(nproc)
(( cores >= 4 )) || skip "they need 4 cores (Xvfb, the probe, and two for the program), this machine has $cores"
X_CORE=0 PROBE_CORE=1 APP_CORES=2-$((cores - 1))

work=$(mktemp -d)
mkfifo "$work/display"
taskset -c "$X_CORE" Xvfb -displayfd 3 -noreset -screen 0 1080x1768x24 -nolisten tcp 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
app_pid=
cleanup() {
  [[ -z "$app_pid" ]] || { kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null || true; }
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
read -r -t 30 display_number <"$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

# The canvas is 720 x 1280 units; the default window shows it at 1.35 with no margin.
SCALE=1.35
at() { awk -v s="$SCALE" -v a="$1" 'BEGIN { printf "%d", a * s + 0.5 }'; }
REGION_SHELVES="$(at 14) $(at 200) $(at 690) $(at 560)"
REGION_COLUMN0="$(at 22) $(at 200) $(at 86) $(at 560)"
POINT_FRONT0_L50="$(at 72) $(at 307)"  # column 1's front tile at level 50
POINT_RESTART="$(at 188.8) $(at 1209)"
POINT_NEXT="$(at 302.9) $(at 1209)"
POINT_GALLERY="$(at 531.2) $(at 1209)"
POINT_MENU_CLOSE="$(at 360) $(at 1074)"
# The bare window's label (bare_window.cpp), and the colour both paint on their first frame.
REGION_BARE_LABEL="48 518 874 216"
POINT_BARE="486 626"
TILE_CREAM=f5e6c7

run=0
# Fresh XDG folders for one program run; $1 is the save file to start from (or empty).
fresh_home() {
  run=$((run + 1))
  home="$work/home-$run"
  mkdir -p "$home/data/nookery" "$home/config" "$home/state" "$home/cache" "$home/run"
  chmod 700 "$home/run"
  [[ -z "${1:-}" ]] || printf '%s' "$1" >"$home/data/nookery/nookery_save.json"
  export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state"
  export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
}
# Starts a program on the programs' cores and waits for its window; sets app_pid and window.
launch() {
  local name=$1
  shift
  taskset -c "$APP_CORES" "$@" >>"$work/app.log" 2>&1 &
  app_pid=$!
  window=
  local end=$((SECONDS + 30))
  until window=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -1) && [[ -n "$window" ]]; do
    kill -0 "$app_pid" 2>/dev/null || { tail -n 20 "$work/app.log" >&2; echo "run.sh: $name ended" >&2; exit 1; }
    (( SECONDS < end )) || { echo "run.sh: no $name window" >&2; exit 1; }
    sleep 0.05
  done
  sleep 2  # start-up's own work (the first request, pictures of the neighbours) is over
}
finish() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=
}
probe() { taskset -c "$PROBE_CORE" "$PROBE" "$@"; }
# A summary word of the probe's last line: value KEY.
word() { tr ' ' '\n' <<<"$1" | awk -F= -v k="$2" '$1 == k { print $2 }'; }
rss_kb() { awk '$1 == "VmRSS:" { print $2 }' "/proc/$1/status"; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
# Wake-ups (context switches) a second over $2 seconds: of the main thread, and of every thread
# that lived through the whole time.
wakeups() {
  local pid=$1 seconds=$2 first
  snapshot() {
    local task
    for task in /proc/"$pid"/task/*; do
      awk -v t="${task##*/}" '/ctxt_switches/ { s += $2 } END { if (NR) print t, s + 0 }' "$task/status" 2>/dev/null
    done
  }
  first=$(snapshot)
  sleep "$seconds"
  awk -v main="$pid" -v s="$seconds" '
    NR == FNR { before[$1] = $2; next }
    $1 in before { d = $2 - before[$1]; all += d; if ($1 == main) m = d }
    END { printf "%.2f %.2f", m / s, all / s }' <(echo "$first") <(snapshot)
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minimum() { sort -g | head -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'; }

rows=()
row() { rows+=("$(printf '%s|%s|%s|%s|%s|%s' "$@")"); }
judge() { awk -v v="$1" -v g="$2" -v op="$3" 'BEGIN { print ((op == "le") ? (v <= g) : (v >= g)) ? "yes" : "NO" }'; }
wants() { [[ "$1" =~ $ROWS ]]; }
# Times $2 presses at point $3 watching region $4 (then $5, untimed, before each) in the game
# started from save $1, then as many in the bare window; sets `game` and `bare` to the summaries.
press_both() {
  fresh_home "$1"
  launch Nookery "$GAME"
  game=$(probe press "$window" $3 $4 "$2" ${5:-} | tail -1)
  finish
  fresh_home ""
  launch bare "$BARE" 972 1728
  bare=$(probe press "$window" $POINT_BARE $REGION_BARE_LABEL "$2" | tail -1)
  finish
}
# A row of statistic $2 of both summaries in ms, with their ratio, goal $3 and verdict $4.
stat_row() {
  row "$1" "$(word "$game" "$2") ms" "$(word "$bare" "$2") ms" "$(ratio "$(word "$game" "$2")" "$(word "$bare" "$2")")" \
    "$3" "$4"
}

if wants tap; then
  # Restart before each tap, untimed, so every tap meets a full board.
  press_both '{"current_level": 50, "highest_level": 50}' 100 "$POINT_FRONT0_L50" "$REGION_COLUMN0" "$POINT_RESTART"
  stat_row "tap at level 50 until its pixels change, median" median "<= 1.2x" \
    "$(judge "$(ratio "$(word "$game" median)" "$(word "$bare" median)" | tr -d x)" 1.2 le)"
  stat_row "tap at level 50 until its pixels change, p99" p99 "-" "-"
fi

if wants next; then
  press_both '{"current_level": 1, "highest_level": 100000}' 200 "$POINT_NEXT" "$REGION_SHELVES"
  stat_row "Next until the new level is painted, median" median "<= 16 ms" "$(judge "$(word "$game" median)" 16 le)"
  stat_row "Next until the new level is painted, p99" p99 "<= 25 ms" "$(judge "$(word "$game" p99)" 25 le)"
  row "Next until the new level is painted, presses over 50 ms" \
    "$(word "$game" over50) of $(word "$game" n) (max $(word "$game" max) ms, $(word "$game" missed) unseen)" \
    "$(word "$bare" over50) (max $(word "$bare" max) ms)" "-" "0" "$(judge "$(word "$game" over50)" 0 le)"
fi

if wants coldstart; then
  : >"$work/cold-game" && : >"$work/cold-bare"
  for i in 0 1 2 3 4 5 6 7 8 9; do  # the first of each warms the caches and is not kept
    fresh_home ""
    g=$(probe start $REGION_SHELVES "$TILE_CREAM" 3000 -- taskset -c "$APP_CORES" "$GAME" 2>>"$work/app.log")
    fresh_home ""
    b=$(probe start $REGION_SHELVES "$TILE_CREAM" 3000 -- taskset -c "$APP_CORES" "$BARE" 972 1728 2>>"$work/app.log")
    (( i == 0 )) || { echo "$g" >>"$work/cold-game"; echo "$b" >>"$work/cold-bare"; }
  done
  g=$(median <"$work/cold-game") b=$(median <"$work/cold-bare")
  row "cold start to the first painted level, median" "$g ms (min $(minimum <"$work/cold-game") ms)" \
    "$b ms (min $(minimum <"$work/cold-bare") ms)" "$(ratio "$g" "$b")" "<= 1.5x" \
    "$(judge "$(ratio "$g" "$b" | tr -d x)" 1.5 le)"
fi

if wants memory; then
  fresh_home '{"current_level": 50, "highest_level": 50}'
  launch Nookery "$GAME"
  sleep 3
  game=$(rss_kb "$app_pid")
  finish
  fresh_home ""
  launch bare "$BARE" 972 1728
  bare=$(rss_kb "$app_pid")
  finish
  row "resident memory at level 50, shipped packs" "$(mib "$game") MiB" "$(mib "$bare") MiB" \
    "$(ratio "$game" "$bare")" "<= 60 MiB" "$(judge "$game" $((60 * 1024)) le)"
fi

if wants gallery; then
  fresh_home ""
  photos="$XDG_DATA_HOME/nookery/photos"
  mkdir -p "$photos"
  for i in 0 1 2 3; do "$BARE" --photo "$photos/photo_$i.jpg" "$i"; done
  paths=()
  for i in $(seq 0 199); do
    ln -s "photo_$((i % 4)).jpg" "$photos/picture_$i.jpg"
    paths+=("\"user://photos/picture_$i.jpg\"")
  done
  list=$(IFS=,; echo "${paths[*]}")
  printf '{"current_level": 1, "highest_level": 1, "saved_gallery_paths": [%s], "discovered_image_paths": [%s]}' \
    "$list" "$list" >"$XDG_DATA_HOME/nookery/nookery_save.json"
  launch Nookery "$GAME"
  before=$(rss_kb "$app_pid")
  probe press "$window" $POINT_GALLERY $REGION_SHELVES 1 >/dev/null
  sleep 5
  open=$(rss_kb "$app_pid")
  probe press "$window" $POINT_MENU_CLOSE $REGION_SHELVES 1 >/dev/null
  sleep 5
  after=$(rss_kb "$app_pid")
  finish
  row "gallery of 200 large photos: before, open, 5 s after closing" \
    "$(mib "$before") -> $(mib "$open") -> $(mib "$after") MiB (after - before: $(mib $((after - before))))" "-" "-" \
    "after <= before + 2 MiB" "$(judge $((after - before)) 2048 le)"
fi

if wants idle; then
  fresh_home '{"current_level": 1, "highest_level": 1}'
  launch Nookery "$GAME"
  sleep 3
  read -r game_main game_all <<<"$(wakeups "$app_pid" 30)"
  finish
  fresh_home ""
  launch bare "$BARE" 972 1728
  read -r bare_main bare_all <<<"$(wakeups "$app_pid" 30)"
  finish
  row "idle on level 1: wake-ups a second over 30 s, main thread (all threads)" "$game_main ($game_all)" \
    "$bare_main ($bare_all)" "-" "main thread ~0" "$(judge "$game_main" 0.5 le)"
fi

printf '\nReal-window timing (Xvfb %s, %d cores, load %s): game on cores %s, Xvfb on %s, probe on %s\n' \
  "$DISPLAY" "$cores" "$(cut -d' ' -f1 /proc/loadavg)" "$APP_CORES" "$X_CORE" "$PROBE_CORE"
{
  echo "what|game|bare window|ratio|goal|met?"
  printf '%s\n' "${rows[@]}"
} | column -t -s '|' -o ' | '
