# Shared by compare.sh and startup.sh (sourced): a scratch folder that goes
# at exit with every process started into PIDS, a store for our clock, X
# servers of their own, and the moment a server maps a window.

WORK=$(mktemp -d)
PIDS=()
bench_cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap bench_cleanup EXIT
trap 'exit 130' INT TERM

# write_store SIDE [SECOND_HAND]: a store (in XDG_CONFIG_HOME, under WORK) that
# places our clock at (0, 0), SIDE x SIDE, with the settings a first run
# writes, so that no first-run notice is shown; SECOND_HAND 00 turns the
# second hand off (smooth hands are off in any case).
write_store() {
  export XDG_CONFIG_HOME=$WORK/config
  mkdir -p "$XDG_CONFIG_HOME/Ruvo"
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Ruvo\Tockabelle]' \
    '"PosX"=dword:00000000' '"PosY"=dword:00000000' \
    "\"Width\"=dword:$(printf %08x "$1")" "\"Height\"=dword:$(printf %08x "$1")" \
    '"Version"="1042"' \
    "\"Config\"=hex:${2:-01},00,00,00,00,00,ff,00,01,00,00,00,e8,03,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00" \
    > "$XDG_CONFIG_HOME/Ruvo/Tockabelle.reg"
}

# start_server NAME: an X server of its own, on a display number it picks
# itself (-displayfd), its display in DISPLAY_<NAME>, its pid in SERVER_<NAME>.
start_server() {
  local fifo=$WORK/displayfd_$1 n= pid
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 2560x2560x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  pid=$!
  PIDS+=("$pid")
  read -r -t 20 n <"$fifo"
  [ -n "$n" ] || { echo "${0##*/}: Xvfb did not start" >&2; exit 2; }
  eval "DISPLAY_$1=:$n SERVER_$1=$pid"
}

# Microseconds, from the shell itself: no process is started to read the
# clock while the program under test starts.
now_us() { local t=$EPOCHREALTIME; echo "${t/[.,]/}"; }

# watch_map DISPLAY OUT: writes the moment (µs) the server reports the first
# window mapped on its root window and ends; its pid in WATCHER.
watch_map() {
  : >"$2"
  (
    exec 3< <(DISPLAY=$1 exec stdbuf -oL xev -root -event substructure 2>/dev/null)
    xev=$!
    # Gives up when the server reports nothing for 20 s.
    while IFS= read -r -t 20 line <&3; do
      case $line in MapNotify*) now_us >"$2"; break ;; esac
    done
    kill "$xev" 2>/dev/null
  ) &
  WATCHER=$!
  # Time for xev to select its events before the program starts.
  sleep 0.3
}
