#!/usr/bin/env python3
"""Every include edge between the libraries and programs is declared in CMake.

A source of library A that includes "B/..." (B another library folder) needs B in A's
DEPENDS; a program that includes a library's header links that library. Reads the
korva_library(...) lines and the prog_deps_<name> lists of the top CMakeLists.txt.
Usage: include_edges_test.py SOURCE-DIR
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
cmake = (root / "CMakeLists.txt").read_text()

libs = {}  # name -> (folder, declared dependencies)
for m in re.finditer(r"korva_library\((\S+)((?:[^()]|\([^()]*\))*)\)", cmake):
    name, rest = m.group(1), m.group(2)
    folder = re.search(r"DIR\s+(\S+)", rest)
    deps = re.search(r"DEPENDS\s+([^)]*)", rest)
    libs[name] = (folder.group(1) if folder else name, set(deps.group(1).split()) if deps else set())

folder_to_lib = {folder: name for name, (folder, _) in libs.items()}
units = dict(libs)
for m in re.finditer(r"set\(prog_deps_(\S+)\s+([^)]*)\)", cmake):
    units[m.group(1)] = ("programs/" + m.group(1), set(m.group(2).split()) | {"textio"})

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
missing = []
for name, (folder, deps) in sorted(units.items()):
    for src in sorted((root / folder).glob("*.[ch]pp")):
        for target in include.findall(src.read_text(errors="replace")):
            parts = target.split("/")
            for n in (3, 2, 1):  # the longest folder first: programs/frame/time_domain/
                lib = folder_to_lib.get("/".join(parts[:n])) if len(parts) > n else None
                if lib:
                    break
            if lib and lib != name and lib != "korva" and lib not in deps:
                missing.append(f"{src.relative_to(root)}: includes {target}, "
                               f"but {name} does not declare {lib}")
for line in missing:
    print(line)
sys.exit(1 if missing else 0)
