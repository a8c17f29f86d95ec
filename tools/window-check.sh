#!/usr/bin/env bash
# Drives the game in a real X window (an Xvfb display of its own) with xdotool presses.
#
#   tools/window-check.sh screenshot OUT.png   a level in play, after a few sorts
#   tools/window-check.sh play OUTDIR          plays level 1 to its end, presses "Next Level",
#                                              restarts the game, and saves a picture of each step
#   tools/window-check.sh gallery OUTDIR       clears level 1, saves its picture, views and
#                                              removes it in the Gallery, switches packs
#   tools/window-check.sh keys LAYOUT [OUTDIR] plays by keys under an X keyboard layout (us, fr, ...)
#                                              and checks what each key did; pictures of a failure
#                                              go to OUTDIR. Exits 77 when Xvfb or xdotool is missing.
#   tools/window-check.sh desktop OUTDIR       a second launch brings the hidden window back to the
#                                              front and exits 0; Ctrl+Q closes the game, which
#                                              keeps its window state
#   tools/window-check.sh small OUTDIR         on a 200 x 300 screen the window opens wholly on it
#                                              and its bottom bar takes presses
#
# BUILD_DIR (or GAME and GRAB) name the binaries; WINDOW_CHECK_WAIT bounds each wait (60 s);
# WINDOW_CHECK_VERBOSE=1 prints how many pixels changed in each region at each step.
#
# It uses fresh data, settings and state folders, so your own progress is never touched. Build
# first (make).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
GAME=${GAME:-$BUILD_DIR/nookery}
GRAB=${GRAB:-$BUILD_DIR/nookery-grab}
# How long one wait for the window or for a change in it may take, in seconds.
WAIT=${WINDOW_CHECK_WAIT:-60}
mode=${1:-}
out=${2:-}
layout=
if [[ "$mode" == keys ]]; then layout=$out; out=${3:-}; fi
[[ -n "$mode" && ( -n "$out" || -n "$layout" ) ]] ||
  { echo "usage: $0 screenshot OUT.png | play OUTDIR | gallery OUTDIR | keys LAYOUT [OUTDIR] | desktop OUTDIR | small OUTDIR" >&2; exit 2; }
for tool in Xvfb xdotool setxkbmap xkbcomp xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "window-check: skipped: $tool is not installed (tools/install-deps.sh)" >&2; exit 77; }
done
for tool in "$GAME" "$GRAB"; do
  [[ -x "$tool" ]] || { echo "window-check: $tool is missing (build first)" >&2; exit 2; }
done

