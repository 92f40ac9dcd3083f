# Helpers for driving the real clock under real Wayland compositors, with
# or without Xwayland: sway headless (no GPU, no input devices) and mutter,
# KWin and weston nested in a window of a private Xvfb, where xdotool on the
# Xvfb is real pointer and keyboard input and a screenshot of the Xvfb is
# exactly what the compositor shows.
#
# sway will not run as root, and Xwayland lets in only the session's user: a
# test that runs as root runs sway and every client as an unprivileged user
# (created on first use); otherwise as the caller. That user may not reach a
# checkout in root's home: copy the program into a folder it has been given
# (sway_user_owns) and run the copy. The nested compositors run as the caller.
#
#   start_sway [--xwayland]  exports WAYLAND_DISPLAY, XDG_RUNTIME_DIR, SWAYSOCK
#                            (and DISPLAY with --xwayland; unset without)
#   as_sway_user CMD...      runs CMD as the session's user, in its environment
#   sway_user_background CMD...  the same in the background; SWAY_CHILD_PID
#                            is the command's own pid (for kill and wait)
#   sway_user_owns PATH...   gives the session's user PATH (a test's folder)
#   sway_screenshot FILE     the whole output as a PNG
#   sway_tree                swaymsg -t get_tree (JSON)
#   stop_sway                before lib.sh's end_clock_test, whose wait would
#                            otherwise wait for the compositor too
#
#   start_nested mutter|kwin|weston  (below) the same for the others
#   screenshot_until SECONDS FILE SHOOT TEST ARGS...  for any of them
#   shows_face SHOT X Y W H  the clock's face at that rectangle of a shot

SWAY_USER=tockabelle-wayland

# The unprivileged user, when running as root; empty otherwise.
sway_account() {
  [ "$(id -u)" -eq 0 ] || return 0
  if ! id -u "$SWAY_USER" >/dev/null 2>&1; then
    # Two tests may create it at the same moment; either one wins.
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$SWAY_USER" 2>/dev/null ||
      id -u "$SWAY_USER" >/dev/null 2>&1 || { echo "cannot create the user $SWAY_USER" >&2; return 1; }
  fi
  echo "$SWAY_USER"
}

# The command prefix that runs a program as the session's user; setpriv and
# env exec, so a program started through it keeps the pid it was given.
sway_user_prefix() {
  local account
  account=$(sway_account) || return 1
  SWAY_AS=(env HOME="$SWAY_HOME")
  [ -n "$account" ] && SWAY_AS=(setpriv --reuid="$account" --regid="$account" --clear-groups
    env HOME="$SWAY_HOME" USER="$account" LOGNAME="$account")
  return 0
}

as_sway_user() { "${SWAY_AS[@]}" "$@"; }
sway_user_background() {
  "${SWAY_AS[@]}" "$@" &
  SWAY_CHILD_PID=$!
}

sway_user_owns() {
  local account
  account=$(sway_account) || return 1
  [ -z "$account" ] || chown -R "$account:$account" "$@"
}

