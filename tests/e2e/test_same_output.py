"""The Windows build against the Linux build: for the same sandbox and
inputs, zentu.exe (or zentu286.exe) under wine writes the six bulletins and
the note byte for byte as zentu does on Linux, the Updated stamp aside."""
import os
import shutil
import subprocess
import unittest

import bulletin_expect as be
import harness
from harness import BANNER
from test_reliability import BULLETINS, NOTE, masked, version_of

# The Linux build and its stand-in game, for the run to compare with.
NATIVE_BIN = os.environ.get("ZENTU_NATIVE_BIN", "")
NATIVE_STANDIN = os.environ.get("ZENTU_NATIVE_STANDIN", "")


@unittest.skipUnless(harness.WINE and os.access(NATIVE_BIN, os.X_OK)
                     and os.access(NATIVE_STANDIN, os.X_OK),
                     "compares a Windows build under wine with the Linux build "
                     "(ZENTU_NATIVE_BIN, ZENTU_NATIVE_STANDIN)")
class SameOutputAsLinux(unittest.TestCase):
    def board(self, cfg_lines):
        board = be.Board()
        self.addCleanup(board.close)
        board.config(cfg_lines)
        board.all_sources()
        board.box.write("C", NOTE, b"Earlier note.\r\n")
        return board

    def native_run(self, board, args):
        """zentu on Linux in board, with the Linux stand-in as the game."""
        shutil.copy(NATIVE_STANDIN, board.box.path("C", "KDV/KDV"))
        env = dict(os.environ, ZENTU_DRIVES="C=" + board.box.path("C"), TZ="UTC")
        p = subprocess.run([NATIVE_BIN] + args, cwd=board.box.path("C", "BBS"), env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        return p.returncode, p.stdout

    def test_six_bulletins_and_the_note(self):
        cfg = list(be.DEFAULT_CONFIG)
        cfg[1] = "The Board Of J\u00f6rg \u2591\u2592\u2593"
        cases = (
            ("command line", be.GAME_ARGS),
            ("caller's name in code page 437",
             be.GAME_ARGS[:5] + ["J\u00f6rg", "M\u00fcller"]),
        )
        for label, args in cases:
            with self.subTest(label):
                windows = self.board(cfg)
                linux = self.board(cfg)
                log = os.path.join(windows.box.root, "zentu.log")
                run = windows.box.run([a.encode("cp437") for a in args], cwd=("C", "BBS"),
                                      env={"TZ": "UTC", "ZENTU_LOG": log})
                with open(log, "rb") as f:
                    why = f.read().decode("utf-8", "replace")
                os.remove(log)
                self.assertEqual((run.code, run.stdout), (0, BANNER), why)
                self.assertEqual(self.native_run(linux, [a.encode("cp437") for a in args]),
                                 (0, BANNER))
                for output in BULLETINS:
                    with self.subTest(bulletin=output):
                        got = windows.read(be.DEFAULT_FILES[output])
                        want = linux.read(be.DEFAULT_FILES[output])
                        self.assertEqual(masked(got, version_of(output)),
                                         masked(want, version_of(output)),
                                         be.first_difference(got, want))
                self.assertEqual(windows.read(NOTE), linux.read(NOTE))


if __name__ == "__main__":
    unittest.main()
