#!/bin/sh
# The editor window on the sample data under a virtual X server: a first run shows the file tab; a second
# run gets a real click on the tab "山脉" through xdotool and must show that tab's panel where the file
# tab's was; a third edits the sample (area stroke, county colour, building, land dab), saves and exports
# it, and must write what the edits say, the command line's decoration blocks, and show the dab under the
# pointer. The screenshots are read back with python's zlib and checked at a few pixel regions.
# Exit 77 (skipped) only when no X server can be started.
set -u
bin="$1"
pkg="$2"
tool_shot="${3:-}"
command -v xvfb-run >/dev/null 2>&1 || { echo "SKIP: xvfb-run is not installed"; exit 77; }
command -v xdotool >/dev/null 2>&1 || { echo "SKIP: xdotool is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# The driver that steps the window and waits for its frames.
drive="$(dirname "$0")/window_drive.sh"
mkdir "$work/data" && cp -r "$pkg/." "$work/data/"
timeout 30 xvfb-run -a -s "-screen 0 1400x1000x24" true >/dev/null 2>&1 || { echo "SKIP: no X server starts"; exit 77; }


timeout 60 xvfb-run -a -s "-screen 0 1400x1000x24" "$bin" --data "$work/data" --frames 8 \
  --screenshot "$work/file.png" || fail "window run exits non-zero"
# The menu's grid: 8 tabs a row after the 80-pixel hide button; "山脉" is the seventh of the first row.
# The pointer then moves off the tab, so it shows as selected, not hovered.
timeout 600 xvfb-run -a -s "-screen 0 1400x1000x24" sh "$drive" "$bin" "$work/data" "$work/hill.png" \
  "click 500 20" "move 900 600" || fail "clicked window run exits non-zero"
# A whole editing round on the sample (positions are the layout's): load it; area tab: pick the county
# colour from the palette, jump to (60, 60), paint a stroke with county "west", stop painting; building tab:
# place the template at the bottom edge (the building list covers the rest); land tab: jump to (20, 20),
# layer 2, one dab at the screen's centre; file tab: save, export client, export server, closing each
# message; layer tab: hide the area layer so the land shows.
mkdir "$work/edit" && cp -r "$pkg/." "$work/edit/" && rm -f "$work/edit/make_sample.py"
clear='key End BackSpace BackSpace BackSpace'
timeout 600 xvfb-run -a -s "-screen 0 1400x1000x24" sh "$drive" "$bin" "$work/edit" "$work/edit.png" \
  "click 315 84" "click 46 107" "click 413 176" "click 740 400" \
  "click 56 84" "type 60" "click 143 84" "type 60" "click 219 84" "click 37 199" "drag 900 500 1000 520" \
  "click 37 199" "click 372 20" "click 108 107" "click 35 153" "click 640 780" \
  "click 246 20" "click 56 84" "$clear" "type 20" "click 143 84" "$clear" "type 20" "click 219 84" \
  "click 243 168" "click 640 400" "move 1200 700" \
  "click 119 20" "click 237 107" "click 625 417" "click 409 107" "click 625 417" "click 495 107" "click 625 417" \
  "click 182 20" "click 228 130" "move 1200 700" >"$work/edit.log" 2>&1 || { cat "$work/edit.log"; fail "edited window run exits non-zero"; }
# The command line's export of the untouched sample, for the decoration blocks.
mkdir "$work/cli" && cp -r "$pkg/." "$work/cli/" && rm -f "$work/cli/make_sample.py"
"$bin" --data "$work/cli" export sample >/dev/null 2>&1 || fail "command-line export"

if [ -n "$tool_shot" ]; then
  timeout 60 xvfb-run -a -s "-screen 0 1400x1000x24" "$bin" --data "$work/data" --tool unit --frames 8 \
    --screenshot "$work/unit.png" || fail "unit editor run exits non-zero"
fi

python3 - "$work" "$tool_shot" "$pkg" <<'PY' || exit 1
import struct, sys, zlib
def read_png(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    pos, idat, w, h, ctype = 8, b'', 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and ctype in (2, 6), (depth, ctype)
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
    return w, h, lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])
def mean(px, x0, y0, x1, y1):
    s, n = [0, 0, 0], 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            p = px(x, y)
            s = [s[0] + p[0], s[1] + p[1], s[2] + p[2]]
            n += 1
    return [v / n for v in s]
