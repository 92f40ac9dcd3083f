#!/usr/bin/env bash
# The clock on several monitors and on monitors that come and go (Xvfb with
# RandR monitors, openbox): the settings dialog and the alarm's box open on
# the clock's monitor; a monitor unplugged takes the clock onto another one and
# plugged in again brings it back; a shrinking screen cuts only what is shown;
# a start while no monitor is on waits for one. Through all of it the store
# keeps the place and size the user chose.
set -uo pipefail
BIN=${1:?usage: monitors_e2e.sh BIN_DIR}
source "$(dirname "$0")/lib.sh"

begin_clock_test
hex8() { printf '%08x' "$1"; }
# write_store X Y W H: the alarm at 07:30 (message only), second hand, blue head.
write_store() {
  write_alarm_store "" "モニターの確認"
  sed -i -e "s/\"PosX\"=dword:00000014/\"PosX\"=dword:$(hex8 "$1")/" -e "s/\"PosY\"=dword:00000014/\"PosY\"=dword:$(hex8 "$2")/" \
    -e "s/\"Width\"=dword:000000c8/\"Width\"=dword:$(hex8 "$3")/" -e "s/\"Height\"=dword:000000c8/\"Height\"=dword:$(hex8 "$4")/" "$STORE"
}
stored_place() {  # X Y W H as stored
  local name value out=
  for name in PosX PosY Width Height; do
    value=$(sed -n "s/^\"$name\"=dword:\(.*\)\r\?$/\1/p" "$STORE" | tr -d '\r')
    out+="$((16#$value)) "
  done
  echo "${out% }"
}
start_clock() {  # start_clock [FAKETIME]
  if [ -n "${1:-}" ]; then
    FAKETIME="$1" LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 "$BIN/tockabelle" 2>>"$WORK/clock.log" &
  else
    "$BIN/tockabelle" 2>>"$WORK/clock.log" &
  fi
  CLOCK_PID=$!
}
find_clock() { CLOCK=$(clock_window "$CLOCK_PID"); [ -n "$CLOCK" ]; }
stop_clock() {
  close_window "$CLOCK"
  wait_until 10 ended "$CLOCK_PID" || kill -9 "$CLOCK_PID" 2>/dev/null
  wait "$CLOCK_PID" 2>/dev/null
  CLOCK_PID= CLOCK=
}
clock_at() { [ "$(window_geometry "$CLOCK")" = "$1" ]; }
# Monitors of 1024 x 768 side by side on a 2048 x 768 screen.
left_monitor() { xrandr --setmonitor left 1024/270x768/203+0+0 screen >/dev/null; }
right_monitor() { xrandr --setmonitor right 1024/270x768/203+1024+0 none >/dev/null; }

# --- Two monitors ---------------------------------------------------------
E2E_SCREEN=2048x768x24 start_display || exit 1
left_monitor && right_monitor
write_store 1700 300 200 200
# 07:29:50 on the clock's time: the alarm's box comes ten seconds after start.
start_clock "@2026-12-14 07:29:50"
check "two monitors: the clock appears" wait_until 10 find_clock
check "two monitors: the clock stands on the right one ($(window_geometry "$CLOCK"))" clock_at "1700 300 200 200"

xdotool windowactivate --sync "$CLOCK" >/dev/null 2>&1
xdotool key ctrl+s
check "the settings dialog opens" wait_until 10 has_dialog "$CLOCK_PID"
sleep 0.5
SETTINGS=$(dialog_windows "$CLOCK_PID" | head -n 1)
# 645,32 on the right monitor, moved left just enough to show the whole
# dialog (384 wide): 1024 + 645 would reach beyond 2048.
check "the dialog opens on the clock's monitor, at its 645,32 as far as it fits" \
  grep -q "user specified location: 1664, 32" <(xprop -id "$SETTINGS" WM_NORMAL_HINTS)
echo "  the dialog at $(window_geometry "$SETTINGS")"
xdotool windowactivate --sync "$(dialog_windows "$CLOCK_PID" | head -n 1)" >/dev/null 2>&1
xdotool key Return
wait_until 10 not has_dialog "$CLOCK_PID"