work=$(mktemp -d)
# -noreset: an X server resets itself when its last client leaves, and the reset brings back the
# keymap it started with, so a layout set with no other client connected would be gone at once.
# -displayfd: the server picks a free display and says which once it takes connections.
mkfifo "$work/display"
screen=820x1400
[[ "$mode" != small ]] || screen=200x300
Xvfb -displayfd 3 -noreset -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
game_pid=
second_pid=
# Ends a process and waits for it, at most $2 seconds (10) before SIGKILL, so nothing writes
# into $work while it is removed; fails when SIGKILL was needed.
end_process() {
  kill "$1" 2>/dev/null || return 0
  local end=$((SECONDS + ${2:-10}))
  while kill -0 "$1" 2>/dev/null; do
    if (( SECONDS >= end )); then kill -KILL "$1" 2>/dev/null; wait "$1" 2>/dev/null; return 1; fi
    sleep 0.1
  done
  wait "$1" 2>/dev/null || true
}
# Waits at most $WAIT s for process $1 to end on its own (failing with $2 otherwise) and sets
# `status` to its exit status.
await_exit() {
  local end=$((SECONDS + WAIT))
  while kill -0 "$1" 2>/dev/null; do
    (( SECONDS < end )) || fail "$2"
    sleep 0.05
  done
  status=0
  wait "$1" || status=$?
}
cleanup() {
  [[ -z "$game_pid" ]] || end_process "$game_pid" || true
  [[ -z "$second_pid" ]] || end_process "$second_pid" || true
  end_process "$xvfb_pid" || true
  rm -rf "$work"
}
trap cleanup EXIT
read -r -t "$WAIT" display_number <"$work/display" ||
  { echo "window-check: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb
# In a sanitizer build (make check): libxkbcommon-x11 strndup()s X atom names that end without a
# NUL, which AddressSanitizer's strict string checks report as an overflow inside that library.
[[ -z "${ASAN_OPTIONS:-}" ]] || export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

fail() {
  echo "window-check: FAIL: $*" >&2
  [[ -s "$work/game.log" ]] && { echo "window-check: the game said:" >&2; tail -n 20 "$work/game.log" >&2; }
  if [[ -n "$out" && -n "${WIDTH:-}" ]]; then
    mkdir -p "$out" && "$GRAB" "$out/failure.png" "$X" "$Y" "$WIDTH" "$HEIGHT" &&
      echo "window-check: the window as it was: $out/failure.png" >&2
  fi
  exit 1
}

start_game() {
  "$GAME" >>"$work/game.log" 2>&1 &
  game_pid=$!
  window=
  local end=$((SECONDS + WAIT))
  until window=$(xdotool search --onlyvisible --name '^Nookery$' 2>/dev/null | head -1) && [[ -n "$window" ]]; do
    kill -0 "$game_pid" 2>/dev/null || { cat "$work/game.log" >&2; fail "the game ended before its window showed"; }
    (( SECONDS < end )) || fail "no game window after $WAIT s"
    sleep 0.1
  done
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The canvas is 720 x 1280 layout units, scaled uniformly and centred in the window.
  scale=$(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN { s = w / 720; if (h / 1280 < s) s = h / 1280; print s }')
  origin_x=$(awk -v x="$X" -v w="$WIDTH" -v s="$scale" 'BEGIN { print x + (w - 720 * s) / 2 }')
  origin_y=$(awk -v y="$Y" -v h="$HEIGHT" -v s="$scale" 'BEGIN { print y + (h - 1280 * s) / 2 }')
  define_regions
  settle
}
# SIGTERM closes the window as the player would, so the game keeps its window state.
stop_game() {
  local pid=$game_pid
  game_pid=
  end_process "$pid" "$WAIT" || fail "the game did not end within $WAIT s of SIGTERM"
}

# ---- The window's regions, and waits on what they show ----
# Each region is a rectangle of the canvas in layout units. A wait compares pictures of the
# screen region by region (nookery-grab --compare counts the pixels that clearly differ), so it
# sees a region change or come back without timed pauses.
COLUMN=(0 1 2 3 4 5 6)    # the seven shelf columns
BIN=(7 8 9)               # the bins row's first three slots
BOARD=10                  # shelves, basket, power-ups and bins together
CHANGED=50                # more pixels than this differ: the region changed
SAME=10                   # at most this many: it is as it was
define_regions() {
  regions=()
  local c i
  for c in 0 1 2 3 4 5 6; do region $(awk -v c="$c" 'BEGIN { print 21.6 + c * 92 + 4, 205, 84, 560 }'); done
  for i in 0 1 2; do region $(awk -v i="$i" 'BEGIN { print 12.4 + i * 140, 936, 136, 214 }'); done
  region 14 200 690 940
}
region() {
  regions+=($(awk -v ox="$origin_x" -v oy="$origin_y" -v s="$scale" -v x="$1" -v y="$2" -v w="$3" -v h="$4" \
    'BEGIN { printf "%d %d %d %d", ox + x * s, oy + y * s, w * s, h * s }'))
}
# A new picture of the screen; prints its file.
snap() {
  local file
  file=$(mktemp --suffix=.bmp "$work/shot-XXXXXX")
  "$GRAB" "$file" 2>/dev/null || fail "could not grab the screen"
  echo "$file"
}
# How many pixels clearly differ in each region between two pictures.
differences() { "$GRAB" --compare "$1" "$2" "${regions[@]}" 2>/dev/null || fail "could not compare $1 and $2"; }
# Waits until every region has held still for a second (the longest animation takes 650 ms),
# and keeps that picture as `seen`.
settle() {
  local last now since count held end=$((SECONDS + WAIT))
  last=$(snap)
  since=$(date +%s%N)
  while (( SECONDS < end )); do
    sleep 0.05
    now=$(snap)
    held=1
    for count in $(differences "$last" "$now"); do (( count <= SAME )) || held=0; done
    if (( held )); then
      rm -f "$now"
      if (( $(date +%s%N) - since >= 1000000000 )); then seen=$last; return; fi
    else
      rm -f "$last"
      last=$now since=$(date +%s%N)
    fi
  done
  fail "the window never held still for a second in $WAIT s"
}
# Waits until region $1 clearly differs from `seen`, or with "back" $2, until it is as it is in
# the picture $3 again; then until the window settles.
wait_for() {
  local index=$1 want=${2:-change} reference=${3:-$seen} now counts end=$((SECONDS + WAIT))
  while (( SECONDS < end )); do
    now=$(snap)
    read -r -a counts <<<"$(differences "$reference" "$now")"
    rm -f "$now"
    if [[ "$want" == back ]]; then
      (( counts[index] <= SAME )) && { settle; return 0; }
    elif (( counts[index] > CHANGED )); then
      settle
      return 0
    fi
    sleep 0.05
  done
  return 1
}
# A step of a check starts from the settled picture, kept as `before`; older pictures go.
begin_step() {
  local file
  for file in "$work"/shot-*.bmp; do [[ "$file" == "$seen" ]] || rm -f "$file"; done
  before=$seen
}
# Those of the given regions that clearly differ between the pictures $1 and $2.
changed_among() {
  local a=$1 b=$2 index list=() counts
  shift 2
  read -r -a counts <<<"$(differences "$a" "$b")"
  [[ -n "${WINDOW_CHECK_VERBOSE:-}" ]] && echo "pixels changed per region: ${counts[*]}" >&2
  for index in "$@"; do (( counts[index] > CHANGED )) && list+=("$index"); done
  echo "${list[*]:-}"
}
# Regions as the player counts them: `numbered FIRST REGION...` gives each REGION - FIRST + 1.
numbered() {
  local first=$1 index list=()
  shift
  for index in "$@"; do list+=($((index - first + 1))); done
  echo "${list[*]:-none}"
}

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

# ---- Keys under a keyboard layout ----
# The keysym that keycode $1 gives at level $2 (1 as it is, 2 with Shift) in the keymap the server
# holds now (xkbcomp's dump of it in $work/keymap.xkb), whatever the layout was called.
keysym_of() {
  awk -v code="$1" -v level="$2" '
    !name && $0 ~ "^[ \t]*<[^>]+>[ \t]*=[ \t]*" code ";" { match($0, /<[^>]+>/); name = substr($0, RSTART, RLENGTH); next }
    name && !grab && index($0, "key " name " ") { grab = 1 }
    grab {
      text = text $0
      if ($0 !~ /};/) next
      if (!match(text, /symbols\[[Gg]roup1\][ \t]*=[ \t]*\[[^]]*\]/)) match(text, /{[ \t]*\[[^]]*\]/)
      list = substr(text, RSTART, RLENGTH)
      sub(/.*\[/, "", list); sub(/\].*/, "", list); gsub(/[ \t]/, "", list)
      split(list, syms, ",")
      print syms[level]
      exit
    }' "$work/keymap.xkb"
}
# Presses keycode $1 at level $2 by the keysym the active layout gives it there; xdotool then
# sends that keycode, with Shift for level 2.
press_key() {
  local sym
  sym=$(keysym_of "$1" "$2")
  [[ -n "$sym" ]] || fail "keycode $1 gives no keysym at level $2 under $layout"
  pressed="'$sym' (keycode $1)"
  if (( $2 == 2 )); then pressed="'$sym' (keycode $1 with Shift)"; fi
  xdotool key "$sym"
}
# The digit row's key of column $1 (0 = the first) at level $2 must sort that column's front
# item and touch no other column.
check_column_key() {
  local column=$1 moved
  begin_step
  press_key $((10 + column)) "$2"
  wait_for "${COLUMN[$column]}" || fail "$pressed did not sort the front item of column $((column + 1))"
  moved=$(changed_among "$before" "$seen" "${COLUMN[@]}")
  [[ "$moved" == "${COLUMN[$column]}" ]] ||
    fail "$pressed changed columns $(numbered "${COLUMN[0]}" $moved), not column $((column + 1)) alone"
  echo "ok: $pressed sorted the front item of column $((column + 1)); no other column moved"
}
focus_window() {
  local end=$((SECONDS + WAIT))
  until [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]]; do
    (( SECONDS < end )) || fail "the game window never took the keyboard focus"
    xdotool windowfocus "$window" 2>/dev/null || true
    sleep 0.1
  done
}

