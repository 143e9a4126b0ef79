#!/usr/bin/env python3
# Every call from C++ into Lua goes through one gate, ZenthoBind::LuaState::TryCall (bind/LuaState.h): it
# catches and logs the error, bounds the nesting and releases the pinned objects. A raw protected or
# unprotected call, or a collection step that runs finalisers, anywhere else goes around it. Fails naming
# each such line that the allow-list below does not name with its reason.
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
code_dirs = ["app", "assets", "bind", "engine", "foundation", "mapeditor", "mapgrid", "net", "platform",
             "proto", "runtime", "scene", "startup", "ui", "bench", "fuzz"]
raw_call = re.compile(r"\b(lua_pcall|lua_pcallk|lua_call|lua_callk|lua_cpcall|lua_resume|luaL_dostring|"
                      r"luaL_dofile|luaL_dobuffer|luaL_callmeta)\s*\(")
# A collection runs finalisers, which are Lua code; counting the heap does not.
collect = re.compile(r"\blua_gc\s*\([^,]*,\s*LUA_GC(COLLECT|STEP)\b")

# (file, what the line calls, count, reason). A count that changes is a fault too: a new call in an allowed
# file must be looked at.
allowed = [
    ("bind/LuaState.h", "lua_pcall", 1, "the gate itself (TryCall)"),
    ("bind/LuaState.cpp", "lua_call", 1,
     "the gate's error handler calls debug.traceback, inside the failed call's own protected frame"),
    ("bind/LuaState.cpp", "luaL_callmeta", 1,
     "the gate's error handler turns an error object into text, inside the failed call's protected frame"),
    ("bind/LuaState.cpp", "lua_gc", 2, "FullGC and GcStep: the collection runs as a C function through the gate"),
    ("bind/ClassBinder.cpp", "lua_call", 4,
     "__index/__newindex of bound objects and class tables call the property's C getter or setter; they run "
     "inside Lua already, so an error is the Lua caller's"),
    ("bench/lua/LuaCallBench.cpp", "lua_pcall", 1, "the benchmark's floor: a bare call to compare the gate with"),
    ("fuzz/luapb_fuzz.cpp", "lua_pcall", 3, "the fuzz harness drives its own bare state, not the client's"),
]

found = {}
faults = []
for d in code_dirs:
    for f in sorted((root / d).rglob("*")):
        if f.suffix not in (".cpp", ".h", ".c"):
            continue
        rel = str(f.relative_to(root))
        for i, line in enumerate(f.read_text(errors="replace").splitlines()):
            code = line.split("//", 1)[0]
            names = [m.group(1) for m in raw_call.finditer(code)]
            if collect.search(code):
                names.append("lua_gc")
            for name in names:
                found.setdefault((rel, name), []).append(i + 1)
allowed_keys = {(f, n): (c, why) for f, n, c, why in allowed}
for key, lines in sorted(found.items()):
    rel, name = key
    if key not in allowed_keys:
        for ln in lines:
            faults.append(f"{rel}:{ln}: {name} goes around the Lua gate; call through LuaState::TryCall")
    elif len(lines) != allowed_keys[key][0]:
        faults.append(f"{rel}: {len(lines)} calls of {name} (lines {lines}), the allow-list names "
                      f"{allowed_keys[key][0]} ({allowed_keys[key][1]})")
for key, (count, why) in sorted(allowed_keys.items()):
    if key not in found:
        faults.append(f"{key[0]}: the allow-list names {key[1]} ({why}), which is no longer called there")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
