"""Whole runs: reading zentu.cfg, the outputs it switches off, the paths it
names, and which sources are fresh enough to be rebuilt."""
import unittest

import bulletin_expect as be
from harness import BANNER, FAILED

BULLETINS = ("info_ansi", "info_plain", "ranks_plain", "ranks_ansi", "fame_plain", "fame_ansi")


class BoardCase(unittest.TestCase):
    drives = "C"

    def setUp(self):
        self.new_board()

    def new_board(self):
        """A new board for this test (or for the next case of a table)."""
        self.board = be.Board(self.drives)
        self.addCleanup(self.board.close)
        return self.board

    def assert_clean_end(self, run, message=b"", code=0):
        self.assertEqual(run.code, code, run.stdout)
        self.assertEqual(run.stdout, BANNER + message)
        self.assertEqual(run.stderr, b"")

    def assert_outputs(self, run, written, untouched=None):
        """The outputs named in written hold their expected contents, every
        other default output is missing (or, for those in untouched, holds
        what it held before)."""
        untouched = untouched or {}
        for output, rel in be.DEFAULT_FILES.items():
            with self.subTest(output=output):
                if output in written:
                    data = self.board.read(rel)
                    if output == "note":
                        self.assertEqual(data, be.to_dos(self.board.cfg.note_text))
                    else:
                        be.assert_bulletin(self, data, self.board.expected(output), run)
                elif output in untouched:
                    self.assertEqual(self.board.read(rel), untouched[output])
                else:
                    self.assertFalse(self.board.exists(rel), rel)
        expected_names = {rel.split("/")[-1] for o, rel in be.DEFAULT_FILES.items()
                          if o in written or o in untouched}
        found = set(self.board.listing("C", "BBS/BULL") + self.board.listing("C", "BBS/TEXT"))
        self.assertEqual(found, expected_names, "stray files beside the outputs")


class ConfigurationFile(BoardCase):
    def test_missing_configuration_writes_nothing(self):
        self.board.all_sources()
        before = self.board.snapshot()
        run = self.board.run()
        self.assert_clean_end(run, code=FAILED)
        self.assertEqual(self.board.changes(before), [])

    def test_switched_off_forms(self):
        # Any path whose first two letters are N and O, in either case.
        for path in ("NO", "no", "No", "nO", "None", "NOTES.TXT", "north\\bull.ans"):
            with self.subTest(path=path):
                self.new_board()
                self.board.config_with(line_10=path)
                self.board.all_sources()
                run = self.board.run()
                self.assert_clean_end(run)
                self.assert_outputs(run, {"note", "info_ansi", "info_plain", "ranks_plain",
                                          "ranks_ansi", "fame_ansi"})

    def test_single_n_is_a_path(self):
        # "N" is not switched off: it is entered as a path, and cannot be.
        self.board.config_with(line_9="N")
        self.board.all_sources()
        before = self.board.snapshot()
        run = self.board.run()
        self.assert_clean_end(run, be.ERROR_PATH, FAILED)
        self.assertEqual(self.board.changes(before), [])

    def test_directory_that_cannot_be_entered(self):
        # Outputs are written in a fixed order; the run stops at the first
        # path whose directory is missing, and nothing after it is written.
        cases = (
            ("info_ansi", 9, set()),
            ("info_plain", 8, {"info_ansi"}),
            ("ranks_plain", 6, {"info_ansi", "info_plain"}),
        )
        for output, line, written in cases:
            with self.subTest(output=output):
                self.new_board()
                cfg = list(be.DEFAULT_CONFIG)
                cfg[line - 1] = "C:\\BBS\\NOWHERE\\" + be.DEFAULT_FILES[output].split("/")[-1]
                self.board.config(cfg)
                self.board.all_sources()
                run = self.board.run()
                self.assert_clean_end(run, be.ERROR_PATH, FAILED)
                self.assert_outputs(run, written)

    def test_empty_configuration_paths_are_entered(self):
        # An empty file leaves every path empty, which is not switched off:
        # the first bulletin's path cannot be entered.
        self.board.config(data=b"")
        self.board.all_sources()
        run = self.board.run()
        self.assert_clean_end(run, be.ERROR_PATH, FAILED)
        self.assert_outputs(run, set())


