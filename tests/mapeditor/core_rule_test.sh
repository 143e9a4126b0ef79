#!/bin/sh
# The map core stands alone: its sources include only the engine (not its window), foundation, mapgrid and
# the core itself; the command-line program links no GUI library and holds no window code; and it writes
# the same files as zentho-mapeditor's command road.
# core_rule_test.sh CORE_DIR CLI_BIN EDITOR_BIN SAMPLE_DIR CORE_LINK_BIN (every core object, no window)
set -u
core="$1"
cli="$2"
editor="$3"
pkg="$4"
whole="$5"
fail() { echo "FAIL: $*"; exit 1; }
[ -d "$core" ] || fail "no core folder $core"

# Every include of the core, as FILE:LINE:TEXT; a quoted one must name an allowed folder, an angled one
# must be no GUI header.
bad=$(grep -rnE '^[[:space:]]*#[[:space:]]*include' "$core" --include='*.h' --include='*.cpp' |
  awk -F: '{
    text = $0; sub(/^[^:]*:[^:]*:/, "", text)
    if (match(text, /"[^"]*"/)) {
      path = substr(text, RSTART + 1, RLENGTH - 2)
      if (path ~ /^engine\/gui\// || path !~ /^(engine|foundation|mapgrid|mapeditor\/core)\//) print
    } else if (text ~ /<(imgui|SDL|SDL2)[\/._]/ || text ~ /<imgui[^>]*>/) print
  }')
[ -z "$bad" ] || fail "the core includes outside its layers:
$bad"

# The command-line program and the whole core: no GUI library, no GUI or window symbol.
for prog in "$cli" "$whole"; do
  [ -x "$prog" ] || fail "no program $prog"
  libs=$(ldd "$prog" 2>/dev/null | grep -iE 'sdl|imgui|libX11|libGL' || true)
  [ -z "$libs" ] || fail "$prog links GUI libraries:
$libs"
  syms=$(nm -C "$prog" | grep -E ' (ImGui|SDL_|ImGui_Impl)|Engine::EditorWindow|Engine::ImGuiBackend|VorlinMapEditor::(ShowMapMgrView|MapEditorArtObjModel|MapEditorCommonView|MapEditorAreaShowCtrl|MapEditorLayerCtrl|ShowCreateViewFieldView)' |
    head -n 5 || true)
  [ -z "$syms" ] || fail "$prog holds GUI or window code:
$syms"
done

# The same command on both programs writes the same files and says the same.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for side in cli editor; do
  cp -r "$pkg/." "$work/$side" && rm -f "$work/$side/make_sample.py"
done
for cmd in "export sample" "view-field 1 4" "create fresh 100 100"; do
  # shellcheck disable=SC2086
  "$cli" --data "$work/cli" $cmd >"$work/cli.out" 2>&1 || { cat "$work/cli.out"; fail "zentho-mapeditor-cli $cmd"; }
  # shellcheck disable=SC2086
  "$editor" --data "$work/editor" $cmd >"$work/editor.out" 2>&1 || fail "zentho-mapeditor $cmd"
  sed "s#$work/cli#DATA#g" "$work/cli.out" >"$work/a" && sed "s#$work/editor#DATA#g" "$work/editor.out" >"$work/b"
  cmp -s "$work/a" "$work/b" || { diff "$work/a" "$work/b" | head; fail "$cmd says something else"; }
done
rm -rf "$work/cli/MapEditor/MapsConfig/client/sample" "$work/editor/MapEditor/MapsConfig/client/sample"
"$cli" --data "$work/cli" restore sample >/dev/null 2>&1 || fail "zentho-mapeditor-cli restore"
"$editor" --data "$work/editor" restore sample >/dev/null 2>&1 || fail "zentho-mapeditor restore"
diff -r "$work/cli" "$work/editor" >"$work/diff" || { head "$work/diff"; fail "the two programs wrote different files"; }
# A window option is refused (2): this program opens none.
"$cli" --data "$work/cli" --frames 1 >/dev/null 2>&1
[ $? -eq 2 ] || fail "a window option is refused with 2"
echo "ok"