# start_sway [--xwayland]: one headless output of SWAY_SIZE (1024x768 unless
# set), the clock floating, no bar, no wallpaper.
start_sway() {
  local xwayland=disable
  [ "${1:-}" = --xwayland ] && xwayland=enable
  local attempt
  for attempt in 1 2 3; do
    SWAY_DIR=$(mktemp -d)
    chmod 700 "$SWAY_DIR"
    SWAY_HOME="$SWAY_DIR/home"
    export XDG_RUNTIME_DIR="$SWAY_DIR/runtime"
    mkdir -p "$SWAY_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    cat > "$SWAY_DIR/config" <<EOF
xwayland $xwayland
output * resolution ${SWAY_SIZE:-1024x768} position 0 0 background #404040 solid_color
focus_follows_mouse no
for_window [class="Tockabelle"] floating enable
for_window [app_id="jp.ruvo.Tockabelle"] floating enable
exec sh -c 'echo "WAYLAND_DISPLAY=\$WAYLAND_DISPLAY DISPLAY=\$DISPLAY" > "$SWAY_DIR/session.tmp" && mv "$SWAY_DIR/session.tmp" "$SWAY_DIR/session"'
EOF
    sway_user_owns "$SWAY_DIR"
    sway_user_prefix || return 1
    unset WAYLAND_DISPLAY DISPLAY SWAYSOCK
    sway_user_background env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
      sway --config "$SWAY_DIR/config" >"$SWAY_DIR/sway.log" 2>&1
    SWAY_PID=$SWAY_CHILD_PID
    if wait_until 15 test -s "$SWAY_DIR/session"; then
      local line
      line=$(cat "$SWAY_DIR/session")
      export WAYLAND_DISPLAY=${line#WAYLAND_DISPLAY=}
      WAYLAND_DISPLAY=${WAYLAND_DISPLAY%% *}
      local display=${line##*DISPLAY=}
      if [ "$xwayland" = enable ]; then
        export DISPLAY=$display
      fi
      export SWAYSOCK
      SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n 1)
      if [ -n "$WAYLAND_DISPLAY" ] && [ -n "$SWAYSOCK" ] &&
        { [ "$xwayland" = disable ] || [ -n "${DISPLAY:-}" ]; }; then
        return 0
      fi
    fi
    echo "sway did not start (attempt $attempt):" >&2
    tail -n 5 "$SWAY_DIR/sway.log" >&2
    stop_sway
  done
  return 1
}

sway_tree() { as_sway_user swaymsg -s "$SWAYSOCK" -t get_tree; }

sway_screenshot() {
  as_sway_user grim "$SWAY_DIR/screenshot.png" && cp "$SWAY_DIR/screenshot.png" "$1"
}
# screenshot_until SECONDS FILE SHOOT TEST ARGS...: screenshots (SHOOT FILE)
# into FILE until TEST FILE ARGS holds or the time is up (FILE then holds the
# last one). The first paint of a client that has just mapped comes when the
# machine gets round to it: a fixed pause is a guess.
screenshot_until() {
  local limit=$1 file=$2 shoot=$3 test=$4 deadline
  shift 4
  deadline=$((SECONDS + limit))
  while :; do
    "$shoot" "$file" && "$test" "$file" "$@" >/dev/null 2>&1 && return 0
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.3
  done
}
sway_screenshot_until() {  # sway_screenshot_until SECONDS FILE TEST ARGS...
  local limit=$1 file=$2
  shift 2
  screenshot_until "$limit" "$file" sway_screenshot "$@"
}

# colour_classes SHOT X Y [X Y...]: colour_class of each pixel, one a line,
# from one look at the file.
colour_classes() {
  local shot=$1 format= r g b
  shift
  while [ $# -ge 2 ]; do
    format+="%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]\n"
    shift 2
  done
  convert "$shot" -format "$format" info: | while read -r r g b; do colour_class "$r" "$g" "$b"; done
}
# The head (blue, above the eyes), the red nose and the white lower face, each
# at its point or either side of it: a hand (the second hand sweeps) may cross one.
shows_face() {  # shows_face SHOT X Y W H
  local shot=$1 x=$2 y=$3 w=$4 h=$5 dx=$(($4 / 20)) classes
  local cx=$((x + w / 2)) head=$((y + h / 8)) nose=$((y + h * 65 / 100)) chin=$((y + h * 92 / 100))
  classes=$(colour_classes "$shot" "$cx" "$head" $((cx - dx)) "$head" $((cx + dx)) "$head" \
    "$cx" "$nose" $((cx - dx)) "$nose" $((cx + dx)) "$nose" \
    $((cx + w / 10)) "$chin" $((cx + w / 10 - dx)) "$chin" $((cx + w / 10 + dx)) "$chin" | tr '\n' ' ')
  [[ $classes =~ ^(([a-z]+ ){0,2}blue ) ]] && [[ $classes =~ ^([a-z]+ ){3}(([a-z]+ ){0,2}red ) ]] &&
    [[ $classes =~ ^([a-z]+ ){6}(([a-z]+ ){0,2}white ) ]]
}

stop_sway() {
  if [ -n "${SWAY_PID:-}" ]; then
    kill "$SWAY_PID" 2>/dev/null
    wait_until 5 ended "$SWAY_PID" || kill -9 "$SWAY_PID" 2>/dev/null
    wait "$SWAY_PID" 2>/dev/null
  fi
  [ -n "${SWAY_DIR:-}" ] && rm -rf "$SWAY_DIR"
  SWAY_PID= SWAY_DIR=
  unset WAYLAND_DISPLAY SWAYSOCK
}

# --- mutter, KWin and weston, nested on a private Xvfb -----------------------
#
#   start_nested mutter|kwin|weston  starts Xvfb (NESTED_SIZE, 1024x768 unless
#       set) and the compositor in a window filling it, with Xwayland, its own
#       session bus (dbus-run-session: nothing of it outlives the compositor)
#       and its own home. Exports DISPLAY (the Xvfb: xdotool, screenshot),
#       WAYLAND_DISPLAY, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS; sets
#       XWAYLAND_DISPLAY and XWAYLAND_AUTHORITY. Status 1 when it does not
#       come up in three attempts (the end of each log is shown).
#   on_xwayland CMD...   CMD as an X client of the session's Xwayland only
#   on_wayland CMD...    CMD as a Wayland client only (no X display at all)
#   stop_nested          before lib.sh's end_clock_test, as stop_sway
#
# Each compositor runs a command once it is up, with the session's variables
# (sway's exec, mutter's and KWin's trailing command, weston's autolaunch):
# that command writes them down and stays until stop_nested. mutter ends with
# it, which is mutter's clean way out (Xwayland's lock files go with it).

# kwin_wayland carries file capabilities (to raise its limits), which a
# container without them refuses to exec: a copy has none.
nested_command() {  # nested_command NAME: the compositor's command line in NESTED_CMD
  local width=${NESTED_SIZE%x*} height=${NESTED_SIZE#*x} session=$NESTED_DIR/session.sh
  case $1 in
    mutter)
      NESTED_CMD=(env MUTTER_DEBUG_DUMMY_MODE_SPECS="$NESTED_SIZE"
        mutter --nested --wayland --wayland-display=tockabelle-0 -- "$session") ;;
    kwin)
      cp "$(command -v kwin_wayland)" "$NESTED_DIR/kwin_wayland" || return 1
      NESTED_CMD=("$NESTED_DIR/kwin_wayland" --x11-display "$DISPLAY" --xwayland --socket tockabelle-0
        --width "$width" --height "$height" --no-lockscreen --no-global-shortcuts --no-kactivities "$session") ;;
    weston)
      cat > "$NESTED_DIR/weston.ini" <<EOI
[core]
xwayland=true
[shell]
background-color=0xff404040
panel-position=none
startup-animation=none
close-animation=none
focus-animation=none
[autolaunch]
path=$session
EOI
      NESTED_CMD=(weston --config="$NESTED_DIR/weston.ini" --backend=x11-backend.so --use-pixman
        --width="$width" --height="$height" --socket=tockabelle-0) ;;
    *) echo "no such compositor: $1" >&2; return 1 ;;
  esac
}