work, tool_shot = sys.argv[1], sys.argv[2]
w, h, file_px = read_png(work + '/file.png')
assert (w, h) == (1280, 800), (w, h)
_, _, hill_px = read_png(work + '/hill.png')
selected = lambda c: c[2] > 200 and c[0] < 90  # a selected (or pointed-at) tab's bright blue; others are dark
file_tab, hill_tab = (93, 8, 100, 14), (473, 8, 480, 14)  # left edges of the cells "文件" and "山脉"
assert selected(mean(file_px, *file_tab)), ('file tab not selected at start', mean(file_px, *file_tab))
assert not selected(mean(file_px, *hill_tab)), 'hill tab selected at start'
assert selected(mean(hill_px, *hill_tab)), ('the click did not select the hill tab', mean(hill_px, *hill_tab))
assert not selected(mean(hill_px, *file_tab)), 'file tab still selected after the click'
# The tab's panel below the menu: drawn (not the bare backdrop) and other than the file tab's.
panel = (10, 80, 590, 250)
diff = sum(abs(a - b) for y in range(panel[1], panel[3], 2) for x in range(panel[0], panel[2], 2)
           for a, b in zip(file_px(x, y), hill_px(x, y)))
assert diff > 20000, ('the panel did not change', diff)
# Right of the panel the map view's backdrop shows through.
assert mean(file_px, 900, 400, 1000, 500) != mean(file_px, 100, 100, 200, 150)
if tool_shot:
    _, _, unit_px = read_png(work + '/unit.png')
    # The unit editor opens on a grid of one cell at the world origin: a grey marker at the screen's
    # centre (its part right of and below the menu panel), the backdrop beside it.
    grid, beside = mean(unit_px, 655, 405, 675, 435), mean(unit_px, 700, 405, 720, 435)
    assert all(abs(v - 128) < 8 for v in grid), ('no grid cell at the centre', grid)
    assert all(abs(a - b) < 8 for a, b in zip(beside, (40, 44, 52))), ('backdrop', beside)

# The editing round: the files, then the dab on screen.
import glob, os, struct
def cells(path):
    d = open(path, 'rb').read()
    W, H = struct.unpack('<ii', d[:8])
    pos, out = 9, {}
    for y in range(-4, H + 4):
        for x in range(-4, W + 4):
            state, county, land, kind = d[pos:pos + 4]
            pos += 4
            if kind == 1:
                pos += 1
            elif kind == 3:
                pos += 2 + struct.unpack('<H', d[pos:pos + 2])[0] + 1
            out[(x, y)] = (state, county, land)
    return out
edit, pkg = work + '/edit', sys.argv[3]
save = edit + '/MapEditor/MapsConfig/client/sample/sample'
before, after = cells(pkg + '/MapEditor/MapsConfig/client/sample/sample.bytes'), cells(save + '.bytes')
stroke = [k for k in before if k[0] >= 50 and before[k][1] == 2 and after[k][1] == 1]
assert stroke, 'the area stroke changed no cell to county west'
assert all(abs(k[0] - 62) <= 6 and abs(k[1] - 60) <= 6 for k in stroke), ('stroke away from (60, 60)', stroke)
assert after[(20, 20)][2] == 2, ('the land dab did not set land type 2 at (20, 20)', after[(20, 20)])
building = open(save + '_building.txt').read()
assert building.count('"idName":"zhucheng"') == 3, ('no building placed', building)
area = open(save + '_area.txt').read()
assert '"r":0.8,"g":0.2,"b":0.2' not in area, ('the county colour was not picked', area)
out = '/Res/MapConfig/map/sample/'
ours = sorted(os.path.basename(p) for p in glob.glob(edit + out + 'sample_decorate*.bytes'))
theirs = sorted(os.path.basename(p) for p in glob.glob(work + '/cli' + out + 'sample_decorate*.bytes'))
assert ours and ours == theirs, ('decoration block files', ours, theirs)
for name in ours:
    assert open(edit + out + name, 'rb').read() == open(work + '/cli' + out + name, 'rb').read(), name
assert os.path.exists(edit + '/MapEditor/MapsConfig/server/sample/Server.bytes'), 'no server export'
# The dab: land layer 2 draws pure green; its pixels must centre under the pointer (640, 400).
_, _, edit_px = read_png(work + '/edit.png')
green = [(x, y) for y in range(262, 800, 2) for x in range(0, 1280, 2)
         if (lambda c: c[1] > 200 and c[0] < 60 and c[2] < 60)(edit_px(x, y))]
assert len(green) > 200, ('no dab on screen', len(green))
cx, cy = sum(p[0] for p in green) / len(green), sum(p[1] for p in green) / len(green)
assert abs(cx - 640) < 80 and abs(cy - 400) < 80, ('the dab is not under the pointer', cx, cy)
print('ok')
PY
