#!/usr/bin/env bash
# The daily alarm on the real clock (Xvfb 1024x768, openbox): the clock starts
# 15 seconds before its alarm minute with a stored wave and message; the
# settings dialog opens the wave; at the alarm the wave plays (SDL's disk
# output grows) and one message box opens while the clock keeps ticking.
# Then an alarm without a message whose sound driver cannot start: its box
# says why. Last, with the hands moving once a minute, a jump of the wall
# clock over the alarm minute right after the start rings.
set -uo pipefail
BIN=${1:?usage: alarm_e2e.sh BIN_DIR}
source "$(dirname "$0")/lib.sh"

begin_clock_test
export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE="$WORK/sound.raw"
export FAKETIME_DONT_FAKE_MONOTONIC=1
export QT_LOGGING_RULES="tockabelle.tick.debug=true"

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.3f\", $* }"; }
holds() { awk "BEGIN { exit !($*) }"; }  # holds CONDITION: a comparison of numbers
# The clock area of the screen, so the box elsewhere does not count.
clock_shot() { import -window root -crop 200x200+20+20 +repage "$1"; }
pictures_differ() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" != 0 ]; }

WAVE="$WORK/chime.wav"
make_wave "$WAVE" 12
# Long enough that Qt must wrap it: unwrapped it would be far wider than the screen.
MESSAGE=$(printf '起きる時間です。%.0s' $(seq 1 20))

# The clock at (20, 20), 200 x 200; alarm on at 07:30 with the wave and the message.
write_alarm_store "$WAVE" "$MESSAGE"

start_display || exit 1

START=$(now)
FAKETIME="@2026-12-14 07:29:45" LD_PRELOAD="$FAKETIME_LIB" \
  "$BIN/tockabelle" 2>>"$WORK/clock.log" &
CLOCK_PID=$!
ALARM=$(calc "$START + 15")  # 07:30:00 on the clock's time

find_clock() { CLOCK=$(clock_window "$CLOCK_PID"); [ -n "$CLOCK" ]; }
check "the clock window appears" wait_until 10 find_clock
check "no box at start" [ "$(dialog_count "$CLOCK_PID")" -eq 0 ]

# Ctrl+S opens the settings dialog, which opens the stored wave; OK closes it.
xdotool windowactivate --sync "$CLOCK" >/dev/null 2>&1
xdotool key ctrl+s
check "Ctrl+S opens the settings dialog" wait_until 10 has_dialog "$CLOCK_PID"
# An error box would open while the dialog shows, before the clock draws on.
MARK=$(log_mark)
check "the clock draws on with the dialog open" wait_until 5 redrawn_since "$MARK" 2
check "the stored wave opened without an error box" [ "$(dialog_count "$CLOCK_PID")" -eq 1 ]
DIALOG=$(dialog_windows "$CLOCK_PID" | head -n 1)
xdotool windowactivate --sync "$DIALOG" >/dev/null 2>&1
xdotool key Return
check "OK closes the dialog" wait_until 10 not has_dialog "$CLOCK_PID"
check "the dialog closed before the alarm minute" holds "$(now) < $ALARM - 2"
check "no sound before the alarm" [ ! -e "$SDL_DISKAUDIOFILE" ]

check "the alarm's box appears" wait_until 30 has_dialog "$CLOCK_PID"
SHOWN=$(now)
BOX=$(dialog_windows "$CLOCK_PID" | head -n 1)
LATE=$(calc "$SHOWN - $ALARM")
check "the box appears within two seconds of 07:30:00 (after $LATE s)" \
  holds "$LATE > -0.5 && $LATE <= 2"
CAPTION=$(xdotool getwindowname "$BOX")
check "the box's caption is Tockabelle ($CAPTION)" [ "$CAPTION" = Tockabelle ]
read -r bx by bw bh < <(window_geometry "$BOX")
check "the text wraps within half the screen's width (box $bw x $bh at $bx, $by)" [ "$bw" -le 512 ]
check "the wave plays: the disk output grows" grows "$SDL_DISKAUDIOFILE"

clock_shot "$WORK/open1.png"; sleep 1.5; clock_shot "$WORK/open2.png"
check "the hands move while the box is open" pictures_differ "$WORK/open1.png" "$WORK/open2.png"
check "the box is still open" [ "$(dialog_count "$CLOCK_PID")" -eq 1 ]

# Ticks every 250 ms through the rest of the alarm's first seconds: none opens
# another box.
second_box() { [ "$(dialog_count "$CLOCK_PID")" -gt 1 ]; }
MARK=$(log_mark)
check "no second box in the alarm minute" not wait_until 3 second_box
check "while the clock drew on" redrawn_since "$MARK" 2
check "exactly one box" [ "$(dialog_count "$CLOCK_PID")" -eq 1 ]

