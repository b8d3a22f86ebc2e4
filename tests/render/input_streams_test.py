#!/usr/bin/python3
"""Every input file is opened once and read from that descriptor: --from and
--palette from a FIFO, a pipe, /dev/stdin or a process substitution give the
bytes a regular file gives, a file palette survives --from through a pipe,
and a chunk walk has a bound.

Usage: input_streams_test.py PATH-TO-potential-render
"""

import os
import struct
import subprocess
import sys
import tempfile
import threading
import unittest
import zlib

RENDER = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/tools/potential-render"
VIEW = ["--size", "24x16", "--maxiter", "40", "--zr", "r", "--zi", "i", "--cr", "-0.8", "--ci", "0.156"]
SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data=b""):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


class InputStreams(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.folder = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def path(self, name):
        return os.path.join(self.folder, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def render(self, *arguments, stdin=None):
        return subprocess.run([RENDER, *arguments], cwd=self.folder, input=stdin, capture_output=True, timeout=60)

    def make(self, *arguments):
        made = self.render(*arguments)
        self.assertEqual(made.returncode, 0, made.stderr)

    def through_fifo(self, name, data, *arguments):
        """Runs the program while a writer feeds data into the FIFO name."""
        fifo = self.path(name)
        os.mkfifo(fifo)

        def feed():
            with open(fifo, "wb") as f:
                f.write(data)

        writer = threading.Thread(target=feed)
        writer.start()
        try:
            return self.render(*arguments)
        finally:
            if writer.is_alive():  # the program never opened it: free the writer
                with open(fifo, "rb") as f:
                    f.read()
            writer.join()
            os.remove(fifo)

    def test_a_palette_from_a_fifo_a_pipe_or_a_process_substitution(self):
        with open(self.path("sunset.map"), "w") as f:
            f.write("".join(f"{level} 0 {255 - level}\n" for level in range(256)))
        self.make(*VIEW, "--palette", "sunset.map", "-o", "by-map.png")
        self.make(*VIEW, "--palette", "inferno", "-o", "inferno.png")
        self.make(*VIEW, "--palette", "inferno.png", "-o", "by-picture.png")
        for source, expected in (("sunset.map", "by-map.png"), ("inferno.png", "by-picture.png")):
            data = self.read(source)
            with self.subTest(source=source, way="FIFO"):
                run = self.through_fifo("fifo", data, *VIEW, "--palette", "fifo", "-o", "out.png")
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(self.read("out.png"), self.read(expected))
            with self.subTest(source=source, way="pipe"):
                run = self.render(*VIEW, "--palette", "/dev/stdin", "-o", "out.png", stdin=data)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(self.read("out.png"), self.read(expected))
            with self.subTest(source=source, way="process substitution"):
                command = " ".join([RENDER, *VIEW, "--palette", f"<(cat {source})", "-o", "out.png"])
                run = subprocess.run(["/bin/bash", "-c", command], cwd=self.folder, capture_output=True, timeout=60)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(self.read("out.png"), self.read(expected))

    def test_a_file_palette_survives_from_through_a_pipe_or_a_fifo(self):
        with open(self.path("sunset.map"), "w") as f:
            f.write("".join(f"{level} 0 {255 - level}\n" for level in range(256)))
        self.make(*VIEW, "--palette", "sunset.map", "-o", "sunset.png")
        picture = self.read("sunset.png")
        piped = self.render("--from", "/dev/stdin", "-o", "-", stdin=picture)
        self.assertEqual(piped.returncode, 0, piped.stderr)
        self.assertEqual(piped.stdout, picture)
        fifo = self.through_fifo("fifo", picture, "--from", "fifo", "-o", "-")
        self.assertEqual(fifo.returncode, 0, fifo.stderr)
        self.assertEqual(fifo.stdout, picture)

    def test_millions_of_empty_chunks_are_refused_by_their_count(self):
        # 48 MB: four million empty chunks in front of the image data.
        header = chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 3, 0, 0, 0))
        with open(self.path("chunks.png"), "wb") as f:
            f.write(SIGNATURE + header + chunk(b"teSt") * 4_000_000 + chunk(b"IEND"))
        for option, message in (
                ("--palette", "--palette: 'chunks.png' is not a readable PNG file: no image data in its first 65536 "
                              "chunks"),
                ("--from", "'chunks.png' is not a readable PNG file: it holds more than 65536 chunks besides its "
                           "image data")):
            with self.subTest(option=option):
                run = self.render(*VIEW, option, "chunks.png", "-o", "out.png")
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stderr.decode(), "potential-render: " + message + "\n")
                self.assertFalse(os.path.exists(self.path("out.png")))


if __name__ == "__main__":
    unittest.main()
