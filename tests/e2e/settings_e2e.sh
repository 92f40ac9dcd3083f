#!/usr/bin/env bash
# The settings dialog on the real clock (Xvfb 1024x768, openbox, SDL's disk
# audio driver): Ctrl+S opens it at its place with its caption and Japanese
# texts; a wave chosen through the file dialog plays into the driver's file;
# OK with a new head colour, interval and texts changes the face and, after
# the exit, the store; after a restart the dialog shows them again.
set -uo pipefail
BIN=${1:?usage: settings_e2e.sh BIN_DIR}
source "$(dirname "$0")/lib.sh"

begin_clock_test
export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE="$WORK/audio.raw"
# The program's own Japanese texts, under a Japanese locale; xprop prints
# texts as they are only in a UTF-8 locale.
use_locale ja_JP.UTF-8 || exit 1
SHOTS=${E2E_SHOTS:-$WORK}
start_display || exit 1

# --- a WAV file: 16-bit mono PCM at 8000 Hz, 1.5 s of a loud square wave ---
WAVE="$WORK/sounds/チャイム.wav"
mkdir -p "$WORK/sounds"
python3 - "$WAVE" <<'PY'
import struct, sys
rate, seconds = 8000, 1.5
samples = b"".join(struct.pack("<h", 12000 if (i // 20) % 2 else -12000) for i in range(int(rate * seconds)))
header = b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVE"
header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
header += b"data" + struct.pack("<I", len(samples))
open(sys.argv[1], "wb").write(header + samples)
PY
MESSAGE="Wake up 起きて"

start_clock() {
  "$BIN/tockabelle" 2>>"$WORK/clock.log" &
  CLOCK_PID=$!
}
# Keys go to the focused window through the server's keyboard, after the
# window has been activated (a key sent to a window directly can stick), and
# never to whatever window has the focus when that one has gone.
keys_to() {  # keys_to WINDOW KEY...
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || return 1
  shift
  xdotool key --delay 50 "$@"
}
type_to() {  # type_to WINDOW TEXT
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || return 1
  xdotool type --delay 30 "$2"
}
# xdotool types a character missing from the keymap by remapping a key for a
# moment, and the clock may read the keymap after it has been put back: such
# a character comes out wrong. Mapping them all to spare keys first avoids it.
premap_keys() {  # premap_keys TEXT
  python3 - "$1" <<'PY'
import ctypes, ctypes.util, sys
x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
x.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
x.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
x.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d: sys.exit("no display")
lo, hi = ctypes.c_int(), ctypes.c_int()
x.XDisplayKeycodes(d, ctypes.byref(lo), ctypes.byref(hi))
per = ctypes.c_int()
count = hi.value - lo.value + 1
table = x.XGetKeyboardMapping(d, lo.value, count, ctypes.byref(per))
free = [lo.value + i for i in range(count) if all(table[i * per.value + j] == 0 for j in range(per.value))]
chars = sorted({c for c in sys.argv[1] if ord(c) > 0x7e})
if len(chars) > len(free): sys.exit("not enough spare keycodes")
for code, char in zip(free, chars):
    syms = (ctypes.c_ulong * 1)(0x01000000 | ord(char))
    x.XChangeKeyboardMapping(d, code, 1, syms, 1)
x.XSync(d, 0)
x.XCloseDisplay(d)
PY
  sleep 0.5
}
# Client-area origin of a window on the screen.
client_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'
}
# Clicks a point given in the client coordinates of a window.
click_in() {  # click_in WINDOW X Y
  local ox oy
  read -r ox oy < <(client_origin "$1")
  xdotool mousemove $((ox + $2)) $((oy + $3)) click 1
}
# Dialogs of the clock other than the settings dialog (the choosers).
other_dialog() { dialog_windows "$CLOCK_PID" | grep -vx "$SETTINGS" | head -n 1; }
has_other_dialog() { [ -n "$(other_dialog)" ]; }
no_other_dialog() { [ -z "$(other_dialog)" ]; }
file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }
audio_grew_past() { [ "$(file_size "$SDL_DISKAUDIOFILE")" -gt "$1" ]; }
# Some of the driver's samples are loud: the wave played, not silence.
audio_has_sound() {
  python3 - "$SDL_DISKAUDIOFILE" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if sum(1 for b in data if b not in (0, 0x80)) > 1000 else 1)
PY
}
stored_line() { stored_value "$1" "$STORE"; }
# A value's line in a store file, with its continuation lines joined.
stored_value() {  # stored_value NAME FILE
  awk -v name="\"$1\"=" '
    { sub(/\r$/, "") }
    going { line = line $0 }
    !going && tolower(substr($0, 1, length(name))) == tolower(name) { line = $0; going = 1 }
    going && line ~ /\\$/ { sub(/\\$/, "", line); sub(/^ +/, "", line); next }
    going { gsub(/, +/, ",", line); print line; exit }
  ' "$2"
}
head_is() {  # head_is COLOUR: the clock's head colour high on its face, beside the 12 o'clock mark
  local x y w h
  read -r x y w h < <(window_geometry "$CLOCK")
  screenshot "$WORK/face.png"
  [ "$(colour_at "$WORK/face.png" $((x + w * 3 / 8)) $((y + h / 8)))" = "$1" ]
}
open_settings() {
  keys_to "$CLOCK" ctrl+s
  wait_until 10 has_dialog "$CLOCK_PID" || return 1
  SETTINGS=$(dialog_windows "$CLOCK_PID" | head -n 1)
  # The dialog has drawn itself once its label texts show.
  sleep 0.5
}

