#!/usr/bin/env bash
# The clock window's pixels on X servers that offer different things
# (ClockWindow_x11_test, run once per server): a 32-bit ARGB visual (Xvfb
# with its Composite extension), which the clock takes only while a
# compositing manager (xcompmgr) runs, and only 24-bit ones (Composite off);
# shared memory by descriptor, none (MIT-SHM off: PutImage), and the direct
# push switched off (Qt's own painting); at device pixel ratios 1 and 2; and a
# compositing manager that starts and stops while the clock runs.
set -uo pipefail
BIN=$(cd "${1:?usage: push_e2e.sh BIN_DIR}" && pwd)
source "$(dirname "$0")/lib.sh"
begin_clock_test
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_XCB_NO_MITSHM TOCKABELLE_NO_DIRECT_PUSH

# server options | compositing manager | environment | what the clock should find
cases=(
  "||QT_SCALE_FACTOR=1|depth=24 push=shared follow=xcompmgr"
  "||QT_SCALE_FACTOR=2|depth=24 push=shared"
  "|xcompmgr|QT_SCALE_FACTOR=1|depth=32 push=shared"
  "|xcompmgr|QT_SCALE_FACTOR=2|depth=32 push=shared"
  "|xcompmgr|TOCKABELLE_NO_DIRECT_PUSH=1|depth=32 push=qt"
  "||TOCKABELLE_NO_DIRECT_PUSH=1|depth=24 push=qt"
  "-extension MIT-SHM||QT_SCALE_FACTOR=1|depth=24 push=putimage"
  "-extension MIT-SHM|xcompmgr|QT_SCALE_FACTOR=1|depth=32 push=putimage"
  "-extension Composite||QT_SCALE_FACTOR=1|depth=24 push=shared"
  "-extension Composite||QT_SCALE_FACTOR=2|depth=24 push=shared"
)
# xcompmgr names the window that owns the compositing manager's selection
# after itself.
compositor_runs() { xwininfo -root -tree 2>/dev/null | grep -q '"xcompmgr"'; }
for case in "${cases[@]}"; do
  IFS='|' read -r options manager environment expect <<<"$case"
  what="Xvfb ${options:-as it comes}${manager:+ with $manager}, $environment"
  E2E_XVFB_ARGS=$options start_display || { fail "$what: no display"; continue; }
  COMPOSITOR_PID=
  if [ -n "$manager" ]; then
    xcompmgr >/dev/null 2>&1 &
    COMPOSITOR_PID=$!
    wait_until 10 compositor_runs || { fail "$what: xcompmgr starts"; kill "$COMPOSITOR_PID"; stop_display; continue; }
  fi
  if env "$environment" TOCKABELLE_EXPECT="$expect" "$BIN/ClockWindow_x11_test" >"$WORK/test.log" 2>&1; then
    pass "$what: $expect"
  else
    fail "$what: $expect"
    grep -vE '^\[ +(RUN|OK) ' "$WORK/test.log" | tail -n 30 | sed 's/^/    /' >&2
  fi
  [ -n "$COMPOSITOR_PID" ] && kill "$COMPOSITOR_PID" 2>/dev/null
  stop_display
done

exit $((E2E_FAILURES > 0))