start_nested() {
  local name=$1 attempt line
  NESTED_NAME=$name NESTED_SIZE=${NESTED_SIZE:-1024x768}
  for attempt in 1 2 3; do
    NESTED_DIR=$(mktemp -d)
    chmod 700 "$NESTED_DIR"
    NESTED_LOG=$NESTED_DIR/compositor.log
    export XDG_RUNTIME_DIR=$NESTED_DIR/runtime
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$NESTED_DIR/home"
    cat > "$NESTED_DIR/session.sh" <<EOS
#!/bin/sh
echo \$\$ > "$NESTED_DIR/holder"
printf '%s\\n' "\$WAYLAND_DISPLAY" "\$DISPLAY" "\$XAUTHORITY" "\$DBUS_SESSION_BUS_ADDRESS" > "$NESTED_DIR/session.tmp"
mv "$NESTED_DIR/session.tmp" "$NESTED_DIR/session"
exec sleep 100000
EOS
    chmod +x "$NESTED_DIR/session.sh"
    unset WAYLAND_DISPLAY XWAYLAND_DISPLAY XWAYLAND_AUTHORITY
    E2E_SCREEN=${NESTED_SIZE}x24 start_xvfb && nested_command "$name" && {
      # The compositor keeps its settings and caches in a home of its own.
      env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$NESTED_DIR/home" \
        dbus-run-session -- sh -c 'echo $$ > "$0/compositor"; exec "$@"' "$NESTED_DIR" "${NESTED_CMD[@]}" \
        >"$NESTED_LOG" 2>&1 &
      NESTED_BUS_PID=$!
      # (A compositor that gives up ends before that.)
      if wait_until 30 nested_up_or_gone && [ -s "$NESTED_DIR/session" ]; then
        mapfile -t line < "$NESTED_DIR/session"
        export WAYLAND_DISPLAY=${line[0]} DBUS_SESSION_BUS_ADDRESS=${line[3]}
        XWAYLAND_DISPLAY=${line[1]} XWAYLAND_AUTHORITY=${line[2]}
        # weston starts Xwayland at the first X client; this is it.
        [ -n "$XWAYLAND_DISPLAY" ] && [ "$XWAYLAND_DISPLAY" != "$DISPLAY" ] &&
          wait_until 20 on_xwayland xdpyinfo && return 0
      fi
    }
    echo "$name did not start (attempt $attempt):" >&2
    tail -n 5 "$NESTED_LOG" >&2
    stop_nested
  done
  return 1
}

