#!/usr/bin/env python3
"""Checks that every .cpp file of engine/, game/, app/ and tools/ is named in a source list.

Libraries list their files (lootline_module(... SOURCES ...)), so a new file that no
CMakeLists.txt names would silently stay out of the build. A file counts as named when the
CMakeLists.txt of its folder, or of a folder above it, names it by its path from there
("Mesh.cpp", "web/NavMeshWeb.cpp", "${CMAKE_CURRENT_SOURCE_DIR}/Setup.cpp").

Usage: tools/check-sources.py [repository root]; prints each file no list names, exits 1 if any.
"""
import os
import re
import sys

CHECKED = ("engine", "game", "app", "tools")


def named(root, rel):
    parts = rel.split("/")
    for cut in range(len(parts) - 1, 0, -1):
        lists = os.path.join(root, *parts[:cut], "CMakeLists.txt")
        if not os.path.isfile(lists):
            continue
        with open(lists, encoding="utf-8") as f:
            text = f.read()
        name = "/".join(parts[cut:])
        # A bare name, or one after ${CMAKE_CURRENT_SOURCE_DIR}/.
        if re.search(r"(^|[\s\"(]|\}/)" + re.escape(name) + r"($|[\s\")])", text, re.M):
            return True
    return False


def main(argv):
    root = argv[0] if argv else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    missing = []
    for top in CHECKED:
        for d, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith(".cpp"):
                    rel = os.path.relpath(os.path.join(d, name), root).replace(os.sep, "/")
                    if not named(root, rel):
                        missing.append(rel)
    for rel in missing:
        print(f"{rel}: no CMakeLists.txt names it, so it is not built")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
