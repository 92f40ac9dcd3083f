#!/usr/bin/env bash
# What the real clock shows on X11, where each redraw puts only its changed
# pixels straight onto the window: the window's contents equal a full render
# of the same second by tockabelle-render, from the first capture after the
# window appears, over many redraws and after an expose, at two sizes and at
# device pixel ratios 1 and 2 (QT_SCALE_FACTOR), through shared memory and,
# with the user's QT_XCB_NO_MITSHM, as PutImage requests. Pixels outside the
# window's ellipse are the desktop's and are not compared.
set -uo pipefail
BIN=$(cd "${1:?usage: paint_e2e.sh BIN_DIR}" && pwd)
source "$(dirname "$0")/lib.sh"
begin_clock_test
start_display || exit 1
export SDL_AUDIODRIVER=dummy QT_LOGGING_RULES="tockabelle.tick.debug=true"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_XCB_NO_MITSHM
mkdir -p "$(dirname "$STORE")"

write_store() {  # write_store SIDE
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Ruvo\Tockabelle]' \
    '"PosX"=dword:00000000' '"PosY"=dword:00000000' \
    "\"Width\"=dword:$(printf %08x "$1")" "\"Height\"=dword:$(printf %08x "$1")" \
    '"Version"="1042"' \
    '"Config"=hex:01,01,00,00,00,00,ff,00,01,00,00,00,e8,03,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00' \
    >"$STORE"
}

# exited PID: the child has ended (a zombie until it is waited for).
exited() { ended "$1" || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]; }

last_redraw() { grep -o 'redraw [0-9:]*' "$WORK/clock.log" | tail -n 1 | cut -d' ' -f2; }

# matches_a_render DEVICE_SIDE: the window's pixels inside its ellipse equal a
# render of the second last logged or of one next to it (the capture may
# straddle a redraw).
matches_a_render() {
  local side=$1 t shown offset
  t=$(last_redraw)
  [ -n "$t" ] || return 1
  xwd -silent -id "$CLOCK" -out "$WORK/window.xwd" || return 1
  convert "$WORK/window.xwd" -crop "${side}x${side}+0+0" +repage "$WORK/mask.png" -compose multiply -composite "$WORK/shown.png"
  for offset in 0 1 -1 2; do
    shown=$(date -d "2000-01-01 $t $offset seconds" +%H:%M:%S)
    "$BIN/tockabelle-render" --size "${side}x${side}" --time "$shown" --second-hand 1 --ticks 1 --output "$WORK/render.png" 2>/dev/null
    convert "$WORK/render.png" "$WORK/mask.png" -compose multiply -composite "$WORK/expected.png"
    [ "$(compare -metric AE "$WORK/shown.png" "$WORK/expected.png" null: 2>&1)" = 0 ] && return 0
  done
  cp "$WORK/shown.png" "/tmp/paint_e2e-shown-$side.png"
  echo "  window at about $t differs from every nearby render (kept in /tmp/paint_e2e-shown-$side.png)" >&2
  return 1
}

# scale side no-shm
for case in "1 256 0" "1 150 0" "2 256 0" "2 150 0" "1 256 1" "2 150 1"; do
  read -r scale side noshm <<<"$case"
  {
    device=$((side * scale))
    what="$side px at scale $scale"
    [ "$noshm" = 1 ] && what="$what without MIT-SHM"
    write_store "$side"
    : >"$WORK/clock.log"
    # Inside the ellipse, three pixels in from its outline.
    convert -size "${device}x${device}" xc:black -fill white \
      -draw "ellipse $((device / 2)),$((device / 2)) $((device / 2 - 3)),$((device / 2 - 3)) 0,360" "$WORK/mask.png"
    if [ "$noshm" = 1 ]; then
      QT_XCB_NO_MITSHM=1 QT_SCALE_FACTOR=$scale "$BIN/tockabelle" 2>>"$WORK/clock.log" &
    else
      QT_SCALE_FACTOR=$scale "$BIN/tockabelle" 2>>"$WORK/clock.log" &
    fi
    CLOCK_PID=$!
    if ! wait_until 30 has_clock_window "$CLOCK_PID"; then
      fail "$what: no clock window"
      { echo "  the clock's output:"; grep -v '^ALSA' "$WORK/clock.log" | tail -n 20 | sed 's/^/    /'
        echo "  its windows:"; xdotool search --pid "$CLOCK_PID" 2>/dev/null | sed 's/^/    /'
        ended "$CLOCK_PID" && echo "  the clock has ended"; } >&2
      kill "$CLOCK_PID"
      continue
    fi
    CLOCK=$(clock_window "$CLOCK_PID")
    check "$what: the window holds $device device pixels" \
      [ "$(xwininfo -id "$CLOCK" | awk '/Width:/ {print $2}')" = "$device" ]
    check "$what: the first capture shows the clock" matches_a_render "$device"
    for round in 1 2 3; do
      check "$what: after redraws, round $round" matches_a_render "$device"
      sleep 1.3
    done
    # An expose: the window is unmapped and mapped again, and must not come
    # back with what Qt last painted before the direct puts.
    sleep 2
    xdotool windowminimize --sync "$CLOCK" 2>/dev/null
    xdotool windowactivate --sync "$CLOCK" 2>/dev/null || xdotool windowmap --sync "$CLOCK"
    sleep 0.3
    check "$what: after an expose" matches_a_render "$device"
    # The window icon's pictures are PNG, which Qt reads itself: no image
    # format plugin (nor libjpeg, which one of them needs) is loaded for them.
    if [ "$case" = "1 256 0" ]; then
      has_icon() { xprop -id "$CLOCK" _NET_WM_ICON 2>/dev/null | grep -q 'Icon ('; }
      icon_without_plugins() { wait_until 5 has_icon && ! grep -qE 'imageformats/|libjpeg' "/proc/$CLOCK_PID/maps"; }
      check "$what: the window has its icon, and no image format plugin is loaded" icon_without_plugins
    fi
    # Ending must not wait on the shared segment of a connection Qt has closed.
    kill "$CLOCK_PID"
    check "$what: the clock ends on SIGTERM" wait_until 5 exited "$CLOCK_PID"
    kill -KILL "$CLOCK_PID" 2>/dev/null
    wait "$CLOCK_PID" 2>/dev/null
    CLOCK_PID=
  }
done

exit $((E2E_FAILURES > 0))
