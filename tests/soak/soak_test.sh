#!/usr/bin/env bash
# The soak: the real zentho-client plays the game script tests/soak/SoakGame.lua on the sample package
# against zentho-devserver (a push every few ms) for FRAMES frames, the way a game uses the framework:
# screens that keep what they loaded for later frames, every list type with thousands of rows, a chat
# list fed hostile text, timers, commands, background downloads and hot-update restarts, all at once.
# The script writes its findings as "SOAK ..." lines into the day log; this driver checks them and the
# run as a whole. Each failure says what broke.
#   soak_test.sh BUILD_DIR SOURCE_DIR [FRAMES]
set -uo pipefail
build=$1
src_root=$2
frames=${3:-${ZENTHO_SOAK_FRAMES:-2000}}
keep=${ZENTHO_SOAK_KEEP:-}
work=$(mktemp -d)
server=
trap '[ -n "$server" ] && { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }; [ -n "$keep" ] && cp -r "$work" "$keep"; rm -rf "$work"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
die() { echo "FAIL: $*"; exit 1; }

client=$build/app/zentho-client
bundle=$build/app/zentho-bundle
devserver=$build/app/devserver/zentho-devserver
for b in "$client" "$bundle" "$devserver"; do [ -x "$b" ] || die "not built: $b"; done

# The run package, laid out as `make run` does: the sample package with its UI bundles and Lua by
# resource id, the game script as "LuaGameStart", and the soak's own art bundle; the CDN holds the same
# content one version ahead, so each restart's version check finds an update, plus the background
# download bundles the package leaves out.
root=$work/root pkg=$work/pkg cdn=$work/cdn s=$work/src
mkdir -p "$root" "$s/v1/lua" "$s/v2/lua"
cp -r "$src_root/package/." "$pkg" && rm -rf "$pkg/bundles"
"$bundle" "$src_root/package/bundles/ui.json" "$s/v1/ui" >/dev/null || die "zentho-bundle on the UI bundles"
python3 - "$s/art.png" <<'PY' || die "cannot write the test picture"
import struct, sys, zlib
w, h = 64, 32
raw = b''.join(b'\0' + b''.join(bytes((x * 4, y * 8, 200, 255)) for x in range(w)) for y in range(h))
def chunk(k, d): return struct.pack('>I', len(d)) + k + d + struct.pack('>I', zlib.crc32(k + d))
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
                             chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
PY
cat >"$s/art.json" <<EOF
{"manifest": "ui", "bundles": [
 {"name": "prefab/soak/art.vexa3d", "assets": [
   {"name": "art", "type": "texture", "file": "art.png"},
   {"name": "icon", "type": "sprite", "file": "art.png", "rect": [0, 0, 32, 32]},
   {"name": "banner", "type": "sprite", "file": "art.png"},
   {"name": "note", "type": "text", "text": "the soak's art bundle"}]},
 {"name": "prefab/soak/panel.vexa3d", "assets": [
   {"name": "Panel", "type": "template", "template": {"name": "Panel",
     "children": [{"name": "title", "components": [{"type": "Engine.Text"}]},
                  {"name": "icon", "components": [{"type": "Engine.Image"}]}]}}]},
 {"name": "prefab/down/soak_a.vexa3d", "assets": [{"name": "greeting", "type": "text", "text": "download a"}]},
 {"name": "prefab/down/soak_b.vexa3d", "assets": [{"name": "greeting", "type": "text", "text": "download b"}]}
]}
EOF
"$bundle" "$s/art.json" "$s/v1/ui" >/dev/null || die "zentho-bundle on the soak's bundles"
cp -r "$s/v1/ui" "$s/v2/"
cp "$src_root/tests/soak/SoakGame.lua" "$s/v1/lua/LuaGameStart.lua"
cp "$src_root/tests/soak/SoakGame.lua" "$s/v2/lua/LuaGameStart.lua"
cp "$src_root/tests/soak/SoakChatItem.lua" "$s/v1/lua/" && cp "$src_root/tests/soak/SoakChatItem.lua" "$s/v2/lua/"
echo '-- version 2' >>"$s/v2/lua/LuaGameStart.lua"
"$bundle" layout "$s/v1" "$pkg" v-00000001-soak --down ui/prefab/down/ >/dev/null || die "layout of the package"
for b in soak_a soak_b; do
  id=$(printf '%s' "ui/prefab/down/$b.vexa3d" | md5sum | cut -c1-32)
  rm -f "$pkg/${id:0:1}/$id"
