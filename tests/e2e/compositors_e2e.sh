#!/usr/bin/env bash
# The clock under the desktops people run, as under sway: GNOME's mutter,
# KDE's KWin or weston (the first argument), nested on a private Xvfb, with
# the clock on Xwayland and then as a native Wayland client. The pointer and
# the keys are xdotool's on the Xvfb, which the compositor takes as real
# input; what the checks look at is the Xvfb's screenshot, which is exactly
# what the compositor shows. In each session: the window appears as the face
# with see-through corners (at its stored place on Xwayland, where the
# compositor lets a client place itself), a drag moves it and the next plain
# motion does not, the menu opens, its size item and a drag resize it (the
# lower-right corner follows the pointer) and the next plain motion does not,
# Ctrl+S opens the settings dialog and Enter closes it, and the menu's exit
# keeps the settings and the place the user left.
# Status 77 (skipped) where the compositor is installed but cannot start.
# With E2E_SHOTS set to a folder, the shots of the face, the menu, the dialog
# and the resized clock are kept there (and the last shot of a failed look).
set -uo pipefail
COMPOSITOR=${1:?usage: compositors_e2e.sh mutter|kwin|weston BIN_DIR}
BIN=${2:?usage: compositors_e2e.sh mutter|kwin|weston BIN_DIR}
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"

begin_clock_test
# The clock first, then the compositor, then the test's folder.
BACKDROP_PID=
trap '[ -n "${CLOCK_PID:-}" ] && kill -9 "$CLOCK_PID" 2>/dev/null; [ -n "$BACKDROP_PID" ] && kill "$BACKDROP_PID" 2>/dev/null
  stop_nested; end_clock_test' EXIT
declare -A PROGRAM=([mutter]=mutter [kwin]=kwin_wayland [weston]=weston)
for tool in "${PROGRAM[$COMPOSITOR]:?no such compositor: $COMPOSITOR}" Xwayland dbus-run-session xdotool xlogo; do
  command -v "$tool" >/dev/null || { fail "$tool is not installed (scripts/common.sh installs it)"; exit 1; }
done
export SDL_AUDIODRIVER=dummy

