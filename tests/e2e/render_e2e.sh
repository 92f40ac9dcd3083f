#!/usr/bin/env bash
# tockabelle-render from the outside: a bad argument is a one-line usage error
# with status 2, and the trace of the 200 x 200 face at three o'clock lists
# every canvas call with its pixel coordinates and pen widths.
set -euo pipefail
bin=$(cd "${1:?usage: render_e2e.sh BIN_DIR}" && pwd)
render=$bin/tockabelle-render
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for bad in "--size 200" "--size 0x10" "--time 24:00:00" "--head-color blue" "--ticks 2" "--frobnicate" "--output"; do
    status=0
    # shellcheck disable=SC2086
    "$render" --output "$work/bad.png" $bad >"$work/out" 2>"$work/err" || status=$?
    [[ $status -eq 2 ]] || fail "'$bad' exited with $status, not 2"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "'$bad' did not give one line on stderr: $(cat "$work/err")"
    grep -q '^tockabelle-render: .*usage: tockabelle-render' "$work/err" || fail "'$bad': no usage line"
    [[ ! -e $work/bad.png ]] || fail "'$bad' still wrote a picture"
done

(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$render" --size 200x200 --time 03:00:00 --ticks 1 --trace \
    >"$work/trace" 2>"$work/err") || fail "the trace run failed: $(cat "$work/err")"
cat >"$work/expected" <<'TRACE'
fillrect 0 0 200 200 brush=00ff0000
ellipse -5 90 205 250 pen=00000000 width=1 brush=00000000
ellipse 1 96 199 244 pen=00ffffff width=1 brush=00ffffff
ellipse 97 59 155 129 pen=00000000 width=1 brush=00000000
ellipse 103 59 45 129 pen=00000000 width=1 brush=00000000
ellipse 103 65 149 123 pen=00ffffff width=1 brush=00ffffff
ellipse 97 65 51 123 pen=00ffffff width=1 brush=00ffffff
ellipse 82 113 118 149 pen=00000000 width=1 brush=00000000
ellipse 88 119 112 143 pen=000000ff width=1 brush=000000ff
arc 0 200 200 0 pen=00000000 width=11
line 100 146 100 200 pen=00000000 width=6
line 130 139 172 126 pen=00000000 width=6
line 70 139 28 126 pen=00000000 width=6
line 130 153 176 150 pen=00000000 width=6
line 70 153 24 150 pen=00000000 width=6
line 130 166 158 171 pen=00000000 width=6
line 70 166 42 171 pen=00000000 width=6
line 100 16 100 16 pen=00ffffff width=11
line 100 16 100 16 pen=00000000 width=9
line 184 100 184 100 pen=00ffffff width=11
line 184 100 184 100 pen=00000000 width=9
line 100 184 100 184 pen=00ffffff width=11
line 100 184 100 184 pen=00000000 width=9
line 16 100 16 100 pen=00ffffff width=11
line 16 100 16 100 pen=00000000 width=9
ellipse 108 100 118 110 pen=00000000 width=1 brush=00000000
ellipse 92 100 82 110 pen=00000000 width=1 brush=00000000
line 100 100 153 100 pen=00ffffff width=8
line 100 100 153 100 pen=00000000 width=6
line 100 100 100 28 pen=00ffffff width=8
line 100 100 100 28 pen=00000000 width=6
line 100 100 100 21 pen=000000ff width=2
TRACE
diff -u "$work/expected" "$work/trace" || fail "the trace differs"
# The default output file lands in the current directory, as a 200 x 200 PNG.
[[ $(head -c 8 "$work/tockabelle.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] \
    || fail "tockabelle.png is not a PNG"
echo "render e2e: ok"
