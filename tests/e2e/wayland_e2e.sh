#!/usr/bin/env bash
# The clock in a Wayland session, under headless sway: on Xwayland where the
# session has it, as a native Wayland client where it has not; each shows the
# face, and a close keeps the place the user left in the store (a native
# client never learns where its window stands). With no display at all, one
# line and status 1, and nothing touched.
set -uo pipefail
BIN=${1:?usage: wayland_e2e.sh BIN_DIR}
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"

begin_clock_test
# The clock first, then the compositor, then the test's folder.
trap '[ -n "${CLOCK_PID:-}" ] && kill -9 "$CLOCK_PID" 2>/dev/null; stop_sway; end_clock_test' EXIT
for tool in sway grim swaymsg Xwayland wtype; do
  command -v "$tool" >/dev/null || { fail "$tool is not installed (scripts/common.sh installs it)"; exit 1; }
done

# A store with the clock at 300,200, 240 x 240, as an X11 session left it.
write_alarm_store "" ""
sed -i -e 's/"PosX"=dword:00000014/"PosX"=dword:0000012c/' -e 's/"PosY"=dword:00000014/"PosY"=dword:000000c8/' \
  -e 's/"Width"=dword:000000c8/"Width"=dword:000000f0/' -e 's/"Height"=dword:000000c8/"Height"=dword:000000f0/' "$STORE"
# The session's user runs a copy: the build may lie in root's home.
mkdir -p "$WORK/bin" && cp "$BIN/tockabelle" "$WORK/bin/"
CLOCK_BIN=$WORK/bin/tockabelle
sway_user_owns "$WORK"
stored_place() { grep -E '^"(PosX|PosY|Width|Height)"' "$STORE" | tr '\n' ' '; }
STORED=$(stored_place)

# The clock's window in sway's tree: X Y W H BORDER; window_named NAME: whether
# the clock has a window of that title.
clock_rect() {
  sway_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("pid") == '"$CLOCK_PID"' and node.get("visible") and node.get("name") == "Tockabelle":
        r = node["rect"]
        print(r["x"], r["y"], r["width"], r["height"], node["border"])
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)'
}
# The settings dialog, by its title in either of the clock's languages.
settings_dialog_shown() { window_named "Tockabellの設定" || window_named "Tockabelle Settings"; }

window_named() {
  sway_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("pid") == '"$CLOCK_PID"' and node.get("name") == sys.argv[1]:
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)' "$1"
}
start_clock() {
  sway_user_background "$CLOCK_BIN" 2>>"$WORK/clock.log"
  CLOCK_PID=$SWAY_CHILD_PID
}
close_clock() {  # as the compositor closes a window: the clock saves and ends
  as_sway_user swaymsg -s "$SWAYSOCK" "[pid=$CLOCK_PID] kill" >/dev/null
  wait_until 10 ended "$CLOCK_PID" || kill -9 "$CLOCK_PID" 2>/dev/null
  wait "$CLOCK_PID" 2>/dev/null
  CLOCK_PID=
}
run_in_session() {  # run_in_session NAME: the clock's face, its settings, the store after its close
  local name=$1 rect border
  start_clock
  if ! wait_until 20 clock_rect; then
    fail "$name: the clock's window appears"; cat "$WORK/clock.log" >&2; return
  fi
  rect=$(clock_rect | cut -d' ' -f1-4)
  border=$(clock_rect | cut -d' ' -f5)
  sway_screenshot_until 15 "$WORK/$name.png" shows_face $rect
  [ -n "${E2E_SHOTS:-}" ] && cp "$WORK/$name.png" "$E2E_SHOTS/wayland-$name.png"
  echo "$name: the clock stands at $rect"
  check "$name: the face is drawn ($rect)" shows_face "$WORK/$name.png" $rect
  check "$name: the stored size is shown" [ "$(echo "$rect" | cut -d' ' -f3-)" = "240 240" ]
  check "$name: no decorations (sway draws none: $border)" [ "$border" = csd ]
  # The keyboard reaches the clock; its settings dialog opens and OK closes it.
  # (Each wtype brings a new keyboard, which the clock takes up before keys count.)
  as_sway_user wtype -s 500 -M ctrl s -m ctrl
  check "$name: Ctrl+S opens the settings dialog" wait_until 10 settings_dialog_shown
  sleep 0.5
  as_sway_user wtype -s 500 -k Return
  check "$name: OK closes it" wait_until 10 not settings_dialog_shown
  close_clock
  check "$name: the close keeps the stored place and size ($(stored_place))" [ "$(stored_place)" = "$STORED" ]
}

