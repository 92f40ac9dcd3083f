#!/usr/bin/env bash
# The clock as an installed desktop program: its command line answers without
# a display and without touching the store; CPack's .deb names the libraries'
# packages and holds a valid menu entry, valid metainfo and the face as hicolor
# icons; the program unpacked from it into a scratch root starts from there
# (Qt's -display option included) with the face as the icon of every window;
# and a short alarm message's box shows its whole caption.
set -uo pipefail
BIN=$(cd "${1:?usage: desktop_e2e.sh BIN_DIR}" && pwd)
BUILD=$(dirname "$BIN")
source "$(dirname "$0")/lib.sh"

begin_clock_test
export SDL_AUDIODRIVER=dummy
# The program's own texts: Japanese under a Japanese locale.
use_locale ja_JP.UTF-8 || exit 1

# --- The command line, on no display at all ---------------------------------
run_without_display() {  # run_without_display ARGS...: sets STATUS, OUT, ERR
  STATUS=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$BIN/tockabelle" "$@" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
  OUT=$(cat "$WORK/out") ERR=$(cat "$WORK/err")
}
while IFS='|' read -r args status stream text; do
  # shellcheck disable=SC2086
  run_without_display $args
  check "'$args' exits with $status" [ "$STATUS" -eq "$status" ]
  if [ "$stream" = out ]; then
    check "'$args' prints '$text' on stdout, nothing on stderr" sh -c '[ -z "$2" ] && printf "%s" "$1" | grep -qF -- "$3"' _ "$OUT" "$ERR" "$text"
  else
    check "'$args' prints '$text' and the usage line on stderr only" \
      sh -c '[ -z "$1" ] && printf "%s" "$2" | grep -qF -- "$3" && printf "%s" "$2" | grep -q "^使い方: tockabelle"' _ "$OUT" "$ERR" "$text"
  fi
  check "'$args' creates no store" [ ! -e "$XDG_CONFIG_HOME" ]
done <<'CASES'
--help|0|out|--version
-h|0|out|使い方: tockabelle [オプション]
--version|0|out|Tockabelle 1.0
--bogus|2|err|不明なオプション: --bogus
-platform offscreen --frobnicate|2|err|不明なオプション: --frobnicate
alarm.wav|2|err|引数は受け付けません: alarm.wav
CASES

# --- The package ---------------------------------------------------------------
rm -f "$BUILD"/tockabelle_*.deb
(cd "$BUILD" && cpack -G DEB) >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log" >&2; fail "cpack makes the package"; }
DEB=$(ls "$BUILD"/tockabelle_*.deb 2>/dev/null | head -n 1)
check "cpack leaves a .deb in the build folder" [ -f "$DEB" ]
DEPENDS=$(dpkg-deb -f "$DEB" Depends 2>/dev/null)
for package in libqt6widgets6 libqt6gui6 libqt6core6 libsdl2-2.0-0 qt6-qpa-plugins; do
  check "the package depends on $package ($DEPENDS)" grep -q "\b$package\b" <<<"$DEPENDS"
done
check "the package depends on a Japanese font" grep -qF 'fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic' <<<"$DEPENDS"
check "the maintainer has an address ($(dpkg-deb -f "$DEB" Maintainer))" \
  sh -c 'dpkg-deb -f "$1" Maintainer | grep -q "<[^ @]*@[^ ]*>"' _ "$DEB"
# lintian: no error and no warning (--fail-on); the informational tags it
# prints are shown in the log.
lintian_root=()
[ "$(id -u)" -eq 0 ] && lintian_root=(--allow-root)
lintian "${lintian_root[@]}" --fail-on error,warning "$DEB" >"$WORK/lintian.log" 2>&1
LINTIAN_STATUS=$?
cat "$WORK/lintian.log"
check "lintian finds no error and no warning in the package" [ "$LINTIAN_STATUS" -eq 0 ]

