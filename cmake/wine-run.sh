#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARGS...].
# The prefix is private to the build tree and made on first use; no display is
# needed. When Wine is missing or cannot start, the reason is printed and the
# exit status is 77, which ctest reports as a skipped test, never as passed.
set -uo pipefail
prefix=$1
shift

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}

# A program that is not there is a failed build, not a reason to skip.
[ -f "$1" ] || { echo "wine-run.sh: no program $1" >&2; exit 1; }

wine=$(command -v wine64 || command -v wine || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || true)
[ -n "$wine" ] || skip "Wine is not installed (Debian: wine64)"

export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
export DISPLAY=
unset WAYLAND_DISPLAY

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  # Two tests may start at once (ctest -j): one makes the prefix, the others wait.
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      "$wine" wineboot --init >"$prefix.boot.log" 2>&1 || true
      (wineserver -w || /usr/lib/wine/wineserver -w) 2>/dev/null || true
    fi
  ) 9>"$prefix.lock"
  [ -f "$prefix/system.reg" ] || skip "Wine could not make its prefix $prefix: $(tail -n 3 "$prefix.boot.log" 2>/dev/null | tr '\n' ' ')"
fi

"$wine" "$@"
status=$?
# Wine itself failing to start a program is not a test result.
if [ $status -eq 53 ]; then skip "Wine could not start $1 (status $status)"; fi
exit $status
