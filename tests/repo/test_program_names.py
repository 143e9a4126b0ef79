#!/usr/bin/env python3
# CONTRIBUTING.md promises one GoogleTest program per code folder, named tests_<folder> (tests_proto_codec for
# tests/proto/codec/), in a tests/ folder that mirrors a code folder. Fails, naming each program that breaks it.
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
suite = re.compile(r"zentho_test_suite\(\s*([A-Za-z0-9_]+)")
faults = []
for cmake in sorted((root / "tests").rglob("CMakeLists.txt")):
    folder = cmake.parent.relative_to(root / "tests")
    for name in suite.findall(cmake.read_text()):
        want = "tests_" + "_".join(folder.parts)
        if name != want:
            faults.append(f"{cmake.relative_to(root)}: test program {name} should be named {want}")
        if not (root / folder).is_dir():
            faults.append(f"{cmake.relative_to(root)}: tests/{folder}/ mirrors no code folder {folder}/")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