hex8() { printf '%08x' $(($1 & 0xFFFFFFFF)); }
# write_store X Y W H: the clock's place and size, the settings of
# write_alarm_store (second hand, blue head, AutoMode, a tick every 250 ms)
# with the alarm off.
write_store() {
  write_alarm_store "" ""
  sed -i -e "s/^\"PosX\"=.*/\"PosX\"=dword:$(hex8 "$1")/" -e "s/^\"PosY\"=.*/\"PosY\"=dword:$(hex8 "$2")/" \
    -e "s/^\"Width\"=.*/\"Width\"=dword:$(hex8 "$3")/" -e "s/^\"Height\"=.*/\"Height\"=dword:$(hex8 "$4")/" "$STORE"
  sed -i '/^"Config"=/s/fa,00,00,00,01,/fa,00,00,00,00,/' "$STORE"
}
stored_dword() {  # the signed value of a DWORD in the store
  local value
  value=$((16#$(grep "^\"$1\"=dword:" "$STORE" | sed 's/.*dword://' | tr -d '\r')))
  [ "$value" -ge 2147483648 ] && value=$((value - 4294967296))
  echo "$value"
}
stored_place() { echo "$(stored_dword PosX) $(stored_dword PosY) $(stored_dword Width) $(stored_dword Height)"; }
# The settings' values, each on one line (the clock may wrap a long one).
stored_settings() {
  sed -e ':a' -e '/\\\r\?$/{N;s/\\\r\?\n *//;ba}' "$STORE" | tr -d '\r' | grep -E '^"(Config|WaveName|AlarmMes|Version)"='
}

# The pointer rests at PARK between the steps: the compositors draw it into
# their output, so that corner is left out of every comparison. Shots are
# PPM files (no compression to wait for); the kept ones are PNG.
PARK_X=990 PARK_Y=730
PARK_CORNER="rectangle $((PARK_X - 40)),$((PARK_Y - 40)) 1023,767"
# The pointer goes through a neighbouring pixel on its way, so that the
# compositor sees a motion and draws its pointer there even when the X
# pointer already stood at the corner.
park() { xdotool mousemove $((PARK_X - 1)) "$PARK_Y" mousemove "$PARK_X" "$PARK_Y"; }
# changes SHOT X Y W H: the number of pixels where SHOT differs from the
# desktop (taken before the clock started) outside that rectangle.
changes() {
  convert "$WORK/desktop.ppm" "$1" -fill black -draw "$PARK_CORNER" \
    -draw "rectangle $2,$3 $(($2 + $4 - 1)),$(($3 + $5 - 1))" \
    -compose difference -composite -colorspace gray -threshold 6% -format '%[fx:int(mean*w*h+0.5)]' info:
}
# clock_shown SHOT: the face in the box round SHOT's near-black pixels; RECT
# is then that box, as X Y W H. That box is the clock's black rim: the
# desktops here have nothing that dark, and a compositor's shadow darkens
# less.
clock_shown() {
  local box w h
  box=$(convert "$1" -fill white -draw "$PARK_CORNER" -channel RGB -separate -evaluate-sequence max \
    -threshold 10% -negate -format '%@' info:)
  [[ $box =~ ^([0-9]+)x([0-9]+)[+]([0-9]+)[+]([0-9]+)$ ]] || return 1
  w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]}
  RECT="${BASH_REMATCH[3]} ${BASH_REMATCH[4]} $w $h"
  [ "$w" -ge 60 ] && [ "$h" -ge 60 ] && shows_face "$1" $RECT
}
# window_outside SHOT: another window (the menu, the dialog) beside the
# clock's RECT (and beside a shadow a compositor may draw round it).
window_outside() { [ "$(outside "$1")" -gt 400 ]; }
no_window_outside() { [ "$(outside "$1")" -le 400 ]; }
desktop_again() { [ "$(changes "$1" -9 -9 1 1)" -le 100 ]; }
outside() {
  local x y w h
  read -r x y w h <<<"$RECT"
  changes "$1" $((x - 16)) $((y - 16)) $((w + 32)) $((h + 32))
}
# The clock's rectangle is the box of what it shows: the ellipse's rim may
# fade into the desktop by a pixel.
near() { [ $(($1 - $2)) -le "${3:-3}" ] && [ $(($2 - $1)) -le "${3:-3}" ]; }
at() {  # at X Y W H: RECT is there
  local x y w h
  read -r x y w h <<<"$RECT"
  near "$x" "$1" && near "$y" "$2" && near "$w" "$3" && near "$h" "$4"
}
clock_at() { clock_shown "$1" && at "${@:2}"; }  # clock_at SHOT X Y W H
# corners_see_through SHOT: inside the window's rectangle, outside the
# ellipse, each corner shows the desktop's own pixel; where the compositor
# draws a shadow under the window (SHADOWED), the desktop's pixel darkened
# by at most a half.
corners_see_through() {
  local x y w h px py seen desktop
  read -r x y w h <<<"$RECT"
  for px in $((x + 3)) $((x + w - 4)); do
    for py in $((y + 3)) $((y + h - 4)); do
      seen=$(pixel "$1" "$px" "$py") desktop=$(pixel "$WORK/desktop.ppm" "$px" "$py")
      [ "$seen" = "$desktop" ] && continue
      [ -n "${SHADOWED:-}" ] && darkened "$seen" "$desktop" && continue
      echo "corner $px,$py: $seen where the desktop is $desktop"
      return 1
    done
  done
}
darkened() {  # darkened "R G B" "R G B": the first is the second, darker by up to a half
  local seen desktop i
  read -ra seen <<<"$1"
  read -ra desktop <<<"$2"
  for i in 0 1 2; do
    [ "${seen[i]}" -le "${desktop[i]}" ] && [ $((2 * seen[i] + 4)) -ge "${desktop[i]}" ] || return 1
  done
}

shoot() { screenshot "$1"; }
keep_shot() { [ -n "${E2E_SHOTS:-}" ] && convert "$WORK/$1.ppm" "$E2E_SHOTS/$COMPOSITOR-$1.png"; return 0; }
# look SECONDS NAME TEST ARGS...: screenshots into NAME.ppm until TEST holds;
# the last one is kept (E2E_SHOTS) when it never does.
look() {
  local limit=$1 name=$2
  shift 2
  screenshot_until "$limit" "$WORK/$name.ppm" shoot "$@" && return 0
  keep_shot "$name"
  return 1
}

