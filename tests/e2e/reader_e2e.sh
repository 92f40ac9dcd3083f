#!/usr/bin/env bash
# The clock for every reader, on the real program (Xvfb 1024x768, openbox):
# under ja_JP.UTF-8, en_US.UTF-8, C and de_DE.UTF-8 (generated for the test)
# --help's first line and the settings dialog's caption speak the locale's
# language; the Menu key and Shift+F10 open the menu at the clock's centre;
# the dialog asks the window manager for a title bar alone (its Motif hints)
# and Escape leaves it open; without a Japanese font the clock says once, on
# the error output, which package to install, as its first text comes up;
# without a session bus the clock starts none, and on one a screen reader
# reads every field of the dialog by its label and every hint (AT-SPI).
set -uo pipefail
BIN=${1:?usage: reader_e2e.sh BIN_DIR}
source "$(dirname "$0")/lib.sh"

begin_clock_test
export SDL_AUDIODRIVER=dummy
start_display || exit 1

start_clock() {  # a first run, its notice answered; sets CLOCK_PID and CLOCK
  rm -rf "$XDG_CONFIG_HOME"
  "$BIN/tockabelle" </dev/null 2>>"$WORK/clock.log" &
  CLOCK_PID=$!
  wait_until 15 has_dialog "$CLOCK_PID" || return 1
  sleep 0.3
  dismiss_dialog "$CLOCK_PID"
  wait_until 10 has_clock_window "$CLOCK_PID" || return 1
  CLOCK=$(clock_window "$CLOCK_PID")
}
stop_clock() {
  close_window "$CLOCK"
  wait_until 10 ended "$CLOCK_PID" || kill -9 "$CLOCK_PID"
  CLOCK_PID=
}
open_settings() {
  xdotool windowactivate --sync "$CLOCK" >/dev/null 2>&1
  xdotool key ctrl+s
  wait_until 10 has_dialog "$CLOCK_PID" || return 1
  SETTINGS=$(dialog_windows "$CLOCK_PID" | head -n 1)
}
close_settings() {
  close_window "$SETTINGS"
  wait_until 5 not has_dialog "$CLOCK_PID"
}

# --- the language follows the locale ------------------------------------------
while IFS='|' read -r locale help caption; do
  use_locale "$locale" || { fail "the locale $locale can be generated"; continue; }
  first=$("$BIN/tockabelle" --help </dev/null | head -n 1)
  check "$locale: --help begins '$help' ($first)" [ "$first" = "$help" ]
  start_clock || { fail "$locale: the clock starts"; continue; }
  if open_settings; then
    shown=$(xprop -id "$SETTINGS" _NET_WM_NAME)
    check "$locale: the settings dialog's caption is '$caption' ($shown)" \
      [ "$shown" = "_NET_WM_NAME(UTF8_STRING) = \"$caption\"" ]
    close_settings
  else
    fail "$locale: Ctrl+S opens the settings dialog"
  fi
  stop_clock
done <<'CASES'
ja_JP.UTF-8|使い方: tockabelle [オプション]|Tockabellの設定
en_US.UTF-8|Usage: tockabelle [options]|Tockabelle Settings
C|Usage: tockabelle [options]|Tockabelle Settings
de_DE.UTF-8|Usage: tockabelle [options]|Tockabelle Settings
CASES
check "with a Japanese font at hand the clock asks for none" not grep -q 'fonts-ipafont-gothic' "$WORK/clock.log"

# --- the keyboard opens the menu at the clock's centre ---------------------------
use_locale C.UTF-8
start_clock || fail "the clock starts"
# The menu: a window of the clock's that is neither the clock nor a dialog.
menu_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$CLOCK_PID" 2>/dev/null); do
    [ "$id" = "$CLOCK" ] && continue
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && continue
    echo "$id"
    return 0
  done
  return 1
}
read -r cx cy cw ch <<<"$(window_geometry "$CLOCK")"
near_centre() {  # near_centre X Y: within 2 px of the clock's centre
  local dx=$(($1 - cx - cw / 2)) dy=$(($2 - cy - ch / 2))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
}
for key in Menu shift+F10; do
  xdotool windowactivate --sync "$CLOCK" >/dev/null 2>&1
  xdotool key "$key"
  if wait_until 5 menu_window; then
    read -r mx my _ _ <<<"$(window_geometry "$(menu_window)")"
    check "$key opens the menu at the clock's centre (menu at $mx,$my; clock $cx,$cy ${cw}x$ch)" \
      near_centre "$mx" "$my"
    xdotool key Escape
    wait_until 5 not menu_window
  else
    fail "$key opens the menu"
  fi