case "$mode" in
  keys)
    # The layout, set before the game starts, and read back from the server's keymap itself.
    setxkbmap -layout "$layout" || fail "setxkbmap -layout $layout failed"
    [[ "$(setxkbmap -query | awk '$1 == "layout:" { print $2 }')" == "$layout" ]] ||
      fail "the X server kept its layout: $(setxkbmap -query | tr '\n' ' ')"
    xkbcomp -xkb "$DISPLAY" "$work/keymap.xkb" 2>/dev/null || fail "could not read the server's keymap"
    echo "layout $layout: keycode 10 gives '$(keysym_of 10 1)' ('$(keysym_of 10 2)' with Shift)," \
         "keycode 24 '$(keysym_of 24 1)', keycode 52 '$(keysym_of 52 1)'"
    case "$layout" in
      us) expected="1 q z" ;;
      fr) expected="ampersand a w" ;;
      *) expected= ;;  # another layout: its keys are pressed as the dump above shows them
    esac
    [[ -z "$expected" || "$(keysym_of 10 1) $(keysym_of 24 1) $(keysym_of 52 1)" == "$expected" ]] ||
      fail "the server's keymap is not the $layout layout's"
    xdotool mousemove 819 1399   # the pointer off the window, so nothing shows a hover look
    start_game
    focus_window

    check_column_key 0 1   # as it is: "1" on US, "&" on AZERTY, where the digit needs Shift
    check_column_key 1 2   # with Shift: "@" on US, "2" on AZERTY; Shift changes nothing

    begin_step
    xdotool key F5
    wait_for "${COLUMN[0]}" || fail "F5 did not restart the level"
    [[ -n "$(changed_among "$before" "$seen" "${COLUMN[1]}")" ]] || fail "F5 left column 2 as it was"
    echo "ok: F5 restarted the level: the shelf is full again"

    # Hint lights the bin of column 1's front item, so that bin's "Sort Here" has an item to take.
    begin_step
    press_key 52 1
    wait_for "$BOARD" || fail "$pressed (Hint) changed nothing"
    hinted=$(changed_among "$before" "$seen" "${BIN[@]}")
    [[ "$hinted" =~ ^[0-9]+$ ]] || fail "$pressed (Hint) changed bins '$(numbered "${BIN[0]}" $hinted)', not one bin"
    bin=$((hinted - BIN[0]))
    echo "ok: $pressed used Hint: it lit bin $((bin + 1))"

    check_column_key 6 1   # the last digit: "7" on US, "è" on AZERTY

    begin_step
    press_key $((24 + bin)) 1
    wait_for "${BIN[$bin]}" || fail "$pressed did not press bin $((bin + 1))'s \"Sort Here\""
    moved=$(changed_among "$before" "$seen" "${BIN[@]}")
    [[ "$moved" == "${BIN[$bin]}" ]] ||
      fail "$pressed changed bins $(numbered "${BIN[0]}" $moved), not bin $((bin + 1)) alone"
    [[ -n "$(changed_among "$before" "$seen" "${COLUMN[@]}")" ]] || fail "$pressed filled bin $((bin + 1)) but took no item off the shelf"
    echo "ok: $pressed pressed \"Sort Here\" of bin $((bin + 1)): an item left the shelf for it"

    # Under the menu the board is out of reach; Esc closes the menu and the board is as it was.
    begin_step
    xdotool key F2
    wait_for "$BOARD" || fail "F2 did not open the Packs menu"
    press_key 10 1
    xdotool key Escape
    wait_for "$BOARD" back "$before" ||
      fail "after $pressed under the menu and Esc, the board is not as it was before F2"
    echo "ok: F2 opened the Packs menu, $pressed under it did nothing, Esc closed it"

    # A click leaves no unseen focus behind: the level cleared with the mouse, Gallery pressed with
    # the mouse, Esc, and then Enter on the cleared level is "Next Level", not the Gallery again.
    clear_level
    settle
    grep -q '"current_level": 1,' "$XDG_DATA_HOME/nookery/nookery_save.json" || fail "the level was not cleared"
    begin_step
    press_bar 4
    wait_for "$BOARD" || fail "a click on Gallery did not open the Gallery"
    xdotool key Escape
    wait_for "$BOARD" back "$before" || fail "Esc did not close the Gallery"
    begin_step
    xdotool key Return
    wait_for "$BOARD" || fail "Enter on the cleared level changed nothing"
    grep -q '"current_level": 2,' "$XDG_DATA_HOME/nookery/nookery_save.json" ||
      fail "Enter on the cleared level did not open level 2 (after a click on Gallery and Esc)"
    echo "ok: after a click on Gallery and Esc, Enter on the cleared level opened level 2"

    # Without a window manager a full-screen window keeps its size, so F11 is seen in the state
    # the game keeps when it closes. The menu opened after it shows that F11 was handled.
    begin_step
    xdotool key F11 F2
    wait_for "$BOARD" || fail "F2 after F11 did not open the Packs menu"
    xdotool key Escape
    wait_for "$BOARD" back "$before" || fail "Esc after F11 did not close the menu"
    stop_game
    grep -qx 'full_screen=true' "$XDG_STATE_HOME/nookery/window.ini" ||
      fail "F11 did not put the window in full screen: $(tr '\n' ' ' 2>/dev/null <"$XDG_STATE_HOME/nookery/window.ini")"
    echo "ok: F11 put the window in full screen (the state it kept: full_screen=true)"
    echo "window-check: keys under the $layout layout: all checks passed"
    ;;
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
  desktop)
    start_game
    # Without a window manager nothing minimises, so the window is unmapped behind the game's back:
    # the second launch must map it again, raise it and give it the focus.
    xdotool windowunmap --sync "$window"
    [[ -z "$(xdotool search --onlyvisible --name '^Nookery$' 2>/dev/null)" ]] || fail "the window stayed mapped"
    token="window-check-$$_TIME$((RANDOM + 1))"
    DESKTOP_STARTUP_ID=$token "$GAME" >>"$work/second.log" 2>&1 &
    second_pid=$!
    await_exit "$second_pid" "the second launch was still running after $WAIT s"
    second_pid=
    (( status == 0 )) || fail "the second launch exited with $status: $(tr '\n' ' ' <"$work/second.log")"
    kill -0 "$game_pid" 2>/dev/null || fail "the first copy ended"
    end=$((SECONDS + WAIT))
    until [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]]; do
      (( SECONDS < end )) || fail "the raised window never held the input focus"
      sleep 0.05
    done
    xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "the raised window is not mapped"
    xprop -id "$window" _NET_STARTUP_ID | grep -qF "\"$token\"" ||
      fail "the startup token was not handed on: $(xprop -id "$window" _NET_STARTUP_ID)"
    echo "ok: a second launch exited 0 and the first window is mapped, has the focus and took the token"
    settle
    [[ -z "$out" ]] || { mkdir -p "$out" && shot "$out/raised.png" 0; }
    # Ctrl+Q as the window's close button: the game ends and keeps its window state.
    rm -f "$XDG_STATE_HOME/nookery/window.ini"
    xdotool key ctrl+q
    await_exit "$game_pid" "Ctrl+Q did not end the game within $WAIT s"
    game_pid=
    (( status == 0 )) || fail "the game ended with $status after Ctrl+Q"
    grep -q '^width=' "$XDG_STATE_HOME/nookery/window.ini" 2>/dev/null || fail "Ctrl+Q closed without keeping the window state"
    echo "ok: Ctrl+Q closed the game (status 0) and it kept its window state"
    echo "window-check: desktop manners: all checks passed"
    ;;
  small)
    # Xvfb has no window manager to hold the window to its size hints: the game's own sizes must fit.
    start_game
    (( X >= 0 && Y >= 0 && X + WIDTH <= 200 && Y + HEIGHT <= 300 )) ||
      fail "the window ${WIDTH}x${HEIGHT}+${X}+${Y} does not lie wholly on the 200 x 300 screen"
    echo "ok: the window opened at ${WIDTH}x${HEIGHT}+${X}+${Y}, wholly on the 200 x 300 screen"
    begin_step
    press_bar 3
    wait_for "$BOARD" || fail "a press on the bottom bar's Packs opened nothing"
    echo "ok: the bottom bar's Packs, at the window's foot, opened the Packs menu"
    mkdir -p "$out" && shot "$out/small-screen.png" 0
    echo "window-check: a small screen: all checks passed"
    ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
