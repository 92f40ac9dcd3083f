#!/usr/bin/env bash
# Tockabelle beside the classic X clock (xclock -analog -update 1), both at
# 256 x 256, each on an X server of its own, measured in the same run:
#
#   - CPU seconds of the clock plus its X server (the server does xclock's
#     drawing, so it counts), over the first 60 s from the start and over the
#     60 s after that first minute's start-up (5 s to 65 s);
#   - each clock's resident memory (RSS) and the part of it that is its own
#     (USS: private pages, not the shared libraries' or shared memory's) at the
#     end of the running window, and with --long the RSS's growth from minute
#     1 to minute 10;
#   - the time from start until the X server maps the window (its MapNotify
#     on the root window, seen by xev), median of 5 starts;
#   - resize steps per CPU second of the clock and its server while xdotool
#     resizes the window 40 times;
#   - for Tockabelle, over 120 s at the default interval: seconds skipped and
#     seconds drawn twice, read from its tick log (the logging category
#     tockabelle.tick, enabled with QT_LOGGING_RULES).
#
#   - wake-ups per second of the clock and of its X server while running:
#     voluntary and involuntary context switches of every thread
#     (/proc/PID/task/*/status), over the same window as the CPU.
#
# Each X server picks a free display number itself (Xvfb -displayfd), and
# every X server is set up one of three ways (--setups, default all three, one
# table each): "24bit", no Composite extension, so 24-bit windows only;
# "argb", Composite on (a 32-bit visual) and no compositing manager, as in a
# bare X session, openbox or i3; "compositor", the same with xcompmgr running.
#
#   - instructions per tick of each clock and of its X server (callgrind),
#     over --callgrind-seconds S (default 10) of running, each on a server of
#     its own again: they hold where the CPU times swing with the machine's
#     load; and the X server's resident memory beside the clock's.
#
#   - beside them, on a third X server, the floor: x11_floor, a bare xcb
#     client that puts a 16 x 16 block once a second and does nothing else;
#     what it and its server cost is what any client waking once a second
#     pays on this machine.
#
# Usage: bench/compare.sh [--quick] [--long] [--size N | --sizes "N ..."] [--setups "24bit argb compositor"]
#                         [--callgrind-seconds S | --no-callgrind] [--settle S] [--no-tick-log] [--minute-hands] [BIN_DIR]
#   BIN_DIR  where tockabelle is (default: build/bin, as ./test.sh leaves it)
#   --quick  20 s instead of 60, 30 s of ticks instead of 120, 3 starts
#   --long   also runs both clocks for 10 minutes for the memory growth
#   --size N both clocks N x N pixels (default 256)
#   --sizes "128 256 512 1024"  one measurement per size, one after the other
#   --no-tick-log  our clock runs without its tick log, which costs it CPU;
#            the rows read from the log are left out
#   --minute-hands our clock without second hand and smooth hands: its
#            picture changes once a minute
#   --settle S  the running window starts S seconds after the start (default
#            5); 65 leaves out the first minute, in which the pictures' and
#            the servers' memory is still being touched for the first time
#   --window S  the running window lasts S seconds (default 60, --quick 20)
#
# Uses only public tools: Xvfb, xcompmgr, xdotool, xev, xwininfo, valgrind,
# /usr/bin/time and /proc. CPU times
# are the scheduler's nanosecond counts of every thread (/proc/PID/task/*/
# schedstat); the clock's total at its exit is cross-checked with
# /usr/bin/time.
set -uo pipefail
cd "$(dirname "$0")/.."