done

# --- the dialog: a title bar alone, Escape unbound ---------------------------------
if open_settings; then
  read -r flags functions decorations _ <<<"$(xprop -id "$SETTINGS" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g')"
  # Flags: 1 functions, 2 decorations. Functions: 1 all, 2 resize, 4 move,
  # 8 minimize, 16 maximize, 32 close. Decorations: 1 all, 2 border,
  # 4 resize handle, 8 title, 16 window menu, 32 minimize, 64 maximize.
  asks_title_bar_alone() {
    [ $((flags & 3)) -eq 3 ] && [ $((functions)) -eq 4 ] && [ $((decorations & 8)) -ne 0 ] &&
      [ $((decorations & (1 | 4 | 16 | 32 | 64))) -eq 0 ]
  }
  check "the dialog's Motif hints ask for a title bar alone: no buttons, no window menu, no resizing ($flags $functions $decorations)" \
    asks_title_bar_alone
  check "openbox lets the dialog neither be resized nor maximized" \
    sh -c 'actions=$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS); ! printf "%s" "$actions" | grep -qE "ACTION_RESIZE|ACTION_MAXIMIZE"' _ "$SETTINGS"
  xdotool windowactivate --sync "$SETTINGS" >/dev/null 2>&1
  xdotool key Escape
  sleep 0.5
  check "Escape leaves the dialog open" has_dialog "$CLOCK_PID"
  close_settings
else
  fail "Ctrl+S opens the settings dialog"
fi
stop_clock

# --- no session bus of the clock's own -------------------------------------------------
# Without DBUS_SESSION_BUS_ADDRESS and without a bus in XDG_RUNTIME_DIR (a bare
# X session, ssh -X), libdbus asked for the session bus runs dbus-launch, which
# starts a dbus-daemon for the display that outlives whoever asked. What was
# started from this test carries its store folder in its environment.
ours() {  # ours PATTERN: the processes of that name started from this test
  local pid
  for pid in $(pgrep -x "$1"); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "XDG_CONFIG_HOME=$XDG_CONFIG_HOME" && echo "$pid"
  done
}
buses_of_ours() { ours 'dbus-daemon|dbus-launch'; }
no_buses_of_ours() { [ -z "$(buses_of_ours)" ]; }
end_buses_of_ours() {  # the buses and the accessibility bus's services
  local pid
  for pid in $(ours 'dbus-daemon|dbus-launch|at-spi-bus-launcher|at-spi2-registryd'); do kill "$pid" 2>/dev/null; done
  wait_until 5 no_buses_of_ours
}
saved_bus=${DBUS_SESSION_BUS_ADDRESS-}
saved_runtime=${XDG_RUNTIME_DIR-}
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
if command -v dbus-launch >/dev/null && command -v dbus-send >/dev/null; then
  # The check sees the bus libdbus starts where nothing keeps it from it.
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetId >/dev/null 2>&1
  check "the check sees the bus libdbus starts without an address ($(buses_of_ours | wc -l) processes)" not no_buses_of_ours
  end_buses_of_ours
  if start_clock && open_settings; then
    close_settings
    stop_clock
    check "a start and close without a session bus leaves no dbus-daemon or dbus-launch ($(buses_of_ours | tr '\n' ' '))" \
      no_buses_of_ours
  else
    fail "the clock starts and opens its settings without a session bus"
    stop_clock
  fi
  end_buses_of_ours
else
  echo "skipped: no dbus-launch (dbus-x11) here, so no bus can be started for the clock"
fi

