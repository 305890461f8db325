"""Host text in the log: a name that someone else chose never reorders or
hides what the log shows around it."""
import os
import shutil
import tempfile
import unittest

import harness
from harness import E2ETest

RLO = "\u202e"  # right-to-left override: the text after it shows reversed


class HostText(E2ETest):
    @unittest.skipIf(harness.WINE, "Windows: the log shows host names in code page 437, "
                                   "which has no such character")
    def test_a_directory_named_with_a_bidi_control_is_shown_escaped(self):
        games = os.path.join(self.sb.root, "g" + RLO + "ames")
        os.makedirs(os.path.join(games, "KDV"))
        self.sb.drives["D"] = games
        self.sb.install_game("D", "KDV/GAME.EXE")
        log_dir = tempfile.mkdtemp(prefix="zentu-e2e-log-")
        self.addCleanup(shutil.rmtree, log_dir, True)
        log = os.path.join(log_dir, "zentu.log")
        self.zentu(["D:\\KDV\\GAME.EXE", "/C", "38400", "1", "60", "Ann", "Lee"],
                   env={"ZENTU_LOG": log})
        _where, run = self.sole_run()
        self.assertEqual(run["args"], [b"/C", b"38400", b"1", b"60", b"Ann", b"Lee"])
        with open(log, "rb") as f:
            data = f.read()
        self.assertNotIn(RLO.encode(), data)
        shown = os.path.join(self.sb.root, "g\\xe2\\x80\\xaeames", "KDV", "GAME.EXE").encode()
        self.assertIn(b"game: started " + shown + b" with arguments", data)


if __name__ == "__main__":
    unittest.main()
