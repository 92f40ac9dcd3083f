#!/usr/bin/env bash
# The real clock on Xvfb 1024x768 with openbox: first start, the face on the
# screen, dragging, resizing, the menu's exit, restoring the place, a damaged
# store, an unwritable store and SIGTERM.
set -uo pipefail
BIN=${1:?usage: clock_e2e.sh BIN_DIR}
source "$(dirname "$0")/lib.sh"

begin_clock_test
export SDL_AUDIODRIVER=dummy
# Hands at a known place: the clock starts at 03:00:00 and runs on from there.
export FAKETIME_DONT_FAKE_MONOTONIC=1
start_display || exit 1

start_clock() {  # start_clock [FAKETIME]
  if [ -n "${1:-}" ]; then
    FAKETIME="$1" LD_PRELOAD="$FAKETIME_LIB" "$BIN/tockabelle" 2>>"$WORK/clock.log" &
  else
    "$BIN/tockabelle" 2>>"$WORK/clock.log" &
  fi
  CLOCK_PID=$!
}
stop_clock_by_menu() {
  local id
  id=$(clock_window "$CLOCK_PID")
  local x y w h
  read -r x y w h < <(window_geometry "$id")
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
  wait_until 5 has_popup_menu "$CLOCK_PID"
  # The exit item is the last one: Up from the freshly opened menu selects it.
  xdotool key Up
  sleep 0.2
  xdotool key Return
  wait_until 10 ended "$CLOCK_PID"
}
stored_dword() {  # stored_dword NAME: the signed value of a DWORD in the store
  local hex
  hex=$(grep -i "^\"$1\"=dword:" "$STORE" | head -n 1 | sed 's/.*dword://' | tr -d '\r')
  [ -n "$hex" ] || { echo missing; return; }
  local value=$((16#$hex))
  [ $value -ge 2147483648 ] && value=$((value - 4294967296))
  echo $value
}
set_dword() {  # set_dword NAME VALUE
  local hex
  hex=$(printf '%08x' $(( $2 & 0xFFFFFFFF )))
  sed -i "s/^\"$1\"=dword:.*/\"$1\"=dword:$hex/" "$STORE"
}

# --- first start: the registration notice, then the clock at (100, 100) ---
start_clock "@2026-12-14 03:00:00"
check "the first start shows one notice" wait_until 10 has_dialog "$CLOCK_PID"
check "exactly one notice" [ "$(dialog_count "$CLOCK_PID")" -eq 1 ]
check "no clock window while the notice is open" [ -z "$(clock_window "$CLOCK_PID")" ]
dismiss_dialog "$CLOCK_PID"
check "the clock window appears" wait_until 10 has_clock_window "$CLOCK_PID"
CLOCK=$(clock_window "$CLOCK_PID")
check "window at (100, 100), 256 x 256" [ "$(window_geometry "$CLOCK")" = "100 100 256 256" ]
check "the store exists after the first start" [ -f "$STORE" ]
sleep 2.5
screenshot "$WORK/first.png"
cx=$((100 + 128)) cy=$((100 + 128))
check "blue head at the top" [ "$(colour_at "$WORK/first.png" $cx $((100 + 25)))" = blue ]
check "white lower face" [ "$(colour_at "$WORK/first.png" $((cx - 60)) $((cy + 50)))" = white ]
check "red nose below the centre" [ "$(colour_at "$WORK/first.png" $cx $((cy + 40)))" = red ]
check "black hour hand towards 3 o'clock" [ "$(colour_at "$WORK/first.png" $((cx + 40)) $cy)" = black ]
check "outside the ellipse is the desktop, not the clock" [ "$(colour_at "$WORK/first.png" 102 102)" != blue ]
cp "$WORK/first.png" "${E2E_SHOTS:-$WORK}/clock-first.png" 2>/dev/null

# --- a drag in move mode moves the window ---
xdotool mousemove $cx $cy mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove $((cx + 20 * step)) $((cy + 10 * step)); sleep 0.05; done
xdotool mouseup 1
sleep 0.5
check "dragged to (200, 150)" [ "$(window_geometry "$CLOCK")" = "200 150 256 256" ]

# --- Ctrl+G, then a drag from the lower-right part resizes ---
xdotool windowactivate --sync "$CLOCK" 2>/dev/null
xdotool key --window "$CLOCK" ctrl+g
sleep 0.3
px=$((200 + 200)) py=$((150 + 200))
xdotool mousemove $px $py mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove $((px + 12 * step)) $((py + 8 * step)); sleep 0.05; done
xdotool mouseup 1
sleep 1.5
read -r x y w h < <(window_geometry "$CLOCK")
check "resized from the lower-right corner ($x $y $w $h)" [ "$x $y" = "200 150" ] && [ "$w" -gt 300 ] && [ "$h" -gt 280 ]
screenshot "$WORK/resized.png"
check "the face is redrawn at the new size: nose at the new centre" \
  [ "$(colour_at "$WORK/resized.png" $((x + w / 2)) $((y + h / 2 + h * 31 / 200)))" = red ]
check "head colour near the new bottom-right of the ellipse top" \
  [ "$(colour_at "$WORK/resized.png" $((x + w / 2)) $((y + h / 10)))" = blue ]
# Back in move mode by itself (AutoMode): another drag moves.
xdotool mousemove $((x + w / 2)) $((y + h / 2)) mousedown 1
for step in 1 2 3; do xdotool mousemove $((x + w / 2 - 10 * step)) $((y + h / 2)); sleep 0.05; done
xdotool mouseup 1
sleep 0.5
read -r x2 y2 w2 h2 < <(window_geometry "$CLOCK")
check "move mode is back after the resize" [ "$x2 $y2 $w2 $h2" = "$((x - 30)) $y $w $h" ]

# --- the menu's exit writes place and size; the next start restores them ---
stop_clock_by_menu
check "the menu's exit ends the program" ended "$CLOCK_PID"
check "PosX stored" [ "$(stored_dword PosX)" = "$x2" ]
check "PosY stored" [ "$(stored_dword PosY)" = "$y2" ]
check "Width stored" [ "$(stored_dword Width)" = "$w2" ]
check "Height stored" [ "$(stored_dword Height)" = "$h2" ]

set_dword PosX -40
start_clock
check "the second start shows no notice and the clock" wait_until 10 has_clock_window "$CLOCK_PID"
check "no notice on the second start" [ "$(dialog_count "$CLOCK_PID")" -eq 0 ]
CLOCK=$(clock_window "$CLOCK_PID")
check "restored exactly, negative PosX too" [ "$(window_geometry "$CLOCK")" = "-40 $y2 $w2 $h2" ]

# --- SIGTERM saves like a close ---
xdotool mousemove $((w2 / 2 - 40 + 30)) $((y2 + h2 / 2)) mousedown 1
for step in 1 2 3; do xdotool mousemove $((w2 / 2 - 40 + 30 + 20 * step)) $((y2 + h2 / 2)); sleep 0.05; done
xdotool mouseup 1
sleep 0.5
read -r tx ty tw th < <(window_geometry "$CLOCK")
kill -TERM "$CLOCK_PID"
check "SIGTERM ends the clock" wait_until 10 ended "$CLOCK_PID"
check "SIGTERM saved the place (PosX $tx)" [ "$(stored_dword PosX)" = "$tx" ]

# --- a store without PosX: one error, and the clock still runs ---
sed -i '/^"PosX"=/d' "$STORE"
# The load stops before the settings, so the hands move once a minute: the
# clock starts ten seconds before a minute's turn.
start_clock "@2026-12-14 10:00:50"
check "a store without PosX reports an error" wait_until 10 has_dialog "$CLOCK_PID"
check "exactly one error box" [ "$(dialog_count "$CLOCK_PID")" -eq 1 ]
dismiss_dialog "$CLOCK_PID"
check "the clock window appears all the same" wait_until 10 has_clock_window "$CLOCK_PID"
CLOCK=$(clock_window "$CLOCK_PID")
read -r x y w h < <(window_geometry "$CLOCK")
screenshot "$WORK/tick1.png"
picture_changed() { screenshot "$WORK/tick2.png"; ! cmp -s "$WORK/tick1.png" "$WORK/tick2.png"; }
check "the clock ticks after a failed load" wait_until 70 picture_changed
check "no further error box" [ "$(dialog_count "$CLOCK_PID")" -eq 0 ]
close_window "$CLOCK"
check "closing the window ends the clock" wait_until 10 ended "$CLOCK_PID"
check "the close repaired the store" [ "$(stored_dword PosX)" != missing ]

# --- a store that cannot be written: the failure message, no clock ---
rm -rf "$XDG_CONFIG_HOME"
mkdir -p "$XDG_CONFIG_HOME"
echo "not a folder" > "$XDG_CONFIG_HOME/Ruvo"
start_clock
check "an unwritable store shows the failure message" wait_until 10 has_dialog "$CLOCK_PID"
check "no clock window behind the failure message" [ -z "$(clock_window "$CLOCK_PID")" ]
dismiss_dialog "$CLOCK_PID"
check "the program ends after the failure message" wait_until 10 ended "$CLOCK_PID"
check "and never showed its window" [ -z "$(clock_window "$CLOCK_PID")" ]

CLOCK_PID=
echo "$E2E_FAILURES failed checks"
[ "$E2E_FAILURES" -eq 0 ]
