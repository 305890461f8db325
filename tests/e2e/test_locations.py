"""Locations: the game path's drive and directory, the caller's starting
location and its restore, and the drive map itself."""
import os
import shutil
import unittest

from harness import (BANNER, FAILED, MSG_BAD_PATH, MSG_NO_CWD, MSG_NO_RESTORE, UNSET, WINE,
                     E2ETest, door_sys, windows_path)

CALLER = ["/C", "38400", "1", "60", "Ann", "Lee", "*M"]
WORDS = [v.encode() for v in CALLER]


class GamePath(E2ETest):
    drives = "ABCD"

    def setUp(self):
        super().setUp()
        self.sb.mkdir("C", "BBS")
        self.sb.mkdir("D", "NODE")

    def check_ran(self, path, start, record_dir, cwd):
        """path started the stand-in found in record_dir, in directory cwd."""
        r = self.zentu([path] + CALLER, cwd=start)
        self.assertEqual(r.stdout, BANNER)
        self.assertEqual(r.code, FAILED)
        where, run = self.sole_run()
        self.assertEqual(where, self.host(*record_dir))
        self.assertRun(run, cwd, WORDS)

    def check_refused(self, path, start, message):
        before = self.sb.tree()
        r = self.zentu([path] + CALLER, cwd=start)
        self.assertEqual(r.stdout, BANNER + message)
        self.assertEqual(r.code, FAILED)
        self.assertNoRun()
        self.assertEqual(self.sb.tree(), before)

    def test_drive_prefix(self):
        # A: and B: are no drive prefix: the drive stays C:, where the game's
        # directory is entered, while the program file is still found on A:
        # or B:. A path without a drive goes to C: as well.
        for letter in "ABCD":
            self.sb.install_game(letter, "KDV/GAME.EXE")
        cases = [
            ("C:\\KDV\\GAME.EXE", ("C", "KDV"), ("C", "KDV")),
            ("c:\\kdv\\game.exe", ("C", "KDV"), ("C", "KDV")),
            ("d:\\KDV\\GAME.EXE", ("D", "KDV"), ("D", "KDV")),
            ("A:\\KDV\\GAME.EXE", ("A", "KDV"), ("C", "KDV")),
            ("b:\\KDV\\GAME.EXE", ("B", "KDV"), ("C", "KDV")),
            ("\\KDV\\GAME.EXE", ("C", "KDV"), ("C", "KDV")),
            ("C:/KDV/GAME.EXE", ("C", "KDV"), ("C", "KDV")),
        ]
        for path, record_dir, cwd in cases:
            with self.subTest(path=path):
                self.check_ran(path, ("D", "NODE"), record_dir, cwd)

    def test_unmapped_drive_prefix_is_an_incorrect_path(self):
        # E: is not mapped: the run does not stay on the starting drive D:,
        # whether \KDV is there or only on C:.
        self.sb.install_game("D", "KDV/GAME.EXE")
        self.check_refused("E:\\KDV\\GAME.EXE", ("D", "NODE"), MSG_BAD_PATH)
        shutil.rmtree(self.sb.path("D", "KDV"))
        self.sb.install_game("C", "KDV/GAME.EXE")
        self.check_refused("E:\\KDV\\GAME.EXE", ("D", "NODE"), MSG_BAD_PATH)

    def test_relative_path_is_taken_twice(self):
        self.sb.install_game("C", "BBS/KDV/GAME.EXE")
        self.sb.install_game("C", "BBS/KDV/KDV/GAME.EXE")
        self.check_ran("KDV\\GAME.EXE", ("C", "BBS"), ("C", "BBS/KDV/KDV"), ("C", "BBS/KDV"))

    def test_case_blind_lookup(self):
        self.sb.install_game("C", "KDV/game.exe")
        self.sb.install_game("C", "Games/Kdv/Game.Exe")
        self.sb.install_game("C", "TWO/Dir/GAME.EXE")
        self.sb.install_game("C", "TWO/dir/GAME.EXE")
        cases = [
            ("C:\\kdv\\GAME.EXE", ("C", "KDV")),
            ("C:\\GAMES\\KDV\\game.exe", ("C", "Games/Kdv")),
            ("C:\\two\\dir\\game.exe", ("C", "TWO/dir")),   # the exact name first
            ("C:\\two\\DIR\\game.exe", ("C", "TWO/Dir")),   # else the first in byte order
        ]
        for path, where in cases:
            with self.subTest(path=path):
                self.check_ran(path, ("C", "BBS"), where, where)

    def test_directory_part_of_129_characters(self):
        self.sb.install_game("C", "A" * 127 + "/GAME.EXE")
        self.check_ran("C:\\" + "A" * 127 + "\\GAME.EXE", ("C", "BBS"),
                       ("C", "A" * 127), ("C", "A" * 127))

    def test_paths_that_cannot_be_entered(self):
        for rel in ("GAME", "GAME.EXE", "BBS/GAME", "BBS/GAME.EXE"):
            self.sb.install_game("C", rel)
        self.sb.install_game("C", "KDV/SUB/GAME.EXE")
        self.sb.install_game("C", "A" * 130 + "/GAME.EXE")
        cases = [
            "C:\\GAME",                  # in a root directory
            "C:\\GAME.EXE",
            "GAME",                      # no directory at all
            "GAME.EXE",
            "C:GAME.EXE",
            "C:",
            "C:\\NOWHERE\\GAME.EXE",      # no such directory
            "C:\\KDV/SUB/GAME.EXE",       # cut at its only backslash: nothing left
            "C:\\" + "A" * 130 + "\\GAME.EXE",  # directory part of 131 characters
        ]
        for path in cases:
            with self.subTest(path=path):
                self.check_refused(path, ("C", "BBS"), MSG_BAD_PATH)


