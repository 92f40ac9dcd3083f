#!/usr/bin/env bash
# The clock window and the program on the real binary (Xvfb 1024x768,
# openbox): stored places off the screen or absurdly large, a click that is
# only a click, one clock per user (a lock no clock answers for, whatever it
# holds, is taken over), the termination signals at start and at a
# failing save, and the alarm after a restart (a playable, a missing and a
# FIFO wave; SDL's disk output shows the sound) and on the spring-forward day.
set -uo pipefail
BIN=${1:?usage: window_e2e.sh BIN_DIR}
source "$(dirname "$0")/lib.sh"

begin_clock_test
export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE="$WORK/sound.raw"
export FAKETIME_DONT_FAKE_MONOTONIC=1

hex8() { printf '%08x' "$1"; }

# write_store X Y W H [ALARM_ON HOUR MINUTE WAVE MESSAGE]: a store as a run on
# another machine or a hand edit leaves it. The block: second hand, blue
# head, AutoMode, interval 250, the alarm as given.
write_store() {
  local on=${5:-0} hour=${6:-0} minute=${7:-0}
  mkdir -p "$(dirname "$STORE")"
  cat > "$STORE" <<EOS
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]
"PosX"=dword:$(hex8 "$1")
"PosY"=dword:$(hex8 "$2")
"Width"=dword:$(hex8 "$3")
"Height"=dword:$(hex8 "$4")
"Version"="1042"
"Config"=hex:01,00,00,00,00,00,ff,00,01,00,00,00,fa,00,00,00,$(printf %02x "$on"),00,00,00,$(printf %02x "$hour"),00,00,00,$(printf %02x "$minute"),00,00,00,01,00,00,00,01,00,00,00
"WaveName"="${8:-}"
"AlarmMes"="${9:-}"
EOS
}

# start_clock [FAKETIME]: CLOCK_PID, and CLOCK once its window is up.
start_clock() {
  if [ -n "${1:-}" ]; then
    FAKETIME="$1" LD_PRELOAD=$FAKETIME_LIB "$BIN/tockabelle" 2>>"$WORK/clock.log" &
  else
    "$BIN/tockabelle" 2>>"$WORK/clock.log" &
  fi
  CLOCK_PID=$!
}
find_clock() { CLOCK=$(clock_window "$CLOCK_PID"); [ -n "$CLOCK" ]; }
stop_clock() {
  [ -n "${CLOCK:-}" ] && close_window "$CLOCK"
  wait_until 10 ended "$CLOCK_PID" || kill -9 "$CLOCK_PID" 2>/dev/null
  wait "$CLOCK_PID" 2>/dev/null
  CLOCK_PID= CLOCK=
}

start_display || exit 1

# --- Stored places and sizes ---------------------------------------------
inside_screen() {  # the whole window on the 1024x768 screen
  read -r x y w h < <(window_geometry "$CLOCK")
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1024 ] && [ $((y + h)) -le 768 ]
}
for place in "1700 900 256 256" "5000 100 256 256" "100 100 2147483647 256" "100 100 20000 20000"; do
  write_store $place
  start_clock
  check "stored $place: the clock appears" wait_until 15 find_clock
  check "stored $place: the whole clock is on the screen ($(window_geometry "$CLOCK"))" inside_screen
  stop_clock
done
write_store 900 600 256 256
start_clock
wait_until 15 find_clock
check "a place partly on the screen is kept ($(window_geometry "$CLOCK"))" \
  [ "$(window_geometry "$CLOCK")" = "900 600 256 256" ]

# --- A click that is only a click -----------------------------------------
read -r x y w h < <(window_geometry "$CLOCK")
xdotool mousemove $((x + w / 2)) $((y + h / 2)); sleep 0.3
xdotool click 1; sleep 0.3
xdotool mousemove 300 200; sleep 0.5
check "after a click in move mode the clock does not follow the pointer ($(window_geometry "$CLOCK"))" \
  [ "$(window_geometry "$CLOCK")" = "900 600 256 256" ]
