"""The caller's data, from DOOR.SYS or the command line, as the game gets it.

The game receives option, baud, port, time, first, last and extra as the
words of its command line; the stand-in records them.
"""
import os
import re
import shutil
import tempfile
import unittest

import harness
from harness import BANNER, FAILED, E2ETest, cp437, door_sys

GAME = "C:\\KDV\\GAME.EXE"
START = ("C", "BBS/NODE1")
GAME_DIR = ("C", "KDV")


class Intake(E2ETest):
    def setUp(self):
        super().setUp()
        self.sb.install_game("C", "KDV/GAME.EXE")
        self.sb.mkdir(*START)

    def game_args(self, args):
        """Run from the starting directory; the words the game got."""
        r = self.zentu(args, cwd=START)
        self.assertEqual(r.stdout, BANNER)
        self.assertEqual(r.code, FAILED, "no zentu.cfg in the game's directory")
        where, run = self.sole_run()
        self.assertEqual(where, self.host(*GAME_DIR))
        self.assertEqual(run["cwd"], self.host(*GAME_DIR))
        self.assertTrue(run["ended"])
        return run["args"]

    def drop_file(self, data, name="DOOR.SYS"):
        self.sb.write("C", "BBS/NODE1/" + name, data)

    def logged(self, args):
        """Run with a log outside the sandbox; the game's words and the
        log's texts without their stamps."""
        log_dir = tempfile.mkdtemp(prefix="zentu-e2e-log-")
        self.addCleanup(shutil.rmtree, log_dir, True)
        log = os.path.join(log_dir, "zentu.log")
        r = self.zentu(args, cwd=START,
                       env={"ZENTU_LOG": harness.windows_path(log) if harness.WINE else log})
        self.assertEqual(r.stdout, BANNER)
        _where, run = self.sole_run()
        with open(log, "rb") as f:
            lines = f.read().decode("utf-8").splitlines()
        return run["args"], [re.sub(r"^\S+ \S+ zentu\[\d+\] ", "", l) for l in lines]


