#!/usr/bin/env bash
# Under a compositor that blends (headless sway), on Xwayland and as a native
# Wayland client: the clock's window is translucent outside its ellipse (its
# corners show the desktop's background) and its rim is smoothed (between
# the background and the face's black outline the pixels take shades in
# between, not a one-bit step).
set -uo pipefail
BIN=${1:?usage: translucent_e2e.sh BIN_DIR}
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"

begin_clock_test
trap 'stop_sway; end_clock_test' EXIT
for tool in sway grim swaymsg Xwayland; do
  command -v "$tool" >/dev/null || { fail "$tool is not installed (scripts/common.sh installs it)"; exit 1; }
done
write_alarm_store "" ""  # 200 x 200
sway_user_owns "$WORK"
export SDL_AUDIODRIVER=dummy

# The clock's rectangle in sway's tree: X Y W H.
clock_rect() {
  sway_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("pid") == '"$CLOCK_PID"' and node.get("visible"):
        r = node["rect"]
        print(r["x"], r["y"], r["width"], r["height"])
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)'
}
grey() { pixel "$1" "$2" "$3" | awk '{print $1}'; }  # the red channel of a grey pixel
is_background() { [ "$(pixel "$1" "$2" "$3")" = "64 64 64" ]; }
corners_show_background() {  # SHOT X Y W H
  local shot=$1 x=$2 y=$3 w=$4 h=$5
  is_background "$shot" $((x + 2)) $((y + 2)) && is_background "$shot" $((x + w - 3)) $((y + 2)) &&
    is_background "$shot" $((x + 2)) $((y + h - 3)) && is_background "$shot" $((x + w - 3)) $((y + h - 3))
}
# The blue head on the left or on the right above the eyes (one hand may
# cover one of them).
face_drawn() {  # SHOT X Y W H
  local shot=$1 x=$2 y=$3 w=$4 h=$5
  [ "$(colour_at "$shot" $((x + w / 4)) $((y + h * 3 / 10)))" = blue ] ||
    [ "$(colour_at "$shot" $((x + w * 3 / 4)) $((y + h * 3 / 10)))" = blue ]
}
# Along the diagonal from the top left corner towards the centre, a pixel
# darker than the background and lighter than the outline.
rim_has_shades() {  # SHOT X Y W H
  local shot=$1 x=$2 y=$3 w=$4 i v
  for i in $(seq $((w * 12 / 100)) $((w * 18 / 100))); do
    v=$(grey "$shot" $((x + i)) $((y + i)))
    [ "$v" -gt 6 ] && [ "$v" -lt 58 ] && return 0
  done
  return 1
}

run_in_session() {  # run_in_session NAME [ENV...]
  local name=$1 rect
  shift
  sway_user_background env "$@" "$BIN/tockabelle" 2>>"$WORK/clock.log"
  CLOCK_PID=$SWAY_CHILD_PID
  if ! wait_until 20 clock_rect; then
    fail "$name: the clock's window appears"; cat "$WORK/clock.log" >&2; return
  fi
  rect=$(clock_rect)
  sway_screenshot_until 15 "$WORK/$name.png" face_drawn $rect
  [ -n "${E2E_SHOTS:-}" ] && cp "$WORK/$name.png" "$E2E_SHOTS/translucent-$name.png"
  check "$name: the corners show the background ($rect)" corners_show_background "$WORK/$name.png" $rect
  check "$name: the face is drawn" face_drawn "$WORK/$name.png" $rect
  check "$name: the rim fades into the background" rim_has_shades "$WORK/$name.png" $rect
  kill "$CLOCK_PID"
  wait_until 10 ended "$CLOCK_PID" || kill -9 "$CLOCK_PID" 2>/dev/null
  wait "$CLOCK_PID" 2>/dev/null
  CLOCK_PID=
}

if start_sway --xwayland; then
  run_in_session xwayland QT_QPA_PLATFORM=xcb
  stop_sway
else
  fail "sway with Xwayland starts"
fi
if start_sway; then
  run_in_session native QT_QPA_PLATFORM=wayland
  stop_sway
else
  fail "sway without Xwayland starts"
fi

exit $((E2E_FAILURES > 0))
