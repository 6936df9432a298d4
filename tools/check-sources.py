#!/usr/bin/env python3
"""Checks that every .cpp file of engine/, game/, app/, tools/, tests/ and bench/ is built.

A new file that no CMakeLists.txt takes would silently stay out of the build. A file counts as
built when the CMakeLists.txt of its folder, or of a folder above it:
- names it by its path from there ("Mesh.cpp", "web/NavMeshWeb.cpp",
  "${CMAKE_CURRENT_SOURCE_DIR}/Setup.cpp"), as the libraries' source lists do;
- or calls lootline_test(...), which builds every .cpp beneath that folder;
- or globs "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp": file(GLOB ...) takes the .cpp files of that
  folder only (bench/), file(GLOB_RECURSE ...) every one beneath it.
tests/CMakeLists.txt only hands each test folder on: a .cpp under tests/ needs a CMakeLists.txt
in its own folder or in one above it below tests/, and a folder without one is reported as such
(the configure step stops on it too).

Usage: tools/check-sources.py [repository root]; prints each file that is not built, exits 1 if
any.
"""
import os
import re
import sys

CHECKED = ("engine", "game", "app", "tools", "tests", "bench")
# Folders whose own CMakeLists.txt hands subfolders on but builds no test of its own.
DISPATCH = ("tests",)

OWN_GLOB = r'"?\$\{CMAKE_CURRENT_SOURCE_DIR\}/\*\.cpp"?'
GLOB_HERE = re.compile(r"file\(\s*GLOB\s[^)]*" + OWN_GLOB)
GLOB_BENEATH = re.compile(r"file\(\s*GLOB_RECURSE\s[^)]*" + OWN_GLOB + r"|^\s*lootline_test\(", re.M)


def read(path):
    with open(path, encoding="utf-8") as f:
        # Comments name files and calls without building them.
        return re.sub(r"#.*", "", f.read())


def built(root, rel):
    """None when some CMakeLists.txt takes the file, else why it is not built."""
    parts = rel.split("/")
    owned = parts[0] not in DISPATCH
    for cut in range(len(parts) - 1, 0, -1):
        lists = os.path.join(root, *parts[:cut], "CMakeLists.txt")
        if not os.path.isfile(lists):
            continue
        text = read(lists)
        name = "/".join(parts[cut:])
        # A bare name, or one after ${CMAKE_CURRENT_SOURCE_DIR}/.
        if re.search(r"(^|[\s\"(]|\}/)" + re.escape(name) + r"($|[\s\")])", text, re.M):
            return None
        if cut == 1 and parts[0] in DISPATCH:
            continue
        owned = True
        if GLOB_BENEATH.search(text) or (cut == len(parts) - 1 and GLOB_HERE.search(text)):
            return None
    if not owned:
        folder = "/".join(parts[:-1])
        if folder in DISPATCH:
            return f"{folder}/CMakeLists.txt builds no tests itself: move it into a test folder"
        return f"{folder}/ holds test sources but has no CMakeLists.txt, so they are not built"
    return "no CMakeLists.txt names it, so it is not built"


def main(argv):
    root = argv[0] if argv else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = []
    for top in CHECKED:
        for d, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(".cpp"):
                    rel = os.path.relpath(os.path.join(d, name), root).replace(os.sep, "/")
                    why = built(root, rel)
                    if why:
                        faults.append(f"{rel}: {why}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