class DropFile(Intake):
    FULL = [b"/C", b"38400", b"1", b"60", b"John", b"Smith"]

    def test_real_drop_files(self):
        cases = [
            ("DOOR.SYS", "COM1:", b"1"),
            ("door.sys", "COM0:", b"0"),
            ("Door.Sys", "COM1", b"1"),
            ("DOOR.SYS", "COM2:", b"2"),
        ]
        for name, line1, port in cases:
            with self.subTest(name=name, line1=line1):
                self.drop_file(door_sys({1: line1}), name)
                self.assertEqual(self.game_args([GAME, "/C"]),
                                 [b"/C", b"38400", port, b"60", b"John", b"Smith"])
                self.sb.remove("C", "BBS/NODE1/" + name)

    def test_third_and_fourth_arguments_change_nothing(self):
        self.drop_file(door_sys())
        for extra in (["9600"], ["9600", "2"]):
            with self.subTest(extra=extra):
                self.assertEqual(self.game_args([GAME, "/C"] + extra), self.FULL)

    def test_short_drop_files(self):
        whole, ten = door_sys(), door_sys(lines=10)
        ctrl_z_after_line_10 = ten + b"\x1a" + whole[len(ten):]
        cases = [
            # A missing baud, port or time before a later value is passed as
            # 0, so that the later values keep their places.
            ("empty", b"", [b"/C"]),
            ("4 lines", door_sys(lines=4), [b"/C", b"0", b"1"]),
            ("10 lines", door_sys(lines=10), [b"/C", b"38400", b"1", b"0", b"John", b"Smith"]),
            ("18 lines", door_sys(lines=18), [b"/C", b"38400", b"1", b"0", b"John", b"Smith"]),
            ("19 lines, no final line end", door_sys(lines=19, final_eol=False), self.FULL),
            ("line 1 of 3 characters", door_sys({1: "COM"}),
             [b"/C", b"38400", b"\n", b"60", b"John", b"Smith"]),
            ("line 1 of 2 characters", door_sys({1: "CO"}),
             [b"/C", b"38400", b"0", b"60", b"John", b"Smith"]),
            ("Ctrl-Z after line 10", ctrl_z_after_line_10,
             [b"/C", b"38400", b"1", b"0", b"John", b"Smith"]),
        ]
        for label, data, expected in cases:
            with self.subTest(label):
                self.drop_file(data)
                self.assertEqual(self.game_args([GAME, "/C"]), expected)

    def test_overlong_lines_are_cut_in_their_place(self):
        # Every line names its own number, so a field shows the line it came
        # from; the rest of an overlong line is skipped.
        def numbered(changes):
            lines = {n: f"L{n}" for n in range(2, 53)}
            lines[1] = "COM1:"
            lines.update(changes)
            return door_sys(lines)
        in_step = [b"/C", b"L5", b"1", b"L19", b"L10"]
        cases = [
            ("line 2 of 48", {2: "x" * 48}, in_step),
            ("line 2 of 49", {2: "x" * 49}, in_step),
            ("line 2 of 60", {2: "x" * 60}, in_step),
            ("line 1 of 60", {1: "COM3:" + "x" * 55}, [b"/C", b"L5", b"3", b"L19", b"L10"]),
            ("line 6 of 79", {6: "x" * 79}, in_step),
            ("line 10 of 79", {10: "N" * 79}, [b"/C", b"L5", b"1", b"L19", b"N" * 59]),
            ("line 19 of 300", {19: "7" * 300}, [b"/C", b"L5", b"1", b"7" * 7, b"L10"]),
        ]
        for label, changes, expected in cases:
            with self.subTest(label):
                self.drop_file(numbered(changes))
                self.assertEqual(self.game_args([GAME, "/C"]), expected)

    def test_a_callers_name_moves_no_value(self):
        # A Ctrl-Z inside a line is one of its bytes, and a name longer than
        # its read is cut there: time and port stay where they are.
        cases = [
            ("9999^Z", "9999\x1a", [b"/C", b"38400", b"1", b"60", b"9999\x1a"]),
            ("80 characters", "N" * 80, [b"/C", b"38400", b"1", b"60", b"N" * 59]),
            ("200 characters in words", "Ann " * 50,
             [b"/C", b"38400", b"1", b"60"] + [b"Ann"] * 15),
        ]
        for label, name, expected in cases:
            with self.subTest(label):
                self.drop_file(door_sys({10: name}))
                self.assertEqual(self.game_args([GAME, "/C"]), expected)

    def test_a_value_passed_as_zero_is_logged(self):
        self.drop_file(door_sys({1: "CO"}, lines=10))
        words, log = self.logged([GAME, "/C"])
        self.assertEqual(words, [b"/C", b"38400", b"0", b"0", b"John", b"Smith"])
        self.assertIn('caller: path "C:\\KDV\\GAME.EXE" option "/C" baud "38400" port "0" '
                      '(read "CO") time "0" (read "") first "John Smith" last "" extra ""', log)
        self.assertIn('caller: empty port, time passed as "0", so that the later values keep '
                      'their places', log)

    def test_values_longer_than_fields_are_cut(self):
        self.drop_file(door_sys({1: "COM12:", 5: "384001200", 10: "A" * 30 + " " + "B" * 40,
                                 19: "1234567890"}))
        self.assertEqual(self.game_args([GAME, "/CXY"]),
                         [b"/C", b"38400", b"1", b"1234567", b"A" * 30, b"B" * 28])

    def test_name_in_code_page_437(self):
        self.drop_file(door_sys({10: "Jürgen Ångström"}))
        self.assertEqual(self.game_args([GAME, "/C"]),
                         [b"/C", b"38400", b"1", b"60", cp437("Jürgen"), cp437("Ångström")])


