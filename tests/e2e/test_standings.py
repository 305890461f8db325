"""The ranks and hall-of-fame bulletins made from winners.kdv and winners.top."""
import os
import shutil
import tempfile
import unittest

import bulletin_expect as be
import harness
from harness import BANNER


def records(*pairs):
    """A standings file of (points, name) records, CR LF after every line."""
    return be.lines_to_file([line for pair in pairs for line in pair])


class StandingsCase(unittest.TestCase):
    def run_standings(self, ranks, fame=None, kdv=be.FULL_KDV, kdv_age=be.STALE * 2):
        """A run with fresh standings files (winners.top only when fame is
        given) and kdv.cfg as given, not fresh by default; the produced
        bulletins must match those built from the files."""
        board = be.Board()
        self.addCleanup(board.close)
        self.board = board
        board.config()
        if kdv is not None:
            board.source("kdv.cfg", kdv, age=kdv_age)
        board.source("winners.kdv", ranks)
        outputs = ["ranks_ansi", "ranks_plain"]
        if fame is not None:
            board.source("winners.top", fame)
            outputs += ["fame_ansi", "fame_plain"]
        run = board.run()
        self.assertEqual(run.code, 0, run.stdout)
        self.assertEqual(run.stdout, BANNER)
        for output in outputs:
            with self.subTest(output=output):
                be.assert_bulletin(self, board.read(be.DEFAULT_FILES[output]),
                                   board.expected(output), run)
        self.assertFalse(board.exists(be.DEFAULT_FILES["info_ansi"]))
        return run

    def plain_rows(self, output="ranks_plain"):
        """The table rows of a produced plain bulletin."""
        lines = self.board.read(be.DEFAULT_FILES[output]).split(b"\r\n")
        top = lines.index(be.PLAIN_FRAME["TABLE_RULE"][:-1].encode("cp437"))
        bottom = len(lines) - 1 - lines[::-1].index(be.PLAIN_FRAME["SEPARATOR"][:-1].encode("cp437"))
        return lines[top + 1:bottom]


class RankTitles(StandingsCase):
    def test_titles_for_a_step_of_ten(self):
        table = (
            ("0", "Civilian"), ("9", "Civilian"), ("10", "Private"), ("19", "Private"),
            ("120", "Captian"), ("189", "Lieutenant General"),
            ("190", "Five Star General"), ("500", "Five Star General"),
            ("-15", "Civilian"), ("-5", "Civilian"),
        )
        fame = records(("130", "Hal Top"), ("30", "Ivy Low"))
        self.run_standings(records(*[(p, f"Player {i}") for i, (p, _) in enumerate(table)]),
                           fame=fame)
        rows = self.plain_rows()
        self.assertEqual(len(rows), len(table))
        for position, (row, (points, title)) in enumerate(zip(rows, table), 1):
            with self.subTest(points=points):
                self.assertEqual(row[4:7], str(position).ljust(3).encode())
                self.assertEqual(row[36:42], points.ljust(6).encode())
                self.assertEqual(row[46:70], title.ljust(24).encode())
        # The hall of fame numbers its rows from 1 again.
        fame_rows = self.plain_rows("fame_plain")
        self.assertEqual([r[4:7] for r in fame_rows], [b"1  ", b"2  "])
        self.assertEqual(fame_rows[0][46:70], b"Major".ljust(24))

    def test_promotion_steps(self):
        # The step is the "Promotion every" value of kdv.cfg, converted as
        # decimal text; a step that converts to 0 makes every row Civilian.
        ranks = records(("250", "Ann"), ("45", "Ben"), ("-40", "Cat"))
        cases = (
            ("step 5 on a line of its own", "5", ["Five Star General", "Sergeant Major", "Civilian"]),
            ("blank before the digit", " 9", ["Five Star General", "Sergeant", "Civilian"]),
            ("step 0", "0", ["Civilian"] * 3),
            ("empty line", "", ["Civilian"] * 3),
            ("no digits", "xx", ["Civilian"] * 3),
        )
        for label, line, titles in cases:
            with self.subTest(label):
                kdv = list(be.FULL_KDV)
                kdv[28] = line
                self.run_standings(ranks, kdv=kdv)
                self.assertEqual([r[46:70] for r in self.plain_rows()],
                                 [t.ljust(24).encode() for t in titles])
        for label, kdv in (("kdv.cfg of two lines", ["one", "two"]), ("no kdv.cfg", None)):
            with self.subTest(label):
                self.run_standings(ranks, kdv=kdv)
                self.assertEqual([r[46:70] for r in self.plain_rows()],
                                 [b"Civilian".ljust(24)] * 3)


