#!/usr/bin/env bash
# Installs what is missing, builds, and starts the clock. On a machine without
# a display it runs the clock on a private X server for a few seconds, saves a
# screenshot and closes the clock as a window manager would (so its settings
# are stored).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_missing_packages
build_tree build

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/tockabelle
fi

source tests/e2e/lib.sh
trap stop_display EXIT
start_display
shot="$PWD/build/tockabelle-screenshot.png"
build/bin/tockabelle &
clock_pid=$!
# The first run registers the settings and says so; acknowledge the notice.
deadline=$((SECONDS + 20))
while ! has_clock_window "$clock_pid"; do
  has_dialog "$clock_pid" && dismiss_dialog "$clock_pid"
  [ $SECONDS -ge $deadline ] && { echo "The clock window did not appear." >&2; exit 1; }
  kill -0 "$clock_pid" 2>/dev/null || { echo "The clock ended before showing its window." >&2; exit 1; }
  sleep 0.2
done
sleep 2.5  # past the first redraw
screenshot "$shot"
close_window "$(clock_window "$clock_pid")"
wait "$clock_pid" || true
echo "No display here: the clock ran on a private X server. Screenshot: $shot"
