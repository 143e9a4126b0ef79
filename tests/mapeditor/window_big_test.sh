#!/bin/sh
# The editor window over a full-size map (1000 x 1000 cells, made by the command line) under a virtual X
# server: jumps to the four corners and the centre, a stroke after each, zooms in to the closest view and
# out to the whole map, and a stroke while close. The window must live through it and still draw the map.
# Then Ctrl+C's signal ends a window that holds an unsaved edit, with no question and nothing written.
# Exit 77 (skipped) only when no X server can be started.
set -u
bin="$1"
pkg="$2"
command -v xvfb-run >/dev/null 2>&1 || { echo "SKIP: xvfb-run is not installed"; exit 77; }
command -v xdotool >/dev/null 2>&1 || { echo "SKIP: xdotool is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
drive="$(dirname "$0")/window_drive.sh"
timeout 30 xvfb-run -a -s "-screen 0 1400x1000x24" true >/dev/null 2>&1 || { echo "SKIP: no X server starts"; exit 77; }

# The big map is the only saved one, so it is the load list's first entry.
mkdir "$work/big" && cp -r "$pkg/." "$work/big/" && rm -f "$work/big/make_sample.py"
rm -rf "$work/big/MapEditor/MapsConfig/client/sample"
"$bin" --data "$work/big" create big 1000 1000 >/dev/null || fail "command-line create of the 1000 x 1000 map"

# The area tab's jump row: x field, y field, 跳转, 大地图 (whole map), 正常比例.
clear='key End BackSpace BackSpace BackSpace BackSpace'
jump() { echo "click 56 84|$clear|type $1|click 143 84|$clear|type $2|click 219 84|drag 900 500 1000 560"; }
steps="click 315 84|click 46 107|move 900 500"
for at in "0 0" "999 0" "0 999" "999 999" "500 500"; do steps="$steps|$(jump $at)"; done
steps="$steps|move 900 500|wheel up 40|drag 900 500 1000 560|wheel down 80|drag 700 400 1000 700"
steps="$steps|click 305 84|move 900 500|wheel up 3|click 391 84|$(jump 500 500)|wheel up 40|move 1200 700"
IFS='|'
# shellcheck disable=SC2086
timeout 900 xvfb-run -a -s "-screen 0 1400x1000x24" sh "$drive" "$bin" "$work/big" "$work/big.png" $steps \
  >"$work/big.log" 2>&1 || { tail -n 40 "$work/big.log"; fail "the window over the 1000 x 1000 map did not end well"; }
unset IFS

# An unsaved land dab on the sample, then SIGINT: the window ends at once (no close question) and the
# save set is as it was.
mkdir "$work/sig" && cp -r "$pkg/." "$work/sig/" && rm -f "$work/sig/make_sample.py"
save="$work/sig/MapEditor/MapsConfig/client/sample"
cp -r "$save" "$work/before"
timeout 600 xvfb-run -a -s "-screen 0 1400x1000x24" sh "$drive" "$bin" "$work/sig" "$work/sig.png" \
  "click 315 84" "click 46 107" "click 246 20" "click 243 168" "click 640 400" "move 1200 700" "signal INT" \
  >"$work/sig.log" 2>&1
rc=$?
[ $rc -eq 130 ] || { tail -n 20 "$work/sig.log"; fail "SIGINT did not end the window with 130 (got $rc)"; }
grep -q "nothing saved" "$work/sig.log" || fail "the window does not say it saved nothing"
diff -r "$work/before" "$save" >/dev/null || fail "the save set changed after SIGINT"

python3 - "$work/big.png" <<'PY' || exit 1
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
pos, idat = 8, b''
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR':
        w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
    elif kind == b'IDAT':
        idat += body
    pos += 12 + n
bpp = 4 if ctype == 6 else 3
raw, stride, rows, prev = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp)
for y in range(h):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
# Close over the centre the map's pictures fill the view right of the panel: no backdrop shows there.
backdrop = (40, 44, 52)
seen = [tuple(rows[y][x * bpp:x * bpp + 3]) for y in range(300, 780, 20) for x in range(700, 1260, 20)]
bare = sum(1 for p in seen if all(abs(a - b) < 4 for a, b in zip(p, backdrop)))
assert bare == 0, ('the map is not drawn over the view', bare, len(seen))
print('ok')
PY