class StandingsFiles(StandingsCase):
    def test_unusual_records(self):
        cases = (
            ("negative points", records(("-25", "Low Lou"), ("-1", "Neg Ned"))),
            ("points without digits", records(("abc", "No Digits"), ("", "Empty Points"))),
            ("signs and blanks", records(("+15", "Plus"), ("  27", "Blanks"), ("\t33", "Tab"))),
            ("longer points, then shorter", records(("12345", "Five Digits"), ("7", "One Digit"))),
            ("points beyond 16 bits", records(("40000", "Big"), ("-40000", "Small"),
                                             ("99999", "Huge"))),
            ("name of exactly 22 characters", records(("50", "N" * 22), ("60", "Next"))),
            ("last line without line end", b"10\r\nFirst\r\n20\r\nNo Line End"),
            ("extra empty line at the end", records(("10", "Only")) + "\r\n"),
            ("lone line feeds", b"30\nUnix Lines\n40\nSecond\n"),
            ("end-of-data mark", b"10\r\nBefore\r\n\x1a20\r\nAfter\r\n"),
            ("empty file", b""),
        )
        for label, data in cases:
            with self.subTest(label):
                self.run_standings(data, fame=data)

    def test_shifted_records(self):
        # The documented read sizes decide where records begin.
        self.run_standings(records(("1234567", "Shifted"), ("20", "After")))
        rows = self.plain_rows()
        self.assertEqual([r[9:32].rstrip() for r in rows], [b"7", b"d", b"After"])
        self.assertEqual([r[36:42] for r in rows], [b"123456", b"Shifte", b"20    "])
        self.run_standings(records(("50", "A Name Of Thirty Characters..."), ("60", "Next")))
        rows = self.plain_rows()
        self.assertEqual([r[9:32].rstrip() for r in rows],
                         [b"A Name Of Thirty Charac", b".", b"Next"])
        self.assertEqual([r[36:42] for r in rows], [b"50    ", b"ters..", b"60    "])

    def test_four_digit_positions(self):
        data = records(*[(str(n % 300), f"Player {n}") for n in range(1, 1003)])
        self.run_standings(data)
        rows = self.plain_rows()
        self.assertEqual(len(rows), 1002)
        self.assertEqual(rows[998][:8], "├─┤ 999│".encode("cp437"))
        self.assertEqual(rows[999][:9], "├─┤ 1000│".encode("cp437"))
        self.assertEqual(len(rows[1001]), 76)


class SparseStandings(StandingsCase):
    def test_a_hole_ends_the_listing(self):
        # truncate -s 200M: the file's end is a hole, read as NUL bytes; the
        # listing ends at the first line holding one and reads no further.
        board = be.Board()
        self.addCleanup(board.close)
        board.config()
        board.source("kdv.cfg", be.FULL_KDV, age=be.STALE * 2)
        data = {"winners.kdv": records(("120", "Ada"), ("45", "Bo")), "winners.top": b""}
        for name, head in data.items():
            board.source(name, head)
            os.truncate(board.box.path("C", "KDV/" + name), 200 << 20)
        log_dir = tempfile.mkdtemp(prefix="zentu-e2e-log-")
        self.addCleanup(shutil.rmtree, log_dir, True)
        log = os.path.join(log_dir, "zentu.log")
        run = board.run(env={"ZENTU_LOG": harness.windows_path(log) if harness.WINE else log})
        self.assertEqual((run.code, run.stdout), (0, BANNER))
        step = board.settings()["promotion_step"]
        for output, kind, source in (("ranks_ansi", be.KIND_RANKS, "winners.kdv"),
                                     ("ranks_plain", be.KIND_RANKS, "winners.kdv"),
                                     ("fame_ansi", be.KIND_HALL_OF_FAME, "winners.top"),
                                     ("fame_plain", be.KIND_HALL_OF_FAME, "winners.top")):
            with self.subTest(output=output):
                version = be.PLAIN if output.endswith("plain") else be.ANSI
                be.assert_bulletin(self, board.read(be.DEFAULT_FILES[output]),
                                   be.standings_bulletin(version, kind, board.cfg, data[source],
                                                         step), run)
        with open(log, "rb") as f:
            texts = [line.split(b"] ", 1)[1].decode() for line in f.read().splitlines()]
        rest = "; the rest of the file is not read"
        self.assertIn("listing winners.kdv: ends at record 3, which holds a NUL byte" + rest,
                      texts)
        self.assertIn("listing winners.top: ends at record 1, which holds a NUL byte" + rest,
                      texts)


if __name__ == "__main__":
    unittest.main()