# drag FROM_X FROM_Y DX DY: the left button held over five steps of motion.
# A Wayland client's request to be moved or resized names no pointer place:
# the compositor starts from wherever the pointer is when the request comes,
# and motion before that is lost to the drag. So the pointer rests a moment
# after the press, as a hand does.
drag() {
  local step
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.5
  for step in 1 2 3 4 5; do
    xdotool mousemove $(($1 + $3 * step / 5)) $(($2 + $4 * step / 5))
    sleep 0.05
  done
  xdotool mouseup 1
}
# open_menu: the right button at the clock's right, so that the menu falls
# beside the clock.
open_menu() {
  local x y w h
  read -r x y w h <<<"$RECT"
  xdotool mousemove $((x + w * 3 / 4)) $((y + h / 2)) click 3
}

# --- The session ---------------------------------------------------------------
if ! start_nested "$COMPOSITOR"; then
  echo "$COMPOSITOR cannot start on this machine (its log is above): skipped" >&2
  exit 77
fi
echo "$COMPOSITOR: the nested output is on $DISPLAY, Xwayland on $XWAYLAND_DISPLAY"
# KWin without Plasma shows no desktop of its own, only black, which would
# hide the clock's black rim and any black corners: a desktop window of one
# grey stands for the wallpaper.
if [ "$COMPOSITOR" = kwin ]; then
  on_xwayland xlogo -geometry "${NESTED_SIZE}+0+0" -bw 0 -bg '#406040' -fg '#406040' 2>/dev/null &
  BACKDROP_PID=$!
  if BACKDROP=$(on_xwayland xdotool search --sync --onlyvisible --class xlogo 2>/dev/null | head -n 1) && [ -n "$BACKDROP" ]; then
    # The window type counts when the window is mapped.
    on_xwayland xdotool windowunmap --sync "$BACKDROP"
    on_xwayland xprop -id "$BACKDROP" -f _NET_WM_WINDOW_TYPE 32a -set _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_DESKTOP
    on_xwayland xdotool windowmap --sync "$BACKDROP"
  else
    fail "the grey desktop window appears"
  fi
fi
park
# The desktop as it stands: two shots alike (the compositor has painted it).
steady_desktop() { shoot "$WORK/desktop.ppm" && [ "$(compare -metric AE "$1" "$WORK/desktop.ppm" null: 2>&1)" = 0 ]; }
look 15 desktop-before steady_desktop
keep_shot desktop

