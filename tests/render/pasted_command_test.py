#!/usr/bin/python3
"""A picture's reproducing command pasted into interactive shells through a
pseudo-terminal runs that command and nothing else; a field text with a
control character, which a terminal acts on before the shell sees any
quotes, is refused wherever it comes from and leaves nothing behind.

Usage: pasted_command_test.py PATH-TO-potential-render
"""

import os
import pty
import select
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

RENDER = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/tools/potential-render"
SHELLS = [s for s in ("/bin/bash", "/bin/dash", "/usr/bin/zsh") if os.access(s, os.X_OK)]
INTERACTIVE = {"/bin/bash": ["--norc", "--noprofile", "-i"], "/bin/dash": ["-i"], "/usr/bin/zsh": ["-f", "-i"]}
# Printable, accepted, and everything a shell would run if it were not quoted.
HOSTILE = b"0'; touch quote-ran; echo '$(touch substitution-ran)`touch backquote-ran`\\ \xc3\xb6\x9b;touch x #"


def chunks(png):
    at = 8
    while at < len(png):
        (length,) = struct.unpack(">I", png[at:at + 4])
        yield png[at + 4:at + 8], png[at + 8:at + 8 + length], at, at + 12 + length
        at += 12 + length


def text_of(png, keyword):
    for kind, data, _, _ in chunks(png):
        if kind == b"tEXt" and data.startswith(keyword + b"\0"):
            return data[len(keyword) + 1:]
    raise AssertionError(f"no {keyword} text")


def with_text(png, keyword, text):
    for kind, data, start, end in chunks(png):
        if kind == b"tEXt" and data.startswith(keyword + b"\0"):
            data = keyword + b"\0" + text
            chunk = struct.pack(">I", len(data)) + b"tEXt" + data + struct.pack(">I", zlib.crc32(b"tEXt" + data))
            return png[:start] + chunk + png[end:]
    raise AssertionError(f"no {keyword} text")


def paste(shell, folder, home, line):
    """Types line into an interactive shell on a pseudo-terminal, then exit."""
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(folder)
        env = {"PATH": os.path.dirname(RENDER) + ":/usr/bin:/bin", "TERM": "xterm", "HOME": home,
               "LANG": "C.UTF-8", "PS1": "$ "}
        os.execve(shell, [shell] + INTERACTIVE[shell], env)
    os.write(terminal, line + b"\n")
    os.write(terminal, b"exit\n")
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        ready, _, _ = select.select([terminal], [], [], 1)
        if ready:
            try:
                if not os.read(terminal, 4096):
                    break
            except OSError:
                break
    os.close(terminal)
    _, status = os.waitpid(pid, 0)
    return status


class PastedCommand(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.folder = os.path.join(self.scratch.name, "work")
        self.home = os.path.join(self.scratch.name, "home")
        os.mkdir(self.folder)
        os.mkdir(self.home)

    def tearDown(self):
        self.scratch.cleanup()

    def render(self, *arguments):
        return subprocess.run([RENDER, "--size", "16x12", "--maxiter", "20", *arguments], cwd=self.folder,
                              capture_output=True)

    def test_the_pasted_command_runs_only_itself(self):
        self.assertTrue(SHELLS)
        made = self.render("--zr", os.fsdecode(HOSTILE), "--palette", "magma", "-o", "made.png")
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(os.path.join(self.folder, "made.png"), "rb") as f:
            picture = f.read()
        self.assertEqual(text_of(picture, b"potential:zr"), HOSTILE)
        command = text_of(picture, b"Comment")
        self.assertTrue(all(0x20 <= byte < 0x7F for byte in command), command)
        for shell in SHELLS:
            with self.subTest(shell=shell):
                paste(shell, self.folder, self.home, command + b" > pasted.png")
                with open(os.path.join(self.folder, "pasted.png"), "rb") as f:
                    self.assertEqual(f.read(), picture)
                self.assertEqual(sorted(os.listdir(self.folder)), ["made.png", "pasted.png"])
                os.remove(os.path.join(self.folder, "pasted.png"))

    def test_a_control_character_is_refused_wherever_it_comes_from(self):
        good = self.render("-o", "good.png")
        self.assertEqual(good.returncode, 0, good.stderr)
        with open(os.path.join(self.folder, "good.png"), "rb") as f:
            picture = f.read()
        with open(os.path.join(self.folder, "bad.png"), "wb") as f:
            f.write(with_text(picture, b"potential:zr", b"0\x15touch x #"))
        cases = [
            (["--zr", "0\x15touch x #"], "--zr: A field text cannot hold control characters."),
            (["--ci", "0\u009b31m"], "--ci: A field text cannot hold control characters."),
            (["--frames", "3", "--to-top", "1\n"], "--to-top: A field text cannot hold control characters."),
            (["--from", "bad.png"], "'bad.png': potential:zr: A field text cannot hold control characters."),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                refused = self.render(*arguments, "-o", "out-%d.png" if "--frames" in arguments else "out.png")
                self.assertEqual(refused.returncode, 2)
                self.assertEqual(refused.stderr.decode(), "potential-render: " + message + "\n")
                self.assertEqual(sorted(os.listdir(self.folder)), ["bad.png", "good.png"])


if __name__ == "__main__":
    unittest.main()