class OtherDrive(BoardCase):
    drives = "CD"

    def test_bulletins_and_note_on_another_drive(self):
        # Each kind of header at paths on D:, where an existing file of
        # another case is the one replaced.
        box = self.board.box
        box.mkdir("D", "BULL")
        box.write("D", "BULL/ranks.ans", b"an old ranks bulletin\r\n" * 50)
        cfg = list(be.DEFAULT_CONFIG)
        names = {}
        for output, line in be.OUTPUT_LINES.items():
            name = be.DEFAULT_FILES[output].split("/")[-1]
            cfg[line - 1] = ("D:\\BULL\\" if output != "note" else "d:\\bull\\") + name
            names[output] = name
        self.board.config(cfg)
        self.board.all_sources()
        run = self.board.run()
        self.assert_clean_end(run)
        for output in BULLETINS:
            with self.subTest(output=output):
                rel = "BULL/" + ("ranks.ans" if output == "ranks_ansi" else names[output])
                be.assert_bulletin(self, box.read("D", rel), self.board.expected(output), run)
        self.assertEqual(box.read("D", "BULL/DOOR.TXT"), b"Back from the game.\r\n")
        self.assertEqual(sorted(self.board.listing("D", "BULL")),
                         sorted(["ranks.ans", "DOOR.TXT"] + [names[o] for o in BULLETINS
                                                             if o != "ranks_ansi"]))
        self.assertEqual(self.board.listing("C", "BBS/BULL"), [])


class Freshness(BoardCase):
    def test_all_sources_fresh(self):
        self.board.config()
        self.board.all_sources()
        run = self.board.run()
        self.assert_clean_end(run)
        self.assert_outputs(run, set(be.DEFAULT_FILES))

    def test_sources_near_the_edge_are_fresh(self):
        self.board.config()
        self.board.all_sources(age=be.NEAR_EDGE)
        run = self.board.run()
        self.assert_clean_end(run)
        self.assert_outputs(run, set(be.DEFAULT_FILES))

    def test_stale_sources_leave_bulletins_alone(self):
        self.board.config()
        old = {}
        for output in BULLETINS:
            old[output] = f"last week's {output}\r\n".encode()
            self.board.box.write("C", be.DEFAULT_FILES[output], old[output], mtime=1_000_000)
        self.board.all_sources(age=be.STALE)
        before = self.board.snapshot()
        run = self.board.run()
        self.assert_clean_end(run)
        self.assert_outputs(run, {"note"}, untouched=old)
        # Only the note was written: the bulletins and their directory are
        # as they were, down to their times.
        self.assertEqual(self.board.changes(before), ["c/BBS/TEXT", "c/BBS/TEXT/DOOR.TXT"])

    def test_one_standings_file_fresh(self):
        for fresh, written in (("winners.kdv", {"ranks_ansi", "ranks_plain"}),
                               ("winners.top", {"fame_ansi", "fame_plain"})):
            with self.subTest(fresh=fresh):
                self.new_board()
                self.board.config()
                self.board.all_sources(age=be.STALE)
                self.board.source(fresh, self.board.read("KDV/" + fresh))
                run = self.board.run()
                self.assert_clean_end(run)
                self.assert_outputs(run, written | {"note"})

    def test_each_output_switched_off_alone(self):
        for output, line in be.OUTPUT_LINES.items():
            with self.subTest(output=output):
                self.new_board()
                cfg = list(be.DEFAULT_CONFIG)
                cfg[line - 1] = "NO"
                self.board.config(cfg)
                self.board.all_sources()
                run = self.board.run()
                self.assert_clean_end(run)
                self.assert_outputs(run, set(be.DEFAULT_FILES) - {output})


if __name__ == "__main__":
    unittest.main()