ROOT="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT"
DESKTOP_FILE=$(ls "$ROOT"/usr/share/applications/*.desktop 2>/dev/null | head -n 1)
METAINFO=$(ls "$ROOT"/usr/share/metainfo/*.metainfo.xml 2>/dev/null | head -n 1)
check "the program is installed as /usr/bin/tockabelle" [ -x "$ROOT/usr/bin/tockabelle" ]
DOC="$ROOT/usr/share/doc/tockabelle"
check "the package carries a machine-readable copyright file" grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$DOC/copyright"
check "the package carries its changelog" sh -c 'zcat "$1" | head -n 1 | grep -q "^tockabelle (1.0)"' _ "$DOC/changelog.gz"
# The manual page is --help: its synopsis and its options say what --help says.
HELP=$("$ROOT/usr/bin/tockabelle" --help)
check "the Japanese manual page tells --help's options" \
  sh -c 'man_page=$(MANWIDTH=200 man -l "$1" 2>/dev/null); printf "%s" "$man_page" | grep -qF -- "$2"' _ \
  "$ROOT/usr/share/man/ja/man1/tockabelle.1.gz" "$(printf '%s\n' "$HELP" | grep -- '--version' | sed 's/.*--version *//')"
check "the English manual page names the program and its options" \
  sh -c 'MANWIDTH=200 man -l "$1" 2>/dev/null | grep -q -- "--version"' _ "$ROOT/usr/share/man/man1/tockabelle.1.gz"
check "the menu entry passes desktop-file-validate" desktop-file-validate "$DESKTOP_FILE"
check "the metainfo passes appstreamcli validate" appstreamcli validate --no-net "$METAINFO"
check "the menu entry is named Tockabelle" grep -qx 'Name=Tockabelle' "$DESKTOP_FILE"
check "the menu entry has a Japanese comment" grep -q '^Comment\[ja\]=.*時計' "$DESKTOP_FILE"
check "the menu entry is in Utility and Clock" grep -qx 'Categories=Utility;Clock;' "$DESKTOP_FILE"
check "the menu entry starts tockabelle with the tockabelle icon" \
  sh -c 'grep -qx "Exec=tockabelle" "$1" && grep -qx "Icon=tockabelle" "$1"' _ "$DESKTOP_FILE"
check "the metainfo launches the menu entry" grep -q "<launchable type=\"desktop-id\">$(basename "$DESKTOP_FILE")</launchable>" "$METAINFO"

alpha_at() { convert "$1" -format "%[fx:int(255*p{$2,$3}.a)]" info:; }
for size in 16 24 32 48 64 128 256; do
  icon="$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/tockabelle.png"
  centre=$((size / 2))
  check "the $size px icon is a $size x $size picture" [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ]
  check "the $size px icon is clear outside the ellipse, opaque inside" \
    sh -c '[ "$1" -eq 0 ] && [ "$2" -eq 0 ] && [ "$3" -eq 255 ]' _ \
      "$(alpha_at "$icon" 0 0)" "$(alpha_at "$icon" $((size - 1)) $((size - 1)))" "$(alpha_at "$icon" "$centre" "$centre")"
done
ICON256="$ROOT/usr/share/icons/hicolor/256x256/apps/tockabelle.png"
check "the icon is the face: blue head at the top, white face low down" \
  sh -c '[ "$1" = blue ] && [ "$2" = white ]' _ "$(colour_at "$ICON256" 128 30)" "$(colour_at "$ICON256" 60 200)"

# --- The installed program on a display ------------------------------------------
start_display || exit 1
# Qt's own -display option reaches the application object.
DISPLAY_NAME=$DISPLAY
env -u DISPLAY "$ROOT/usr/bin/tockabelle" -display "$DISPLAY_NAME" 2>>"$WORK/clock.log" &
CLOCK_PID=$!

# _NET_WM_ICON as numbers: width, height, then width x height ARGB pixels, per size.
wm_icon() { xprop -id "$1" -notype -f _NET_WM_ICON 32c -len 1000000 _NET_WM_ICON 2>/dev/null; }
# icon_summary WINDOW: "SIZE CORNER_ALPHA BLUE RED" of the largest size the window carries.
icon_summary() {
  wm_icon "$1" | sed 's/^[^=]*= //' | tr -d ' ' | tr ',' '\n' | awk '
    { v[NR] = $1 } END {
      i = 1; best = 0
      while (i + 1 <= NR) {
        w = v[i]; h = v[i + 1]; start = i + 2
        if (w > best) { best = w; first = start; count = w * h }
        i = start + w * h
      }
      blue = 0; red = 0
      for (k = first; k < first + count; k++) {
        p = v[k]; a = int(p / 16777216); r = int(p / 65536) % 256; g = int(p / 256) % 256; b = p % 256
        if (a == 255 && b > 180 && r < 80 && g < 80) blue++
        if (a == 255 && r > 180 && g < 80 && b < 80) red++
      }
      print best, int(v[first] / 16777216), blue, red
    }'
}
face_icon() {  # the largest icon is 256 px, clear in its corner, mostly blue, with a red nose
  local size corner blue red
  read -r size corner blue red <<<"$(icon_summary "$1")"
  [ "${size:-0}" -eq 256 ] && [ "$corner" -eq 0 ] && [ "$blue" -gt 10000 ] && [ "$red" -gt 300 ]
}
# title_ink WINDOW: the bright pixels of the window manager's title bar above
# the window, where openbox writes the caption (shortened when it does not fit).
# (xwininfo: under openbox, xdotool counts the title bar into a window's place.)
title_ink() {
  local x y w h left right top bottom
  [ -n "$1" ] || { echo 0; return; }  # xwininfo without a window would wait for a click
  read -r x y w h <<<"$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print x, y, w, h}')"
  read -r left right top bottom <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
  import -window root -crop "$((w + left + right))x$((top - 2))+$((x - left))+$((y - top + 1))" +repage "$WORK/title.png"
  convert "$WORK/title.png" -colorspace gray -threshold 85% -format '%[fx:int(mean*w*h+0.5)]' info:
}

# The empty store brings the first-run notice: its box carries the face too,
# and its caption fits (a long text makes a wide box), which makes its title
# bar the measure for the short box below.
check "the installed program starts and shows its first-run notice" wait_until 15 has_dialog "$CLOCK_PID"
sleep 0.5
NOTICE=$(dialog_windows "$CLOCK_PID" | head -n 1)
check "the notice box's window icon is the face" face_icon "$NOTICE"
xdotool windowactivate --sync "$NOTICE" >/dev/null 2>&1
sleep 0.3
WHOLE_CAPTION_INK=$(title_ink "$NOTICE")
dismiss_dialog "$CLOCK_PID"

find_clock() { CLOCK=$(clock_window "$CLOCK_PID"); [ -n "$CLOCK" ]; }
check "the installed program shows the clock" wait_until 10 find_clock
sleep 1.5
screenshot "$WORK/clock.png"
read -r cx cy cw ch <<<"$(window_geometry "$CLOCK")"
# Three places in the head: the hands may cover one or two of them, never all.
head_is_blue() {
  local x
  for x in $((cx + cw * 3 / 10)) $((cx + cw / 2)) $((cx + cw * 7 / 10)); do
    [ "$(colour_at "$WORK/clock.png" "$x" $((cy + ch / 8)))" = blue ] && return 0
  done
  return 1
}
check "the clock shows its blue head" head_is_blue
check "the clock window's _NET_WM_ICON is the face ($(icon_summary "$CLOCK"))" face_icon "$CLOCK"

xdotool windowactivate --sync "$CLOCK" >/dev/null 2>&1
xdotool key ctrl+s
check "Ctrl+S opens the settings dialog" wait_until 10 has_dialog "$CLOCK_PID"
SETTINGS=$(dialog_windows "$CLOCK_PID" | head -n 1)
check "the settings dialog's window icon is the face" face_icon "$SETTINGS"
close_window "$SETTINGS"
wait_until 5 not has_dialog "$CLOCK_PID"
close_window "$CLOCK"
check "the clock ends when its window is closed" wait_until 10 ended "$CLOCK_PID"
CLOCK_PID=

# --- A short alarm message ---------------------------------------------------------
# Alarm at 07:30 with the message "朝" and no wave; the clock starts at 07:29:57.
write_alarm_store "" "朝"
FAKETIME="@2026-12-14 07:29:57" FAKETIME_DONT_FAKE_MONOTONIC=1 \
  LD_PRELOAD="$FAKETIME_LIB" \
  "$ROOT/usr/bin/tockabelle" 2>>"$WORK/clock.log" &
CLOCK_PID=$!
check "the alarm's box opens" wait_until 15 has_dialog "$CLOCK_PID"
sleep 0.5
BOX=$(dialog_windows "$CLOCK_PID" | head -n 1)
xdotool windowactivate --sync "$BOX" >/dev/null 2>&1
sleep 0.3
read -r bx by bw bh <<<"$(window_geometry "$BOX")"
SHORT_CAPTION_INK=$(title_ink "$BOX")
check "the short message's box ($bw x $bh) shows the whole caption (title ink $SHORT_CAPTION_INK, whole $WHOLE_CAPTION_INK)" \
  [ "$SHORT_CAPTION_INK" -eq "$WHOLE_CAPTION_INK" ]
check "the alarm's box carries the face" face_icon "$BOX"
dismiss_dialog "$CLOCK_PID"
check "OK closes the box" wait_until 5 not has_dialog "$CLOCK_PID"

echo "$E2E_FAILURES failed checks"
[ "$E2E_FAILURES" -eq 0 ]