run_clock() {  # run_clock MODE: xwayland or native
  local mode=$1 x y w h settings
  # weston's X11 window manager draws a shadow under every window it does
  # not decorate.
  SHADOWED=
  [ "$COMPOSITOR:$mode" = weston:xwayland ] && SHADOWED=yes
  write_store 300 200 240 240
  settings=$(stored_settings)
  if [ "$mode" = xwayland ]; then
    on_xwayland env QT_QPA_PLATFORM=xcb "$BIN/tockabelle" 2>>"$WORK/clock.log" &
  else
    on_wayland env QT_QPA_PLATFORM=wayland "$BIN/tockabelle" 2>>"$WORK/clock.log" &
  fi
  CLOCK_PID=$!
  RECT=
  if ! look 20 "$mode-face" clock_shown; then
    fail "$mode: the clock's window appears (the box of the dark pixels: ${RECT:-none})"
    cat "$WORK/clock.log" >&2; keep_shot "$mode-face"; return
  fi
  keep_shot "$mode-face"
  echo "$mode: the clock shows at $RECT"
  if [ "$mode" = xwayland ]; then
    check "$mode: at its stored place and size, 300 200 240 240 ($RECT)" at 300 200 240 240
  else
    # A Wayland client cannot choose its place: the compositor does.
    check "$mode: at its stored size, 240 x 240 ($RECT)" eval 'at $(echo $RECT | cut -d" " -f1-2) 240 240'
  fi
  check "$mode: the corners show the desktop" corners_see_through "$WORK/$mode-face.ppm"

  # A drag by (100, 60) from the centre moves it; the pointer's next plain
  # motion (no button held) leaves it there.
  read -r x y w h <<<"$RECT"
  drag $((x + w / 2)) $((y + h / 2)) 100 60
  check "$mode: a drag moves the clock by the pointer's way (to $((x + 100)) $((y + 60)))" \
    look 10 "$mode-dragged" clock_at $((x + 100)) $((y + 60)) "$w" "$h"
  echo "$mode: dragged to $RECT"
  read -r x y w h <<<"$RECT"
  xdotool mousemove $((x + w / 2 + 40)) $((y + h / 2 + 30)); sleep 0.05
  xdotool mousemove $((x + w / 2 + 80)) $((y + h / 2 + 60))
  moved_from() { clock_shown "$1" && ! at "$x" "$y" "$w" "$h"; }
  check "$mode: after the drag, the pointer's plain motion leaves the clock where it was dropped" \
    not look 2 "$mode-after-drag" moved_from
  park

  # The menu opens beside the clock; its size item (the first that can be
  # chosen: move mode is on) and a drag from the lower right resize it.
  look 10 "$mode-before-menu" clock_shown
  read -r x y w h <<<"$RECT"
  open_menu
  check "$mode: the right button opens the menu" look 10 "$mode-menu" window_outside
  keep_shot "$mode-menu"
  xdotool key Down; sleep 0.2; xdotool key Return
  check "$mode: the menu closes on its size item" look 10 "$mode-menu-closed" no_window_outside
  drag $((x + w * 4 / 5)) $((y + h * 4 / 5)) 60 40
  park
  grown() { clock_shown "$1" && at "$x" "$y" $((w + 60)) $((h + 40)) 8; }
  check "$mode: a drag from the lower right in size mode resizes the clock (to about $((w + 60)) x $((h + 40)))" \
    look 10 "$mode-resized" grown
  keep_shot "$mode-resized"
  echo "$mode: resized to $RECT"
  check "$mode: the resized corners show the desktop" corners_see_through "$WORK/$mode-resized.ppm"
  # The pointer's next plain motion over the clock leaves its size alone.
  read -r x y w h <<<"$RECT"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)); sleep 0.05
  xdotool mousemove $((x + w / 2 + 30)) $((y + h / 2 + 20))
  check "$mode: after the resize, the pointer's plain motion leaves the clock's size" \
    not look 2 "$mode-after-resize" moved_from
  park

  # The keyboard reaches the clock: Ctrl+S opens the settings dialog, Enter
  # (its OK) closes it.
  read -r x y w h <<<"$RECT"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  park
  xdotool key ctrl+s
  check "$mode: Ctrl+S opens the settings dialog" look 10 "$mode-dialog" window_outside
  keep_shot "$mode-dialog"
  xdotool key Return
  check "$mode: Enter closes it" look 10 "$mode-dialog-closed" no_window_outside

  # The menu's exit (its last item: Up from the top) saves and ends.
  look 10 "$mode-before-exit" clock_shown
  read -r x y w h <<<"$RECT"
  open_menu
  look 10 "$mode-exit-menu" window_outside
  xdotool key Up; sleep 0.2; xdotool key Return
  park
  check "$mode: the menu's exit ends the clock" wait_until 10 ended "$CLOCK_PID"
  ended "$CLOCK_PID" || kill -9 "$CLOCK_PID"
  wait "$CLOCK_PID" 2>/dev/null
  CLOCK_PID=
  # (Before the next clock is looked for: a compositor may fade a window out.)
  check "$mode: the desktop is as it was" look 10 "$mode-gone" desktop_again
  check "$mode: the close keeps the settings ($(diff <(echo "$settings") <(stored_settings) | grep '^>'))" \
    [ "$(stored_settings)" = "$settings" ]
  if [ "$mode" = xwayland ]; then
    local stored
    stored=$(stored_place)
    check "$mode: the close keeps the place and size the user left ($RECT, stored $stored)" at $stored
  else
    # Where a native client stands is the compositor's secret: the stored
    # place stays, the size is the user's.
    check "$mode: the close keeps the stored place and the size the user left ($w x $h, stored $(stored_place))" \
      eval 'set -- $(stored_place); [ "$1 $2" = "300 200" ] && near "$3" "$w" && near "$4" "$h"'
  fi
}

run_clock xwayland
run_clock native

echo "$E2E_FAILURES failed checks"
exit $((E2E_FAILURES > 0))
