#!/usr/bin/env bash
# The clock window's pixels on X servers that offer different things
# (ClockWindow_x11_test, run once per server): a 32-bit ARGB visual (Xvfb
# with its Composite extension) and only 24-bit ones (Composite off); shared
# memory by descriptor, none (MIT-SHM off: PutImage), and the direct push
# switched off (Qt's own painting); at device pixel ratios 1 and 2.
set -uo pipefail
BIN=$(cd "${1:?usage: push_e2e.sh BIN_DIR}" && pwd)
source "$(dirname "$0")/lib.sh"
begin_clock_test
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_XCB_NO_MITSHM TOCKABELLE_NO_DIRECT_PUSH

# server options | environment | what the clock should find
cases=(
  "|QT_SCALE_FACTOR=1|depth=32 push=shared"
  "|QT_SCALE_FACTOR=2|depth=32 push=shared"
  "|TOCKABELLE_NO_DIRECT_PUSH=1|depth=32 push=qt"
  "-extension MIT-SHM|QT_SCALE_FACTOR=1|depth=32 push=putimage"
  "-extension Composite|QT_SCALE_FACTOR=1|depth=24 push=shared"
  "-extension Composite|QT_SCALE_FACTOR=2|depth=24 push=shared"
)
for case in "${cases[@]}"; do
  IFS='|' read -r options environment expect <<<"$case"
  what="Xvfb ${options:-as it comes}, $environment"
  E2E_XVFB_ARGS=$options start_display || { fail "$what: no display"; continue; }
  if env "$environment" TOCKABELLE_EXPECT="$expect" "$BIN/ClockWindow_x11_test" >"$WORK/test.log" 2>&1; then
    pass "$what: $expect"
  else
    fail "$what: $expect"
    grep -vE '^\[ +(RUN|OK) ' "$WORK/test.log" | tail -n 30 | sed 's/^/    /' >&2
  fi
  stop_display
done

exit $((E2E_FAILURES > 0))