dismiss_dialog "$CLOCK_PID"
check "OK closes the box" wait_until 5 not has_dialog "$CLOCK_PID"
check "the wave plays on after the box is closed" grows "$SDL_DISKAUDIOFILE"
clock_shot "$WORK/after1.png"; sleep 1.2; clock_shot "$WORK/after2.png"
check "the clock ticks on" pictures_differ "$WORK/after1.png" "$WORK/after2.png"
echo "alarm at +15 s, box after $LATE s, caption $CAPTION, sound file $(file_size "$SDL_DISKAUDIOFILE") bytes"

close_window "$CLOCK"
check "closing the clock ends it" wait_until 10 ended "$CLOCK_PID"
CLOCK_PID=

# --- An alarm that cannot sound -------------------------------------------------
# No message and a sound driver that cannot start: the alarm is not silent
# without a word; its box says why (E2E_SHOTS keeps alarm-silent.png).
write_alarm_store "$WAVE" ""
FAKETIME="@2026-12-14 07:29:57" SDL_AUDIODRIVER=no-such-driver LD_PRELOAD="$FAKETIME_LIB" \
  "$BIN/tockabelle" 2>>"$WORK/clock.log" &
CLOCK_PID=$!
check "the clock window appears" wait_until 10 find_clock
check "a box says the alarm cannot sound" wait_until 15 has_dialog "$CLOCK_PID"
MARK=$(log_mark)
check "the clock draws on with the box open" wait_until 5 redrawn_since "$MARK" 2
check "exactly one box" [ "$(dialog_count "$CLOCK_PID")" -eq 1 ]
BOX=$(dialog_windows "$CLOCK_PID" | head -n 1)
CAPTION=$(xdotool getwindowname "$BOX")
check "the box's caption is Tockabelle ($CAPTION)" [ "$CAPTION" = Tockabelle ]
screenshot "${E2E_SHOTS:-$WORK}/alarm-silent.png"
dismiss_dialog "$CLOCK_PID"
check "OK closes the box" wait_until 5 not has_dialog "$CLOCK_PID"
close_window "$CLOCK"
check "closing the clock ends it" wait_until 10 ended "$CLOCK_PID"
CLOCK_PID=
# --- An alarm minute jumped over right after the start --------------------------
# The hands move once a minute (no second hand), so the clock sleeps until the
# next minute. The wall clock alone jumps (libfaketime's time file; the steady
# clock goes on), as it does on a resume: started at 07:29:52, the clock reads
# 07:35:10 before its first tick. The first tick draws the new time and the
# alarm minute the jump went over rings, though only the first picture was
# drawn before it.
write_alarm_store "" "七時半です"
sed -i 's/^"Config"=hex:01/"Config"=hex:00/' "$STORE"  # the second hand off
: >"$WORK/clock.log"
echo "@2026-12-14 07:29:52" >"$WORK/faketime"
# NO_FAKE_STAT: libfaketime would move the files' times with the jump, and the
# zone file would look changed: a zone change is no skipped alarm minute.
FAKETIME_TIMESTAMP_FILE="$WORK/faketime" FAKETIME_NO_CACHE=1 NO_FAKE_STAT=1 LD_PRELOAD="$FAKETIME_LIB" \
  "$BIN/tockabelle" 2>>"$WORK/clock.log" &
CLOCK_PID=$!
check "jump: the first picture is drawn" wait_until 10 grep -q 'redraw 07:29:5' "$WORK/clock.log"
echo "@2026-12-14 07:35:10" >"$WORK/faketime"
check "jump: the clock window appears" wait_until 10 find_clock
check "jump: a tick draws the new time" wait_until 15 grep -q 'redraw 07:35' "$WORK/clock.log"
FIRST_TICK=$(grep -o 'redraw [0-9:]*' "$WORK/clock.log" | sed -n 2p)
check "jump: it was the first tick after the first picture ($FIRST_TICK)" [ "${FIRST_TICK:7:5}" = 07:35 ]
check "jump: the alarm minute jumped over rings" wait_until 5 has_dialog "$CLOCK_PID"
dismiss_dialog "$CLOCK_PID"
check "jump: OK closes the box" wait_until 5 not has_dialog "$CLOCK_PID"
close_window "$CLOCK"
check "jump: closing the clock ends it" wait_until 10 ended "$CLOCK_PID"
CLOCK_PID=

echo "$E2E_FAILURES failed checks"
[ "$E2E_FAILURES" -eq 0 ]