QUICK=0 LONG=0 BIN=build/bin SIDE=256 TICK_LOG=1 SECOND_HAND=01 SIZES= SETTLE_ARG= WINDOW_ARG=
SETUPS="24bit argb compositor" SETUP= CALLGRIND_SECONDS=10
ARGS=("$@")
while [ $# -gt 0 ]; do
  case $1 in
    --sizes) SIZES=$2; shift ;;
    --setups) SETUPS=$2; shift ;;
    --setup) SETUP=$2; shift ;;
    --callgrind-seconds) CALLGRIND_SECONDS=$2; shift ;;
    --no-callgrind) CALLGRIND_SECONDS=0 ;;
    --quick) QUICK=1 ;;
    --long) LONG=1 ;;
    --size) SIDE=$2; shift ;;
    --settle) SETTLE_ARG=$2; shift ;;
    --window) WINDOW_ARG=$2; shift ;;
    --no-tick-log) TICK_LOG=0 ;;
    --minute-hands) SECOND_HAND=00 ;;
    -h|--help) sed -n '2,/^set -uo/p' "$0" | sed '$d'; exit 0 ;;
    *) BIN=$1 ;;
  esac
  shift
done
# Several sizes: one measurement after the other, each with its own table.
if [ -n "$SIZES" ]; then
  rest=() skip=0
  for a in "${ARGS[@]}"; do
    [ $skip = 1 ] && { skip=0; continue; }
    case $a in --sizes|--size) skip=1 ;; *) rest+=("$a") ;; esac
  done
  status=0
  for side in $SIZES; do
    "$0" "${rest[@]}" --size "$side" || status=1
    echo
  done
  exit $status
fi
# Several set-ups: one measurement after the other, each with its own table.
if [ -z "$SETUP" ]; then
  status=0
  for setup in $SETUPS; do
    "$0" "${ARGS[@]}" --setup "$setup" || status=1
    echo
  done
  exit $status
fi
case $SETUP in
  24bit|argb|compositor) export XVFB_SETUP=$SETUP ;;
  *) echo "compare.sh: unknown set-up $SETUP (24bit, argb or compositor)" >&2; exit 2 ;;
esac
CPU_WINDOW=60 TICK_SECONDS=120 STARTS=5 SETTLE=5
[ $QUICK = 1 ] && CPU_WINDOW=20 TICK_SECONDS=30 STARTS=3
[ -n "$SETTLE_ARG" ] && SETTLE=$SETTLE_ARG
[ -n "$WINDOW_ARG" ] && CPU_WINDOW=$WINDOW_ARG
LONG_SECONDS=600

TOOLS=(Xvfb xdotool xclock xev xwininfo stdbuf /usr/bin/time)
[ "$SETUP" = compositor ] && TOOLS+=(xcompmgr)
[ "$CALLGRIND_SECONDS" != 0 ] && TOOLS+=(valgrind callgrind_control)
for tool in "${TOOLS[@]}"; do
  command -v "$tool" >/dev/null ||
    { echo "compare.sh: $tool is missing (apt-get install xvfb xcompmgr xdotool x11-apps x11-utils valgrind time)" >&2; exit 2; }
done
[ -x "$BIN/tockabelle" ] || { echo "compare.sh: no $BIN/tockabelle; run ./test.sh first" >&2; exit 2; }
OURS=$(readlink -f "$BIN/tockabelle")
# The floor runs where it was built; without it its rows are left out.
RUNNING=(ours xclock)
FLOOR=
[ -x "$BIN/x11_floor" ] && FLOOR=$(readlink -f "$BIN/x11_floor") && RUNNING+=(floor)

. bench/lib.sh
write_store "$SIDE" "$SECOND_HAND"
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

now_ns() { date +%s%N; }

