"""The closing note appended at the end of every complete run."""
import unittest

import bulletin_expect as be
from harness import BANNER, FAILED

NOTE = be.DEFAULT_FILES["note"]


class ClosingNote(unittest.TestCase):
    def new_board(self, config_lines=None, final_line_end=True):
        """A board whose sources are all stale, so that only the note is written."""
        self.board = be.Board()
        self.addCleanup(self.board.close)
        self.board.config(config_lines, final_line_end=final_line_end)
        self.board.all_sources(age=be.STALE)
        return self.board

    def run_ok(self):
        run = self.board.run()
        self.assertEqual(run.code, 0, run.stdout)
        self.assertEqual(run.stdout, BANNER)
        return run

    def test_note_texts(self):
        base = list(be.DEFAULT_CONFIG)
        cases = (
            # label, configuration lines, last line end, note after two runs
            ("two runs, two lines", base, True, b"Back from the game.\r\n" * 2),
            ("empty line 5", base[:4] + [""] + base[5:], True, b"\r\n\r\n"),
            ("line 5 last, without line end", base[:5], False, b"Back from the game." * 2),
            ("line 5 missing", base[:4], True, b""),
            ("29 characters cut to 28", base[:4] + ["N" * 20 + "123456789"] + base[5:], True,
             ("N" * 20 + "12345678\r\n").encode() * 2),
        )
        for label, lines, final_line_end, note in cases:
            with self.subTest(label):
                board = self.new_board(lines, final_line_end)
                self.assertFalse(board.exists(NOTE))
                self.run_ok()
                self.run_ok()
                self.assertEqual(board.read(NOTE), note)
                self.assertEqual(board.listing("C", "BBS/TEXT"), ["DOOR.TXT"])

    def test_existing_note_file_grows(self):
        board = self.new_board()
        board.box.write("C", "BBS/TEXT/door.txt", b"Earlier text\r\nwithout end")
        self.run_ok()
        self.assertEqual(board.read("BBS/TEXT/door.txt"),
                         b"Earlier text\r\nwithout endBack from the game.\r\n")
        self.assertEqual(board.listing("C", "BBS/TEXT"), ["door.txt"])

    def test_note_after_rebuilt_bulletins(self):
        board = self.new_board()
        board.all_sources()
        run = self.run_ok()
        self.assertEqual(board.read(NOTE), b"Back from the game.\r\n")
        for output in ("info_ansi", "ranks_plain", "fame_ansi"):
            be.assert_bulletin(self, board.read(be.DEFAULT_FILES[output]),
                               board.expected(output), run)

    def test_note_path_that_cannot_be_entered(self):
        # Everything before the note is written; the note is not.
        lines = list(be.DEFAULT_CONFIG)
        lines[3] = "C:\\BBS\\GONE\\DOOR.TXT"
        board = self.new_board(lines)
        board.all_sources()
        run = board.run()
        self.assertEqual(run.code, FAILED)
        self.assertEqual(run.stdout, BANNER + be.ERROR_PATH)
        for output in ("info_ansi", "info_plain", "ranks_plain", "ranks_ansi",
                       "fame_plain", "fame_ansi"):
            with self.subTest(output=output):
                be.assert_bulletin(self, board.read(be.DEFAULT_FILES[output]),
                                   board.expected(output), run)
        self.assertEqual(board.listing("C", "BBS/TEXT"), [])
        self.assertFalse(board.exists("BBS/GONE"))


if __name__ == "__main__":
    unittest.main()
