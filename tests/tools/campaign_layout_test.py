#!/usr/bin/env python3
"""The campaign's twelve level files are what the authoring layout makes of them (the seeds and
row counts of tools/game-levels.py, through lootline-author and the generator's row rule): a
change to the shared rule that moves a campaign row shows here, byte for byte.

Usage: campaign_layout_test.py AUTHOR_BINARY
"""
import importlib.util
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def main():
    author = sys.argv[1]
    found = importlib.util.spec_from_file_location("game_levels", os.path.join(ROOT, "tools", "game-levels.py"))
    levels = importlib.util.module_from_spec(found)
    found.loader.exec_module(levels)
    failed = []
    for n, (seed, rows, *_rest) in enumerate(levels.LEVELS):
        path = levels.level_path(n)
        out = subprocess.run([author, path, "--seed", str(seed), "--rows", str(rows), "--scene", levels.SCENE,
                              "--assets", levels.ASSETS, "--dry-run"], check=True, stdout=subprocess.PIPE).stdout
        with open(os.path.join(levels.ASSETS, path), "rb") as f:
            if f.read() != out:
                failed.append(path)
    if failed:
        print("laid out again, these differ from their files: " + ", ".join(failed))
        return 1
    print("the %d campaign levels are their own layout" % len(levels.LEVELS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
