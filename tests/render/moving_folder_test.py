#!/usr/bin/python3
"""The output's folder is opened once: a folder re-pointed by a link, renamed
or interrupted mid-write keeps no temporary file anywhere, and the picture
lands in the folder first named, or nowhere.

Usage: moving_folder_test.py PATH-TO-potential-render
"""

import math
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

RENDER = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/tools/potential-render"
VIEW = ["--maxiter", "20000", "--left", "-0.75", "--right", "-0.74", "--bottom", "0.1", "--top", "0.11", "--quiet"]
# A picture is caught mid-write when it takes about this long: an optimised
# build makes the largest side in a fraction of a second, one under the
# sanitizers on a loaded machine in minutes, so the side follows a timed
# small picture.
CAUGHT_SECONDS = 3.0
TIMED_SIDE = 300
LARGEST_SIDE = 3000


def slow_picture():
    """The view at a size that takes about CAUGHT_SECONDS to make here."""
    with tempfile.TemporaryDirectory() as scratch:
        started = time.monotonic()
        subprocess.run([RENDER, *VIEW, "--size", f"{TIMED_SIDE}x{TIMED_SIDE}", "-o", os.path.join(scratch, "t.png")],
                       check=True)
        seconds = max(time.monotonic() - started, 1e-3)
    side = min(LARGEST_SIDE, max(TIMED_SIDE, int(TIMED_SIDE * math.sqrt(CAUGHT_SECONDS / seconds))))
    return [*VIEW, "--size", f"{side}x{side}"]


class MovingFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.slow = slow_picture()

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = self.scratch.name
        self.first = os.path.join(self.root, "first")
        self.second = os.path.join(self.root, "second")
        os.mkdir(self.first)
        os.mkdir(self.second)
        self.link = os.path.join(self.root, "L")
        os.symlink("first", self.link)

    def tearDown(self):
        self.scratch.cleanup()

    def start(self, *arguments):
        """Starts a slow picture and waits for its temporary file in the first folder."""
        run = subprocess.Popen([RENDER, *self.slow, *arguments], cwd=self.root, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 30
        while not any(name.endswith(".tmp") for name in os.listdir(self.first)):
            self.assertIsNone(run.poll(), "finished before it could be caught")
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.005)
        return run

    def repoint(self):
        os.symlink("second", self.link + ".new")
        os.replace(self.link + ".new", self.link)

    def test_a_re_pointed_link_gets_the_picture_in_the_first_folder(self):
        run = self.start("-o", "L/out.png")
        self.repoint()
        _, errors = run.communicate(timeout=120)
        self.assertEqual(run.returncode, 0, errors)
        self.assertEqual(os.listdir(self.first), ["out.png"])
        self.assertEqual(os.listdir(self.second), [])

    def test_every_frame_of_a_sequence_goes_into_the_first_folder(self):
        run = self.start("--frames", "3", "--to-maxiter", "20001", "-o", "L/frame-%d.png")
        self.repoint()
        _, errors = run.communicate(timeout=180)
        self.assertEqual(run.returncode, 0, errors)
        self.assertEqual(sorted(os.listdir(self.first)), ["frame-0.png", "frame-1.png", "frame-2.png"])
        self.assertEqual(os.listdir(self.second), [])

    def test_a_renamed_folder_keeps_the_picture_under_its_new_name(self):
        run = self.start("-o", "first/out.png")
        moved = os.path.join(self.root, "moved")
        os.rename(self.first, moved)
        _, errors = run.communicate(timeout=120)
        self.assertEqual(run.returncode, 0, errors)
        self.assertEqual(os.listdir(moved), ["out.png"])

    def test_an_interrupt_after_re_pointing_removes_the_temporary_file(self):
        for stop in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=stop):
                os.replace(self.link, self.link + ".old")
                os.symlink("first", self.link)
                run = self.start("--frames", "2", "-o", "L/frame-%d.png")
                self.repoint()
                run.send_signal(stop)
                run.communicate(timeout=60)
                self.assertEqual(run.returncode, -stop)
                self.assertEqual(os.listdir(self.first), [])
                self.assertEqual(os.listdir(self.second), [])


if __name__ == "__main__":
    unittest.main()
