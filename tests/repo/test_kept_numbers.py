#!/usr/bin/env python3
# Every float a Lua binding keeps goes through the one check of runtime/lua/BindingHelpers.h (KeptFloat,
# KeptField, CheckKeptColor, CheckFiniteVec2/3 and the widgets' CheckFinite/CheckSpeed built on them). A
# binding file that reads a float another way must be named below with the reason its numbers are not kept
# (arguments of a query or a calculation). Fails naming each file that goes around the check, and each
# listed file that no longer needs its place.
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
raw = re.compile(
    r"\bCheckFloat\(|\bCheckFiniteFloat\(|\bFieldNumber\(|\bCheckVec[23]\(|"
    r"static_cast<float>\((lua_tonumber|luaL_checknumber|CheckNumber)|"
    r"\bfloat\s+\w+\s*=\s*(lua_tonumber|luaL_checknumber|CheckNumber)")
allowed = {
    "runtime/lua/BindingHelpers.h": "the check itself, and the plain readers of maths arguments",
    "runtime/lua/BindBuffers.cpp": "WriteFloat writes any float's bits into a buffer; nothing is kept",
    "runtime/lua/BindLuaUtil.cpp": "Random's bounds are used once",
    "runtime/lua/BindMaths.cpp": "arguments of maths functions, used once",
    "runtime/lua/BindSceneUtils.cpp": "arguments of a terrain query, used once",
    "runtime/lua/BindStringUtils.cpp": "a number to format, used once",
    "scene/lua/TouchLua.cpp": "arguments of a touch-to-world query, used once",
    "scene/lua/MeshLua.cpp": "a vector turned into a grid point, used once",
    "ui/lua/BindUtilities.cpp": "points converted between cameras and canvases, used once",
}
faults = []
found = set()
for folder in sorted(root.glob("*/lua")):
    for path in sorted(folder.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        rel = path.relative_to(root).as_posix()
        for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if raw.search(line):
                found.add(rel)
                if rel not in allowed:
                    faults.append(f"{rel}:{n}: a float read around the kept-number check: {line.strip()}")
for rel in sorted(set(allowed) - found):
    faults.append(f"{rel}: listed as reading raw floats, but reads none: drop it from the list")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
