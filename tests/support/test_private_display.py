#!/usr/bin/env python3
"""The private X server's start, against a stand-in Xvfb that writes its display number the way
the real one does: the number, a pause, then the newline, and quits if that last write fails."""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from private_display import start_xvfb  # noqa: E402

STAND_IN = """#!/bin/sh
# Xvfb -displayfd FD ...: the number, then the newline in a write of its own.
fd=$2
trap '' PIPE
printf 7 >&"$fd" || exit 3
sleep 0.3
printf '\\n' >&"$fd" 2>/dev/null || exit 4
exec sleep 30
"""


class StartXvfb(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        path = os.path.join(self.folder.name, "Xvfb")
        with open(path, "w") as script:
            script.write(STAND_IN)
        os.chmod(path, stat.S_IRWXU)
        self.path = os.environ["PATH"]
        os.environ["PATH"] = self.folder.name + os.pathsep + self.path

    def tearDown(self):
        os.environ["PATH"] = self.path
        self.folder.cleanup()

    def test_waits_for_the_whole_line_and_leaves_the_server_running(self):
        server, display = start_xvfb("-screen", "0", "640x480x24")
        try:
            self.assertEqual(display, ":7")
            # Still running a while later: the newline found the pipe open.
            with self.assertRaises(subprocess.TimeoutExpired, msg="the server quit"):
                server.wait(timeout=1)
        finally:
            server.kill()
            server.wait()


if __name__ == "__main__":
    unittest.main()
