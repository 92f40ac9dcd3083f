# Helpers for driving the real clock on a private X display: Xvfb with openbox
# (which honours the move and resize requests a frameless window sends),
# xdotool for the mouse and keys, ImageMagick for screenshots.

E2E_FAILURES=0

# libfaketime's preload library, where this system's architecture keeps it.
faketime_library() {
  local library multiarch
  library=$(dpkg -L libfaketime 2>/dev/null | grep -m 1 '/libfaketime[.]so[.]1$')
  if [ -z "$library" ]; then
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch 2>/dev/null)
    library=/usr/lib/$multiarch/faketime/libfaketime.so.1
  fi
  echo "$library"
}
FAKETIME_LIB=$(faketime_library)

# A test's own folder and store: WORK, XDG_CONFIG_HOME and STORE are set, and
# at exit the clock (CLOCK_PID) is killed, the display stopped and WORK removed.
begin_clock_test() {
  WORK=$(mktemp -d)
  export XDG_CONFIG_HOME="$WORK/config"
  STORE="$XDG_CONFIG_HOME/Ruvo/Tockabelle.reg"
  CLOCK_PID=
  trap end_clock_test EXIT
}
end_clock_test() {
  [ -n "${CLOCK_PID:-}" ] && kill -9 "$CLOCK_PID" 2>/dev/null
  stop_display
  rm -rf "$WORK"
}

fail() { echo "FAIL: $*" >&2; E2E_FAILURES=$((E2E_FAILURES + 1)); }
pass() { echo "ok: $*"; }
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
not() { ! "$@"; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# wait_until SECONDS COMMAND...: polls every 0.1 s.
wait_until() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}

# generate_locale DIR NAME: compiles the locale NAME (ja_JP.UTF-8, ...) from
# the system's locale sources into DIR, for LOCPATH=DIR.
generate_locale() {
  local dir=$1 name=$2
  [ -d "$dir/$name" ] && return 0
  mkdir -p "$dir"
  # -c: a locale source that only warns still gives its locale.
  localedef -c -i "${name%%.*}" -f "${name##*.}" "$dir/$name" >/dev/null 2>&1
  [ -d "$dir/$name" ] || { echo "cannot generate the locale $name" >&2; return 1; }
}
# use_locale NAME: the clock and the tools run under the locale NAME from here
# on (generated into the test's folder); C and C.UTF-8 are built in.
use_locale() {
  case $1 in
    C | C.UTF-8 | POSIX) ;;
    *) generate_locale "$WORK/locales" "$1" || return 1; export LOCPATH="$WORK/locales" ;;
  esac
  # (bash itself would warn that it cannot take a locale from LOCPATH.)
  { export LC_ALL=$1 LANG=$1 LANGUAGE=; } 2>/dev/null
}

# start_xvfb: one attempt at Xvfb alone, on a display number it picks itself
# (so runs side by side never share one); exports DISPLAY, sets XVFB_PID.
# E2E_SCREEN sets the screen, E2E_XVFB_ARGS adds options (extensions off).
start_xvfb() {
  local number_file
  number_file=$(mktemp)
  # shellcheck disable=SC2086
  Xvfb -displayfd 1 -screen 0 "${E2E_SCREEN:-1024x768x24}" ${E2E_XVFB_ARGS:-} -nolisten tcp >"$number_file" 2>/dev/null &
  XVFB_PID=$!
  if wait_until 10 test -s "$number_file"; then
    export DISPLAY=":$(head -n 1 "$number_file")"
    rm -f "$number_file"
    wait_until 10 xdpyinfo && return 0
  fi
  rm -f "$number_file"
  return 1
}

# Starts Xvfb and openbox on it; tries again when either does not come up.
start_display() {
  local attempt
  for attempt in 1 2 3; do
    if start_xvfb; then
      openbox --sm-disable >/dev/null 2>&1 &
      OPENBOX_PID=$!
      if wait_until 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'; then
        # openbox announces itself before it has finished starting: a
        # window mapped in that moment was seen to stay unmapped for good.
        sleep 1
        return 0
      fi
    fi
    stop_display
  done
  echo "Xvfb with openbox did not start" >&2
  return 1
}