check "the alarm's box appears" wait_until 20 has_dialog "$CLOCK_PID"
sleep 0.3
box_centred_on_right() {
  local bx by bw bh
  read -r bx by bw bh < <(window_geometry "$(dialog_windows "$CLOCK_PID" | head -n 1)")
  echo "  the box at $bx,$by ${bw}x$bh"
  [ $((bx + bw / 2 - 1536)) -ge -30 ] && [ $((bx + bw / 2 - 1536)) -le 30 ]
}
check "the alarm's box stands in the middle of the clock's monitor" box_centred_on_right
dismiss_dialog "$CLOCK_PID"
wait_until 10 not has_dialog "$CLOCK_PID"

# --- The right monitor unplugged and plugged in again ------------------------
xrandr --delmonitor right >/dev/null
on_left() { read -r x y w h < <(window_geometry "$CLOCK"); [ "$x" -ge 0 ] && [ $((x + w)) -le 1024 ]; }
check "unplugged: the clock comes onto the left monitor" wait_until 10 on_left
echo "  unplugged: the clock at $(window_geometry "$CLOCK")"
right_monitor
check "plugged in again: the clock returns to its place" wait_until 10 clock_at "1700 300 200 200"

# Dragged by the user on the right monitor: that is its place from now on.
drag_by() {  # drag_by DX DY: the left button from the clock's middle
  local x y w h step
  read -r x y w h < <(window_geometry "$CLOCK")
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) mousedown 1
  for step in 1 2 3 4 5; do xdotool mousemove $((x + w / 2 + $1 * step / 5)) $((y + h / 2 + $2 * step / 5)); sleep 0.05; done
  xdotool mouseup 1
  sleep 0.5
}
drag_by -200 100
check "dragged to 1500,400 ($(window_geometry "$CLOCK"))" clock_at "1500 400 200 200"
xrandr --delmonitor right >/dev/null
check "unplugged again: the clock comes onto the left monitor" wait_until 10 on_left
right_monitor
check "plugged in again: the clock returns to where it was dragged" wait_until 10 clock_at "1500 400 200 200"

# --- The left monitor shrinks ------------------------------------------------
xrandr --delmonitor right >/dev/null
wait_until 10 on_left
stop_clock
check "the close, unplugged, stores the place the user chose ($(stored_place))" [ "$(stored_place)" = "1500 400 200 200" ]

write_store 300 100 600 600
start_clock
wait_until 10 find_clock
check "the clock at its stored place ($(window_geometry "$CLOCK"))" clock_at "300 100 600 600"
xrandr --delmonitor left >/dev/null && xrandr --setmonitor left 1024/270x480/127+0+0 screen >/dev/null
fits() { read -r x y w h < <(window_geometry "$CLOCK"); [ "$h" -le 480 ] && [ "$y" -ge 0 ] && [ $((y + h)) -le 480 ]; }
check "a screen 480 high: the clock is cut to it" wait_until 10 fits
echo "  shrunk: the clock at $(window_geometry "$CLOCK")"
xrandr --delmonitor left >/dev/null && left_monitor
check "the screen back to 768: the clock returns to its place and size" wait_until 10 clock_at "300 100 600 600"
xrandr --delmonitor left >/dev/null && xrandr --setmonitor left 1024/270x480/127+0+0 screen >/dev/null
wait_until 10 fits
stop_clock
check "the close while cut stores the chosen size ($(stored_place))" [ "$(stored_place)" = "300 100 600 600" ]
stop_display

# --- A start while no monitor is on ------------------------------------------
start_display || exit 1
write_store 100 150 300 300
xrandr --output screen --off >/dev/null 2>&1
start_clock
sleep 2
check "no monitor: the clock waits" [ -z "$(clock_window "$CLOCK_PID")" ]
check "no monitor: the clock still runs" not ended "$CLOCK_PID"
xrandr --output screen --auto >/dev/null 2>&1
check "a monitor on: the clock appears" wait_until 10 find_clock
check "a monitor on: at its stored place and size ($(window_geometry "$CLOCK"))" wait_until 5 clock_at "100 150 300 300"
stop_clock
check "the store keeps the place and size ($(stored_place))" [ "$(stored_place)" = "100 150 300 300" ]

exit $((E2E_FAILURES > 0))