# A real drag still moves it.
xdotool mousemove 1028 728 mousedown 1; sleep 0.3
xdotool mousemove 1000 700; sleep 0.2; xdotool mousemove 928 628; sleep 0.3
xdotool mouseup 1; sleep 0.5
read -r x y w h < <(window_geometry "$CLOCK")
# openbox starts the move after a few pixels of the pointer's way.
near() { [ $(($1 - $2)) -le 8 ] && [ $(($2 - $1)) -le 8 ]; }
check "a drag moves it by the pointer's way (now at $x, $y)" eval 'near "$x" 800 && near "$y" 500'
xdotool mousemove 100 100; sleep 0.5
check "and it stays when the button is up" [ "$(window_geometry "$CLOCK" | cut -d' ' -f1,2)" = "$x $y" ]

# --- One clock per user ----------------------------------------------------
FIRST_PID=$CLOCK_PID FIRST=$CLOCK
xdotool windowminimize --sync "$FIRST" >/dev/null 2>&1
STORE_BEFORE=$(md5sum < "$STORE")
"$BIN/tockabelle" 2>>"$WORK/clock.log" &
SECOND_PID=$!
check "a second start ends" wait_until 10 ended "$SECOND_PID"
wait "$SECOND_PID"; SECOND_STATUS=$?
check "a second start ends with status 0 ($SECOND_STATUS)" [ "$SECOND_STATUS" -eq 0 ]
visible() { xdotool search --onlyvisible --pid "$FIRST_PID" 2>/dev/null | grep -qx "$FIRST"; }
check "the running clock comes to the front" wait_until 5 visible
check "the running clock runs on" not ended "$FIRST_PID"
check "the second start left the store alone" [ "$(md5sum < "$STORE")" = "$STORE_BEFORE" ]
kill -9 "$FIRST_PID"; wait "$FIRST_PID" 2>/dev/null
check "a lock was left by the killed clock" [ -e "$(dirname "$STORE")/Tockabelle.lock" ]
start_clock
check "the killed clock's lock does not block the next start" wait_until 15 find_clock
stop_clock

# A lock that no clock answers for is taken over whatever it holds; a running
# clock answers whatever its lock holds, and is raised.
LOCK="$(dirname "$STORE")/Tockabelle.lock"
cp "$(command -v sleep)" "$WORK/tockabelle"  # another program of the clock's name
"$WORK/tockabelle" 600 & NAMESAKE=$!
leave_lock() {  # leave_lock KIND
  rm -rf "$LOCK"
  case $1 in
    empty) : > "$LOCK" ;;
    random) head -c 64 /dev/urandom > "$LOCK" ;;
    folder) mkdir "$LOCK" ;;
    other-host) printf '4242\ntockabelle\nanother-%s\n' "$(hostname)" > "$LOCK" ;;
    namesake) printf '%s\ntockabelle\n%s\n' "$NAMESAKE" "$(hostname)" > "$LOCK" ;;
  esac
}
for kind in empty random folder other-host namesake; do
  leave_lock "$kind"
  start_clock
  check "lock $kind, no clock: the clock starts" wait_until 15 find_clock
  leave_lock "$kind"
  xdotool windowminimize --sync "$CLOCK" >/dev/null 2>&1
  "$BIN/tockabelle" 2>>"$WORK/clock.log" &
  SECOND_PID=$!
  check "lock $kind, a clock running: a second start ends" wait_until 10 ended "$SECOND_PID"
  wait "$SECOND_PID"; SECOND_STATUS=$?
  check "lock $kind, a clock running: with status 0 ($SECOND_STATUS)" [ "$SECOND_STATUS" -eq 0 ]
  FIRST_PID=$CLOCK_PID FIRST=$CLOCK
  check "lock $kind, a clock running: it comes to the front" wait_until 5 visible
  stop_clock
done
kill "$NAMESAKE"; wait "$NAMESAKE" 2>/dev/null
rm -rf "$LOCK"

# Two starts at the same moment: one clock, and the store is written once, whole.
"$BIN/tockabelle" 2>>"$WORK/clock.log" & A=$!
"$BIN/tockabelle" 2>>"$WORK/clock.log" & B=$!
one_ended() { ended "$A" || ended "$B"; }
check "of two starts at once, one ends" wait_until 10 one_ended
if ended "$A"; then CLOCK_PID=$B; else CLOCK_PID=$A; fi
check "the other one shows its clock" wait_until 15 find_clock
check "and only one clock window is there" [ "$(xdotool search --onlyvisible --name '^Tockabelle$' | wc -l)" -eq 1 ]
stop_clock
check "the store holds one set of values" [ "$(grep -c '^"PosX"' "$STORE")" -eq 1 ]

