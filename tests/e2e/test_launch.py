"""Starting the game: its argv, its working directory, which file is started,
the length of its command tail, and a run without "zentu.cfg"."""
import os
import unittest

import harness
from harness import BANNER, FAILED, E2ETest, door_sys

GAME = "C:\\KDV\\GAME.EXE"
START = ("C", "BBS/NODE1")
GAME_DIR = ("C", "KDV")
CALLER = ["/C", "38400", "1", "60", "Ann", "Lee", "*M"]


class Launch(E2ETest):
    def setUp(self):
        super().setUp()
        self.sb.mkdir(*START)

    def run_quiet(self, args):
        """A run that writes only the banner; without zentu.cfg it has failed."""
        r = self.zentu(args, cwd=START)
        self.assertEqual(r.stdout, BANNER)
        self.assertEqual(r.code, FAILED)
        return r


class GameCommandLine(Launch):
    def setUp(self):
        super().setUp()
        self.sb.install_game("C", "KDV/GAME.EXE")

    def game_args(self, args):
        self.run_quiet(args)
        where, run = self.sole_run()
        self.assertEqual(where, self.host(*GAME_DIR))
        self.assertEqual(run["cwd"], self.host(*GAME_DIR))
        self.assertTrue(run["ended"])
        return run["args"]

    def test_values_are_split_on_blanks(self):
        cases = [
            (["/C", "38400", "1", "60", "Mary Ann", "", ""],
             [b"/C", b"38400", b"1", b"60", b"Mary", b"Ann"]),
            (["/C", "", "", "60", "Ann", "Lee", "x"], [b"/C", b"60", b"Ann", b"Lee", b"x"]),
            (["", "", "", "", "", "", ""], []),
            (["/C", "38400", "1", "60", "  Ann  ", "  Lee", "x "],
             [b"/C", b"38400", b"1", b"60", b"Ann", b"Lee", b"x"]),
        ]
        for values, expected in cases:
            with self.subTest(values=values):
                self.assertEqual(self.game_args([GAME] + values), expected)

    def test_drop_file_name_arrives_as_two_words(self):
        self.sb.write("C", "BBS/NODE1/DOOR.SYS", door_sys())
        self.assertEqual(self.game_args([GAME, "/C"]),
                         [b"/C", b"38400", b"1", b"60", b"John", b"Smith"])

    def test_shell_characters_are_plain_words(self):
        # A shell, had one been used, would find HOME here and its files gone,
        # or new files made; the tree must come back as it was.
        home = self.sb.mkdir("C", "HOME")
        self.sb.write("C", "HOME/keep.txt", "keep")
        self.sb.write("C", "KDV/keep.txt", "keep")
        self.sb.write("C", "BBS/NODE1/DOOR.SYS", door_sys({10: "Bob; rm -rf ~ $(id)"}))
        cases = [
            ([GAME, "/C"], [b"/C", b"38400", b"1", b"60", b"Bob;", b"rm", b"-rf", b"~", b"$(id)"]),
            ([GAME, "/C", "38400", "1", "60", "Bob; rm -rf ~ $(touch made) `touch tick`",
              "|touch pipe >out &", "*"],
             [b"/C", b"38400", b"1", b"60", b"Bob;", b"rm", b"-rf", b"~", b"$(touch",
              b"made)", b"`touch", b"tick`", b"|touch", b"pipe", b">out", b"&", b"*"]),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                before = self.sb.tree()
                r = self.zentu(args, cwd=START, env={"HOME": home})
                self.assertEqual(r.stdout, BANNER)
                self.assertEqual(r.code, FAILED)
                _where, run = self.sole_run()
                self.assertEqual(run["args"], expected)
                self.assertEqual(self.sb.tree(), before)

    def test_command_tail_of_125_characters_at_most(self):
        # Seven blanks and 103 characters before the last value.
        values = ["/C", "38400", "1", "1234567", "F" * 59, "L" * 29]
        self.assertEqual(self.game_args([GAME] + values + ["X" * 15]),
                         [v.encode() for v in values] + [b"X" * 15])
        self.run_quiet([GAME] + values + ["X" * 16])
        self.assertNoRun()

    def test_path_cut_to_143_characters(self):
        rel = "A" * 60 + "/" + "B" * 60
        path = "C:\\" + rel.replace("/", "\\") + "\\" + "G" * 18
        self.assertEqual(len(path), 143)
        self.sb.install_game("C", rel + "/" + "G" * 18)
        for given in (path, path + "XXXXXXX"):
            with self.subTest(length=len(given)):
                r = self.zentu([given] + CALLER, cwd=START)
                self.assertEqual(r.stdout, BANNER)
                self.assertEqual(r.code, FAILED)
                where, run = self.sole_run()
                self.assertEqual(where, self.host("C", rel))
                self.assertRun(run, ("C", rel), [v.encode() for v in CALLER])

    def test_game_exit_code_is_not_looked_at(self):
        for code in (1, 7, 255):
            with self.subTest(code=code):
                with open(self.sb.path("C", "KDV/standin.ctl"), "w") as f:
                    f.write(f"exit {code}\n")
                self.game_args([GAME] + CALLER)

    def test_nothing_written_without_zentu_cfg(self):
        # The game plays a round; without "zentu.cfg" no bulletin or note follows.
        for name, text in (("kdv.cfg", "10\r\n"), ("winners.kdv", "120\r\nAnn Lee\r\n"),
                           ("winners.top", "300\r\nBob Ray\r\n")):
            self.sb.write("C", "KDV/" + name, text, mtime=1_000_000_000)
        with open(self.sb.path("C", "KDV/standin.ctl"), "w") as f:
            f.write("play\n")
        self.sb.write("C", "BBS/NODE1/DOOR.SYS", door_sys())
        before = self.sb.tree()
        self.game_args([GAME, "/C"])
        after = self.sb.tree()
        played = {os.path.join("c", "KDV", n) for n in ("kdv.cfg", "winners.kdv", "winners.top")}
        self.assertEqual(set(after), set(before))
        for name in after:
            if name not in played:
                self.assertEqual(after[name], before[name], name)
        self.assertEqual(self.sb.read("C", "KDV/winners.kdv"), b"123\r\nAnn Lee\r\n")


class GameFile(Launch):
    def test_missing_game(self):
        self.sb.mkdir("C", "KDV")
        for path in (GAME, "C:\\KDV\\GAME"):
            with self.subTest(path=path):
                self.run_quiet([path] + CALLER)
                self.assertNoRun()

    def test_program_file_candidates(self):
        # Without a dot in its name the game is GAME.com, else GAME.exe, else
        # GAME itself; a candidate that may not be executed is passed over.
        # "dud" runs and records nothing, "plain" is not executable.
        cases = [
            ("C:\\KDV\\GAME", {"GAME.com": "game"}, True),
            ("C:\\KDV\\GAME", {"GAME.COM": "game"}, True),
            ("C:\\KDV\\GAME", {"GAME.exe": "game"}, True),
            ("C:\\KDV\\GAME", {"game.EXE": "game"}, True),
            ("C:\\KDV\\GAME", {"GAME": "game"}, True),
            ("C:\\KDV\\GAME", {"GAME.com": "game", "GAME.exe": "dud", "GAME": "dud"}, True),
            ("C:\\KDV\\GAME", {"GAME.com": "dud", "GAME.exe": "game"}, False),
            ("C:\\KDV\\GAME", {"GAME.exe": "game", "GAME": "dud"}, True),
            ("C:\\KDV\\GAME", {"GAME.com": "plain", "GAME.exe": "game"}, True),
            ("C:\\KDV\\GAME", {"GAME.com": "plain", "GAME.exe": "plain", "GAME": "game"}, True),
            ("C:\\KDV\\GAME", {"GAME": "plain"}, False),
            ("C:\\KDV\\GAME.EXE", {"GAME.EXE.com": "game", "GAME.EXE.exe": "game"}, False),
        ]
        for path, files, runs in cases:
            with self.subTest(path=path, files=files):
                if harness.WINE and "plain" in files.values():
                    self.skipTest("Windows has no execute permission: a file of mode 0644 runs")
                kdv = self.sb.path("C", "KDV")
                if os.path.isdir(kdv):
                    for n in os.listdir(kdv):
                        os.remove(os.path.join(kdv, n))
                for name, kind in files.items():
                    rel = "KDV/" + name
                    if kind == "game":
                        self.sb.install_game("C", rel)
                    else:
                        self.sb.install_dud("C", rel, 0o755 if kind == "dud" else 0o644)
                self.run_quiet([path] + CALLER)
                if runs:
                    _where, run = self.sole_run()
                    self.assertRun(run, GAME_DIR, [v.encode() for v in CALLER])
                else:
                    self.assertNoRun()

    def test_dot_in_directory_name_only(self):
        self.sb.install_game("C", "KDV.DIR/GAME")
        self.run_quiet(["C:\\KDV.DIR\\GAME"] + CALLER)
        where, run = self.sole_run()
        self.assertEqual(where, self.host("C", "KDV.DIR"))
        self.assertRun(run, ("C", "KDV.DIR"), [v.encode() for v in CALLER])


if __name__ == "__main__":
    unittest.main()
