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

# The X server's set-up, XVFB_SETUP:
#   24bit       no Composite extension, so no 32-bit visual: a server that
#               offers 24-bit windows only
#   argb        Composite on, so a 32-bit visual, and no compositing manager
#               (a bare X session, openbox, i3)
#   compositor  the same with a compositing manager running (xcompmgr)
XVFB_SETUP=${XVFB_SETUP:-argb}
xvfb_options() { [ "$XVFB_SETUP" = 24bit ] && echo "-extension Composite"; }

# start_server NAME [WRAPPER...]: an X server of its own, on a display number
# it picks itself (-displayfd), its display in DISPLAY_<NAME>, its pid in
# SERVER_<NAME> (the wrapper's, valgrind's for example, where one is given);
# in the compositor set-up xcompmgr runs on it, and owns the compositing
# manager's selection, before this returns.
start_server() {
  local name=$1 fifo=$WORK/displayfd_$1 n= pid i
  shift
  rm -f "$fifo"
  mkfifo "$fifo"
  # shellcheck disable=SC2046
  "$@" Xvfb -displayfd 3 -screen 0 2560x2560x24 -nolisten tcp $(xvfb_options) 3>"$fifo" >/dev/null 2>&1 &
  pid=$!
  PIDS+=("$pid")
  read -r -t 120 n <"$fifo"
  [ -n "$n" ] || { echo "${0##*/}: Xvfb did not start" >&2; exit 2; }
  eval "DISPLAY_$name=:$n SERVER_$name=$pid"
  if [ "$XVFB_SETUP" = compositor ]; then
    DISPLAY=:$n xcompmgr >/dev/null 2>&1 &
    PIDS+=("$!")
    eval "COMPOSITOR_$name=$!"
    # xcompmgr names the window that owns the selection after itself.
    for i in $(seq 400); do
      DISPLAY=:$n xwininfo -root -tree 2>/dev/null | grep -q '"xcompmgr"' && return 0
      sleep 0.05
    done
    echo "${0##*/}: xcompmgr did not start on :$n" >&2
    exit 2
  fi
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