stop_display() {
  [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  OPENBOX_PID= XVFB_PID=
}

# Windows of a process by their type: the clock is a normal window, message
# boxes and the settings dialog are dialogs.
windows_of_type() {  # windows_of_type PID NORMAL|DIALOG
  local id types
  for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    types=$(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null) || continue
    case "$2:$types" in
      DIALOG:*_NET_WM_WINDOW_TYPE_DIALOG*) echo "$id" ;;
      NORMAL:*_NET_WM_WINDOW_TYPE_DIALOG*) ;;
      NORMAL:*_NET_WM_WINDOW_TYPE_NORMAL*) echo "$id" ;;
    esac
  done
}
has_popup_menu() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_POPUP_MENU && return 0
  done
  return 1
}
clock_window() { windows_of_type "$1" NORMAL | head -n 1; }
dialog_windows() { windows_of_type "$1" DIALOG; }
dialog_count() { dialog_windows "$1" | wc -l; }
has_clock_window() { [ -n "$(clock_window "$1")" ]; }
has_dialog() { [ "$(dialog_count "$1")" -gt 0 ]; }

# Closes the topmost message box with its OK button (Enter).
dismiss_dialog() {
  local id
  id=$(dialog_windows "$1" | tail -n 1)
  [ -n "$id" ] || return 1
  # Keys go through the server's keyboard (XTEST) to the focused box: a key
  # sent to a window that vanishes meanwhile could stay pressed and repeat.
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || return 1
  xdotool key Return
}

window_geometry() {  # prints X Y W H of a window
  local x y w h
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# Closes a window the way a window manager does (WM_DELETE_WINDOW).
close_window() { wmctrl -i -c "$1"; }

screenshot() { import -window root "$1"; }

# pixel FILE X Y: prints the pixel's colour as R G B (0-255).
pixel() {
  convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)] %[fx:int(255*p{'"$2"','"$3"'}.g)] %[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}

# is_colour R G B EXPECTED: a loose class of a colour: blue, white, red, black.
colour_class() {
  local r=$1 g=$2 b=$3
  if [ "$r" -gt 200 ] && [ "$g" -gt 200 ] && [ "$b" -gt 200 ]; then echo white
  elif [ "$r" -lt 60 ] && [ "$g" -lt 60 ] && [ "$b" -lt 60 ]; then echo black
  elif [ "$b" -gt 180 ] && [ "$r" -lt 80 ] && [ "$g" -lt 80 ]; then echo blue
  elif [ "$r" -gt 180 ] && [ "$g" -lt 80 ] && [ "$b" -lt 80 ]; then echo red
  else echo other; fi
}
colour_at() { colour_class $(pixel "$1" "$2" "$3"); }

# Wave files for the alarm, and whether the disk audio driver's file is
# still being written.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
make_wave() {  # make_wave FILE SECONDS: 8 kHz, 16-bit mono, a steady level
  local bytes=$((16000 * $2))
  {
    printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '
    le32 16; le16 1; le16 1; le32 8000; le32 16000; le16 2; le16 16
    printf 'data'; le32 $bytes
    head -c $bytes /dev/zero | tr '\0' '\100'
  } > "$1"
}
# write_alarm_store WAVE MESSAGE: a STORE with the clock at (20, 20),
# 200 x 200, ticking every 250 ms, the alarm on at 07:30 with that wave and
# message. The block: second hand, blue head, AutoMode, interval 250,
# AlarmOn, hour 7, minute 30, both texts set.
write_alarm_store() {
  mkdir -p "$(dirname "$STORE")"
  cat > "$STORE" <<EOF
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]
"PosX"=dword:00000014
"PosY"=dword:00000014
"Width"=dword:000000c8
"Height"=dword:000000c8
"Version"="1042"
"Config"=hex:01,00,00,00,00,00,ff,00,01,00,00,00,fa,00,00,00,01,00,00,00,07,00,00,00,1e,00,00,00,01,00,00,00,01,00,00,00
"WaveName"="$1"
"AlarmMes"="$2"
EOF
}

file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }

# A check that something did not happen decides only once the clock has had
# its chance: it has drawn since the moment in question. log_mark: that moment
# in the clock's log ($WORK/clock.log, written with
# QT_LOGGING_RULES="tockabelle.tick.debug=true"); redrawn_since MARK [COUNT]:
# COUNT redraws (1 unless given) logged past it.
log_mark() { file_size "$WORK/clock.log"; }
redrawn_since() { [ "$(tail -c +$(($1 + 1)) "$WORK/clock.log" | grep -c 'redraw ')" -ge "${2:-1}" ]; }
larger_than() { [ "$(file_size "$1")" -gt "$2" ]; }  # larger_than FILE BYTES
# grows FILE: larger within a few seconds. SDL's disk output reaches the file
# in blocks about half a second apart, so a look after half a second can fall
# between two of them.
grows() { wait_until 3 larger_than "$1" "$(file_size "$1")"; }
