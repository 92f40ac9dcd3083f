#!/usr/bin/env bash
# The real clock on a store with one bad value ("PosX" stored as a text): one
# error box, then the clock with the user's red head at the first-run place,
# and a close that writes back every other value as it was. Then a store as
# Windows editors and cat leave it (CRLF, two exports joined, a Ctrl+Z) with
# one line that cannot be read: one box, every other value, and a close that
# replaces that value only and keeps the store as it was beside it. Then a
# first run ended by SIGTERM while its notice is open: the next start
# registers again. Then a store that can be read in a folder that cannot be
# written: the clock runs with it, and its close says it cannot save. Last a
# store that cannot be registered (a file where its folder goes): the
# failure box, then the program ends with status 1.
set -uo pipefail
BIN=${1:?usage: store_e2e.sh BIN_DIR}
source "$(dirname "$0")/lib.sh"

begin_clock_test
export SDL_AUDIODRIVER=dummy
export QT_LOGGING_RULES="tockabelle.tick.debug=true"
start_display || exit 1

mkdir -p "$(dirname "$STORE")"
CONFIG_LINE='"Config"=hex:01,00,00,00,ff,00,00,00,01,00,00,00,e8,03,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,01,00,00,00'
cat >"$STORE" <<STORE
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]
"PosX"="300"
"PosY"=dword:00000096
"Width"=dword:0000012c
"Height"=dword:0000012c
"Version"="1042"
$CONFIG_LINE
"AlarmMes"="起きて"
"Extra"=dword:00000007
STORE
# Every value but "PosX" as the store gives it: type and bytes.
stored_values() {
  python3 - "$STORE" <<'PY'
import re, sys
text = re.sub(r"\\\n\s*", "", open(sys.argv[1], encoding="utf-8").read())
for line in text.splitlines():
    if line.startswith('"') and not line.lower().startswith('"posx"'):
        print(line.replace(" ", ""))
PY
}
stored_values | sort >"$WORK/before.txt"

"$BIN/tockabelle" 2>>"$WORK/clock.log" &
CLOCK_PID=$!
check "the bad value is reported" wait_until 10 has_dialog "$CLOCK_PID"
check "in exactly one box" [ "$(dialog_count "$CLOCK_PID")" -eq 1 ]
dismiss_dialog "$CLOCK_PID"
check "the clock window appears" wait_until 10 has_clock_window "$CLOCK_PID"
MARK=$(log_mark)
check "the clock ticks on" wait_until 5 redrawn_since "$MARK" 2
check "no second box" [ "$(dialog_count "$CLOCK_PID")" -eq 0 ]
CLOCK=$(clock_window "$CLOCK_PID")
check "the stored top and size, the first-run left edge" [ "$(window_geometry "$CLOCK")" = "100 150 300 300" ]
sleep 1.5
screenshot "$WORK/recovered.png"
cp "$WORK/recovered.png" "${E2E_SHOTS:-$WORK}/store-recovered.png" 2>/dev/null
check "the user's red head, not a black one" [ "$(colour_at "$WORK/recovered.png" 250 175)" = red ]
check "a white lower face" [ "$(colour_at "$WORK/recovered.png" 215 420)" = white ]

close_window "$CLOCK"
check "the close ends the program" wait_until 10 ended "$CLOCK_PID"
CLOCK_PID=
stored_values | grep -vi '^"\(WaveName\)"' | sort >"$WORK/after.txt"
check "every other value written back as it was" diff "$WORK/before.txt" "$WORK/after.txt"
check "the bad value replaced by the window's left edge" grep -qi '^"PosX"=dword:00000064' "$STORE"

# --- one line that cannot be read, in a store joined by cat to another export ---
rm -f "$STORE" "$STORE".*
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\r\n'
  printf '"PosX"=dword:00000096\r\n'
  printf '"PosY"=dword:000000960\r\n'
  printf '"Width"=dword:0000012c\r\n"Height"=dword:0000012c\r\n"Version"="1042"\r\n'
  printf '%s\r\n' "$CONFIG_LINE"
  printf '"AlarmMes"="起きて"\r\n'
  printf '\xef\xbb\xbfWindows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Other]\r\n"Kept"=dword:00000001\r\n\x1a'
} >"$STORE"
cp "$STORE" "$WORK/joined.reg"
"$BIN/tockabelle" 2>>"$WORK/clock.log" &
CLOCK_PID=$!
check "the line that cannot be read is reported" wait_until 10 has_dialog "$CLOCK_PID"
check "in exactly one box" [ "$(dialog_count "$CLOCK_PID")" -eq 1 ]
screenshot "$WORK/bad-line-box.png"
cp "$WORK/bad-line-box.png" "${E2E_SHOTS:-$WORK}/store-bad-line-box.png" 2>/dev/null
dismiss_dialog "$CLOCK_PID"
check "the clock window appears" wait_until 10 has_clock_window "$CLOCK_PID"
MARK=$(log_mark)
check "the clock ticks on" wait_until 5 redrawn_since "$MARK" 2
check "no second box" [ "$(dialog_count "$CLOCK_PID")" -eq 0 ]
CLOCK=$(clock_window "$CLOCK_PID")
check "the stored left edge and size, the first-run top" [ "$(window_geometry "$CLOCK")" = "150 100 300 300" ]
screenshot "$WORK/bad-line.png"
check "the user's red head" [ "$(colour_at "$WORK/bad-line.png" 300 125)" = red ]
close_window "$CLOCK"
check "the close ends the program" wait_until 10 ended "$CLOCK_PID"
CLOCK_PID=
check "the store as it was is kept beside it" cmp -s "$WORK/joined.reg" "$STORE.damaged"
check "the bad value replaced by the window's top" grep -qi '^"PosY"=dword:00000064$' "$STORE"
check "the other values as they were" grep -qi '^"PosX"=dword:00000096$' "$STORE"
check "the alarm's message as it was" grep -q '^"AlarmMes"="起きて"$' "$STORE"
check "the second export's key kept" grep -qi '^"Kept"=dword:00000001$' "$STORE"
check "the head colour as it was" grep -q '^"Config"=hex:01,00,00,00,ff,00,00,00' "$STORE"

