#!/usr/bin/env bash
# One clock per store, the real clock on Xvfb 1024x768 with openbox: a later
# start in another runtime folder and through a linked config folder brings
# the running clock to the front and ends; a start during the first-run notice
# leaves the notice as the only window; a start made while the running clock
# saves on a slow disk (strace delays its fsync by 2 s) waits for it to end
# and then runs, three times over.
set -uo pipefail
BIN=${1:?usage: instance_e2e.sh BIN_DIR}
source "$(dirname "$0")/lib.sh"

command -v strace >/dev/null || { echo "strace is not installed"; exit 77; }
begin_clock_test
export SDL_AUDIODRIVER=dummy
start_display || exit 1

# Private runtime folders, as a session makes them.
mkdir -m 700 "$WORK/runA" "$WORK/runB"
ln -s "$XDG_CONFIG_HOME" "$WORK/linked-config"

write_store() {  # the clock at (100, 100), 200 x 200: no first-run notice
  mkdir -p "$(dirname "$STORE")"
  cat > "$STORE" <<'EOF'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Ruvo\Tockabelle]
"PosX"=dword:00000064
"PosY"=dword:00000064
"Width"=dword:000000c8
"Height"=dword:000000c8
"Version"="1042"
"Config"=hex:01,00,00,00,00,00,ff,00,01,00,00,00,e8,03,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00
EOF
}

# A later start in its own runtime folder (none: without XDG_RUNTIME_DIR);
# LATER_STATUS is its exit status. A start that ran a second clock would be
# ended by the timeout, status 124.
later_start() {  # later_start RUNTIME_DIR|none CONFIG_HOME LOG
  local runtime=(XDG_RUNTIME_DIR="$1")
  [ "$1" = none ] && runtime=(-u XDG_RUNTIME_DIR)
  env "${runtime[@]}" XDG_CONFIG_HOME="$2" timeout 20 "$BIN/tockabelle" 2>>"$3"
  LATER_STATUS=$?
}

# --- a later start in another runtime folder, through a linked config folder ---
write_store
XDG_RUNTIME_DIR="$WORK/runA" "$BIN/tockabelle" 2>>"$WORK/clock.log" &
CLOCK_PID=$!
check "the clock window appears" wait_until 10 has_clock_window "$CLOCK_PID"
later_start "$WORK/runB" "$WORK/linked-config" "$WORK/later.log"
check "the later start ends with status 0 ($LATER_STATUS)" [ "$LATER_STATUS" -eq 0 ]
check "it says nothing ($(cat "$WORK/later.log"))" [ ! -s "$WORK/later.log" ]
check "the running clock runs on" not ended "$CLOCK_PID"
later_start none "$XDG_CONFIG_HOME" "$WORK/later.log"
check "a later start without XDG_RUNTIME_DIR ends with status 0 too ($LATER_STATUS)" [ "$LATER_STATUS" -eq 0 ]
close_window "$(clock_window "$CLOCK_PID")"
check "the clock closes" wait_until 10 ended "$CLOCK_PID"

# --- a start during the first-run notice ---
rm -f "$STORE"
XDG_RUNTIME_DIR="$WORK/runB" "$BIN/tockabelle" 2>>"$WORK/clock.log" &
CLOCK_PID=$!
check "the first start shows its notice" wait_until 10 has_dialog "$CLOCK_PID"
later_start "$WORK/runB" "$XDG_CONFIG_HOME" "$WORK/later.log"
check "the start during the notice ends with status 0 ($LATER_STATUS)" [ "$LATER_STATUS" -eq 0 ]
check "still no clock window while the notice is open" not wait_until 2 has_clock_window "$CLOCK_PID"
check "the notice is still the one window" [ "$(dialog_count "$CLOCK_PID")" -eq 1 ]
dismiss_dialog "$CLOCK_PID"
check "the clock window appears after the notice" wait_until 10 has_clock_window "$CLOCK_PID"
close_window "$(clock_window "$CLOCK_PID")"
check "the clock closes" wait_until 10 ended "$CLOCK_PID"

# --- a start while the running clock saves on a slow disk ---
# Every clock runs under strace, which holds each fsync 2 s before it runs.
slow_clock() {
  strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=2000000 \
    "$BIN/tockabelle" 2>>"$WORK/clock.log" &
  TRACER_PID=$!
  wait_until 10 pgrep -P "$TRACER_PID" -x tockabelle
  CLOCK_PID=$(pgrep -P "$TRACER_PID" -x tockabelle)
}
saving() { compgen -G "$STORE.tmp.*" >/dev/null; }

slow_clock
check "the slowed clock window appears" wait_until 10 has_clock_window "$CLOCK_PID"
for round in 1 2 3; do
  closing_pid=$CLOCK_PID closing_tracer=$TRACER_PID
  close_window "$(clock_window "$closing_pid")"
  check "round $round: the close is saving" wait_until 10 saving
  slow_clock
  check "round $round: the closing clock ends" wait_until 10 ended "$closing_pid"
  check "round $round: the start made during the close runs: its window appears" \
    wait_until 10 has_clock_window "$CLOCK_PID"
  check "round $round: and stays" not ended "$CLOCK_PID"
  wait "$closing_tracer" 2>/dev/null
done
close_window "$(clock_window "$CLOCK_PID")"
check "the last clock closes" wait_until 10 ended "$CLOCK_PID"

if grep -q . "$WORK/clock.log"; then
  echo "--- the clocks' error output:"
  cat "$WORK/clock.log"
fi
exit $((E2E_FAILURES > 0))