premap_keys "$WAVE$MESSAGE" || { echo "FAIL: cannot prepare the keymap" >&2; exit 1; }

# --- first start, then Ctrl+S ---
start_clock
check "the first start shows its notice" wait_until 10 has_dialog "$CLOCK_PID"
for attempt in 1 2 3; do
  dismiss_dialog "$CLOCK_PID"
  wait_until 3 has_clock_window "$CLOCK_PID" && break
done
check "the clock window appears" has_clock_window "$CLOCK_PID"
CLOCK=$(clock_window "$CLOCK_PID")
check "the head starts blue" wait_until 5 head_is blue
check "Ctrl+S opens the settings dialog" open_settings
check "one dialog" [ "$(dialog_count "$CLOCK_PID")" -eq 1 ]
check "caption" [ "$(xprop -id "$SETTINGS" _NET_WM_NAME)" = '_NET_WM_NAME(UTF8_STRING) = "Tockabellの設定"' ]
# (645, 32), moved left on this 1024-pixel screen just enough to show the whole client area.
asks_for_place() { xprop -id "$SETTINGS" WM_NORMAL_HINTS | grep -q "user specified location: 640, 32"; }
check "the dialog asks for (640, 32)" asks_for_place
# openbox decorates the dialog and keeps a dialog wholly on the screen: its
# frame stands at the top asked for, and as far right as 645 or the screen allows.
read -r cx cy < <(client_origin "$SETTINGS")
read -r fl fr ft fb < <(xprop -id "$SETTINGS" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
frame_w=$((fl + 384 + fr))
want_x=$((1024 - frame_w < 645 ? 1024 - frame_w : 645))
check "frame at ($((cx - fl)), $((cy - ft))), expected ($want_x, 32)" [ "$((cx - fl)) $((cy - ft))" = "$want_x 32" ]
check "client area 384 x 414" [ "$(xwininfo -id "$SETTINGS" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')" = "384 414" ]

# --- the Japanese texts are drawn as glyphs, not as boxes ---
screenshot "$WORK/dialog.png"
convert "$WORK/dialog.png" -crop "$((384 + fl + fr))x$((414 + ft + fb))+$((cx - fl))+$((cy - ft))" +repage "$SHOTS/settings-dialog.png" 2>/dev/null \
  || cp "$WORK/dialog.png" "$SHOTS/settings-dialog.png"
crop() {  # crop X Y W H OUT: a part of the client area
  convert "$WORK/dialog.png" -crop "$3x$4+$((cx + $1))+$((cy + $2))" +repage "$5"
}
# Pixels darker than the dialog's background: text, even greyed-out text.
ink_pixels() { convert "$1" -colorspace Gray -threshold 80% -negate -format '%[fx:int(mean*w*h+0.5)]' info:; }
# The labels "時" and "分" are one character each in boxes of equal size:
# drawn as the missing-glyph box they would be the same picture.
crop 208 208 12 12 "$WORK/hour.png"
crop 280 208 12 12 "$WORK/minute.png"
check "the hour label shows a glyph" [ "$(ink_pixels "$WORK/hour.png")" -gt 5 ]
check "the minute label shows a glyph" [ "$(ink_pixels "$WORK/minute.png")" -gt 5 ]
check "時 and 分 differ" [ "$(compare -metric AE "$WORK/hour.png" "$WORK/minute.png" null: 2>&1)" -gt 10 ]
# So do the first two characters of the group captions "外観" and "動作".
crop 12 0 12 16 "$WORK/looks.png"
crop 164 0 12 16 "$WORK/movement.png"
check "the caption 外観 shows a glyph" [ "$(ink_pixels "$WORK/looks.png")" -gt 5 ]
check "the caption 動作 shows a glyph" [ "$(ink_pixels "$WORK/movement.png")" -gt 5 ]
check "外 and 動 differ" [ "$(compare -metric AE "$WORK/looks.png" "$WORK/movement.png" null: 2>&1)" -gt 10 ]

# --- a wave chosen through the file dialog plays into the disk driver ---
keys_to "$SETTINGS" alt+a   # the alarm on: its controls become available
sleep 0.3
keys_to "$SETTINGS" alt+v
check "Alt+V opens the file dialog" wait_until 10 has_other_dialog
CHOOSER=$(other_dialog)
sleep 0.5
type_to "$CHOOSER" "$WAVE"
keys_to "$CHOOSER" Return
# A completion list may take the first Return.
wait_until 3 no_other_dialog || { has_other_dialog && keys_to "$CHOOSER" Return; }
check "the file dialog closes" wait_until 5 no_other_dialog
only_settings() { [ "$(dialog_count "$CLOCK_PID")" -eq 1 ]; }
# An error box would stay until closed; the chooser's own window may take a moment to go.
check "no error box: the wave opened" wait_until 3 only_settings
check "nothing played before Play" not audio_grew_past 0
click_in "$SETTINGS" $((8 + 288 + 14)) $((152 + 104 + 12))   # the player's Play button
check "Play writes samples to the driver's file" wait_until 10 audio_grew_past 16000
check "the samples are the wave's, not silence" wait_until 5 audio_has_sound

# --- new looks, interval and message, then OK ---
keys_to "$SETTINGS" alt+c
check "Alt+C opens the colour dialog" wait_until 10 has_other_dialog
CHOOSER=$(other_dialog)
sleep 0.5
keys_to "$CHOOSER" alt+h ctrl+a   # its HTML field
type_to "$CHOOSER" "#ff0000"
keys_to "$CHOOSER" Return
check "the colour dialog closes" wait_until 5 no_other_dialog
# (a moment's grace for a chooser's window still on its way off the screen)
check "the face keeps its colour while the dialog is open" wait_until 3 head_is blue
keys_to "$SETTINGS" alt+h alt+t   # second hand off, hour marks on
click_in "$SETTINGS" $((160 + 16 + 28)) $((8 + 96 + 10))   # the interval
keys_to "$SETTINGS" ctrl+a
type_to "$SETTINGS" "500"
click_in "$SETTINGS" $((8 + 144 + 100)) $((152 + 144 + 10))   # the message
type_to "$SETTINGS" "$MESSAGE"
click_in "$SETTINGS" $((184 + 44)) $((360 + 12))   # OK
check "OK closes the dialog" wait_until 5 not has_dialog "$CLOCK_PID"
check "the face turns red" wait_until 5 head_is red

# --- the exit stores it all ---
close_window "$CLOCK"
check "closing the clock ends it" wait_until 10 ended "$CLOCK_PID"
CONFIG_LINE=$(stored_line Config)
config_byte() { echo "$CONFIG_LINE" | sed 's/.*hex://' | tr ',' ' ' | awk -v i="$1" '{print $(i + 1)}'; }
check "SecondHand off" [ "$(config_byte 0)" = 00 ]
check "Ticks on" [ "$(config_byte 1)" = 01 ]
check "HeadColor red" [ "$(config_byte 4)$(config_byte 5)$(config_byte 6)$(config_byte 7)" = ff000000 ]
check "Interval 500" [ "$(config_byte 12)$(config_byte 13)$(config_byte 14)$(config_byte 15)" = f4010000 ]
check "AlarmOn" [ "$(config_byte 16)" = 01 ]
check "both text slots say set" [ "$(config_byte 28) $(config_byte 32)" = "01 01" ]
record_bytes() { echo "$CONFIG_LINE" | sed "s/.*hex://" | tr "," "\n" | grep -c .; }
check "the record is 36 bytes" [ "$(record_bytes)" -eq 36 ]
check "the wave's name is stored" [ "$(stored_line WaveName)" = "\"WaveName\"=\"$WAVE\"" ]
check "the message is stored" [ "$(stored_line AlarmMes)" = "\"AlarmMes\"=\"$MESSAGE\"" ]
cp "$STORE" "$WORK/first.reg"

# --- after a restart the dialog shows the stored settings again ---
rm -f "$SDL_DISKAUDIOFILE"
start_clock
check "the clock comes back without a notice" wait_until 10 has_clock_window "$CLOCK_PID"
CLOCK=$(clock_window "$CLOCK_PID")
check "the head is red from the start" wait_until 5 head_is red
check "Ctrl+S opens the dialog again" open_settings
check "no error box: the stored wave opened" wait_until 3 only_settings
screenshot "$WORK/again.png"
convert "$WORK/again.png" -crop "$((384 + fl + fr))x$((414 + ft + fb))+$((cx - fl))+$((cy - ft))" +repage "$SHOTS/settings-dialog-again.png" 2>/dev/null
click_in "$SETTINGS" $((8 + 288 + 14)) $((152 + 104 + 12))
check "the stored wave plays from the new dialog" wait_until 10 audio_grew_past 16000
# OK without a change stores what the dialog was filled with: the same record.
keys_to "$SETTINGS" Return
check "Enter acts as OK" wait_until 5 not has_dialog "$CLOCK_PID"
close_window "$CLOCK"
check "the second exit ends the clock" wait_until 10 ended "$CLOCK_PID"
for name in Config WaveName AlarmMes; do
  check "$name came back through the dialog unchanged" [ "$(stored_line "$name")" = "$(stored_value "$name" "$WORK/first.reg")" ]
done

CLOCK_PID=
echo "$E2E_FAILURES failed checks"
[ "$E2E_FAILURES" -eq 0 ]
