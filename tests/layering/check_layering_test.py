#!/usr/bin/python3
"""The layering check on two small trees: one that keeps the order, and one
with a wrong include of every kind, each of which it must name."""

import pathlib
import subprocess
import sys
import unittest

HERE = pathlib.Path(__file__).resolve().parent
DATA = HERE / "data"


def check(tree):
    run = subprocess.run(
        [sys.executable, str(HERE / "check_layering.py"), str(DATA / tree), str(DATA / "build")],
        capture_output=True, text=True, timeout=60)
    return run.returncode, run.stdout.splitlines()


class LayeringCheck(unittest.TestCase):
    def test_a_tree_in_order_passes(self):
        code, lines = check("good")
        self.assertEqual(code, 0, lines)
        self.assertEqual(lines, ["Every include follows the order core <- fields <- picture <- ui, render, serve"])

    def test_every_wrong_include_is_named_with_its_file_and_line(self):
        code, lines = check("bad")
        self.assertEqual(code, 1, lines)
        self.assertEqual(lines, [
            # A generated header in the build tree still belongs to its room.
            'core/plane.cpp:3: includes "picture/version.h" (core -> picture)',
            'core/plane.h:3: includes "fields/field_rule.h" (core -> fields)',
            'picture/writer.cpp:2: includes "render/options.h" (picture -> render)',
            'picture/writer.cpp:3: includes "hwy/highway.h", no file in the tree',
            # One program never includes another's room.
            'render/options.h:4: includes "serve/route.h" (render -> serve)',
            # A path beside the file is judged by where it leads.
            'serve/route.cpp:2: includes "../render/options.h" (serve -> render)',
            "6 includes run against the order core <- fields <- picture <- ui, render, serve",
        ])


if __name__ == "__main__":
    unittest.main()
