"""Failures a sysop can see: exit status 4 for a run in which something asked
for failed, every stop in the log with its cause, and the game's start logged
the moment it starts."""
import calendar
import os
import re
import resource
import subprocess
import time
import unittest

import bulletin_expect as be
import harness
from harness import BANNER, FAILED, MSG_BAD_PATH, door_sys
from test_wiring import LOG_LINE, Wiring, board_in

# The system's text for a directory that is not there (under wine its
# FormatMessage text for ERROR_FILE_NOT_FOUND).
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
            'game: not started, the directory of "C:\\KDV\\SUB\\NOSUCH\\KDV" cannot '
            f"be entered, {self.h('C', 'KDV/SUB')}/NOSUCH: {MISSING_TEXT}",
            'stop: shown to the caller "ERROR!  Incorrect path specified in ZENTU.CFG."',
            f"exit: code {FAILED}"])

    def test_bulletin_path_that_cannot_be_entered_names_the_host_directory(self):
        b = board_in(self.sb)
        b.config_with(line_6="C:\\BBS\\GONE\\RANKS.TXT")
        b.all_sources()
        r = self.run_logged(be.GAME_ARGS)
        self.assertEqual((r.stdout, r.code), (BANNER + MSG_BAD_PATH, FAILED))
        self.assertEqual(self.log_texts()[-4:], [
            'bulletin ranks-plain: failed, zentu.cfg line 6, "C:\\BBS\\GONE\\RANKS.TXT": '
            f"directory cannot be entered, {self.h('C', 'BBS')}/GONE: {MISSING_TEXT}",
            "note: not appended, the run stopped at bulletin ranks-plain",
            'stop: shown to the caller "ERROR!  Incorrect path specified in ZENTU.CFG."',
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



class LogText(Wiring):
    def test_a_name_in_code_page_437_is_logged_in_utf8_with_quotes_escaped(self):
        board_in(self.sb)
        self.sb.mkdir("C", "BBS/NODE1")
        # ", 0x9B (a CSI on 8-bit terminals, the cent sign in code page 437),
        # ü (0x81) and backslashes, one before an x.
        self.sb.write("C", "BBS/NODE1/DOOR.SYS",
                      door_sys({10: 'Ann "Admin" \u00fc \u00a2 C:\\x\\KDV'}))
        self.assertEqual(self.sb.read("C", "BBS/NODE1/DOOR.SYS").split(b"\r\n")[9],
                         b'Ann "Admin" \x81 \x9b C:\\x\\KDV')
        r = self.run_logged(["C:\\KDV\\KDV", "/C"], cwd=("C", "BBS/NODE1"))
        self.assertEqual(r.stdout, BANNER)
        with open(self.log, "rb") as f:
            lines = f.read().split(b"\n")
        caller = [l for l in lines if b"] caller: " in l][0]
        self.assertEqual(caller.split(b"] ", 1)[1].decode("utf-8"),
                         'caller: path "C:\\KDV\\KDV" option "/C" baud "38400" port "1" '
                         '(read "COM1:") time "60" first "Ann \\x22Admin\\x22 \u00fc \u00a2 '
                         'C:\\x5cx\\KDV" last "" extra ""')

    def test_a_log_left_without_its_line_end_gets_one_before_the_next_line(self):
        board_in(self.sb).config()
        with open(self.log, "wb") as f:
            f.write(b"another writer, cut short")
        self.run_logged(be.GAME_ARGS)
        with open(self.log, "rb") as f:
            lines = f.read().split(b"\n")
        self.assertEqual(lines[0], b"another writer, cut short")
        self.assertEqual(lines[-1], b"", "the log ends in a line end")
        for line in lines[1:-1]:
            self.assertIsNotNone(LOG_LINE.fullmatch(line), line)

    def test_parallel_runs_under_a_file_size_limit_glue_no_lines(self):
        if harness.WINE:
            self.skipTest("no file-size limit for a Windows program under wine")
        board_in(self.sb).config()
        filler = b"an earlier line\n" * 400  # 6400 bytes: the limit falls within the runs
        with open(self.log, "wb") as f:
            f.write(filler)
        limit = len(filler) + 3000

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        env = dict(os.environ, **harness.run_env())
        env.update(ZENTU_DRIVES=self.sb.drive_map(), ZENTU_LOG=self.log, TZ="UTC")
        runs = [subprocess.Popen([harness.BIN] + be.GAME_ARGS, cwd=self.sb.path("C"), env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, preexec_fn=limited)
                for _ in range(6)]
        for p in runs:
            p.wait(timeout=60)
        with open(self.log, "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(filler))
        self.assertGreater(len(data), len(filler), "some lines were written")
        self.assertLessEqual(len(data), limit)
        stamp = re.compile(rb"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d zentu\[\d+\] ")
        lines = data[len(filler):].split(b"\n")
        for line in lines[:-1]:
            # A whole line, or the start of one cut short by the limit and
            # ended by the next writer; never two runs' text on one line.
            self.assertIsNotNone(stamp.match(line), line)
            self.assertEqual(len(stamp.findall(line)), 1, line)
        # The last write may have been cut short with no writer after it.
        self.assertLessEqual(len(stamp.findall(lines[-1])), 1, lines[-1])


if __name__ == "__main__":
    unittest.main()
