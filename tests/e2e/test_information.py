"""The information bulletin made from kdv.cfg, and the frame around it."""
import unittest

import bulletin_expect as be
from harness import BANNER


class InformationCase(unittest.TestCase):
    def new_board(self):
        self.board = be.Board()
        self.addCleanup(self.board.close)
        return self.board

    def run_information(self, kdv, cfg_lines=None):
        """A run in which only kdv.cfg is fresh; both information bulletins
        must come out as expected."""
        board = self.new_board()
        board.config(cfg_lines)
        board.source("kdv.cfg", kdv)
        run = board.run()
        self.assertEqual(run.code, 0, run.stdout)
        self.assertEqual(run.stdout, BANNER)
        for output in ("info_ansi", "info_plain"):
            with self.subTest(output=output):
                be.assert_bulletin(self, board.read(be.DEFAULT_FILES[output]),
                                   board.expected(output), run)
        return run

    def body_lines(self, output):
        """The body of a produced information bulletin, line by line as the
        file holds it (split at CR LF)."""
        data = self.board.read(be.DEFAULT_FILES[output])
        lines = data.split(b"\r\n")
        start = len(be.to_dos("".join(be.header(be.ANSI, be.KIND_INFORMATION,
                                                 self.board.cfg))).split(b"\r\n")) - 1
        return lines[start:]


class InformationBulletin(InformationCase):
    def test_every_value_empty(self):
        # A fresh kdv.cfg of two lines: every place keeps what the template
        # holds there; the ANSI lines show the stored 2, 1 and 2.
        self.run_information(["first line", "second line"])
        ansi = self.body_lines("info_ansi")
        self.assertIn(b"- Alive:  \x1b[1m2  \x1b[0m", ansi[2])
        self.assertIn(b"- Dead:   \x1b[1m1  \x1b[0m", ansi[3])
        self.assertIn(b"- Other:  \x1b[1m2  \x1b[0m", ansi[6])
        plain = self.body_lines("info_plain")
        self.assertEqual(plain[2][53:60], b"     po")

    def test_full_width_values(self):
        self.run_information(be.FULL_KDV)
        settings = self.board.settings()
        for field, _, width, *_ in be.SETTINGS:
            self.assertEqual(len(settings[field]), width, field)
        for version, output in ((be.ANSI, "info_ansi"), (be.PLAIN, "info_plain")):
            stored = ([line for line, _ in be.ANSI_INFO_BODY] if version == be.ANSI
                      else be.PLAIN_INFO_BODY)
            produced = self.body_lines(output)
            for number, line in enumerate(stored):
                self.assertEqual(len(produced[number]) + 1,
                                 len(line.encode("cp437")), (output, number + 1))
        plain = self.body_lines("info_plain")
        self.assertEqual(plain[12][31:42], "  103 │ Num".encode("cp437"))
        self.assertEqual(plain[8][24:38], b"  -28 points  ")

    def test_values_end_at_their_line_end(self):
        # A line holding only a digit (or nothing) gives that digit padded
        # with blanks to its field: every body line keeps its 75 columns.
        cases = (
            ("3-character value", 3, "7", "7  "),
            ("3-character value before another", 5, "7", "7  "),
            ("2-character value", 17, "7", "7 "),
            ("empty line", 26, "", "  "),
            ("right-hand value", 13, "7", "7 "),
        )
        for label, number, text, value in cases:
            with self.subTest(label):
                kdv = list(be.FULL_KDV)
                kdv[number - 1] = text
                self.run_information(kdv)
                field = next(f for f, n, *_ in be.SETTINGS if n == number)
                self.assertEqual(self.board.settings()[field], value)
                plain = self.body_lines("info_plain")
                for line in plain[:17]:
                    self.assertEqual(len(line.decode("cp437")), 75, line)

    def test_last_line_without_line_end(self):
        # kdv.cfg of 20 lines, the last one "9" with no line end: the value
        # is padded like any other; the fields of lines 21 to 34 stay empty.
        kdv = be.lines_to_file(be.FULL_KDV[:19] + ["9"], final_line_end=False)
        self.run_information(kdv)
        settings = self.board.settings()
        self.assertEqual(settings["points_6_players"], "9 ")
        self.assertEqual(settings["one_survivor_alive"], "")


class FrameNames(InformationCase):
    def test_names_of_every_length(self):
        base = list(be.DEFAULT_CONFIG)
        cases = (
            # label, configuration lines 2 and 3 (None: line 3 left out)
            ("fields filled exactly", "S" * 27, "O" * 23),
            ("49 + 29 characters", "Long System Name Of Exactly Forty-Nine Characters"
             + "The Sysop With 29 Characters.", None),
            ("sysop of 40 characters cut to 29", "Board", "A Sysop Whose Name Is Forty Chars Longer"),
            ("empty names", "", ""),
        )
        for label, system, sysop in cases:
            with self.subTest(label):
                cfg = base[:1] + [system] + ([sysop] if sysop is not None else []) + base[3:]
                self.run_information(be.FULL_KDV, cfg_lines=cfg)
                stored = self.board.cfg
                if label.startswith("49"):
                    self.assertEqual(len(stored.system_name), 49)
                    self.assertEqual(len(stored.sysop_name), 29)
                    self.assertEqual(stored.info_ansi_path, "C:\\BBS\\BULL\\INFO.ANS")
                if label.startswith("sysop"):
                    self.assertEqual(stored.sysop_name, "A Sysop Whose Name Is Forty C")
                # The plain System/SysOp line stays one line of 75 characters.
                plain = self.board.read(be.DEFAULT_FILES["info_plain"]).split(b"\r\n")
                self.assertEqual(len(plain[5]), 75)
                self.assertTrue(plain[5].startswith("├─┤  System:  ".encode("cp437")))

    def test_start_and_end_texts(self):
        base = list(be.DEFAULT_CONFIG[:11])
        cases = (
            # label, lines 12 and 13, last line end, file start, file end
            ("lines missing", [], True, "┌─┬", "─┘\r\n"),
            ("empty lines", ["", ""], True, "\r\n┌─┬", "─┘\r\n\r\n"),
            ("end text without line end", ["Welcome", "Bye"], False,
             "Welcome\r\n┌─┬", "─┘\r\nBye"),
        )
        for label, texts, final_line_end, start, end in cases:
            with self.subTest(label):
                board = self.new_board()
                board.config(base + texts, final_line_end=final_line_end)
                board.source("kdv.cfg", be.FULL_KDV)
                run = board.run()
                self.assertEqual(run.code, 0, run.stdout)
                for output in ("info_ansi", "info_plain"):
                    data = board.read(be.DEFAULT_FILES[output])
                    be.assert_bulletin(self, data, board.expected(output), run)
                plain = board.read(be.DEFAULT_FILES["info_plain"])
                self.assertTrue(plain.startswith(start.encode("cp437")), plain[:20])
                self.assertTrue(plain.endswith(end.encode("cp437")), plain[-20:])


if __name__ == "__main__":
    unittest.main()