# --- a first run ended at its notice leaves a key without values ---
rm -f "$STORE" "$STORE".*
"$BIN/tockabelle" 2>>"$WORK/clock.log" &
CLOCK_PID=$!
check "the first run shows its notice" wait_until 10 has_dialog "$CLOCK_PID"
kill -TERM "$CLOCK_PID"
check "SIGTERM ends it" wait_until 10 ended "$CLOCK_PID"
check "no value was stored" not grep -q '^"' "$STORE"

"$BIN/tockabelle" 2>>"$WORK/clock.log" &
CLOCK_PID=$!
check "the next start shows one box" wait_until 10 has_dialog "$CLOCK_PID"
dismiss_dialog "$CLOCK_PID"
# A start that reported an error would write nothing before its close.
check "it was the notice: the first-run values are stored at once" \
  wait_until 5 grep -qi '^"Version"="1042"' "$STORE"
check "the clock window appears" wait_until 10 has_clock_window "$CLOCK_PID"
MARK=$(log_mark)
check "the clock ticks on" wait_until 5 redrawn_since "$MARK" 2
check "with no box after it" [ "$(dialog_count "$CLOCK_PID")" -eq 0 ]
check "at the first-run place and size" [ "$(window_geometry "$(clock_window "$CLOCK_PID")")" = "100 100 256 256" ]

# --- a store that can be read in a folder that cannot be written ---
# (The clock above ends first: while it answers, a start only raises it.)
close_window "$(clock_window "$CLOCK_PID")"
check "the clock before it closes" wait_until 10 ended "$CLOCK_PID"
CLOCK_PID=
FOLDER=$(dirname "$STORE")
cp "$STORE" "$WORK/readable.reg"
readonly_start=()
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  # Root writes whatever the modes say: a read-only bind mount, for the clock only.
  readonly_start=(unshare -m sh -c 'mount --bind -o ro "$1" "$1" && exec "$2"' sh "$FOLDER" "$BIN/tockabelle")
elif [ "$(id -u)" -ne 0 ]; then
  chmod 0555 "$FOLDER"
  readonly_start=("$BIN/tockabelle")
else
  echo "note: the read-only folder is not tried (root without unshare)"
fi
if [ ${#readonly_start[@]} -gt 0 ]; then
  "${readonly_start[@]}" 2>>"$WORK/clock.log" &
  CLOCK_PID=$!
  check "read-only: the clock window appears" wait_until 10 has_clock_window "$CLOCK_PID"
  sleep 0.5
  check "read-only: no box at the start" [ "$(dialog_count "$CLOCK_PID")" -eq 0 ]
  check "read-only: at the stored place and size" [ "$(window_geometry "$(clock_window "$CLOCK_PID")")" = "100 100 256 256" ]
  close_window "$(clock_window "$CLOCK_PID")"
  check "read-only: the close says the settings cannot be saved" wait_until 10 has_dialog "$CLOCK_PID"
  screenshot "$WORK/read-only-close.png"
  cp "$WORK/read-only-close.png" "${E2E_SHOTS:-$WORK}/store-read-only-close.png" 2>/dev/null
  dismiss_dialog "$CLOCK_PID"
  check "read-only: then the program ends" wait_until 10 ended "$CLOCK_PID"
  CLOCK_PID=
  check "read-only: the store as it was" cmp -s "$WORK/readable.reg" "$STORE"
  chmod 0755 "$FOLDER"
fi

# --- a store that cannot be registered: the failure, why, and the end ---
rm -rf "$(dirname "$STORE")"
echo "a file where the store's folder goes" >"$(dirname "$STORE")"
"$BIN/tockabelle" 2>>"$WORK/clock.log" &
CLOCK_PID=$!
check "the registration failure is shown" wait_until 10 has_dialog "$CLOCK_PID"
check "without a clock window" not has_clock_window "$CLOCK_PID"
dismiss_dialog "$CLOCK_PID"
check "closing it ends the program" wait_until 10 ended "$CLOCK_PID"
wait "$CLOCK_PID"
check "with status 1" [ $? -eq 1 ]
CLOCK_PID=
check "nothing was written in the file's place" grep -qx "a file where the store's folder goes" "$(dirname "$STORE")"

echo "$E2E_FAILURES failed checks"
[ "$E2E_FAILURES" -eq 0 ]
