#!/usr/bin/env python3
# The client's settings are ZENTHO_* environment variables, each listed in README.md's settings table, and a
# number among them is read through engine/core/EnvSetting.h only (one parser: decimal, no sign or suffix).
# Fails, naming each setting the code reads that the table lacks and each number parsed by hand.
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
code_dirs = ["app", "assets", "bind", "engine", "foundation", "mapeditor", "mapgrid", "net", "platform",
             "proto", "runtime", "scene", "startup", "ui"]
readme = (root / "README.md").read_text()
table = readme[readme.index("## Settings"):]
table = table[: table.find("\n## ", 1)] if "\n## " in table[1:] else table
listed = set(re.findall(r"`(ZENTHO_[A-Z0-9_]+)`", table))
read = re.compile(r'(?:getenv|EnvInteger|PositiveEnvSetting)\(\s*"(ZENTHO_[A-Z0-9_]+)"')
by_hand = re.compile(r"\b(?:atoi|atol|atoll|strtol|strtoll|strtoul|strtoull|stoi|stol|stoll|stoul|from_chars)\b")
faults = []
for d in code_dirs:
    for f in sorted((root / d).rglob("*")):
        if f.suffix not in (".cpp", ".h") or f.name == "EnvSetting.h":
            continue
        lines = f.read_text(errors="replace").splitlines()
        for i, line in enumerate(lines):
            for name in read.findall(line):
                rel = f.relative_to(root)
                if name not in listed:
                    faults.append(f"{rel}:{i + 1}: {name} is not in README.md's settings table")
                if "getenv" in line and any(by_hand.search(l) for l in lines[i:i + 4]):
                    faults.append(f"{rel}:{i + 1}: {name} is parsed by hand; read it through Engine::EnvInteger")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