# one_line_and_status_1 WHAT TEXT COMMAND...: the clock ends at once with one
# line holding TEXT and status 1, and leaves no store, no lock, no socket.
one_line_and_status_1() {
  local what=$1 text=$2 line status runtime
  shift 2
  rm -rf "$XDG_CONFIG_HOME"
  runtime=$(mktemp -d)
  line=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" "$@" 2>&1)
  status=$?
  check "$what: status 1 (was $status)" [ "$status" -eq 1 ]
  check "$what: one line ($line)" [ "$(printf '%s\n' "$line" | wc -l)" -eq 1 ]
  check "$what: the line says what the clock needs" grep -q "$text" <<<"$line"
  check "$what: no store, no lock" [ ! -e "$XDG_CONFIG_HOME" ]
  check "$what: no socket" [ -z "$(ls -A "$runtime")" ]
  rm -rf "$runtime"
}

# --- Xwayland: the clock asks for its place as X11 clients do --------------
if start_sway --xwayland; then
  run_in_session xwayland
  # The position hint is there for compositors that honour it.
  start_clock
  wait_until 20 clock_rect
  hints=$(as_sway_user sh -c 'for id in $(xdotool search --pid '"$CLOCK_PID"' --class Tockabelle); do xprop -id $id WM_NORMAL_HINTS; done')
  check "xwayland: WM_NORMAL_HINTS asks for the stored place" grep -q "user specified location: 300, 200" <<<"$hints"
  close_clock
  stop_sway
else
  fail "sway with Xwayland starts"
fi

# --- Native Wayland: no X server in the session ----------------------------
if start_sway; then
  run_in_session native
  # Tiled, the clock is shown at the tile's size; the close stores its own.
  start_clock
  wait_until 20 clock_rect
  as_sway_user swaymsg -s "$SWAYSOCK" "[pid=$CLOCK_PID] floating disable" >/dev/null
  tiled() { [ "$(clock_rect | cut -d' ' -f3-4)" != "240 240" ]; }
  check "native, tiled: the clock takes the tile ($(clock_rect | cut -d' ' -f1-4))" wait_until 10 tiled
  sleep 0.5
  close_clock
  check "native, tiled: the close keeps the stored place and size ($(stored_place))" [ "$(stored_place)" = "$STORED" ]
  # Qt's Wayland plugin missing (hidden from the clock in a mount namespace of
  # its own, which needs root): one line instead of Qt's abort.
  platforms=$(find /usr/lib/*/qt6/plugins/platforms -maxdepth 0 2>/dev/null | head -n 1)
  if [ "$(id -u)" -eq 0 ] && [ -n "$platforms" ] && unshare -m true 2>/dev/null; then
    mkdir -p "$WORK/no-plugins"
    one_line_and_status_1 "no Wayland plugin" "qt6-wayland" \
      unshare -m sh -c 'mount --bind "$1" "$2" && exec env WAYLAND_DISPLAY="$3" "$4"' sh "$WORK/no-plugins" "$platforms" "$WAYLAND_DISPLAY" "$CLOCK_BIN"
  else
    echo "note: the missing Wayland plugin is not tried (needs root and unshare)"
  fi
  stop_sway
else
  fail "sway without Xwayland starts"
fi

# --- No display at all, or one that does not answer ---------------------------
# The line is in the user's language: Japanese or English.
one_line_and_status_1 "no display" "X11 \(または\|or\) Wayland" "$BIN/tockabelle"
one_line_and_status_1 "an X display that does not answer" "X11 \(または\|or\) Wayland" env DISPLAY=:987 "$BIN/tockabelle"

# --- A platform Qt does not have: Qt's own reason, not the line above --------
# qt_reason_and_status_1 WHAT COMMAND...: the clock ends with status 1, Qt's
# messages naming the platform "nosuch", and no store.
qt_reason_and_status_1() {
  local what=$1 output status
  shift
  rm -rf "$XDG_CONFIG_HOME"
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$WORK" "$@" 2>&1)
  status=$?
  check "$what: status 1 (was $status)" [ "$status" -eq 1 ]
  check "$what: Qt's reason names the platform" grep -q '"nosuch"' <<<"$output"
  check "$what: not the line for a missing display" not grep -q "X11 \(または\|or\) Wayland" <<<"$output"
  check "$what: no store" [ ! -e "$XDG_CONFIG_HOME" ]
}
qt_reason_and_status_1 "QT_QPA_PLATFORM=nosuch" env QT_QPA_PLATFORM=nosuch DISPLAY=:987 "$BIN/tockabelle"
qt_reason_and_status_1 "-platform=nosuch" env DISPLAY=:987 "$BIN/tockabelle" -platform=nosuch

exit $((E2E_FAILURES > 0))
