#!/usr/bin/env python3
# Every SQLite handle a script reaches runs under the authorizer: scripts open databases only through the
# "lsqlite3" module (bind/), whose opening file installs sqlite3_set_authorizer; the engine's own handles
# (foundation/SQLiteBase.cpp) run no script SQL. Fails, naming each other place that opens a handle.
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
code_dirs = ["app", "assets", "bind", "engine", "foundation", "mapeditor", "mapgrid", "net", "platform",
             "proto", "runtime", "scene", "startup", "ui"]
internal = {"foundation/SQLiteBase.cpp"}  # the engine's own tables: no SQL from scripts
opens = re.compile(r"\bsqlite3_open(?:_v2|16)?\s*\(")
faults = []
for d in code_dirs:
    for f in sorted((root / d).rglob("*")):
        if f.suffix not in (".cpp", ".h", ".c"):
            continue
        text = f.read_text(errors="replace")
        if not opens.search(text):
            continue
        rel = f.relative_to(root).as_posix()
        if rel in internal:
            continue
        if rel.startswith("bind/") and "sqlite3_set_authorizer" in text:
            continue
        for i, line in enumerate(text.splitlines()):
            if opens.search(line):
                faults.append(f"{rel}:{i + 1}: opens an SQLite handle without the script authorizer")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