class StartingLocation(E2ETest):
    drives = "CD"

    def setUp(self):
        super().setUp()
        self.sb.install_game("C", "KDV/GAME.EXE")

    @unittest.skipIf(WINE, "on Windows a directory that a process has as its current directory "
                     "cannot be removed, and under wine start.exe keeps the run's start directory")
    def test_game_removes_starting_directory(self):
        cases = [
            (("C", "BBS/NODE1"), "rmdir ../BBS/NODE1"),
            (("D", "NODE"), "rmdir " + self.sb.path("D", "NODE")),
        ]
        for start, control in cases:
            with self.subTest(start=start):
                self.sb.write(start[0], start[1] + "/DOOR.SYS", door_sys())
                with open(self.sb.path("C", "KDV/standin.ctl"), "w") as f:
                    f.write(control + "\n")
                r = self.zentu(["C:\\KDV\\GAME.EXE", "/C"], cwd=start)
                self.assertEqual(r.stdout, BANNER + MSG_NO_RESTORE)
                self.assertEqual(r.code, 3)
                self.assertFalse(self.sb.exists(*start))
                _where, run = self.sole_run()
                self.assertRun(run, ("C", "KDV"), [b"/C", b"38400", b"1", b"60", b"John", b"Smith"])

    def test_starting_directory_outside_every_drive(self):
        # The run keeps it as a host directory: the drop file is found there
        # and the run returns there (a failed return would be exit code 3).
        outside = os.path.join(self.sb.root, "elsewhere")
        os.makedirs(outside)
        with open(os.path.join(outside, "DOOR.SYS"), "wb") as f:
            f.write(door_sys())
        cases = [
            (["C:\\KDV\\GAME.EXE", "/C"], [b"/C", b"38400", b"1", b"60", b"John", b"Smith"]),
            (["C:\\KDV\\GAME.EXE"] + CALLER, WORDS),
        ]
        for args, words in cases:
            with self.subTest(n=len(args)):
                before = self.sb.tree()
                r = self.zentu(args, cwd=outside)
                self.assertEqual(r.stdout, BANNER)
                self.assertEqual(r.code, FAILED)
                _where, run = self.sole_run()
                self.assertRun(run, ("C", "KDV"), words)
                self.assertEqual(self.sb.tree(), before)

    def test_starting_directory_of_143_characters_at_most(self):
        # C:\ and 140 characters is the longest that can be saved.
        rel = "D" * 100 + "/" + "E" * 39
        self.sb.mkdir("C", rel)
        self.sb.mkdir("C", rel + "E")
        r = self.zentu(["C:\\KDV\\GAME.EXE"] + CALLER, cwd=("C", rel))
        self.assertEqual(r.stdout, BANNER)
        self.assertEqual(r.code, FAILED)
        _where, run = self.sole_run()
        self.assertRun(run, ("C", "KDV"), WORDS)
        r = self.zentu(["C:\\KDV\\GAME.EXE"] + CALLER, cwd=("C", rel + "E"))
        self.assertEqual(r.stdout, BANNER + MSG_NO_CWD)
        self.assertEqual(r.code, 2)
        self.assertNoRun()


