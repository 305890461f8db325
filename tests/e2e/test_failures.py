"""Failures a sysop can see: exit status 4 for a run in which something asked
for failed, every stop in the log with its cause, and the game's start logged
the moment it starts."""
import calendar
import os
import time
import unittest

import bulletin_expect as be
import harness
from harness import BANNER, FAILED, MSG_BAD_PATH
from test_wiring import LOG_LINE, Wiring, board_in

# The host's text for a name that is not there.
MISSING_TEXT = "File not found." if harness.WINE else "No such file or directory"


class ExitStatus(Wiring):
    def fresh(self):
        """A new sandbox for the next case of a table."""
        self.sb = harness.Sandbox(self.drives)
        self.addCleanup(self.sb.close)
        self.logdir = os.path.join(self.sb.root, "log")
        os.makedirs(self.logdir)
        self.log = os.path.join(self.logdir, "zentu.log")

    def board(self):
        b = board_in(self.sb)
        b.config()
        b.all_sources()
        return b

    def test_a_full_run_exits_0_and_each_failure_4(self):
        def stale(b):
            b.config_with(line_9="NO", line_4="nothing")
            b.all_sources(age=be.STALE)

        def game_status(b):
            with open(self.sb.path("C", "KDV/standin.ctl"), "w") as f:
                f.write("exit 7\n")

        def no_config(b):
            os.remove(self.sb.path("C", "KDV/zentu.cfg"))

        def in_place_of(rel):
            return lambda b: os.makedirs(self.sb.path("C", rel))

        cases = [
            # label, change to the sample board, game path, exit status, message
            ("everything written", None, "C:\\KDV\\KDV", 0, b""),
            ("stale sources, outputs switched off", stale, "C:\\KDV\\KDV", 0, b""),
            ("the game's own exit status", game_status, "C:\\KDV\\KDV", 0, b""),
            ("game not started", None, "C:\\KDV\\NOSUCH", FAILED, b""),
            ("game's directory not entered", None, "C:\\NOSUCH\\KDV", FAILED, MSG_BAD_PATH),
            ("zentu.cfg missing", no_config, "C:\\KDV\\KDV", FAILED, b""),
            ("bulletin directory not entered",
             lambda b: b.config_with(line_6="C:\\NOSUCH\\RANKS.TXT"), "C:\\KDV\\KDV", FAILED,
             MSG_BAD_PATH),
            ("bulletin not opened", in_place_of(be.DEFAULT_FILES["ranks_ansi"]), "C:\\KDV\\KDV",
             FAILED, b""),
            ("note not opened", in_place_of(be.DEFAULT_FILES["note"]), "C:\\KDV\\KDV", FAILED,
             b""),
        ]
        for label, change, game, code, message in cases:
            with self.subTest(label):
                self.fresh()
                b = self.board()
                if change:
                    change(b)
                r = self.run_logged([game] + be.GAME_ARGS[1:])
                self.assertEqual((r.stdout, r.code), (BANNER + message, code))
                self.assertEqual(self.log_texts()[-1], f"exit: code {code}")


class StopsInTheLog(Wiring):
    def test_game_path_that_cannot_be_entered_names_the_host_directory(self):
        b = board_in(self.sb)
        b.config()
        os.makedirs(self.sb.path("C", "KDV/SUB"))
        r = self.run_logged(["C:\\KDV\\SUB\\NOSUCH\\KDV"] + be.GAME_ARGS[1:])
        self.assertEqual((r.stdout, r.code), (BANNER + MSG_BAD_PATH, FAILED))
        self.assertEqual(self.log_texts()[3:], [
            'game: not started, the directory of "C:\\x5cKDV\\x5cSUB\\x5cNOSUCH\\x5cKDV" cannot '
            f"be entered, {self.h('C', 'KDV/SUB')}/NOSUCH: {MISSING_TEXT}",
            'stop: the caller saw "ERROR!  Incorrect path specified in ZENTU.CFG."',
            f"exit: code {FAILED}"])

    def test_bulletin_path_that_cannot_be_entered_names_the_host_directory(self):
        b = board_in(self.sb)
        b.config_with(line_6="C:\\BBS\\GONE\\RANKS.TXT")
        b.all_sources()
        r = self.run_logged(be.GAME_ARGS)
        self.assertEqual((r.stdout, r.code), (BANNER + MSG_BAD_PATH, FAILED))
        self.assertEqual(self.log_texts()[-4:], [
            'bulletin ranks-plain: failed, zentu.cfg line 6, "C:\\x5cBBS\\x5cGONE\\x5cRANKS.TXT": '
            f"directory cannot be entered, {self.h('C', 'BBS')}/GONE: {MISSING_TEXT}",
            "note: not appended, the run stopped at bulletin ranks-plain",
            'stop: the caller saw "ERROR!  Incorrect path specified in ZENTU.CFG."',
            f"exit: code {FAILED}"])


class GameStart(Wiring):
    def test_started_is_stamped_when_the_game_starts(self):
        b = board_in(self.sb)
        b.config()
        with open(self.sb.path("C", "KDV/standin.ctl"), "w") as f:
            f.write("sleep 2\n")
        t0 = int(time.time())
        r = self.run_logged(be.GAME_ARGS)
        self.assertEqual((r.stdout, r.code), (BANNER, 0))
        with open(self.log, "rb") as f:
            lines = [LOG_LINE.fullmatch(l) for l in f.read().splitlines()]
        stamps = {m.group(8).decode().split(" ")[1]: calendar.timegm(time.strptime(
            b" ".join(m.groups()[:6]).decode(), "%Y %m %d %H %M %S"))
                  for m in lines if m.group(8).startswith(b"game: ")}
        self.assertLessEqual(stamps["started"], t0 + 1, "stamped when the game started")
        self.assertGreaterEqual(stamps["ended"], stamps["started"] + 2)
        ended_line = [m.group(8).decode() for m in lines if m.group(8).startswith(b"game: ended")]
        self.assertRegex(ended_line[0], r"^game: ended with exit status 0 after [23] seconds$")


if __name__ == "__main__":
    unittest.main()
