#!/usr/bin/env python3
# The client's settings are ZENTHO_* environment variables, each listed in README.md's settings table, and a
# number among them is read through engine/core/EnvSetting.h only (one parser: decimal, no sign or suffix).
# A setting is found by its name, not by the call that reads it: every "ZENTHO_..." text in the code (a
# helper that takes the name included) and every one a package script reads is a setting, and a name made
# up at run time from a bare "ZENTHO_" prefix is refused, since no check could find it.
# Fails, naming each setting the code reads that the table lacks, each number parsed by hand, and each
# setting of the table that no test sets.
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
read = re.compile(r'"(ZENTHO_[A-Z0-9_]*)')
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
                if name == "ZENTHO_" or name.endswith("_"):
                    faults.append(f"{rel}:{i + 1}: a setting name made up at run time; spell it whole")
                elif name not in listed:
                    faults.append(f"{rel}:{i + 1}: {name} is not in README.md's settings table")
                if "getenv" in line and any(by_hand.search(l) for l in lines[i:i + 4]):
                    faults.append(f"{rel}:{i + 1}: {name} is parsed by hand; read it through Engine::EnvInteger")
for f in sorted((root / "package").rglob("*.lua")):
    for i, line in enumerate(f.read_text(errors="replace").splitlines()):
        for name in re.findall(r"""getenv\s*\(?\s*["'](ZENTHO_[A-Z0-9_]+)""", line):
            if name not in listed:
                faults.append(f"{f.relative_to(root)}:{i + 1}: {name} is not in README.md's settings table")
# Each setting in the table is set by some test, which sees its effect (a setting read once: a fresh process,
# tests/SettingChild.h).
test_text = "\n".join(f.read_text(errors="replace") for f in sorted((root / "tests").rglob("*"))
                      if f.is_file() and f.suffix in (".cpp", ".h", ".lua", ".sh") and "repo" not in f.parts)
for name in sorted(listed):
    if name not in test_text:
        faults.append(f"README.md: {name} is set by no test")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