# --- a screen reader reads the dialog --------------------------------------------------
# On a private session bus with the accessibility bus (at-spi2-core), a screen
# reader is switched on and the dialog is read back through AT-SPI
# (python3-pyatspi): each field says its label, each button its name, each
# control its hint.
PYTHON=/usr/bin/python3
if command -v dbus-daemon >/dev/null && [ -x /usr/libexec/at-spi-bus-launcher ] && $PYTHON -c 'import pyatspi' 2>/dev/null; then
  read -r bus_address bus_pid < <(GSETTINGS_BACKEND=memory dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -s -d ' ')
  export DBUS_SESSION_BUS_ADDRESS=$bus_address
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:ScreenReaderEnabled variant:boolean:true >/dev/null 2>&1
  if start_clock && open_settings; then
    $PYTHON "$(dirname "$0")/atspi_dialog.py" Tockabelle "Tockabelle Settings" 15 >"$WORK/read.txt" 2>>"$WORK/clock.log"
    read_back() { grep -qF -- "$1" "$WORK/read.txt"; }
    while IFS= read -r line; do
      check "the reader reads '$line'" read_back "$line"
    done <<'READ'
|ms between redraws|Sets how often the clock redraws: a smaller number more often, a larger one less often.
|Alarm hour|Sets the time of the alarm, on the 24-hour clock.
|Alarm minute|Sets the time of the alarm, on the 24-hour clock.
|WAV file:|Sets the WAV file the alarm plays, if any.
|Message:|Sets the message the alarm shows, if any.
|Play|Plays the chosen WAV file as a test.
|Stop|
|Ticks: 12, 3, 6, 9|Marks the hours 12, 3, 6 and 9 on the face.
|OK|Applies the changes and closes this window.
READ
    nameless=$(grep -E '^(text|push button|check box|spin button|password text)\|\|' "$WORK/read.txt")
    check "no field or button is read without a name ($nameless)" [ -z "$nameless" ]
    by_group=$(grep -E '^text\|(Movement|Alarm|Appearance)\|' "$WORK/read.txt")
    check "no field is read by its group's title ($by_group)" [ -z "$by_group" ]
    close_settings
  else
    fail "the clock starts and opens its settings on a session bus"
  fi
  stop_clock
  kill "$bus_pid" 2>/dev/null
  end_buses_of_ours
else
  echo "skipped: the AT-SPI read-back needs dbus-daemon, at-spi2-core and python3-pyatspi"
fi
if [ -n "$saved_bus" ]; then export DBUS_SESSION_BUS_ADDRESS=$saved_bus; else unset DBUS_SESSION_BUS_ADDRESS; fi
if [ -n "$saved_runtime" ]; then export XDG_RUNTIME_DIR=$saved_runtime; else unset XDG_RUNTIME_DIR; fi

# --- no Japanese font ----------------------------------------------------------------
cat >"$WORK/no-fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>$WORK/no-fonts</dir><cachedir>$WORK/font-cache</cachedir></fontconfig>
CONF
mkdir -p "$WORK/no-fonts"
font_words() { grep -c 'fonts-ipafont-gothic' "$WORK/clock.log"; }
# A first run: its notice is the first text.
: >"$WORK/clock.log"
FONTCONFIG_FILE="$WORK/no-fonts.conf" start_clock || fail "the clock starts without fonts"
sleep 1.5
check "without a Japanese font the first-run notice brings one word on the package ($(font_words))" [ "$(font_words)" -eq 1 ]
stop_clock
# A stored clock: nothing is said until the menu, the first text, opens.
: >"$WORK/clock.log"
FONTCONFIG_FILE="$WORK/no-fonts.conf" "$BIN/tockabelle" </dev/null 2>>"$WORK/clock.log" &
CLOCK_PID=$!
wait_until 10 has_clock_window "$CLOCK_PID" || fail "the stored clock starts without fonts"
CLOCK=$(clock_window "$CLOCK_PID")
sleep 1.5
check "without a Japanese font and without text, nothing is said yet" [ "$(font_words)" -eq 0 ]
xdotool windowactivate --sync "$CLOCK" >/dev/null 2>&1
xdotool key Menu
wait_until 5 menu_window
xdotool key Escape
xdotool key Menu
sleep 0.5
xdotool key Escape
check "the menu brings the one word on the package ($(font_words))" [ "$(font_words)" -eq 1 ]
stop_clock

echo "$E2E_FAILURES failed checks"
[ "$E2E_FAILURES" -eq 0 ]