done
"$bundle" layout "$s/v2" "$cdn" v-00000002-soak --down ui/prefab/down/ >/dev/null || die "layout of the CDN"
sed -i 's/^noUpdate .*/noUpdate false/' "$pkg/builtin/AppConfig.txt"

ports=$work/ports
"$devserver" --cdn "$cdn" --stream-ms 5 >"$ports" &
server=$!
for _ in $(seq 600); do grep -q '^http ' "$ports" && break; sleep 0.05; done
login=$(awk '$1 == "login" {print $2}' "$ports")
http=$(awk '$1 == "http" {print $2}' "$ports")
[ -n "$login" ] && [ -n "$http" ] || die "the devserver did not start"
printf '{\n  "baseUrl": "http://127.0.0.1:%s/serverlist"\n}\n' "$http" >"$pkg/builtin/config.json"

out=$work/client.out
# A small quarantine, so the sanitizer's own hold on freed memory does not read as growth.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16
ZENTHO_DEV_ZONE="127.0.0.1:$login" ZENTHO_SOAK_FRAMES=$frames \
  "$client" --data-root "$root" --package "$pkg" --frames "$frames" >"$out" 2>&1
rc=$?
day=$(ls "$root"/log/log_*.txt 2>/dev/null | head -n 1)
[ -n "$day" ] || die "no day log (client exit $rc): $(tail -n 20 "$out")"
[ $rc -eq 0 ] || fail "the client exits $rc"

# No sanitizer line anywhere.
if grep -qE 'ERROR: (Address|Leak|Thread|Undefined)Sanitizer|runtime error:|SUMMARY: .*Sanitizer' "$out"; then
  fail "a sanitizer reported: $(grep -m 3 -E 'Sanitizer|runtime error' "$out" | tr '\n' ' ')"
fi
# The game's own findings.
grep 'SOAK ' "$day" >"$work/soak.txt"
grep -q 'SOAK done' "$work/soak.txt" || fail "the game script did not reach its end (last: $(tail -n 1 "$work/soak.txt"))"
while IFS= read -r line; do fail "${line#*SOAK FAIL }"; done < <(grep -o 'SOAK FAIL .*' "$work/soak.txt" | sort | uniq -c |
  awk '{n=$1; $1=""; print substr($0, 2) (n > 1 ? " (" n " times)" : "")}')
restarts=$(grep -c 'SOAK restarted' "$work/soak.txt")
[ "$restarts" -ge 3 ] || fail "the game restarted $restarts times, not 3"
# Threads, descriptors and memory after the last restart against the level after the first one.
first=$(grep -o 'SOAK level after restart 1: .*' "$work/soak.txt" | head -n 1)
last=$(grep -o 'SOAK level at end: .*' "$work/soak.txt" | tail -n 1)
if [ -z "$first" ] || [ -z "$last" ]; then
  fail "no resource levels were written"
else
  read -r t0 f0 r0 < <(echo "$first" | sed 's/.*threads \([0-9]*\) fds \([0-9]*\) rss_kb \([0-9]*\).*/\1 \2 \3/')
  read -r t1 f1 r1 < <(echo "$last" | sed 's/.*threads \([0-9]*\) fds \([0-9]*\) rss_kb \([0-9]*\).*/\1 \2 \3/')
  [ "$t1" -le $((t0 + 1)) ] || fail "threads grew from $t0 after the first restart to $t1 at the end"
  [ "$f1" -le $((f0 + 4)) ] || fail "descriptors grew from $f0 after the first restart to $f1 at the end"
  [ "$r1" -le $((r0 + r0 / 4 + 16384)) ] || fail "memory grew from $r0 kB after the first restart to $r1 kB"
fi
# The day log stays within a bound: lines of one kind are not written per frame.
size=$(stat -c %s "$day")
[ "$size" -le $((frames * 400 + 200000)) ] || fail "the day log is $size bytes for $frames frames"
if [ $fails -gt 0 ]; then
  echo "--- soak findings:"; tail -n 30 "$work/soak.txt"
  echo "--- client output:"; tail -n 30 "$out"
  exit 1
fi
echo "soak: $frames frames, $restarts restarts; $first; $last; day log $size bytes"