class DriveMap(E2ETest):
    drives = "CD"

    def setUp(self):
        super().setUp()
        self.sb.install_game("C", "KDV/GAME.EXE")
        self.sb.mkdir("C", "BBS")

    def test_malformed_map_stops_the_run(self):
        c, d = self.sb.spelled(self.sb.path("C")), self.sb.spelled(self.sb.path("D"))
        self.sb.write("D", "FILE", "x")
        cases = [
            "C" + c,                                # no "="
            f"C={c},D",                             # no "=" in the second entry
            f"C={c},1={d}",                         # not a letter
            f"C={c},c={d}",                         # C twice
            f"C={c},D=d/relative",                  # relative directory
            f"C={c},D={self.sb.spelled(self.sb.path('D'), 'NONE')}",  # missing directory
            f"C={c},D={self.sb.spelled(self.sb.path('D'), 'FILE')}",  # a file, no directory
        ]
        for drives in cases:
            with self.subTest(drives=drives):
                before = self.sb.tree()
                r = self.zentu(["C:\\KDV\\GAME.EXE"] + CALLER, cwd=("C", "BBS"), drives=drives)
                self.assertEqual(r.code, 2)
                self.assertTrue(r.stdout.startswith(BANNER), r.stdout)
                line = r.stdout[len(BANNER):]
                self.assertTrue(line.endswith(b"\n"), line)
                self.assertNotIn(b"\n", line[:-1])
                self.assertIn(b"ZENTU_DRIVES", line)
                self.assertNoRun()
                self.assertEqual(self.sb.tree(), before)

    def test_unset_or_empty_map_is_the_host_root(self):
        # Drive C: is then the host's root: the game's host path is its path.
        # On Windows the drives are the system's own: wine shows the host's
        # root as Z:.
        real = os.path.realpath(self.sb.path("C", "KDV"))
        if WINE:
            dos = windows_path(real) + "\\GAME.EXE"
            cases = ((UNSET, dos), ("", dos), (UNSET, dos.lower()))
        else:
            dos = "C:" + real.replace("/", "\\") + "\\GAME.EXE"
            cases = ((UNSET, real + "/GAME.EXE"), ("", real + "/GAME.EXE"), (UNSET, dos))
        for drives, path in cases:
            with self.subTest(drives="unset" if drives is UNSET else drives, path=path):
                r = self.zentu([path] + CALLER, cwd=("C", "BBS"), drives=drives)
                self.assertEqual(r.stdout, BANNER)
                self.assertEqual(r.code, FAILED)
                _where, run = self.sole_run()
                self.assertRun(run, ("C", "KDV"), WORDS)


if __name__ == "__main__":
    unittest.main()