# CPU nanoseconds of every thread of a process.
cpu_ns() {
  local total=0 run rest f
  for f in /proc/"$1"/task/*/schedstat; do
    read -r run rest < "$f" 2>/dev/null || continue
    total=$((total + run))
  done
  echo $total
}
# Context switches, voluntary and involuntary, of every thread of a process.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {n += $2} END {print n + 0}'
}
rss_kb() { awk '/^VmRSS:/ {print $2}' /proc/"$1"/status 2>/dev/null; }
uss_kb() { awk '/^Private_(Clean|Dirty):/ {n += $2} END {print n + 0}' /proc/"$1"/smaps_rollup 2>/dev/null; }

# launch NAME LOG TIMES: starts a clock on its server under /usr/bin/time,
# which writes the clock's CPU at exit to TIMES; its pid in CLOCK_<NAME>.
launch() {
  local display
  eval "display=\$DISPLAY_$1"
  case $1 in
    ours) DISPLAY=$display QT_LOGGING_RULES="tockabelle.tick.debug=$([ $TICK_LOG = 1 ] && echo true || echo false)" \
            /usr/bin/time -f "%U %S" -o "$3" "$OURS" 2>"$2" & ;;
    xclock) DISPLAY=$display /usr/bin/time -f "%U %S" -o "$3" \
              xclock -analog -update 1 -geometry ${SIDE}x${SIDE}+0+0 2>"$2" & ;;
    floor) DISPLAY=$display /usr/bin/time -f "%U %S" -o "$3" "$FLOOR" "$SIDE" 2>"$2" & ;;
  esac
  local timer=$!
  PIDS+=("$timer")
  # The clock is the child of /usr/bin/time; without one after 2 s (the clock
  # could not start, or ended at once) the measurement cannot go on.
  local child= i
  for i in $(seq 400); do
    child=$(cat /proc/$timer/task/$timer/children 2>/dev/null | awk '{print $1}')
    [ -n "$child" ] && break
    kill -0 "$timer" 2>/dev/null || break
    sleep 0.005
  done
  if [ -z "$child" ]; then
    echo "compare.sh: $1 did not start on ${display}; its messages:" >&2
    cat "$2" >&2 2>/dev/null
    exit 2
  fi
  eval "CLOCK_$1=$child TIMER_$1=$timer"
}

stop_clock() {  # stop_clock NAME: ends the clock, at worst by SIGKILL after 10 s
  local pid timer i
  eval "pid=\$CLOCK_$1 timer=\$TIMER_$1"
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  for i in $(seq 200); do
    [ -n "$timer" ] && kill -0 "$timer" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  [ -n "$timer" ] && wait "$timer" 2>/dev/null
}

median() { sort -n | awk '{v[NR]=$1} END {if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
secs() { awk -v ns="$1" 'BEGIN {printf "%.3f", ns / 1e9}'; }
mb() { awk -v kb="$1" 'BEGIN {if (kb == "") print "n/a"; else printf "%.1f", kb / 1024}'; }

[ $SECOND_HAND = 00 ] && echo "Our clock without second hand or smooth hands."
[ $TICK_LOG = 0 ] && echo "Our clock's tick log is off."
case $SETUP in
  24bit) SETUP_TEXT="Xvfb without Composite (24-bit windows only), no compositing manager" ;;
  argb) SETUP_TEXT="Xvfb with a 32-bit visual (Composite), no compositing manager" ;;
  compositor) SETUP_TEXT="Xvfb with a 32-bit visual and xcompmgr running" ;;
esac
echo "Set-up $SETUP: $SETUP_TEXT."
echo "Tockabelle ($OURS) beside xclock -analog -update 1, both ${SIDE}x${SIDE}, each on its own Xvfb."
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); measuring for about $(( (LONG ? LONG_SECONDS : (TICK_SECONDS > CPU_WINDOW + SETTLE ? TICK_SECONDS : CPU_WINDOW + SETTLE)) + 10 * STARTS )) s."

# --- the running clocks, side by side: CPU, memory, ticks ---
for name in "${RUNNING[@]}"; do start_server $name; done
for name in "${RUNNING[@]}"; do
  eval "server=\$SERVER_$name"
  eval "SERVER_CPU0_$name=$(cpu_ns "$server")"
  launch $name "$WORK/log_$name" "$WORK/time_$name"
done
START=$(now_ns)
RUN_SECONDS=$(( CPU_WINDOW + SETTLE ))
[ $TICK_SECONDS -gt $RUN_SECONDS ] && RUN_SECONDS=$TICK_SECONDS
[ $LONG = 1 ] && RUN_SECONDS=$LONG_SECONDS

sample() {  # sample TAG: CPU of each clock and server, and RSS of each clock
  local name clock server
  for name in "${RUNNING[@]}"; do
    eval "clock=\$CLOCK_$name server=\$SERVER_$name"
    eval "CLOCK_CPU_${1}_$name=$(cpu_ns "$clock") SERVER_CPU_${1}_$name=$(cpu_ns "$server") RSS_${1}_$name=$(rss_kb "$clock") USS_${1}_$name=$(uss_kb "$clock")"
    eval "SERVER_RSS_${1}_$name=$(rss_kb "$server")"
    eval "CLOCK_SW_${1}_$name=$(switches "$clock") SERVER_SW_${1}_$name=$(switches "$server")"
  done
}
wait_until_second() {  # sleeps until that many seconds after START
  local target=$((START + $1 * 1000000000)) left
  left=$(( target - $(now_ns) ))
  [ $left -gt 0 ] && sleep "$(awk -v ns=$left 'BEGIN {printf "%.3f", ns / 1e9}')"
}
marks=$(printf '%s\n' $SETTLE $CPU_WINDOW $((CPU_WINDOW + SETTLE)) $TICK_SECONDS $RUN_SECONDS | sort -n -u)
for mark in $marks; do
  wait_until_second "$mark"
  sample "t$mark"
done
for name in "${RUNNING[@]}"; do stop_clock $name; done
for name in "${RUNNING[@]}"; do
  eval "c=\$(( CLOCK_CPU_t$((CPU_WINDOW + SETTLE))_$name - CLOCK_CPU_t${SETTLE}_$name + SERVER_CPU_t$((CPU_WINDOW + SETTLE))_$name - SERVER_CPU_t${SETTLE}_$name ))"
  eval "RUN_CPU_PER_S_$name=\$(awk -v ns=$c -v s=$CPU_WINDOW 'BEGIN {printf \"%.6f\", ns / 1e9 / s}')"
done

# --- ticks: every redraw of the first TICK_SECONDS, in order ---
read -r SKIPPED DOUBLED REDRAWS < <(
  awk -v limit="$TICK_SECONDS" '
    /redraw [0-9][0-9]:[0-9][0-9]:[0-9][0-9]/ {
      split($NF, t, /[:.]/); s = t[1] * 3600 + t[2] * 60 + t[3]
      if (n == 0) first = s
      if ((s - first + 86400) % 86400 >= limit) next
      if (n > 0) {
        step = (s - last + 86400) % 86400
        if (step == 0 || seen[s]) doubled++
        else if (step > 1) skipped += step - 1
      }
      seen[s] = 1; last = s; n++
    }
    END { print skipped + 0, doubled + 0, n + 0 }' "$WORK/log_ours")
TICK_PLACES=$(awk '/redraw/ {split($NF, t, "."); print t[2] + 0}' "$WORK/log_ours" | median)

# --- time until the window is mapped, from the X server's MapNotify ---
for name in ours xclock; do
  : > "$WORK/mapped_$name"
  for i in $(seq "$STARTS"); do
    eval "display=\$DISPLAY_$name"
    watch_map "$display" "$WORK/map_at"
    t0=$(now_us)
    launch $name /dev/null /dev/null
    # Waiting on the watcher, not polling, which would take CPU from the
    # program being timed.
    wait "$WATCHER" 2>/dev/null
    [ -s "$WORK/map_at" ] && echo $(( ($(cat "$WORK/map_at") - t0) / 1000 )) >> "$WORK/mapped_$name"
    kill "$WATCHER" 2>/dev/null
    stop_clock $name
    sleep 0.5
  done
done

# --- resize: CPU per step while the window is resized step by step ---
# Both clocks at the measured size, resized by xdotool RESIZE_STEPS times
# between SIDE and SIDE - 24 pixels, each step waiting for the server's
# ConfigureNotify; the rate is steps per second of the clock's and its
# server's CPU over those steps (the clock can keep up with that many steps
# a second on one core), and the wall rate is shown beside it.
RESIZE_STEPS=40
for name in ours xclock; do
  launch $name /dev/null /dev/null
  eval "display=\$DISPLAY_$name clock=\$CLOCK_$name server=\$SERVER_$name"
  window=
  for i in $(seq 200); do
    case $name in
      ours) window=$(DISPLAY=$display xdotool search --onlyvisible --name '^Tockabelle$' 2>/dev/null | head -n 1) ;;
      xclock) window=$(DISPLAY=$display xdotool search --onlyvisible --class '^XClock$' 2>/dev/null | head -n 1) ;;
    esac
    [ -n "$window" ] && break
    sleep 0.05
  done
  sleep 1.5
  c0=$(cpu_ns "$clock") s0=$(cpu_ns "$server") t0=$(now_ns)
  for i in $(seq $RESIZE_STEPS); do
    side=$(( i % 2 ? SIDE - 24 : SIDE ))
    DISPLAY=$display xdotool windowsize --sync "$window" $side $side 2>/dev/null
  done
  # Let the last step's drawing finish before the CPU is read.
  sleep 1
  c1=$(cpu_ns "$clock") s1=$(cpu_ns "$server") t1=$(now_ns)
  # One second of running (about one redraw) is taken off.
  eval "RESIZE_$name=\$(awk -v n=$RESIZE_STEPS -v cpu=$(( c1 - c0 + s1 - s0 )) -v idle=\${RUN_CPU_PER_S_$name:-0} \
    'BEGIN {cpu = cpu / 1e9 - idle; if (cpu <= 0) print \"n/a\"; else printf \"%.0f\", n / cpu}')"
  eval "RESIZE_WALL_$name=\$(awk -v n=$RESIZE_STEPS -v ns=$(( t1 - t0 - 1000000000 )) 'BEGIN {printf \"%.0f\", n / (ns / 1e9)}')"
  stop_clock $name
done

# --- instructions per tick: each program and its X server under callgrind ---
# Each on a server of its own again, both uninstrumented until the
# window is up and has run for a few seconds; then CALLGRIND_SECONDS seconds
# collected (the clock's tick log stays off). Every program here draws once a
# second, so instructions per second are instructions per tick.
cg_instructions() {  # the instructions in a program's dumps
  local f n=0 v
  for f in "$@"; do
    [ -s "$f" ] || continue
    v=$(awk '/^totals:/ {print $2; exit} /^summary:/ {s = $2} END {if (s != "") print s}' "$f" | head -n 1)
    n=$((n + ${v:-0}))
  done
  echo $n
}
if [ "$CALLGRIND_SECONDS" != 0 ]; then
  VG=(valgrind --tool=callgrind --instr-atstart=no)
  for name in "${RUNNING[@]}"; do
    start_server "cg_$name" "${VG[@]}" "--callgrind-out-file=$WORK/cg_server_$name.%p"
    eval "display=\$DISPLAY_cg_$name"
    case $name in
      ours) cmd=("$OURS") ;;
      xclock) cmd=(xclock -analog -update 1 -geometry "${SIDE}x${SIDE}+0+0") ;;
      floor) cmd=("$FLOOR" "$SIDE") ;;
    esac
    DISPLAY=$display QT_LOGGING_RULES="tockabelle.tick.debug=false" \
      "${VG[@]}" "--callgrind-out-file=$WORK/cg_clock_$name.%p" "${cmd[@]}" >/dev/null 2>&1 &
    PIDS+=("$!")
    eval "CG_CLOCK_$name=$!"
  done
  for name in "${RUNNING[@]}"; do
    eval "display=\$DISPLAY_cg_$name"
    # A window of the measured size on the screen (the floor's has no name).
    for i in $(seq 1200); do
      DISPLAY=$display xwininfo -root -children 2>/dev/null | grep -q " ${SIDE}x${SIDE}+0+0" && break
      sleep 0.1
    done
  done
  sleep 5
  for name in "${RUNNING[@]}"; do
    eval "clock=\$CG_CLOCK_$name server=\$SERVER_cg_$name"
    callgrind_control -i on "$clock" >/dev/null 2>&1 &
    callgrind_control -i on "$server" >/dev/null 2>&1 &
  done
  sleep "$CALLGRIND_SECONDS"
  for name in "${RUNNING[@]}"; do
    eval "clock=\$CG_CLOCK_$name server=\$SERVER_cg_$name"
    callgrind_control -i off "$clock" >/dev/null 2>&1 &
    callgrind_control -i off "$server" >/dev/null 2>&1 &
  done
  sleep 2
  for name in "${RUNNING[@]}"; do
    eval "clock=\$CG_CLOCK_$name server=\$SERVER_cg_$name"
    kill "$clock" 2>/dev/null
    for i in $(seq 600); do kill -0 "$clock" 2>/dev/null || break; sleep 0.1; done
    kill "$server" 2>/dev/null
    for i in $(seq 600); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
    ci=$(cg_instructions "$WORK"/cg_clock_$name.*) si=$(cg_instructions "$WORK"/cg_server_$name.*)
    total=$(( (ci + si) / CALLGRIND_SECONDS )) split="$(( ci / CALLGRIND_SECONDS / 1000 )) k + $(( si / CALLGRIND_SECONDS / 1000 )) k"
    eval "CG_$name=\$total CG_SPLIT_$name=\$split"
  done
fi

# --- the table ---
cpu_between() {  # cpu_between NAME FROM TO: clock + server CPU ns between two samples
  local c0 c1 s0 s1
  eval "c0=\${CLOCK_CPU_${2}_$1:-0} c1=\$CLOCK_CPU_${3}_$1 s0=\$SERVER_CPU_${2}_$1 s1=\$SERVER_CPU_${3}_$1"
  echo $(( c1 - c0 + s1 - s0 ))
}
for name in "${RUNNING[@]}"; do
  eval "CLOCK_CPU_t0_$name=0 SERVER_CPU_t0_$name=\$SERVER_CPU0_$name"
done
row() { printf '%-52s %14s %14s %s\n' "$@"; }
echo
row "measure" "Tockabelle" "xclock" "target"
row "CPU s, clock + X server, first ${CPU_WINDOW} s (with start)" \
  "$(secs "$(cpu_between ours t0 t$CPU_WINDOW)")" "$(secs "$(cpu_between xclock t0 t$CPU_WINDOW)")" "(start-up included)"
for name in "${RUNNING[@]}"; do
  eval "RUN_$name=\$(cpu_between $name t$SETTLE t$((CPU_WINDOW + SETTLE)))"
done
row "CPU s, clock + X server, ${CPU_WINDOW} s running (${SETTLE}-$((CPU_WINDOW + SETTLE)) s)" \
  "$(secs "$RUN_ours")" "$(secs "$RUN_xclock")" "ours <= xclock"
for name in "${RUNNING[@]}"; do
  eval "cc=\$(( CLOCK_CPU_t$((CPU_WINDOW + SETTLE))_$name - CLOCK_CPU_t${SETTLE}_$name ))"
  eval "sc=\$(( SERVER_CPU_t$((CPU_WINDOW + SETTLE))_$name - SERVER_CPU_t${SETTLE}_$name ))"
  eval "SPLIT_$name='$(secs $cc) + $(secs $sc)'"
done
row "  of which clock + server" "$SPLIT_ours" "$SPLIT_xclock" ""
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b <= 0) print "n/a"; else printf "%.2f", a / b}'; }
row "  ours / xclock" "$(ratio "$RUN_ours" "$RUN_xclock")" "" "<= 0.5"
if [ -n "$FLOOR" ]; then
  row "floor: bare xcb client + its X server, same window" "$(secs "$RUN_floor")" "" "$SPLIT_floor"
  row "  floor / xclock" "$(ratio "$RUN_floor" "$RUN_xclock")" "" "(no client can go below)"
  row "  ours / floor" "$(ratio "$RUN_ours" "$RUN_floor")" "" ""
fi
per_second() { awk -v n="$1" -v s="$CPU_WINDOW" 'BEGIN {printf "%.2f", n / s}'; }
for name in "${RUNNING[@]}"; do
  eval "WC_$name=\$(per_second \$(( CLOCK_SW_t$((CPU_WINDOW + SETTLE))_$name - CLOCK_SW_t${SETTLE}_$name )))"
  eval "WS_$name=\$(per_second \$(( SERVER_SW_t$((CPU_WINDOW + SETTLE))_$name - SERVER_SW_t${SETTLE}_$name )))"
done
row "wake-ups per second, the clock (all threads)" "$WC_ours" "$WC_xclock" "ours <= xclock"
row "wake-ups per second, its X server" "$WS_ours" "$WS_xclock" "ours <= xclock"
if [ "$CALLGRIND_SECONDS" != 0 ]; then
  kilo() { awk -v n="$1" 'BEGIN {printf "%.0f k", n / 1000}'; }
  row "instructions per tick, clock + X server (callgrind)" "$(kilo "$CG_ours")" "$(kilo "$CG_xclock")" \
    "${FLOOR:+floor $(kilo "$CG_floor")}"
  row "  of which clock + server" "$CG_SPLIT_ours" "$CG_SPLIT_xclock" "${FLOOR:+floor $CG_SPLIT_floor}"
fi
END=$((CPU_WINDOW + SETTLE))
eval "r_ours=\$RSS_t${END}_ours r_xclock=\$RSS_t${END}_xclock u_ours=\$USS_t${END}_ours u_xclock=\$USS_t${END}_xclock"
row "resident memory (RSS) after ${END} s, MB" "$(mb "$r_ours")" "$(mb "$r_xclock")" "ours <= 38 at 1024, <= 62 at 2048"
row "  of which its own (USS), MB" "$(mb "$u_ours")" "$(mb "$u_xclock")" ""
eval "sr_ours=\$SERVER_RSS_t${END}_ours sr_xclock=\$SERVER_RSS_t${END}_xclock sr_floor=\${SERVER_RSS_t${END}_floor:-}"
row "the X server's resident memory after ${END} s, MB" "$(mb "$sr_ours")" "$(mb "$sr_xclock")" \
  "${FLOOR:+floor $(mb "$sr_floor")}"
if [ $LONG = 1 ]; then
  eval "a_ours=\$RSS_t60_ours b_ours=\$RSS_t${LONG_SECONDS}_ours a_x=\$RSS_t60_xclock b_x=\$RSS_t${LONG_SECONDS}_xclock"
  row "resident memory growth, minute 1 to 10, MB" "$(mb $((b_ours - a_ours)))" "$(mb $((b_x - a_x)))" "ours <= 1"
fi
m_ours=$(median < "$WORK/mapped_ours") m_x=$(median < "$WORK/mapped_xclock")
row "start until the server maps the window, ms (median of $STARTS)" "$m_ours" "$m_x" "ours <= 3 x xclock"
row "resize steps per CPU second, clock + server ($RESIZE_STEPS steps)" "$RESIZE_ours" "$RESIZE_xclock" "ours >= 30 at 1024, >= 20 at 2048"
row "  steps per second of wall time (xdotool-bound)" "$RESIZE_WALL_ours" "$RESIZE_WALL_xclock" ""
if [ $TICK_LOG = 1 ]; then
  row "seconds skipped in ${TICK_SECONDS} s (${REDRAWS} redraws)" "$SKIPPED" "-" "0"
  row "seconds drawn twice in ${TICK_SECONDS} s" "$DOUBLED" "-" "0"
  row "millisecond of the second at which ticks sample (median)" "$TICK_PLACES" "-" ""
fi
echo
echo "Mapped times, ms: ours $(tr '\n' ' ' < "$WORK/mapped_ours")| xclock $(tr '\n' ' ' < "$WORK/mapped_xclock")"
for name in ours xclock; do
  [ -s "$WORK/time_$name" ] && echo "/usr/bin/time, whole run of $name (user, system s): $(tail -n 1 "$WORK/time_$name")"
done
