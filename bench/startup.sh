#!/usr/bin/env bash
# Start-up time: from the start of a program until the X server maps its
# window (the first MapNotify on the root window, seen by xev), for
#
#   ours    Tockabelle with an existing store (no first-run notice), N x N;
#   bare    bench/startup_bare_qt: QApplication and one frameless QWidget
#           shown, nothing else; what any Qt Widgets program pays here;
#   xclock  xclock -analog -update 1, N x N.
#
# The three are started one after the other, round after round (ours, bare,
# xclock, ours, bare, ...), so that load from other work on the machine falls
# on all of them alike; each has an X server of its own (Xvfb, no window
# manager) for the whole run. Prints every start and the median, minimum and
# maximum per program.
#
# Usage: bench/startup.sh [--runs N] [--size N] [--only "ours bare xclock"]
#                         [--also NAME=PROGRAM ...] [BIN_DIR]
#   BIN_DIR  where tockabelle and startup_bare_qt are (default: build/bin)
#   --runs N starts of each program (default 9)
#   --size N the clock's side in pixels (default 256)
#   --only   the programs to start, in this order
#   --also NAME=PROGRAM  one more program in each round, started like ours
#            (the same store and environment): for example an earlier build
#            of the clock, --also before=/tmp/before/tockabelle
#
# Extra environment for our clock only: TOCKABELLE_ENV="NAME=VALUE ..."
# (for example QT_DEBUG_PLUGINS=1); its output is printed at the end.
set -uo pipefail
cd "$(dirname "$0")/.."

RUNS=9 SIDE=256 BIN=build/bin ONLY="ours bare xclock" ALSO=
while [ $# -gt 0 ]; do
  case $1 in
    --also)
      name=${2%%=*} path=${2#*=}
      [[ $name =~ ^[a-z][a-z0-9_]*$ && -x $path ]] || { echo "startup.sh: --also wants NAME=PROGRAM, got '$2'" >&2; exit 2; }
      eval "ALSO_$name=\$(readlink -f \"\$path\")"
      ALSO="$ALSO $name"
      shift ;;
    --runs) RUNS=$2; shift ;;
    --size) SIDE=$2; shift ;;
    --only) ONLY=$2; shift ;;
    -h|--help) sed -n '2,/^set -uo/p' "$0" | sed '$d'; exit 0 ;;
    *) BIN=$1 ;;
  esac
  shift
done

for tool in Xvfb xev xclock stdbuf; do
  command -v "$tool" >/dev/null || { echo "startup.sh: $tool is missing (apt-get install xvfb x11-utils x11-apps coreutils)" >&2; exit 2; }
done
for program in tockabelle startup_bare_qt; do
  [ -x "$BIN/$program" ] || { echo "startup.sh: no $BIN/$program; build first (cmake --build build)" >&2; exit 2; }
done
OURS=$(readlink -f "$BIN/tockabelle") BARE=$(readlink -f "$BIN/startup_bare_qt")

. bench/lib.sh
write_store "$SIDE"
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# start_one NAME: one start, its milliseconds to the map appended to WORK/NAME.
start_one() {
  local display pid t0 ms program
  eval "display=\$DISPLAY_$1 program=\${ALSO_$1:-\$OURS}"
  watch_map "$display" "$WORK/map_at"
  t0=$(now_us)
  # Each through env, so that every start costs the same one extra exec.
  case $1 in
    bare) env DISPLAY="$display" "$BARE" "$SIDE" 2>>"$WORK/log_bare" & ;;
    xclock) env DISPLAY="$display" xclock -analog -update 1 -geometry "${SIDE}x${SIDE}+0+0" 2>>"$WORK/log_xclock" & ;;
    *) env DISPLAY="$display" ${TOCKABELLE_ENV:-} "$program" 2>>"$WORK/log_$1" & ;;
  esac
  pid=$!
  # Waiting on the watcher, not polling: nothing else runs meanwhile.
  wait "$WATCHER" 2>/dev/null
  if [ -s "$WORK/map_at" ]; then
    ms=$(awk -v a="$(cat "$WORK/map_at")" -v b="$t0" 'BEGIN {printf "%.1f", (a - b) / 1e3}')
    echo "$ms" >>"$WORK/$1"
  else
    echo "startup.sh: $1 did not map a window within 20 s" >&2
  fi
  kill "$WATCHER" 2>/dev/null
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # Let the program's exit and the server settle before the next start.
  sleep 0.3
}

stats() {  # median, minimum and maximum of the numbers in a file
  sort -n "$1" | awk '{v[NR] = $1} END {
    if (NR == 0) { print "n/a n/a n/a"; exit }
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f %.1f %.1f\n", m, v[1], v[NR] }'
}

echo "Start until the window is mapped (MapNotify), ${SIDE}x${SIDE}, $RUNS interleaved starts each."
ONLY="$ONLY$ALSO"
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg) at the start."
for name in $ONLY; do
  start_server "$name"
  : >"$WORK/$name"
done
# One start of each first, not counted: the libraries come into the page cache.
for name in $ONLY; do
  start_one "$name"
  : >"$WORK/$name"
done
for run in $(seq "$RUNS"); do
  for name in $ONLY; do start_one "$name"; done
done

echo "load $(cut -d' ' -f1-3 /proc/loadavg) at the end."
printf '%-8s %8s %8s %8s   %s\n' program median min max "every start, ms"
for name in $ONLY; do
  read -r med lo hi <<<"$(stats "$WORK/$name")"
  printf '%-8s %8s %8s %8s   %s\n' "$name" "$med" "$lo" "$hi" "$(tr '\n' ' ' <"$WORK/$name")"
done
if [ -s "$WORK/log_ours" ]; then
  echo "our clock's output (times seen):"
  sort "$WORK/log_ours" | uniq -c | sort -rn | head -n 40
fi
