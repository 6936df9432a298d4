#!/usr/bin/env python3
"""The include check on small trees: which includes it lets through and which it refuses."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-includes.py")

TABLE = """
[engine]
engine/core   -> engine/libc
engine/scene  -> engine/core
engine/render -> engine/scene
engine/ui     -> engine/render
[game, temporary]
game/*        -> game/*
[app]
app           -> engine/* game/*
"""


def run(files, table=TABLE):
    """Writes `files` ({path: text}) and the table into a fresh tree; answers (exit code, output)."""
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "tools"))
        with open(os.path.join(root, "tools", "include-edges.txt"), "w") as f:
            f.write(table)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, "--count", root], capture_output=True, text=True)
        return done.returncode, done.stdout


def includes(*headers):
    return "".join(f'#include "{h}"\n' for h in headers) + "#include <vector>\n"


class IncludeCheck(unittest.TestCase):
    def test_edges(self):
        cases = [
            # what, file, its includes, refused
            ("same folder", "engine/ui/A.cpp", ["engine/ui/B.h"], False),
            ("one layer down", "engine/ui/A.cpp", ["engine/render/R.h"], False),
            ("several layers down", "engine/ui/A.cpp", ["engine/core/C.h"], False),
            ("an internal folder is its parent's", "engine/ui/internal/A.h", ["engine/ui/B.h", "engine/core/C.h"],
             False),
            ("upwards", "engine/render/R.cpp", ["engine/ui/A.h"], True),
            ("sideways into no row", "engine/core/C.cpp", ["engine/nav/N.h"], True),
            ("a folder with no row", "engine/nav/N.cpp", ["engine/core/C.h"], True),
            ("the app reaches everything", "app/Main.cpp", ["engine/ui/A.h", "game/flow/F.h"], False),
            ("the temporary block allows the game circle", "game/loot/L.cpp", ["game/flow/F.h"], False),
            ("but not the game into the app", "game/loot/L.cpp", ["app/Main.h"], True),
            ("nor the engine into the tests", "engine/core/C.cpp", ["tests/support/T.h"], True),
        ]
        for what, path, headers, refused in cases:
            with self.subTest(what):
                code, out = run({path: includes(*headers)})
                self.assertEqual(code, 1 if refused else 0, out)
                if refused:
                    self.assertIn(path + ":1:", out)

    def test_angle_brackets_are_read_too(self):
        code, out = run({"engine/render/R.cpp": "#include <engine/ui/A.h>\n"})
        self.assertEqual(code, 1, out)

    def test_the_table_must_not_run_in_a_circle_outside_the_temporary_block(self):
        code, out = run({"engine/core/C.cpp": includes("engine/core/D.h")},
                        TABLE + "[more]\nengine/core -> engine/ui\n")
        self.assertEqual(code, 1, out)
        self.assertIn("circle", out)

    def test_it_counts_includes_that_cross_folders(self):
        code, out = run({"engine/ui/A.cpp": includes("engine/ui/B.h", "engine/render/R.h", "engine/core/C.h")})
        self.assertEqual(code, 0, out)
        self.assertIn("includes crossing folders: 2 (of 3 project includes); not allowed: 0", out)


if __name__ == "__main__":
    unittest.main()
