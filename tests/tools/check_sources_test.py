#!/usr/bin/env python3
"""The source-list check on small trees: a file no CMakeLists.txt builds is reported."""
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

    def test_tests_and_bench(self):
        tree = {
            "tests/CMakeLists.txt": 'if(EMSCRIPTEN)\n  add_executable(t engine/nav/NavTest.cpp)\nendif()\n',
            "tests/engine/nav/CMakeLists.txt": "lootline_test(nav DEPS lootline_nav)\n",
            "tests/engine/nav/NavTest.cpp": "",
            "bench/CMakeLists.txt": 'file(GLOB _benches CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")\n',
            "bench/nav.cpp": "",
        }
        cases = [
            ("a test folder's sources and those beneath it", {"tests/engine/nav/deep/CrowdTest.cpp": ""}, None),
            ("a test folder without a CMakeLists.txt", {"tests/engine/anim/ClipTest.cpp": ""},
             "tests/engine/anim/ holds test sources but has no CMakeLists.txt"),
            ("a test source beside tests/CMakeLists.txt", {"tests/LooseTest.cpp": ""}, "tests/LooseTest.cpp"),
            # Only a call builds: a folder whose CMakeLists.txt names lootline_test in a comment.
            ("a test folder that builds nothing",
             {"tests/game/arm/CMakeLists.txt": "# lootline_test(arm)\n", "tests/game/arm/ArmTest.cpp": ""},
             "tests/game/arm/ArmTest.cpp: no CMakeLists.txt names it"),
            ("a benchmark in its folder", {"bench/arm.cpp": ""}, None),
            ("a benchmark's helper in a subfolder", {"bench/support/Scene.cpp": ""}, "bench/support/Scene.cpp"),
        ]
        for what, files, reported in cases:
            with self.subTest(what):
                code, out = run({**tree, **files})
                self.assertEqual(code, 1 if reported else 0, out)
                if reported:
                    self.assertIn(reported, out)
                    self.assertEqual(len(out.splitlines()), 1, out)


if __name__ == "__main__":
    unittest.main()
