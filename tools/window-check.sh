#!/usr/bin/env bash
# Drives the game in a real X window (an Xvfb display of its own) with xdotool presses.
#
#   tools/window-check.sh screenshot OUT.png   a level in play, after a few sorts
#   tools/window-check.sh play OUTDIR          plays level 1 to its end, presses "Next Level",
#                                              restarts the game, and saves a picture of each step
#   tools/window-check.sh gallery OUTDIR       clears level 1, saves its picture, views and
#                                              removes it in the Gallery, switches packs
#
# It uses a fresh data directory, so your own progress is never touched. Build first (make).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
GAME="$BUILD_DIR/nookery"
GRAB="$BUILD_DIR/nookery-grab"
mode=${1:-}
out=${2:-}
[[ -n "$mode" && -n "$out" ]] || { echo "usage: $0 screenshot OUT.png | play OUTDIR | gallery OUTDIR" >&2; exit 2; }
for tool in Xvfb xdotool "$GAME" "$GRAB"; do
  command -v "$tool" >/dev/null || [[ -x "$tool" ]] || { echo "window-check: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 820x1400x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
game_pid=
cleanup() {
  [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

start_game() {
  "$GAME" >>"$work/game.log" 2>&1 &
  game_pid=$!
  window=$(xdotool search --sync --onlyvisible --name '^Nookery$' | head -1)
  sleep 1.5
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The canvas is 720 x 1280 layout units, scaled uniformly and centred in the window.
  scale=$(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN { s = w / 720; if (h / 1280 < s) s = h / 1280; print s }')
  origin_x=$(awk -v x="$X" -v w="$WIDTH" -v s="$scale" 'BEGIN { print x + (w - 720 * s) / 2 }')
  origin_y=$(awk -v y="$Y" -v h="$HEIGHT" -v s="$scale" 'BEGIN { print y + (h - 1280 * s) / 2 }')
}
stop_game() { kill "$game_pid"; wait "$game_pid" 2>/dev/null || true; game_pid=; }

# A press at a point of the canvas, in layout units.
press() {
  local px py
  px=$(awk -v o="$origin_x" -v s="$scale" -v c="$1" 'BEGIN { printf "%d", o + c * s }')
  py=$(awk -v o="$origin_y" -v s="$scale" -v c="$2" 'BEGIN { printf "%d", o + c * s }')
  xdotool mousemove "$px" "$py" click 1
  sleep "${3:-0.12}"
}
# The tile at pile position k (0 = bottom) of shelf column c.
press_tile() { press "$(awk -v c="$1" -v k="$2" 'BEGIN { print 21.6 + c * 92 + 8 + 2 * k + 35 }')" \
                     "$(awk -v k="$2" 'BEGIN { print 198.4 + 330 - 64 * k + 37 }')"; }
# The "Sort Here" button of the bin in slot i of the bins row.
press_sort_here() { press "$(awk -v i="$1" 'BEGIN { print 14.4 + i * 140 + 66 }')" 1115; }
# A bottom-bar button by its place (0 Prev, 1 Restart, 2 Next, 3 Packs, 4 Gallery, 5 Account).
press_bar() { press "$(awk -v i="$1" 'BEGIN { print 21.6 + 53.07 + i * 114.13 }')" 1209 "${2:-0.3}"; }
# Plays the level on screen to its end: fronts from the top of each pile down, then the bins.
clear_level() {
  for c in 0 1 2 3 4 5 6; do for k in 4 3 2 1 0; do press_tile "$c" "$k"; done; done
  for _ in $(seq 30); do for i in 0 1 2; do press_sort_here "$i" 0.08; done; done
  sleep 1
}
shot() { sleep "${2:-0.3}"; "$GRAB" "$1" "$X" "$Y" "$WIDTH" "$HEIGHT"; }
# A power-up button by its place in the row (0 Hint, 1 Hold, 2 Rearrange, 3 Undo).
press_powerup() { press "$(awk -v i="$1" 'BEGIN { print 21.6 + 81.6 + i * 171.2 }')" 891; }

case "$mode" in
  screenshot)
    start_game
    # Level 1 stands in columns of 4, 4, 4, 3, 3, 3, 3 items: the fronts' places are known.
    press_tile 0 3; press_tile 0 2; press_tile 1 3
    press_powerup 0                 # Hint
    press_powerup 1; press_tile 3 2 # Hold, then hold column 3's front
    press_sort_here 0
    shot "$out" 0.3
    ;;
  play)
    mkdir -p "$out"
    start_game
    shot "$out/1-start.png" 0
    # A sweep of presses from the top of each pile down sorts a column's fronts one after
    # another (a press on an empty spot or a deeper tile does nothing); the bins take the rest.
    clear_level
    shot "$out/3-cleared.png" 0
    stop_game
    cp "$XDG_DATA_HOME/nookery/nookery_save.json" "$out/save-after-clear.json"
    start_game                                  # the cleared level reopens
    shot "$out/4-reopened.png" 0.2
    press "${NEXT_LEVEL_X:-360}" "${NEXT_LEVEL_Y:-742}" 1   # the completion panel's "Next Level"
    shot "$out/5-next-level.png" 0.2
    stop_game
    start_game                                  # level 2 is kept
    shot "$out/6-restarted.png" 0.2
    cp "$XDG_DATA_HOME/nookery/nookery_save.json" "$out/save-final.json"
    ;;
  gallery)
    mkdir -p "$out"
    start_game
    clear_level
    press 360 689 0.4                             # "Save Image" on the completion panel
    shot "$out/1-saved.png" 0
    press_bar 4                                   # "Gallery"
    shot "$out/2-gallery.png" 0
    press 601 351 0.4                             # the first row's "View"
    shot "$out/3-preview.png" 0
    press 360 1116                                # the preview's "Close"
    press 601 411 0.4                             # the first row's "Remove"
    shot "$out/4-removed.png" 0
    press_bar 3                                   # "Packs"
    shot "$out/5-packs.png" 0
    press 601 309 0.4                             # "Deactivate" on the first row, the default pack
    shot "$out/6-packs-switched.png" 0
    press 360 1074 0.4                            # the menu's "Close": the level shows its new picture
    shot "$out/7-new-picture.png" 0
    cp "$XDG_DATA_HOME/nookery/nookery_save.json" "$out/save.json"
    ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