class CallerWords(Intake):
    """A word of a caller's value that begins with - or / reaches the game
    with that byte as _, in both forms; option and extra stay as given."""

    def test_option_marks_are_masked(self):
        masked = ('masked first "-conf" as "_conf", first "/x/E.CFG" as "_x/E.CFG"')
        cases = [
            ("DOOR.SYS", "Ann -conf /x/E.CFG", [GAME, "/C"],
             [b"/C", b"38400", b"1", b"60", b"Ann", b"_conf", b"_x/E.CFG"], masked),
            ("DOOR.SYS", "Bob /X", [GAME, "/C"],
             [b"/C", b"38400", b"1", b"60", b"Bob", b"_X"], 'masked first "/X" as "_X"'),
            ("command line", None,
             [GAME, "/C", "38400", "1", "60", "Ann -conf /x/E.CFG", "Bob /X", "-M"],
             [b"/C", b"38400", b"1", b"60", b"Ann", b"_conf", b"_x/E.CFG", b"Bob", b"_X",
              b"-M"], masked + ', last "/X" as "_X"'),
        ]
        for form, name, args, expected, shown in cases:
            with self.subTest(form=form, name=name):
                if name is not None:
                    self.drop_file(door_sys({10: name}))
                words, log = self.logged(args)
                self.assertEqual(words, expected)
                caller = [l for l in log if l.startswith("caller: ")]
                self.assertEqual(len(caller), 1, log)
                self.assertTrue(caller[0].endswith(" " + shown), caller[0])
                # --check shows the same words, and the game's words masked.
                r = self.zentu(["--check"] + args, cwd=START)
                report = r.stdout.decode("utf-8").replace("\r\n", "\n").split("\n")
                self.assertIn("masked: " + shown[len("masked "):], report)
                receive = "the game would receive: " + " ".join(
                    '"' + w.decode() + '"' for w in expected)
                self.assertIn(receive, report)
                if name is not None:
                    self.sb.remove("C", "BBS/NODE1/DOOR.SYS")


class CommandLine(Intake):
    def setUp(self):
        super().setUp()
        # Present, and not looked at in this form.
        self.drop_file(door_sys({1: "COM2:", 5: "19200", 10: "Mary Major", 19: "15"}))

    def test_five_to_nine_arguments(self):
        # The markers of the usage text are plain values; the port holds one
        # character, so *P arrives as *.
        base = [GAME, "/C", "*B", "*P", "*T", "*F", "*L", "*M"]
        cases = [
            (5, [b"/C", b"*B", b"*", b"*T"]),
            (6, [b"/C", b"*B", b"*", b"*T", b"*F"]),
            (7, [b"/C", b"*B", b"*", b"*T", b"*F", b"*L"]),
            (8, [b"/C", b"*B", b"*", b"*T", b"*F", b"*L", b"*M"]),
            (9, [b"/C", b"*B", b"*", b"*T", b"*F", b"*L", b"*M"]),
        ]
        for n, expected in cases:
            with self.subTest(n=n):
                args = (base + ["ninth"])[:n]
                self.assertEqual(self.game_args(args), expected)

    def test_values_longer_than_fields_are_cut(self):
        base = ["/C", "38400", "1", "60", "Ann", "Lee", "*M"]
        cases = [
            (0, "/CXY", "/C"),
            (1, "1152000", "11520"),
            (2, "12", "1"),
            (3, "12345678", "1234567"),
            (4, "F" * 60, "F" * 59),
            (5, "L" * 30, "L" * 29),
            (6, "X" * 30, "X" * 29),
        ]
        for i, given, kept in cases:
            with self.subTest(field=i):
                values = list(base)
                values[i] = given
                expected = [v.encode() for v in base]
                expected[i] = kept.encode()
                self.assertEqual(self.game_args([GAME] + values), expected)


if __name__ == "__main__":
    unittest.main()
