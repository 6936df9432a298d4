#!/usr/bin/env python3
"""The source-list check on small trees: a file no CMakeLists.txt names is reported."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-sources.py")


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class SourceCheck(unittest.TestCase):
    def test_cases(self):
        lists = 'lootline_module(nav SOURCES NavMesh.cpp\n  web/NavWeb.cpp "${CMAKE_CURRENT_SOURCE_DIR}/Bake.cpp")\n'
        cases = [
            ("listed in its folder", {"engine/nav/NavMesh.cpp": ""}, None),
            ("listed from the folder above", {"engine/nav/web/NavWeb.cpp": ""}, None),
            ("listed by its full folder", {"engine/nav/Bake.cpp": ""}, None),
            ("listed nowhere", {"engine/nav/NavCrowd.cpp": ""}, "engine/nav/NavCrowd.cpp"),
            # A name in another folder's path is not this file's.
            ("only a longer path matches", {"engine/nav/NavWeb.cpp": ""}, "engine/nav/NavWeb.cpp"),
        ]
        for what, files, reported in cases:
            with self.subTest(what):
                code, out = run({"engine/nav/CMakeLists.txt": lists, **files})
                self.assertEqual(code, 1 if reported else 0, out)
                if reported:
                    self.assertIn(reported, out)


if __name__ == "__main__":
    unittest.main()
