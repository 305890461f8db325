"""Starting the game: its argv, its working directory, which file is started,
the length of its command tail, a run without "zentu.cfg", and on Windows a
batch file as the game or the runner (cmd.exe reads its command line)."""
import os
import re
import subprocess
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
            # A word of the caller's that begins with - or / begins with _.
            ([GAME, "/C"], [b"/C", b"38400", b"1", b"60", b"Bob;", b"rm", b"_rf", b"~", b"$(id)"]),
            ([GAME, "/C", "38400", "1", "60", "Bob; rm -rf ~ $(touch made) `touch tick`",
              "|touch pipe >out &", "*"],
             [b"/C", b"38400", b"1", b"60", b"Bob;", b"rm", b"_rf", b"~", b"$(touch",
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


# A headerless .com (mov ah,4Ch; int 21h): a DOS program, for the runner.
TINY_COM = b"\xb4\x4c\xcd\x21"
# The masked forms of what a caller's name would have cmd.exe do.
BATCH_PASSED_OVER = "a batch file whose path holds %, ! or a double quote"


def shown(host_path):
    """A host path as the Windows host shows it under wine."""
    return harness.WINE_ROOT_DRIVE + os.path.realpath(host_path)


def log_events(path):
    """The texts of the log's "game:" lines, without time and process."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    events = [re.sub(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d zentu\[\d+\] ", "", l) for l in lines]
    return [e for e in events if e.startswith("game:")]


@unittest.skipUnless(harness.WINE, "cmd.exe and its batch files are Windows'; on Linux a .bat "
                                   "is a file like any other, started only when it is a program")
class BatchFile(Launch):
    """A batch file started as the game, or found on PATH through PATHEXT as
    the runner: cmd.exe reads its command line, so a caller's value must not
    become a command there. The batch files hand their words on to the
    stand-in game, which records them (its words split as a DOS runtime
    splits them, and its command tail as it stands)."""

    def setUp(self):
        super().setUp()
        self.log = os.path.join(self.sb.root, "zentu.log")
        self.env = {"ZENTU_LOG": harness.windows_path(self.sb.root) + "\\zentu.log"}
        # cmd.exe's C: under wine is the prefix's own drive.
        self.prefix_c = os.path.join(harness.run_env()["WINEPREFIX"], "drive_c")
        self.addCleanup(self.remove_pwned)

    def remove_pwned(self):
        for where in (self.prefix_c, self.sb.path("C")):
            p = os.path.join(where, "pwned.txt")
            if os.path.exists(p):
                os.remove(p)

    def handing_on(self, letter, rel, stand_in):
        """A batch file at rel that starts the stand-in at stand_in with its words."""
        game = self.sb.install_game(letter, stand_in)
        self.sb.write(letter, rel, b'@"' + harness.windows_path(game).encode() + b'" %*\r\n')
        return self.sb.path(letter, rel)

    def assertNothingMade(self, before):
        after = self.sb.tree()
        after.pop(os.path.relpath(self.log, self.sb.root), None)
        before.pop(os.path.relpath(self.log, self.sb.root), None)
        self.assertEqual(sorted(set(after) - set(before)), [], "a caller's command ran")
        self.assertFalse(os.path.exists(os.path.join(self.prefix_c, "pwned.txt")),
                         "a caller's command ran")

    def test_batch_game_gets_an_inert_tail(self):
        bat = self.handing_on("C", "KDV/KDV.BAT", "KDV/GAME.EXE")
        cases = [
            # A DOOR.SYS name, and one with quotes, in the command-line form.
            (["C:\\KDV\\KDV.BAT", "/C"], {10: "John & echo PWNED > C:\\pwned.txt"},
             [b"/C", b"38400", b"1", b"60", b"John", b"_", b"echo", b"PWNED", b"_",
              b"C:\\pwned.txt"]),
            (["C:\\KDV\\kdv.bat", "/C", "38400", "1", "60", 'Ann" & echo PWNED > pwned.txt & "',
              "%PATH%", "(a)^|b<c!x!"], None,
             [b"/C", b"38400", b"1", b"60", b"Ann_", b"_", b"echo", b"PWNED", b"_", b"pwned.txt",
              b"_", b"_", b"_PATH_", b"_a___b_c_x_"]),
        ]
        for args, door, words in cases:
            with self.subTest(args=args):
                if door is not None:
                    self.sb.write("C", "BBS/NODE1/DOOR.SYS", door_sys(door))
                before = self.sb.tree()
                r = self.zentu(args, cwd=START, env=self.env)
                self.assertEqual(r.stdout, BANNER)
                self.assertEqual(r.code, 4)  # no zentu.cfg here
                _where, run = self.sole_run()
                self.assertRun(run, GAME_DIR, words)
                self.assertNothingMade(before)
                if door is not None:
                    self.sb.remove("C", "BBS/NODE1/DOOR.SYS")
        # The log shows the words as passed.
        self.assertIn(f"game: started {shown(bat)} as a batch file with arguments "
                      '"/C" "38400" "1" "60" "Ann_" "_" "echo" "PWNED" "_" "pwned.txt" "_" "_" '
                      '"_PATH_" "_a___b_c_x_"', log_events(self.log))

    def test_check_names_the_batch_file_and_its_words(self):
        bat = self.handing_on("C", "KDV/KDV.BAT", "KDV/GAME.EXE")
        r = self.zentu(["--check", "C:\\KDV\\KDV.BAT", "/C", "38400", "1", "60", "John", "&",
                        "echo>x"], cwd=START)
        lines = r.stdout.decode("latin-1").splitlines()
        self.assertIn('the game would receive: "/C" "38400" "1" "60" "John" "_" "echo_x"', lines)
        self.assertIn(f"  candidate {shown(bat)}: a batch file, can be started", lines)
        self.assertFalse([l for l in lines if l.startswith("PROBLEM: the game")], lines)
        self.assertNoRun()

    def test_batch_file_whose_path_holds_a_percent_sign_is_passed_over(self):
        bat = self.handing_on("C", "100%/KDV.BAT", "100%/GAME.EXE")
        r = self.zentu(["C:\\100%\\KDV.BAT"] + CALLER, cwd=START, env=self.env)
        self.assertEqual(r.stdout, BANNER)
        self.assertNoRun()
        self.assertEqual(log_events(self.log)[0],
                         f"game: candidate {shown(bat)} passed over: {BATCH_PASSED_OVER}")
        r = self.zentu(["--check", "C:\\100%\\KDV.BAT"] + CALLER, cwd=START)
        lines = r.stdout.decode("latin-1").splitlines()
        self.assertIn(f"  candidate {shown(bat)}: a batch file, its path holds %, ! or a "
                      "double quote", lines)
        self.assertIn('PROBLEM: the game cannot be started: no candidate of "C:\\100%\\KDV.BAT" '
                      "can be started", lines)

    def test_runner_found_through_pathext_is_a_batch_file(self):
        # KDV.COM is a DOS program; the runner "dosbox" is bin\dosbox.bat.
        self.sb.write("C", "KDV/KDV.COM", TINY_COM)
        runner = self.handing_on("C", "BIN/dosbox.bat", "BIN/EMU.EXE")
        self.sb.write("C", "BBS/NODE1/DOOR.SYS",
                      door_sys({10: 'Ann" & echo PWNED > C:\\pwned.txt & "'}))
        env = dict(self.env, WINEPATH=harness.windows_path(self.sb.path("C", "BIN")),
                   ZENTU_RUNNER='dosbox -c "{program}{tail}" -c exit')
        before = self.sb.tree()
        r = self.zentu(["C:\\KDV\\KDV", "/C"], cwd=START, env=env)
        self.assertEqual(r.stdout, BANNER)
        word = "KDV.COM /C 38400 1 60 Ann_ _ echo PWNED _ C:\\pwned.txt _ _  "
        where, run = self.sole_run()
        self.assertEqual(where, self.host("C", "BIN"))
        # cmd.exe hands on the words as it got them: the one holding the tail
        # in quotes, which no quote from the caller has ended.
        self.assertEqual(run["tail"], b' -c "' + word.encode() + b'" -c exit')
        self.assertEqual(run["cwd"], self.host("C", "KDV"))
        self.assertNothingMade(before)
        events = log_events(self.log)
        self.assertIn(f"game: started runner {shown(runner)} as a batch file with arguments "
                      f'"-c" "{word.replace(chr(92) + "x", chr(92) + "x5cx")}" '
                      '"-c" "exit"', events)
        r = self.zentu(["--check", "C:\\KDV\\KDV", "/C"], cwd=START, env=env)
        lines = r.stdout.decode("latin-1").splitlines()
        self.assertIn(f'    runner, a batch file: "{shown(runner)}" "-c" "{word}" "-c" "exit"', lines)
        # A word of its template that cmd.exe would expand starts nothing.
        env["ZENTU_RUNNER"] = 'dosbox -c "mount c \\"{dir}\\"" -c "{program}{tail}"'
        r = self.zentu(["C:\\KDV\\KDV", "/C"], cwd=START, env=env)
        self.assertEqual(r.stdout, BANNER)
        self.assertNoRun()
        self.assertTrue(log_events(self.log)[-1].endswith(
            ", not started: Holds %, ! or a double quote, which a batch file's command line "
            "cannot carry"), log_events(self.log)[-1])
        r = self.zentu(["--check", "C:\\KDV\\KDV", "/C"], cwd=START, env=env)
        self.assertIn(f'PROBLEM: the game cannot be started: the runner "{shown(runner)}": Holds %, '
                      "! or a double quote, which a batch file's command line cannot carry",
                      r.stdout.decode("latin-1").splitlines())


def japanese_locale(root):
    """LOCPATH for a ja_JP.UTF-8 locale made below root, or None: wine takes
    the ANSI code page of a program (932 for it) from the locale."""
    where = os.path.join(root, "locale")
    os.makedirs(where, exist_ok=True)
    try:
        subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8",
                        os.path.join(where, "ja_JP.UTF-8")],
                       capture_output=True, timeout=120, check=True)
    except (OSError, subprocess.SubprocessError):
        return None
    return where


@unittest.skipUnless(harness.WINE and harness.RUNNER_PROBE,
                     "an ANSI runner's command line in code page 932: the Windows build's, under "
                     "wine (ZENTU_RUNNER_PROBE)")
class AnsiRunner(Launch):
    """A runner that is an ANSI program (DOSBox is one) gets its command
    line in the system's ANSI code page. On code page 932 U+00A5 YEN SIGN
    (code page 437's 0x9D) becomes a backslash, which before a quote
    escapes it: a caller's name could end the runner's word and add
    options. The stand-in runner splits its command line as such a program
    does on code page 932, whatever code page wine gives zentu."""

    NAME = "Ann \u00a5\" -conf C:\\UPLOADS\\EVIL.CNF"

    def setUp(self):
        super().setUp()
        self.sb.write("C", "KDV/KDV.COM", TINY_COM)  # a DOS program: the runner's
        self.sb.write("C", "BBS/NODE1/DOOR.SYS", door_sys({10: self.NAME}))
        self.words = os.path.join(self.sb.root, "words")
        self.log = os.path.join(self.sb.root, "zentu.log")
        self.env = {
            "ZENTU_LOG": harness.windows_path(self.log),
            "ZENTU_RUNNER": f'"{harness.windows_path(harness.RUNNER_PROBE)}" words '
                            f'"{harness.windows_path(self.words)}" -c "{{program}}{{tail}}"'}

    def runner_words(self, env):
        if os.path.exists(self.words):
            os.remove(self.words)
        r = self.zentu(["C:\\KDV\\KDV", "/C"], cwd=START, env=env)
        self.assertEqual(r.stdout, BANNER)
        with open(self.words, "rb") as f:
            return f.read().decode("latin-1").split("\r\n")[:-1]

    def assertOneWord(self, words, name_shown):
        # "-c" and the program with its whole tail: the caller's name added
        # no word of its own.
        self.assertEqual(len(words), 2, words)
        self.assertEqual(words[0], "-c")
        self.assertTrue(words[1].startswith("KDV.COM /C "), words)
        self.assertTrue(words[1].rstrip(" ").endswith(" C:\\UPLOADS\\EVIL.CNF"), words)
        self.assertIn(name_shown, words[1])

    def test_a_quote_in_the_tail_ends_no_word(self):
        # Wine's default code page here is 1252, which has U+00A5: only the
        # quote is masked, and the stand-in's code page 932 makes U+00A5 a
        # backslash that now escapes nothing.
        words = self.runner_words(self.env)
        self.assertOneWord(words, "Ann \\_ ")
        self.assertFalse([e for e in log_events(self.log) if "ANSI code page" in e])

    def test_characters_the_ansi_code_page_would_change_are_masked(self):
        locale = japanese_locale(self.sb.root)
        if locale is None:
            self.skipTest("no ja_JP locale could be made (localedef and its sources)")
        env = dict(self.env, LOCPATH=locale, LC_ALL="ja_JP.UTF-8")
        words = self.runner_words(env)
        self.assertOneWord(words, "Ann __ ")
        note = ("1 character of the caller's made _ for the runner's command line: the ANSI code "
                "page 932 does not carry them as they are")
        self.assertIn("game: runner's {tail}: " + note, log_events(self.log))
        r = self.zentu(["--check", "C:\\KDV\\KDV", "/C"], cwd=START, env=env)
        self.assertIn("    runner's {tail}: " + note, r.stdout.decode("latin-1").splitlines())


if __name__ == "__main__":
    unittest.main()