# --- Termination signals ------------------------------------------------------
rm -rf "$XDG_CONFIG_HOME"
start_clock
check "the first-run notice opens" wait_until 15 has_dialog "$CLOCK_PID"
kill -TERM "$CLOCK_PID"
check "SIGTERM with the first-run notice open ends the program" wait_until 2 ended "$CLOCK_PID"
wait "$CLOCK_PID"; status=$?
check "with status 0 ($status)" [ "$status" -eq 0 ]
CLOCK_PID=

write_store 100 100 200 200
start_clock
wait_until 15 find_clock
# A folder where the store was: the save at close fails and reports it.
rm -f "$STORE"; mkdir "$STORE"
close_window "$CLOCK"
check "the failing save's error box opens" wait_until 10 has_dialog "$CLOCK_PID"
kill -TERM "$CLOCK_PID"
check "SIGTERM with that box open ends the program within a second" wait_until 1 ended "$CLOCK_PID"
kill -9 "$CLOCK_PID" 2>/dev/null; wait "$CLOCK_PID" 2>/dev/null
CLOCK_PID= CLOCK=
rmdir "$STORE"

# --- The alarm after a restart ------------------------------------------------
# Each start is three seconds before 07:30 and opens no settings dialog.
WAVE="$WORK/chime.wav"
make_wave "$WAVE" 12
mkfifo "$WORK/pipe.wav"
for wave in "$WAVE" "$WORK/gone.wav" "$WORK/pipe.wav"; do
  name=$(basename "$wave")
  rm -f "$SDL_DISKAUDIOFILE"
  write_store 20 20 200 200 1 7 30 "$wave" "起きる時間です"
  start_clock "@2026-12-14 07:29:57"
  check "$name: the clock appears" wait_until 15 find_clock
  check "$name: a box opens at the alarm" wait_until 10 has_dialog "$CLOCK_PID"
  if [ "$wave" = "$WAVE" ]; then
    check "$name: the wave plays: the disk output grows" grows "$SDL_DISKAUDIOFILE"
    dismiss_dialog "$CLOCK_PID"
    check "$name: one box, the message" wait_until 5 not has_dialog "$CLOCK_PID"
  else
    check "$name: no sound" [ ! -s "$SDL_DISKAUDIOFILE" ]
    sleep 0.5
    check "$name: one box, the message and why the sound failed" [ "$(dialog_count "$CLOCK_PID")" -eq 1 ]
    dismiss_dialog "$CLOCK_PID"
    check "$name: then no box is left" wait_until 5 not has_dialog "$CLOCK_PID"
  fi
  import -window root -crop 200x200+20+20 +repage "$WORK/a.png"; sleep 1.3
  import -window root -crop 200x200+20+20 +repage "$WORK/b.png"
  check "$name: the clock ticks on" [ "$(compare -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1)" != 0 ]
  kill -TERM "$CLOCK_PID"
  check "$name: SIGTERM ends the clock" wait_until 5 ended "$CLOCK_PID"
  wait "$CLOCK_PID" 2>/dev/null
  CLOCK_PID= CLOCK=
done

# --- The spring-forward day ---------------------------------------------------
# Europe/Berlin, 2026-03-29: 01:59:59 is followed by 03:00:00; 02:30 never comes.
write_store 20 20 200 200 1 2 30 "" "二時半です"
TZ=Europe/Berlin start_clock "@2026-03-29 01:59:57"
check "spring forward: the clock appears" wait_until 15 find_clock
check "spring forward: the 02:30 alarm rings at 03:00" wait_until 10 has_dialog "$CLOCK_PID"
dismiss_dialog "$CLOCK_PID"
check "spring forward: once" not wait_until 3 has_dialog "$CLOCK_PID"
stop_clock

echo "$E2E_FAILURES failed checks"
[ "$E2E_FAILURES" -eq 0 ]