nested_up_or_gone() { [ -s "$NESTED_DIR/session" ] || ended "$NESTED_BUS_PID"; }

on_xwayland() {
  env -u WAYLAND_DISPLAY DISPLAY="$XWAYLAND_DISPLAY" XAUTHORITY="$XWAYLAND_AUTHORITY" "$@"
}
on_wayland() { env -u DISPLAY -u XAUTHORITY "$@"; }

nested_pid() { [ -s "$NESTED_DIR/$1" ] && cat "$NESTED_DIR/$1"; }
stop_nested() {
  local holder compositor xwayland
  holder=$(nested_pid holder) compositor=$(nested_pid compositor)
  [ -n "$compositor" ] && xwayland=$(pgrep -P "$compositor" -x Xwayland)
  # The holder's end is mutter's signal to leave; the others are told.
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  [ "$NESTED_NAME" = mutter ] || { [ -n "$compositor" ] && kill "$compositor" 2>/dev/null; }
  if [ -n "$compositor" ] && ! wait_until 5 ended "$compositor"; then
    kill "$compositor" 2>/dev/null
    wait_until 5 ended "$compositor" || kill -9 "$compositor" 2>/dev/null
  fi
  [ -n "${xwayland:-}" ] && { wait_until 5 ended "$xwayland" || kill -9 "$xwayland" 2>/dev/null; }
  # dbus-run-session ends its bus and itself once the compositor has gone.
  if [ -n "${NESTED_BUS_PID:-}" ]; then
    wait_until 5 ended "$NESTED_BUS_PID" || kill "$NESTED_BUS_PID" 2>/dev/null
    wait "$NESTED_BUS_PID" 2>/dev/null
  fi
  [ -n "${XVFB_PID:-}" ] && { kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; }
  [ -n "${NESTED_DIR:-}" ] && rm -rf "$NESTED_DIR"
  NESTED_DIR= NESTED_BUS_PID= XVFB_PID=
  unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
}
