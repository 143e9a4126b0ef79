#!/bin/sh
# zentho-mapeditor on a copy of the sample data: exit codes, files written, and the python-written save set
# read and written back byte for byte.
set -u
bin="$1"
pkg="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cp -r "$pkg/." "$work/"
orig="$work/orig"
mkdir "$orig" && cp "$work"/MapEditor/MapsConfig/client/sample/* "$orig/"

"$bin" --data "$work" save sample >"$work/out" || fail "save"
for f in sample.bytes sample_river.bytes sample_road.bytes sample_landEdge.bytes sample_decorate.bytes; do
  cmp -s "$orig/$f" "$work/MapEditor/MapsConfig/client/sample/$f" || fail "$f differs after load and save"
done
grep -q "wrote .*/sample.bytes [0-9][0-9]*$" "$work/out" || fail "sizes are printed"

"$bin" --data "$work" export sample >"$work/out" || fail "export"
[ -f "$work/Res/MapConfig/map/sample/sample_-1.bytes" ] && fail "no negative chunk name"
[ "$(ls "$work"/Res/MapConfig/map/sample/sample_[0-9]*.bytes | wc -l)" -eq 16 ] || fail "16 chunk files"
[ -f "$work/MapEditor/MapsConfig/server/sample/Server.bytes" ] || fail "server base file"
[ -f "$work/Res/MapConfig/map/sample/sample_decorate_0.bytes" ] || fail "decoration block"
grep -q '"configId":1001' "$work/Res/MapConfig/map/sample/sample_building.bytes" || fail "building file"

rm -rf "$work/MapEditor/MapsConfig/client/sample"
"$bin" --data "$work" restore sample >"$work/out" || fail "restore"
grep -q "恢复成功" "$work/out" || fail "restore summary"
cmp -s "$orig/sample_river.bytes" "$work/MapEditor/MapsConfig/client/sample/sample_river.bytes" || fail "river"

"$bin" --data "$work" view-field 1 3 >/dev/null || fail "view-field"
"$bin" --data "$work" view-field 1 x >/dev/null 2>&1; [ $? -eq 2 ] || fail "bad range exits 2"
"$bin" --data "$work" view-field 1 3000 >/dev/null 2>"$work/err"; [ $? -eq 1 ] || fail "range above the limit exits 1"
grep -q "3000" "$work/err" || fail "the refused range is named"
"$bin" --data "$work" view-field 50 3 >/dev/null 2>&1; [ $? -eq 1 ] || fail "min above max exits 1"
"$bin" --data "$work" export ../up >/dev/null 2>&1; [ $? -eq 1 ] || fail "bad name exits 1"
"$bin" --data "$work" create m 75 50 >/dev/null 2>&1; [ $? -eq 1 ] || fail "bad size exits 1"
"$bin" --data "$work" load sample >/dev/null 2>&1; [ $? -eq 2 ] || fail "unknown command exits 2"
"$bin" save sample >/dev/null 2>&1; [ $? -eq 2 ] || fail "missing --data exits 2"
# The window's options: bad values exit 2 before any window; without a display the window says so, exits 2.
"$bin" --data "$work" --tool nosuch --frames 1 >/dev/null 2>&1; [ $? -eq 2 ] || fail "unknown tool exits 2"
"$bin" --data "$work" --frames 0 >/dev/null 2>&1; [ $? -eq 2 ] || fail "--frames 0 exits 2"
"$bin" --data "$work" --screenshot "$work/s.png" >/dev/null 2>&1; [ $? -eq 2 ] || fail "screenshot needs frames"
"$bin" --data "$work" --frames 1 export sample >/dev/null 2>&1; [ $? -eq 2 ] || fail "command with window options"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 "$bin" --data "$work" --frames 1 \
  >/dev/null 2>"$work/err"; [ $? -eq 2 ] || fail "no display exits 2"
grep -q "no display" "$work/err" || fail "no display is said"
"$bin" --data "$work" create m 50 50 >/dev/null || fail "create"
[ -f "$work/MapEditor/MapsConfig/client/m/m.bytes" ] || fail "created map saved"
# Create over a saved map is refused and leaves it as it was.
cp -r "$work/MapEditor/MapsConfig/client/sample" "$work/kept"
"$bin" --data "$work" create sample 100 100 >/dev/null 2>"$work/err"; [ $? -eq 1 ] || fail "create over a map exits 1"
grep -q "sample" "$work/err" || fail "the existing map is named"
diff -r "$work/kept" "$work/MapEditor/MapsConfig/client/sample" >/dev/null || fail "create over a map changed it"
echo ok
