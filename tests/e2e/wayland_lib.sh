# Helpers for driving the real clock under a real Wayland compositor: sway,
# headless (no GPU, no input devices), with or without Xwayland, a floating
# rule for the clock, grim for screenshots and swaymsg for the window tree.
#
# sway will not run as root, and Xwayland lets in only the session's user: a
# test that runs as root runs the compositor and every client as an
# unprivileged user (created on first use); otherwise as the caller. That user
# may not reach a checkout in root's home: copy the program into a folder it
# has been given (sway_user_owns) and run the copy.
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
# sway_screenshot_until SECONDS FILE TEST ARGS...: screenshots into FILE until
# TEST FILE ARGS holds or the time is up (FILE then holds the last one). The
# first paint of a client that has just mapped comes when the machine gets
# round to it: a fixed pause is a guess.
sway_screenshot_until() {
  local limit=$1 file=$2 test=$3 deadline
  shift 3
  deadline=$((SECONDS + limit))
  while :; do
    sway_screenshot "$file" && "$test" "$file" "$@" >/dev/null 2>&1 && return 0
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.3
  done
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
