#!/usr/bin/env bash
# The place the user chose and what the user confirmed, on the real binary
# (Xvfb 1024x768, openbox): a drag and a settings change confirmed with OK are
# in the store the moment they are done, so a display that ends under the
# clock (the X server killed, as at the end of a session without a session
# manager) loses neither; a move through the window manager or another
# program (wmctrl) is the user's place too.
set -uo pipefail
BIN=${1:?usage: places_e2e.sh BIN_DIR}
source "$(dirname "$0")/lib.sh"

begin_clock_test
# The clock says when its window has been placed: moves after that are the user's.
export QT_LOGGING_RULES="tockabelle.place.debug=true"

start_clock() {
  : > "$WORK/clock.log"
  "$BIN/tockabelle" 2>>"$WORK/clock.log" &
  CLOCK_PID=$!
}
find_clock() { CLOCK=$(clock_window "$CLOCK_PID"); [ -n "$CLOCK" ]; }
placed() { grep -q "placed at" "$WORK/clock.log"; }
stored() { grep -E "^\"$1\"=" "$STORE" | sed 's/.*dword://'; }  # stored NAME: the dword's hex digits
stored_is() { [ "$(stored "$1")" = "$(printf %08x "$2")" ]; }   # stored_is NAME VALUE
config_byte() { grep '^"Config"' "$STORE" | sed 's/.*hex://' | tr ',' ' ' | awk -v i="$1" '{print $(i + 1)}'; }
keys_to() {  # keys_to WINDOW KEY...: through the server's keyboard, to the activated window
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || return 1
  shift
  xdotool key --delay 50 "$@"
}
# Ends the display under the running clock, as the end of a plain X session does.
end_display_under_clock() {
  kill -9 "$XVFB_PID"
  wait "$XVFB_PID" 2>/dev/null
  check "$1: the clock ends with the display" wait_until 10 ended "$CLOCK_PID"
  wait "$CLOCK_PID" 2>/dev/null
  CLOCK_PID= CLOCK=
  stop_display
}
begin() {  # begin WHAT: a display, the store at (20, 20) 200 x 200, the clock placed on it
  start_display || exit 1
  write_alarm_store "" ""
  start_clock
  check "$1: the clock appears" wait_until 30 find_clock
  check "$1: its window is placed" wait_until 15 placed
}

# --- A drag, then the display ends ---------------------------------------------
begin "drag"
xdotool mousemove 120 120 mousedown 1; sleep 0.3
xdotool mousemove 150 140; sleep 0.2; xdotool mousemove 420 320; sleep 0.3
xdotool mouseup 1
read -r x y w h < <(window_geometry "$CLOCK")
echo "dragged to $x, $y"
check "drag: the clock moved" [ "$x" -gt 200 ]
saved_place() { stored_is PosX "$x" && stored_is PosY "$y"; }
check "drag: the place is stored once the drag is over, with no close ($(stored PosX), $(stored PosY))" \
  wait_until 5 saved_place
end_display_under_clock "drag"
check "drag: the store keeps the dragged place" saved_place

# --- A setting confirmed with OK, then the display ends ----------------------
begin "settings"
check "settings: the block has the second hand on" [ "$(config_byte 0)" = 01 ]
keys_to "$CLOCK" ctrl+s
check "settings: Ctrl+S opens the dialog" wait_until 10 has_dialog "$CLOCK_PID"
SETTINGS=$(dialog_windows "$CLOCK_PID" | head -n 1)
# (a moment for the dialog to take the keyboard: a key before that is lost)
sleep 1
keys_to "$SETTINGS" alt+h   # the second hand off
sleep 0.5
keys_to "$SETTINGS" Return  # OK
check "settings: OK closes the dialog" wait_until 5 not has_dialog "$CLOCK_PID"
second_hand_off() { [ "$(config_byte 0)" = 00 ]; }
check "settings: OK stores the change at once ($(grep '^"Config"' "$STORE"))" wait_until 5 second_hand_off
end_display_under_clock "settings"
check "settings: the store keeps the second hand off" second_hand_off

# --- Moves by the window manager and by another program ----------------------
begin "wmctrl"
wmctrl -i -r "$CLOCK" -e 0,300,250,-1,-1
at_300_250() { [ "$(window_geometry "$CLOCK" | cut -d' ' -f1,2)" = "300 250" ]; }
check "wmctrl: the window moves ($(window_geometry "$CLOCK"))" wait_until 5 at_300_250
stored_at_300_250() { stored_is PosX 300 && stored_is PosY 250; }
check "wmctrl: the move is the user's place, stored once it is over" wait_until 5 stored_at_300_250
xdotool windowmove "$CLOCK" 500 400
stored_at_500_400() { stored_is PosX 500 && stored_is PosY 400; }
check "xdotool: so is another program's move" wait_until 5 stored_at_500_400
close_window "$CLOCK"
check "the close ends the clock" wait_until 10 ended "$CLOCK_PID"
CLOCK_PID= CLOCK=
check "the close keeps that place" stored_at_500_400
start_clock
wait_until 15 find_clock
at_500_400() { [ "$(window_geometry "$CLOCK" | cut -d' ' -f1,2)" = "500 400" ]; }
check "a restart shows the clock there ($(window_geometry "$CLOCK"))" wait_until 5 at_500_400

echo "$E2E_FAILURES failed checks"
[ "$E2E_FAILURES" -eq 0 ]
