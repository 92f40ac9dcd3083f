#!/usr/bin/env bash
# The time zone changes while the clock runs (Xvfb 1024x768, openbox): the
# system's zone file is replaced in a private mount namespace (a bind mount
# over /etc/localtime, as root), and the redraws (the tick log) follow the new
# zone within a second or two, whether the file is replaced or rewritten in
# place; so do they when TZ names the zone file that changes. An alarm across
# zone changes (libfaketime): a zone an hour east, over the alarm minute, is
# not a skipped minute; back in the first zone, the alarm rings at its own
# time, once.
set -uo pipefail
BIN=${1:?usage: zone_e2e.sh BIN_DIR}

if [ -z "${ZONE_E2E_PRIVATE:-}" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: replacing the system's zone file needs root (a private mount namespace)"
    exit 77
  fi
  if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "skipped: no private mount namespace here (unshare --mount failed)"
    exit 77
  fi
  ZONE_E2E_PRIVATE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

source "$(dirname "$0")/lib.sh"
begin_clock_test
unset TZ
export SDL_AUDIODRIVER=dummy
export FAKETIME_DONT_FAKE_MONOTONIC=1
export QT_LOGGING_RULES="tockabelle.tick.debug=true"

# The zone files, copied so that one can be rewritten in place. The expected
# times come from POSIX zone strings, which read no file.
ZONES=/usr/share/zoneinfo
for zone in Etc/UTC Asia/Tokyo Asia/Kathmandu Etc/GMT+5 Etc/GMT-1; do
  cp "$ZONES/$zone" "$WORK/$(echo "$zone" | tr / _)"
done
# use_zone FILE: the system's zone is now FILE (a new file over the old one).
use_zone() { mount --bind "$WORK/$1" /etc/localtime; }
if ! use_zone Etc_UTC; then
  echo "skipped: /etc/localtime cannot be replaced by a bind mount here"
  exit 77
fi
# The mounts go before the test's folder is removed.
trap 'while umount /etc/localtime 2>/dev/null; do :; done; end_clock_test' EXIT

# The time of the clock's latest redraw, HH:MM.
last_redraw() { grep -o 'redraw [0-9:]*' "$WORK/clock.log" | tail -n 1 | cut -c8-12; }
# shows_zone POSIX_TZ: the latest redraw is this zone's time (the minute may
# have turned between the redraw and the look).
shows_zone() {
  local drawn before after
  before=$(TZ="$1" date +%H:%M)
  drawn=$(last_redraw)
  after=$(TZ="$1" date +%H:%M)
  [ "$drawn" = "$before" ] || [ "$drawn" = "$after" ]
}
# follows POSIX_TZ WHAT: after a change the redraws show the new zone within
# two seconds (three by the shell's whole-second clock).
follows() {
  if wait_until 3 shows_zone "$1"; then
    pass "$2: the redraw follows ($(last_redraw))"
  else
    fail "$2: the redraw follows (drawn $(last_redraw), $(TZ="$1" date +%H:%M) expected)"
  fi
}

start_display || exit 1

# --- The drawn time follows the zone -------------------------------------------
write_alarm_store "" ""
sed -i 's/^"Config"=hex:\(.\{48\}\)01/"Config"=hex:\100/' "$STORE"  # the alarm off
"$BIN/tockabelle" 2>>"$WORK/clock.log" &
CLOCK_PID=$!
find_clock() { CLOCK=$(clock_window "$CLOCK_PID"); [ -n "$CLOCK" ]; }
check "the clock appears" wait_until 15 find_clock
check "it draws UTC's time ($(last_redraw))" wait_until 3 shows_zone UTC0

use_zone Asia_Tokyo
follows JST-9 "a new zone file (Tokyo)"

use_zone Asia_Kathmandu
follows NPT-5:45 "a zone 45 minutes off the hour (Kathmandu)"

# The zone file rewritten where it stands (same file, new contents).
cat "$WORK/Etc_GMT+5" > "$WORK/Asia_Kathmandu"
follows "XXX5" "the zone file rewritten in place (UTC-5)"

use_zone Etc_UTC
follows UTC0 "back to UTC"
check "the clock ran on throughout" not ended "$CLOCK_PID"
close_window "$CLOCK"
wait_until 10 ended "$CLOCK_PID"
CLOCK_PID= CLOCK=

# --- A zone file named through TZ ----------------------------------------------
# TZ=":FILE" (set on many systems to spare the C library its look at
# /etc/localtime) names the zone file to follow: replaced by another zone's
# file, or rewritten where it stands, while TZ keeps its value.
: >"$WORK/clock.log"
# (From the system's zone folder: the copies above have been rewritten.)
cp "$ZONES/Asia/Tokyo" "$WORK/tz-file"
TZ=":$WORK/tz-file" "$BIN/tockabelle" 2>>"$WORK/clock.log" &
CLOCK_PID=$!
check "TZ file: the clock appears" wait_until 15 find_clock
follows JST-9 "TZ file: Tokyo's"
cp "$ZONES/Asia/Kathmandu" "$WORK/tz-file.new" && mv "$WORK/tz-file.new" "$WORK/tz-file"
follows NPT-5:45 "TZ file: replaced by Kathmandu's"
cat "$ZONES/Etc/GMT+5" >"$WORK/tz-file"
follows "XXX5" "TZ file: rewritten in place (UTC-5)"
close_window "$CLOCK"
wait_until 10 ended "$CLOCK_PID"
CLOCK_PID= CLOCK=

# --- An alarm across zone changes ------------------------------------------------
# The alarm at 07:30 UTC; the clock starts at 07:29:40 UTC. Before 07:30 the
# zone moves an hour east (08:29 there: 07:30 was not skipped but has passed
# in that zone); after 07:30 UTC it moves back, where it is 07:30 again.
if [ -z "$FAKETIME_LIB" ]; then
  fail "libfaketime is not installed"
else
  use_zone Etc_UTC
  : > "$WORK/clock.log"
  write_alarm_store "" "七時半です"
  START=$SECONDS
  FAKETIME="@2026-12-14 07:29:40" LD_PRELOAD=$FAKETIME_LIB "$BIN/tockabelle" 2>>"$WORK/clock.log" &
  CLOCK_PID=$!
  check "alarm: the clock appears" wait_until 15 find_clock
  use_zone Etc_GMT-1
  check "alarm: an hour east, the clock shows 08:29" wait_until 3 grep -q 'redraw 08:29' "$WORK/clock.log"
  # 07:30:00 UTC comes 20 seconds after the start: wait until past it.
  wait_until 30 grep -q 'redraw 08:30:0[2-9]' "$WORK/clock.log"
  check "alarm: no box for the minute the zone change went past" not has_dialog "$CLOCK_PID"
  use_zone Etc_UTC
  check "alarm: back in UTC it is 07:30 again, and the alarm rings" wait_until 5 has_dialog "$CLOCK_PID"
  check "alarm: within its minute ($(last_redraw))" [ "$(last_redraw)" = "07:30" ]
  dismiss_dialog "$CLOCK_PID"
  check "alarm: once" not wait_until 3 has_dialog "$CLOCK_PID"
  kill -TERM "$CLOCK_PID"
  wait_until 5 ended "$CLOCK_PID"
  CLOCK_PID= CLOCK=
fi

echo "$E2E_FAILURES failed checks"
[ "$E2E_FAILURES" -eq 0 ]
