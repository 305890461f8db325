"""Wiring zentu into a real BBS: options, the drop file anywhere, DOOR32.SYS,
the log, --check, and the door command lines of four BBS packages.

The texts a sysop greps for are the interface, fixed here: the options'
output (zentu(1), OPTIONS and DIAGNOSTICS), every log line (zentu-sysop(7),
LOG) and every line of the --check report (zentu-sysop(7), CHECK).
"""
import calendar
import os
import re
import shutil
import subprocess
import time
import unittest

import bulletin_expect as be
import harness
from harness import BANNER, FAILED, LONG_USAGE, LONG_USAGE_REST, SHORT_USAGE, UNSET, E2ETest, door_sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")

GAME = "C:\\KDV\\GAME"
GAME_V = '"C:\\KDV\\GAME"'       # GAME as a log value
CALLER = ["/C", "38400", "1", "60", "Ann", "Lee", "*M"]

LOG_LINE = re.compile(rb"(\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d) zentu\[(\d+)\] (.*)")


def door32_sys(comm="2", baud="38400", name="Kim Park", minutes="59", end="\n"):
    """A DOOR32.SYS as Mystic writes it on Linux (LF line ends)."""
    lines = [comm, "0" if comm == "0" else "5", baud, "Mystic 1.12 A48", "3", name, "kim",
             "20", minutes, "1", "1"]
    return harness.cp437(end.join(lines) + end)


def unprivileged():
    """The prefix that runs a command as nobody when the tests run as root
    (root may write any directory), or None where that is impossible."""
    if os.geteuid() != 0:
        return []
    if shutil.which("setpriv") is None:
        return None
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def ended(status):
    """The game's end line; a quick game ends within a second of its start."""
    return re.compile(rf"^game: ended with exit status {status} after (0 seconds|1 second)$")


class Wiring(E2ETest):
    """Runs with a log; log texts come back without their stamps."""

    def setUp(self):
        super().setUp()
        self.logdir = os.path.join(self.sb.root, "log")
        os.makedirs(self.logdir)
        self.log = os.path.join(self.logdir, "zentu.log")

    def run_logged(self, args, cwd=("C", ""), drives=None, env=None, prefix=(), timeout=60):
        full_env = dict(os.environ, **harness.run_env())
        full_env.pop("ZENTU_DRIVES", None)
        if drives is not UNSET:
            full_env["ZENTU_DRIVES"] = self.sb.drive_map() if drives is None else drives
        full_env.update({"ZENTU_LOG": self.log, "TZ": "UTC"})
        if env:
            full_env.update(env)
        where = cwd if isinstance(cwd, str) else self.sb.path(*cwd)
        t0 = int(time.time())
        p = subprocess.run(list(prefix) + harness.program_command(args), cwd=where,
                           env=full_env, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=timeout)
        self.window = (t0, int(time.time()) + 1)
        self.assertEqual(p.stderr, b"", "the error stream must stay empty")
        out = p.stdout.replace(b"\r\n", b"\n") if harness.WINE else p.stdout
        return harness.Result(p.returncode, out, p.stderr)

    def log_texts(self):
        """The texts of the log lines, after checking every stamp: UTC time
        within the run, the same process id on every line."""
        self.assertTrue(os.path.exists(self.log), "the run writes its log")
        with open(self.log, "rb") as f:
            data = f.read()
        os.remove(self.log)
        self.assertTrue(data.endswith(b"\n"), data[-80:])
        texts, pids = [], set()
        for line in data[:-1].split(b"\n"):
            m = LOG_LINE.fullmatch(line)
            self.assertIsNotNone(m, f"not a log line: {line!r}")
            stamp = time.strptime(b" ".join(m.groups()[:6]).decode(), "%Y %m %d %H %M %S")
            when = calendar.timegm(stamp)   # the runs have TZ=UTC
            self.assertTrue(self.window[0] <= when <= self.window[1],
                            f"{line!r} outside the run's seconds {self.window}")
            pids.add(m.group(7))
            texts.append(m.group(8).decode("latin-1"))
        self.assertEqual(len(pids), 1, "one process writes one run's lines")
        return texts

    def assertLog(self, expected):
        """The log holds exactly these texts; an entry may be a compiled
        pattern where a number depends on the clock."""
        texts = self.log_texts()
        self.assertEqual(len(texts), len(expected), "\n".join(texts))
        for got, want in zip(texts, expected):
            if isinstance(want, re.Pattern):
                self.assertRegex(got, want)
            else:
                self.assertEqual(got, want)

    def h(self, letter, rel=""):
        """A sandbox path as the run shows it."""
        return shown(self.sb.path(letter, rel))

    def tree(self):
        """The sandbox without the log file."""
        t = self.sb.tree()
        t.pop(os.path.relpath(self.log, self.sb.root), None)
        return t

    def unstartable_games(self):
        """Games that cannot be started, put in place: for each, (label, the
        arguments, the log's game lines, the --check PROBLEM line, the
        report's candidate line or None)."""
        self.sb.install_dud("C", "KDV/REFUSED.EXE", 0o644)
        with open(self.sb.path("C", "KDV/NOTPROG.EXE"), "w") as f:
            f.write("not a program\n")
        os.chmod(self.sb.path("C", "KDV/NOTPROG.EXE"), 0o755)
        tail_126 = ["/C", "38400", "1", "1234567", "F" * 59, "L" * 29, "X" * 16]
        none_of = "PROBLEM: the game cannot be started: no candidate of {} can be started"
        return [
            ("missing", ["C:\\KDV\\GAME"] + CALLER, [
                f"game: candidate {self.h('C', 'KDV')}/GAME.com passed over: missing",
                f"game: candidate {self.h('C', 'KDV')}/GAME.exe passed over: missing",
                f"game: candidate {self.h('C', 'KDV')}/GAME passed over: missing",
                f"game: not started, no candidate of {GAME_V} could be started"],
             none_of.format('"C:\\KDV\\GAME"'),
             f"  candidate {self.h('C', 'KDV')}/GAME.exe: missing"),
            ("may not be executed", ["C:\\KDV\\REFUSED.EXE"] + CALLER, [
                f"game: candidate {self.h('C', 'KDV/REFUSED.EXE')} passed over: may not be executed",
                'game: not started, no candidate of "C:\\KDV\\REFUSED.EXE" could be started'],
             none_of.format('"C:\\KDV\\REFUSED.EXE"'),
             f"  candidate {self.h('C', 'KDV/REFUSED.EXE')}: may not be executed"),
            ("refused by the system", ["C:\\KDV\\NOTPROG.EXE"] + CALLER, [
                f"game: candidate {self.h('C', 'KDV/NOTPROG.EXE')} passed over: "
                "refused by the system: " + EXEC_FORMAT_TEXT,
                'game: not started, no candidate of "C:\\KDV\\NOTPROG.EXE" could be started'],
             none_of.format('"C:\\KDV\\NOTPROG.EXE"'),
             f"  candidate {self.h('C', 'KDV/NOTPROG.EXE')}: not a program this host can execute"),
            ("tail of 126", ["C:\\KDV\\KDV"] + tail_126, [
                "game: not started, the command tail has 126 characters, at most 125 fit"],
             "PROBLEM: the game cannot be started: the command tail has 126 characters, "
             "at most 125 fit",
             None),
        ]


def shown(host_path):
    """A host path as the program under test shows it: resolved; under wine
    in the Windows host's spelling, below wine's drive for the host's root
    and with '/' between its components."""
    real = os.path.realpath(host_path)
    return harness.WINE_ROOT_DRIVE + real if harness.WINE else real


# The system's own text for a file that is no program: strerror(ENOEXEC), or
# under wine its FormatMessage text for ERROR_BAD_EXE_FORMAT.
EXEC_FORMAT_TEXT = "Bad EXE format for %1." if harness.WINE else "Exec format error"

# Why a run as another user cannot be made under wine.
WINE_ONE_USER = ("under wine the prefix and its server belong to one user: a run as nobody "
                 "would need a prefix of its own")


def board_in(sandbox):
    """The sample board of the bulletin tests (game at C:\\KDV\\KDV,
    bulletin directories, zentu.cfg and sources on request) in a sandbox."""
    return be.Board(box=sandbox)


def open_to_nobody(sb, *rels):
    """Lets an unprivileged run into the sandbox and write the given
    directories."""
    os.chmod(sb.root, 0o755)
    for rel in rels:
        os.chmod(os.path.join(sb.root, rel), 0o777)


# ---------------------------------------------------------------------------
# Options
# ---------------------------------------------------------------------------

class Options(Wiring):
    def setUp(self):
        super().setUp()
        self.sb.install_game("C", "KDV/GAME")
        self.sb.mkdir("C", "BBS/NODE1")
        self.sb.write("C", "BBS/NODE1/DOOR.SYS", door_sys())

    def answer(self, args, stdout, code):
        before = self.tree()
        r = self.run_logged(args, cwd=("C", "BBS/NODE1"))
        self.assertEqual(r.stdout, BANNER + stdout)
        self.assertEqual(r.code, code)
        self.assertNoRun()
        self.assertEqual(self.tree(), before, "nothing is written")

    def test_help_and_version(self):
        help_text = LONG_USAGE_REST + (
            b"--drop-file=PATH  read the drop file PATH, or DOOR.SYS or DOOR32.SYS in directory PATH\n"
            b"--check           report on the set-up; start nothing, write nothing\n"
            b"--help            show this text\n"
            b"--version         show the version\n"
            b"ZENTU_DRIVES=C=DIR,D=DIR  the host directory of each DOS drive\n"
            b"ZENTU_LOG=PATH            append one line per event of a run to PATH\n"
            b"ZENTU_RUNNER=TEMPLATE     start a DOS game with this command (DOSBox and the like)\n"
            b"ZENTU_RUNNER_LOG=PATH     append the runner's output to PATH\n"
            b"ZENTU_LINGER=SECONDS      wait after a usage text or an incorrect game path (default 2)\n"
            b"ZENTU_SERIAL_CRNUL=1      the serial bridge passes a caller's CR NUL as CR\n"
            b"ZENTU_DOOR32_NAME=alias   the name from DOOR32.SYS line 7 (alias), not 6 (real)\n"
            b"ZENTU_WEB=DIR             write web pages and JSON of the bulletins to DIR\n")
        for args, text in ((["--help"], help_text), (["--help", GAME, "/C"], help_text),
                           (["--version"], b"zentu 2.03\n"),
                           (["--version", GAME] + CALLER, b"zentu 2.03\n")):
            with self.subTest(args=args):
                self.answer(args, text, 0)
                self.assertFalse(os.path.exists(self.log), "--help and --version log nothing")

    def test_unknown_options(self):
        cases = [
            (["--frobnicate", GAME, "/C"], b"Unknown option: --frobnicate\n", '"--frobnicate"'),
            (["--drop-file", "/tmp", GAME, "/C"], b"Unknown option: --drop-file\n", '"--drop-file"'),
            (["--chec", GAME, "/C"], b"Unknown option: --chec\n", '"--chec"'),
            (["--check", "--Help"], b"Unknown option: --Help\n", '"--Help"'),
            (["--x\x1b[2J"], b"Unknown option: --x\\x1b[2J\n", '"--x\\x1b[2J"'),
        ]
        for args, line, value in cases:
            with self.subTest(args=args):
                self.answer(args, line + SHORT_USAGE, 1)
                self.assertLog([f"usage: unknown option {value}", "exit: code 1"])
        with self.subTest("--drop-file= without a path"):
            self.answer(["--drop-file=", GAME, "/C"],
                        b"Option --drop-file= needs a path: --drop-file=PATH\n" + SHORT_USAGE, 1)

    def test_options_end_at_the_first_other_argument(self):
        # A caller's name beginning with "--" in the command-line form is a
        # value (its first byte made _), and so is everything after "--".
        cases = [
            ([GAME, "/C", "38400", "1", "60", "--Ann", "--check", "*M"],
             [b"/C", b"38400", b"1", b"60", b"_-Ann", b"_-check", b"*M"]),
            (["--", "--help", "/C", "38400", "1", "60", "Ann", "Lee"], None),
            # The option field holds two characters.
            ([GAME, "--help"], [b"--", b"38400", b"1", b"60", b"John", b"Smith"]),
        ]
        for args, words in cases:
            with self.subTest(args=args):
                r = self.run_logged(args, cwd=("C", "BBS/NODE1"))
                self.assertEqual(r.stdout, BANNER if words else BANNER + harness.MSG_BAD_PATH)
                self.assertEqual(r.code, FAILED)
                if words:
                    _where, run = self.sole_run()
                    self.assertEqual(run["args"], words)
                else:
                    self.assertNoRun()   # "--help" was taken as the game's path


# ---------------------------------------------------------------------------
# The drop file anywhere, and DOOR32.SYS
# ---------------------------------------------------------------------------

class DropFileAnywhere(Wiring):
    """The BBS writes the drop file in its node directory and starts zentu
    somewhere else, here in a directory outside every mapped drive."""
    WORDS = [b"/C", b"38400", b"1", b"60", b"John", b"Smith"]

    def setUp(self):
        super().setUp()
        self.sb.install_game("C", "KDV/GAME")
        self.node = os.path.join(self.sb.root, "bbs", "node1")
        self.outside = os.path.join(self.sb.root, "bbs", "xtrn")
        os.makedirs(self.node)
        os.makedirs(self.outside)
        self.node_real = shown(self.node)

    def put(self, name, data):
        with open(os.path.join(self.node, name), "wb") as f:
            f.write(data)
        return os.path.join(self.node, name)

    def game_words(self, args):
        before = self.tree()
        r = self.run_logged(args, cwd=self.outside)
        self.assertEqual(r.stdout, BANNER)
        self.assertEqual(r.code, FAILED, "no zentu.cfg; the run returns to its start directory")
        _where, run = self.sole_run()
        self.assertEqual(run["cwd"], os.path.realpath(self.sb.path("C", "KDV")))
        self.assertEqual(self.tree(), before)
        return run["args"]

    def test_file_and_directory(self):
        path = self.put("door.sys", door_sys())
        for given in (path, self.node, self.node + "/"):
            with self.subTest(given=given):
                self.assertEqual(self.game_words(["--drop-file=" + given, GAME, "/C"]), self.WORDS)
                texts = self.log_texts()
                self.assertEqual(texts[0], "start: zentu 2.03 in "
                                 + shown(self.outside) + ", outside every mapped drive")
                self.assertEqual(texts[1], "form: drop file " + self.node_real
                                 + "/door.sys, read as DOOR.SYS")

    def test_a_named_file_is_read_by_its_name(self):
        # Named DOOR32.SYS in any case: read as DOOR32.SYS; any other name
        # (even one holding DOOR.SYS data or DOOR32 in a directory name): DOOR.SYS.
        cases = [
            ("Door32.Sys", door32_sys(), [b"/C", b"38400", b"1", b"59", b"Kim", b"Park"],
             "DOOR32.SYS"),
            ("caller.dat", door_sys(), self.WORDS, "DOOR.SYS"),
            ("door32.sys.old", door_sys(), self.WORDS, "DOOR.SYS"),
        ]
        for name, data, words, kind in cases:
            with self.subTest(name=name):
                path = self.put(name, data)
                self.assertEqual(self.game_words(["--drop-file=" + path, GAME, "/C"]), words)
                self.assertEqual(self.log_texts()[1],
                                 f"form: drop file {self.node_real}/{name}, read as {kind}")
                os.remove(path)

    def test_no_drop_file_where_named(self):
        # A missing file or a directory without either name: the long usage
        # text, as for a missing DOOR.SYS in the current directory.
        self.put("DORINFO1.DEF", b"x\r\n")
        for given in (os.path.join(self.node, "door.sys"), self.node,
                      os.path.join(self.sb.root, "none")):
            with self.subTest(given=given):
                r = self.run_logged(["--drop-file=" + given, GAME, "/C"], cwd=self.outside)
                self.assertEqual((r.stdout, r.code), (BANNER + LONG_USAGE, 1))
                self.assertNoRun()

    @unittest.skipIf(harness.WINE, "a Windows working directory holds at most 260 characters "
                     "(MAX_PATH): wine cannot start a program in a deeper one")
    def test_no_length_limit_outside_every_drive(self):
        # The 143-character limit of a saved directory is one of DOS paths;
        # a host directory outside the drives is kept whatever its length.
        deep = os.path.join(self.outside, *["d" * 60] * 4)
        os.makedirs(deep)
        with open(os.path.join(deep, "DOOR.SYS"), "wb") as f:
            f.write(door_sys())
        self.outside = deep
        self.assertEqual(self.game_words([GAME, "/C"]), self.WORDS)
        self.assertEqual(self.log_texts()[0], "start: zentu 2.03 in " + shown(deep)
                         + ", outside every mapped drive")

    def test_ignored_in_the_command_line_form(self):
        self.put("DOOR.SYS", door_sys({10: "Mary Major"}))
        words = self.game_words(["--drop-file=" + self.node, GAME] + CALLER)
        self.assertEqual(words, [v.encode() for v in CALLER])
        self.assertEqual(self.log_texts()[1], "form: command line, 8 arguments, --drop-file ignored")


class Door32Sys(Wiring):
    START = ("C", "BBS/NODE1")

    def setUp(self):
        super().setUp()
        self.sb.install_game("C", "KDV/GAME")
        self.sb.mkdir(*self.START)

    def put(self, name, data):
        self.sb.write("C", "BBS/NODE1/" + name, data)

    def game_words(self, args):
        r = self.run_logged(args, cwd=self.START)
        self.assertEqual((r.stdout, r.code), (BANNER, FAILED))
        _where, run = self.sole_run()
        return run["args"]

    def test_found_in_the_node_directory_and_named(self):
        kim = ' time "59" first "Kim Park" last "" extra ""'
        cases = [
            # A telnet logon: its socket handle (line 2) is logged, never the game's.
            ("DOOR32.SYS", door32_sys(), [b"/C", b"38400", b"1", b"59", b"Kim", b"Park"],
             'baud "38400" port "1" (read "2")' + kim + ' socket "5"'),
            ("door32.sys", door32_sys(comm="0", end="\r\n"),
             [b"/C", b"38400", b"0", b"59", b"Kim", b"Park"], 'baud "38400" port "0"' + kim),
            # A 16-bit baud field: 115200 arrives as 11520.
            ("door32.sys", door32_sys(baud="115200"), [b"/C", b"11520", b"1", b"59", b"Kim", b"Park"],
             'baud "11520" (read "115200") port "1" (read "2")' + kim + ' socket "5"'),
        ]
        for name, data, words, values in cases:
            with self.subTest(name=name, words=words):
                self.put(name, data)
                self.assertEqual(self.game_words([GAME, "/C"]), words)
                texts = self.log_texts()
                self.assertEqual(texts[1], f"form: drop file {self.h('C', 'BBS/NODE1')}/{name}, "
                                 "read as DOOR32.SYS")
                self.assertEqual(texts[2], f'caller: path {GAME_V} option "/C" ' + values)
                self.sb.remove("C", "BBS/NODE1/" + name)

    def test_the_real_name_or_with_zentu_door32_name_alias_the_alias(self):
        self.put("DOOR32.SYS", door32_sys())
        bad = ('ZENTU_DOOR32_NAME "handle" is neither real nor alias: DOOR32.SYS line 6, the '
               'real name, is read')
        cases = [
            # ZENTU_DOOR32_NAME (None: unset), the game's words, the line about the setting
            (None, [b"/C", b"38400", b"1", b"59", b"Kim", b"Park"], None),
            ("real", [b"/C", b"38400", b"1", b"59", b"Kim", b"Park"], None),
            ("alias", [b"/C", b"38400", b"1", b"59", b"kim"], None),
            ("ALIAS", [b"/C", b"38400", b"1", b"59", b"kim"], None),
            ("handle", [b"/C", b"38400", b"1", b"59", b"Kim", b"Park"], bad),
        ]
        for setting, words, line in cases:
            with self.subTest(setting=setting):
                env = {} if setting is None else {"ZENTU_DOOR32_NAME": setting}
                r = self.run_logged([GAME, "/C"], cwd=self.START, env=env)
                self.assertEqual((r.stdout, r.code), (BANNER, FAILED))
                self.assertEqual(self.sole_run()[1]["args"], words)
                texts = self.log_texts()
                self.assertEqual([t for t in texts if t.startswith("caller: ZENTU_DOOR32_NAME")],
                                 [f"caller: {line}"] if line else [])
                r = self.run_logged(["--check", GAME, "/C"], cwd=self.START, env=env)
                self.assertEqual(f"WARNING: {bad}" in r.stdout.decode(), line is not None)

    def test_both_present_door_sys_is_read(self):
        self.put("DOOR32.SYS", door32_sys())
        self.put("DOOR.SYS", door_sys())
        self.assertEqual(self.game_words([GAME, "/C"]),
                         [b"/C", b"38400", b"1", b"60", b"John", b"Smith"])

    def test_door_sys_that_cannot_be_opened_is_passed_over(self):
        self.sb.mkdir("C", "BBS/NODE1/DOOR.SYS")   # a directory in its place
        self.put("DOOR32.SYS", door32_sys())
        self.assertEqual(self.game_words([GAME, "/C"]),
                         [b"/C", b"38400", b"1", b"59", b"Kim", b"Park"])

    def test_too_few_arguments_with_only_door32(self):
        self.put("DOOR32.SYS", door32_sys())
        for args in ([], [GAME]):
            with self.subTest(n=len(args)):
                r = self.run_logged(args, cwd=self.START)
                self.assertEqual((r.stdout, r.code), (BANNER + SHORT_USAGE, 1))
                self.assertNoRun()


# ---------------------------------------------------------------------------
# The log
# ---------------------------------------------------------------------------

class Log(Wiring):
    def board(self):
        return board_in(self.sb)

    def head(self, args, form="command line, 7 arguments", cwd=None):
        return ["start: zentu 2.03 in " + (cwd or self.h("C")), "form: " + form,
                "caller: path " + args]

    def started(self, game, words):
        return (f"game: started {self.h('C', game)} with arguments "
                + " ".join(f'"{w}"' for w in words))

    CALLER_V = '"C:\\KDV\\KDV" option "/C" baud "38400" port "1" time "60" first "John" last "Smith" extra ""'
    WORDS = ["/C", "38400", "1", "60", "John", "Smith"]

    def test_a_run_that_writes_everything(self):
        b = self.board()
        b.config()
        b.all_sources()
        r = self.run_logged(be.GAME_ARGS)
        self.assertEqual((r.stdout, r.code), (BANNER, 0))
        size = {o: os.path.getsize(self.sb.path("C", rel)) for o, rel in be.DEFAULT_FILES.items()}
        path = {o: self.h("C", rel) for o, rel in be.DEFAULT_FILES.items()}
        self.assertLog(self.head(self.CALLER_V) + [
            self.started("KDV/KDV", self.WORDS),
            ended(0),
            "zentu.cfg: read " + self.h("C", "KDV/zentu.cfg"),
        ] + [f"bulletin {o.replace('_', '-')}: written {path[o]}, {size[o]} bytes"
             for o in ("info_ansi", "info_plain", "ranks_plain", "ranks_ansi", "fame_plain",
                       "fame_ansi")] + [
            f"note: appended to {path['note']}, {size['note']} bytes",
            "exit: code 0",
        ])

    def test_game_not_started(self):
        self.board()
        for label, args, lines, _, _ in self.unstartable_games():
            with self.subTest(label):
                if harness.WINE and label == "may not be executed":
                    self.skipTest("Windows has no execute permission: a file of mode 0644 runs")
                r = self.run_logged(args)
                self.assertEqual((r.stdout, r.code), (BANNER, FAILED))
                self.assertNoRun()
                texts = self.log_texts()
                self.assertEqual(texts[3:], lines + [
                    "zentu.cfg: missing in " + self.h("C", "KDV"), "exit: code 4"])

    def test_missing_zentu_cfg(self):
        b = self.board()
        b.all_sources()
        self.assertEqual(self.run_logged(be.GAME_ARGS).code, FAILED)
        self.assertLog(self.head(self.CALLER_V) + [
            self.started("KDV/KDV", self.WORDS),
            ended(0),
            "zentu.cfg: missing in " + self.h("C", "KDV"),
            "exit: code 4"])

    def test_game_exit_status(self):
        self.board()
        with open(self.sb.path("C", "KDV/standin.ctl"), "w") as f:
            f.write("exit 7\n")
        self.assertEqual(self.run_logged(be.GAME_ARGS).code, FAILED)
        texts = self.log_texts()
        self.assertRegex(texts[4], ended(7), "\n".join(texts))

    def test_outputs_that_are_not_written(self):
        b = self.board()
        # Information ANSI switched off, its plain twin stale; the ranks
        # fresh; no winners.top; the note switched off ("nothing" begins
        # with NO). A switched-off output is named so even when its source
        # is stale or missing.
        b.config_with(line_9="NO", line_4="nothing")
        b.source("kdv.cfg", be.FULL_KDV, age=5000)
        b.source("winners.kdv", be.RANKS_DATA, age=0)
        r = self.run_logged(be.GAME_ARGS)
        self.assertEqual((r.stdout, r.code), (BANNER, 0))
        ranks = {o: self.h("C", be.DEFAULT_FILES[o]) for o in ("ranks_plain", "ranks_ansi")}
        texts = self.log_texts()
        self.assertEqual(texts[6], "bulletin info-ansi: switched off by zentu.cfg line 9")
        self.assertRegex(texts[7], r"^bulletin info-plain: not fresh, kdv\.cfg is 500[0-2] seconds old$")
        size = {o: os.path.getsize(self.sb.path("C", be.DEFAULT_FILES[o])) for o in ranks}
        self.assertEqual(texts[8], f"bulletin ranks-plain: written {ranks['ranks_plain']}, "
                         f"{size['ranks_plain']} bytes")
        self.assertEqual(texts[9], f"bulletin ranks-ansi: written {ranks['ranks_ansi']}, "
                         f"{size['ranks_ansi']} bytes")
        self.assertEqual(texts[10:], ["bulletin fame-plain: source winners.top missing",
                                      "bulletin fame-ansi: source winners.top missing",
                                      "note: switched off by zentu.cfg line 4",
                                      "exit: code 0"])

    def test_unwritable_bulletin_directory(self):
        if harness.WINE:
            self.skipTest(WINE_ONE_USER)
        prefix = unprivileged()
        if prefix is None:
            self.skipTest("running as root without setpriv(1) to drop privileges")
        b = self.board()
        b.config_with(line_6="C:\\BBS\\RO\\RANKS.TXT", line_7="C:\\BBS\\RO\\RANKS.ANS")
        b.all_sources()
        b.source("kdv.cfg", be.FULL_KDV, age=5000)
        ro = self.sb.mkdir("C", "BBS/RO")
        open_to_nobody(self.sb, "log", "c/BBS/BULL", "c/BBS/TEXT")
        os.chmod(ro, 0o555)
        before = self.tree()
        r = self.run_logged(be.GAME_ARGS, prefix=prefix)
        self.assertEqual((r.stdout, r.code), (BANNER, FAILED))
        texts = self.log_texts()
        self.assertRegex(texts[6], r"^bulletin info-ansi: not fresh, kdv\.cfg is 500[0-2] seconds old$")
        self.assertRegex(texts[7], r"^bulletin info-plain: not fresh, kdv\.cfg is 500[0-2] seconds old$")
        self.assertEqual(texts[8:], [
            f"bulletin ranks-plain: failed, zentu.cfg line 6, directory {self.h('C', 'BBS/RO')} "
            "may not be written: Permission denied",
            "note: not appended, the run stopped at bulletin ranks-plain",
            "exit: code 4"])
        self.assertEqual(self.tree(), before, "nothing written, no temporary file left")

    def test_names_holding_a_line_end(self):
        self.board()
        self.sb.mkdir("C", "BBS/NODE1")
        self.sb.write("C", "BBS/NODE1/DOOR.SYS", door_sys({10: "Ann\rLee"}))
        cases = [
            (["C:\\KDV\\KDV", "/C"], ("C", "BBS/NODE1"),
             "drop file " + self.h("C", "BBS/NODE1") + "/DOOR.SYS, read as DOOR.SYS",
             '"C:\\KDV\\KDV" option "/C" baud "38400" port "1" (read "COM1:") time "60" '
             'first "Ann\\x0dLee" last "" extra ""',
             ["/C", "38400", "1", "60", "Ann\\x0dLee"]),
            (["C:\\KDV\\KDV", "/C", "38400", "1", "60", "Ann\nLee", "Lee\x7f\\", "*M"], ("C", ""),
             "command line, 8 arguments",
             '"C:\\KDV\\KDV" option "/C" baud "38400" port "1" time "60" '
             'first "Ann\\x0aLee" last "Lee\\x7f\\" extra "*M"',
             ["/C", "38400", "1", "60", "Ann\\x0aLee", "Lee\\x7f\\", "*M"]),
        ]
        for args, cwd, form, caller, words in cases:
            with self.subTest(form=form):
                self.assertEqual(self.run_logged(args, cwd=cwd).code, FAILED)
                self.sole_run()
                self.assertLog(self.head(caller, form, self.h(*cwd)) + [
                    self.started("KDV/KDV", words),
                    ended(0),
                    "zentu.cfg: missing in " + self.h("C", "KDV"),
                    "exit: code 4"])

    def test_log_is_only_appended_and_never_on_screen(self):
        self.board()
        with open(self.log, "wb") as f:
            f.write(b"earlier line\n")
        os.chmod(self.log, 0o600)
        r = self.run_logged(be.GAME_ARGS)
        self.assertEqual(r.stdout, BANNER)
        with open(self.log, "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"earlier line\n"))
        self.assertEqual(os.stat(self.log).st_mode & 0o777, 0o600)
        os.remove(self.log)
        self.run_logged(be.GAME_ARGS)
        self.assertTrue(os.path.exists(self.log), "the run creates its log")
        self.assertEqual(os.stat(self.log).st_mode & 0o777, 0o644 & ~current_umask())
        # A log that cannot be opened changes nothing else.
        r = self.run_logged(be.GAME_ARGS, env={"ZENTU_LOG": os.path.join(self.sb.root, "no/such/log")})
        self.assertEqual((r.stdout, r.code), (BANNER, FAILED))
        self.assertEqual(len(self.sb.records("C", "KDV")), 3, "every run started the game")


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


# ---------------------------------------------------------------------------
# --check
# ---------------------------------------------------------------------------

class Check(Wiring):
    def setUp(self):
        super().setUp()
        self.b = board_in(self.sb)
        self.b.config()
        self.b.all_sources()

    def check(self, args, code, prefix=()):
        """--check with args: its exit code; nothing started, nothing
        written, no modification time changed, no log."""
        before = self.sb.tree()
        r = self.run_logged(["--check"] + args, prefix=prefix)
        self.assertEqual(r.code, code, r.stdout.decode("latin-1"))
        self.assertTrue(r.stdout.startswith(BANNER))
        self.assertNoRun()
        self.assertEqual(self.sb.tree(), before, "--check writes nothing")
        self.assertFalse(os.path.exists(self.log), "--check writes no log")
        lines = r.stdout[len(BANNER):].decode("latin-1").split("\n")
        self.assertEqual(lines[-1], "", "the report ends with a line end")
        return lines[:-1]

    def test_sound_setup(self):
        lines = self.check(be.GAME_ARGS, 0)
        self.assertIn(f"drives: C: {self.h('C')}", lines)
        self.assertIn(f"start: {self.h('C')}", lines)
        self.assertIn("drop file: not read in the command-line form", lines)
        self.assertIn('the game would receive: "/C" "38400" "1" "60" "John" "Smith"', lines)
        self.assertIn('game: "C:\\KDV\\KDV"', lines)
        self.assertIn(f"  candidate {self.h('C', 'KDV/KDV')}: can be started", lines)
        self.assertIn(f"zentu.cfg: {self.h('C', 'KDV/zentu.cfg')}", lines)
        self.assertIn(f'  line 6 (ranks-plain): "C:\\BBS\\BULL\\RANKS.TXT" -> '
                      f"{self.h('C', 'BBS/BULL')}/RANKS.TXT, directory writable, no file yet", lines)
        self.assertTrue(any(re.fullmatch(r"  kdv\.cfg: .*/KDV/kdv\.cfg, [0-2] seconds old, "
                                         r"fresh \(window 2700 seconds\)", l) for l in lines), lines)
        self.assertEqual([l for l in lines if l.startswith(("PROBLEM", "WARNING"))], [])
        self.assertEqual(lines[-1], "result: sound")

    def test_drop_file_form_and_both_files(self):
        self.sb.mkdir("C", "BBS/NODE1")
        self.sb.write("C", "BBS/NODE1/DOOR.SYS", door_sys({5: "115200"}))
        self.sb.write("C", "BBS/NODE1/door32.sys", door32_sys())
        node = os.path.join(self.h("C", "BBS/NODE1"))
        before = self.sb.tree()
        r = self.run_logged(["--check", "--drop-file=" + node, "C:\\KDV\\KDV", "/C"],
                            cwd=self.sb.root)
        self.assertEqual(r.code, 0, r.stdout)
        self.assertEqual(self.sb.tree(), before)
        lines = r.stdout[len(BANNER):].decode("latin-1").split("\n")
        self.assertIn(f"start: {shown(self.sb.root)}, outside every mapped drive", lines)
        self.assertIn(f"drop file: {node}/DOOR.SYS, read as DOOR.SYS", lines)
        self.assertIn('  port "1" (read "COM1:"), baud "11520" (read "115200"), time "60", '
                      'first "John Smith", last "", extra ""', lines)
        self.assertIn('the game would receive: "/C" "11520" "1" "60" "John" "Smith"', lines)
        self.assertIn(f"WARNING: both DOOR.SYS and DOOR32.SYS in {node}, DOOR.SYS is read", lines)

    def test_drop_file_option_in_the_command_line_form(self):
        lines = self.check(["--drop-file=/nowhere"] + be.GAME_ARGS, 0)
        self.assertIn("drop file: not read in the command-line form, --drop-file ignored", lines)

    def test_where_a_run_would_exit_2(self):
        before = self.sb.tree()
        r = self.run_logged(["--check"] + be.GAME_ARGS, drives="C=relative")
        self.assertEqual(r.code, 2)
        self.assertIn(b"ZENTU_DRIVES", r.stdout)
        self.assertNoRun()
        self.assertEqual(self.sb.tree(), before)

    def test_broken_setups(self):
        for label, args, _, problem, detail in self.unstartable_games():
            with self.subTest(label):
                if harness.WINE and label == "may not be executed":
                    self.skipTest("Windows has no execute permission: a file of mode 0644 runs")
                lines = self.check(args, 1)
                self.assertIn(problem, lines)
                if detail:
                    self.assertIn(detail, lines)
                self.assertEqual(lines[-1], "result: 1 problem")
        with self.subTest("missing zentu.cfg"):
            self.sb.remove("C", "KDV/zentu.cfg")
            lines = self.check(be.GAME_ARGS, 1)
            self.assertIn(f"PROBLEM: zentu.cfg missing in {self.h('C', 'KDV')}", lines)
            self.assertEqual(lines[-1], "result: 1 problem")

    def test_unwritable_bulletin_directory(self):
        if harness.WINE:
            self.skipTest(WINE_ONE_USER)
        prefix = unprivileged()
        if prefix is None:
            self.skipTest("running as root without setpriv(1) to drop privileges")
        self.b.config_with(line_6="C:\\BBS\\RO\\RANKS.TXT", line_7="C:\\BBS\\RO\\RANKS.ANS",
                           line_10="C:\\BBS\\NOWHERE\\FAME.TXT")
        ro = self.sb.mkdir("C", "BBS/RO")
        open_to_nobody(self.sb, "log", "c/BBS/BULL", "c/BBS/TEXT")
        os.chmod(ro, 0o555)
        lines = self.check(be.GAME_ARGS, 1, prefix=prefix)
        self.assertIn(f"PROBLEM: ranks-plain (zentu.cfg line 6): directory {self.h('C', 'BBS/RO')} "
                      "may not be written", lines)
        self.assertIn(f"PROBLEM: ranks-ansi (zentu.cfg line 7): directory {self.h('C', 'BBS/RO')} "
                      "may not be written", lines)
        self.assertIn('PROBLEM: fame-plain (zentu.cfg line 10): directory of '
                      '"C:\\BBS\\NOWHERE\\FAME.TXT" cannot be entered, '
                      f"{self.h('C', 'BBS')}/NOWHERE: No such file or directory", lines)
        self.assertEqual(lines[-1], "result: 3 problems")

    @unittest.skipIf(harness.WINE, "POSIX: root with the whole host as drive C:; Windows maps "
                     "its own drives")
    def test_root_with_the_whole_host_as_drive_c(self):
        if os.geteuid() != 0:
            self.skipTest("only a run as root is warned")
        game = self.h("C", "KDV/KDV")
        r = self.run_logged(["--check", game] + CALLER, drives=UNSET)
        self.assertIn(b"\nWARNING: running as root with the whole host as drive C:\n", r.stdout)
        self.assertNoRun()

    def test_without_a_drop_file_the_game_and_the_outputs_are_checked(self):
        self.sb.mkdir("C", "BBS/NODE1")
        lines = self.check(["--drop-file=" + self.sb.path("C", "BBS/NODE1"), "C:\\KDV\\KDV", "/C"],
                           0)
        node = self.h("C", "BBS/NODE1")
        for line in [f"drop file: none in {node}",
                     f"WARNING: no DOOR.SYS or DOOR32.SYS in {node}: some BBS packages delete it "
                     "after each run; the rest is checked with empty caller values",
                     'the game would receive: "/C"',
                     f"  candidate {self.h('C', 'KDV/KDV')}: can be started",
                     '  line 6 (ranks-plain): "C:\\BBS\\BULL\\RANKS.TXT" -> '
                     f"{self.h('C', 'BBS/BULL/RANKS.TXT')}, directory writable, no file yet",
                     "result: sound"]:
            self.assertIn(line, lines)

    def test_drop_file_content_that_does_not_fit_its_kind(self):
        self.sb.mkdir("C", "BBS/NODE1")

        def door32(comm, handle, minutes="59"):
            return "".join(v + "\n" for v in [comm, handle, "38400", "WWIV 5.9.0", "1",
                                              "Kim Park", "SYSOP", "255", minutes, "1", "1"])

        port_0 = "WARNING: DOOR32.SYS line 1 is 0, a local logon: the game receives port 0"
        wwiv = door32("0", "6", "15180")
        tribbs = "1\nMaren Ostby\nsecret\n10\nY\n"
        cases = [
            # name, data, read as, the socket part, --check's PROBLEM and WARNING lines
            ("door32.sys", wwiv, "DOOR32.SYS", ", no socket (comm type not 2)",
             [port_0,
              "WARNING: DOOR32.SYS gives 15180 minutes left, more than a day: the BBS may write "
              "seconds there; the game receives the value as read"]),
            # Read as DOOR.SYS, line 1 gives no port and the 11 lines no time,
            # while line 10 gives a name: both passed as 0.
            ("door32.sys.cap", wwiv, "DOOR.SYS", "",
             ['WARNING: {f}: empty port, time passed as "0", so that the later values keep '
              'their places',
              'PROBLEM: {f} is read as DOOR.SYS, but its line 1 "0" does not start with COM and '
              'a digit']),
            ("tribbs.sys", tribbs, "DOOR.SYS", "",
             ['PROBLEM: {f} is read as DOOR.SYS, but its line 1 "1" does not start with COM and '
              'a digit']),
            ("door32.sys", "COM1:\nx\n", "DOOR32.SYS", ", no socket (comm type not 2)",
             ['WARNING: {f}: empty baud passed as "0", so that the later values keep their places',
              'PROBLEM: {f} is read as DOOR32.SYS, but its line 1 "COM1:" is not one digit',
              'WARNING: {f} is read as DOOR32.SYS, but its line 2 "x" is not a number']),
            # A Synchronet local logon; a telnet one whose BBS names no handle.
            ("door32.sys", door32("0", "-1"), "DOOR32.SYS", ", no socket (comm type not 2)",
             [port_0]),
            ("door32.sys", door32("2", "-1"), "DOOR32.SYS", ', no socket (line 2 "-1")', []),
            ("door32.sys", door32("2", "6"), "DOOR32.SYS", ", socket 6", []),
        ]
        for name, data, kind, socket, report in cases:
            with self.subTest(name=name, data=data[:6]):
                path = self.sb.path("C", "BBS/NODE1/" + name)
                with open(path, "wb") as f:
                    f.write(data.encode())
                problem = [l for l in report if l.startswith("PROBLEM: ")]
                form_lines = [l for l in report if l.startswith(("PROBLEM: {f} ", "WARNING: {f} "))]
                args = ["--drop-file=" + path, "C:\\KDV\\KDV", "/C"]
                lines = self.check(args, 1 if problem else 0)
                shown_path = shown(path)
                self.assertIn(f"drop file: {shown_path}, read as {kind}", lines)
                values = lines[lines.index(f"drop file: {shown_path}, read as {kind}") + 1]
                self.assertTrue(values.endswith(socket), values)
                got = [l for l in lines if l.startswith(("WARNING: ", "PROBLEM: "))
                       and "DOOR.SYS or DOOR32.SYS" not in l]
                self.assertEqual(got, [w.format(f=shown_path) for w in report])
                # The run logs the same words and goes on as before: a line
                # that does not fit the kind as a form: line, after the form,
                # a value as a caller: line, after the caller's values (the
                # log's line of empty values names no file).
                r = self.run_logged(args)
                self.assertEqual(r.code, 0)
                texts = self.log_texts()
                self.assertEqual(texts[1], f"form: drop file {shown_path}, read as {kind}")
                self.assertTrue(texts[2 + len(form_lines)].startswith("caller: path "), texts)
                said = [l.format(f=shown_path).split(": ", 1)[1] for l in report]
                self.assertEqual(texts[2:2 + len(form_lines)],
                                 ["form: " + w for w in said if w.startswith(shown_path + " ")])
                # (A host that refuses the handle as no socket of this
                # process says so on a line of its own, as --check does.)
                self.assertEqual([t for t in texts if t.startswith("caller: ")
                                  and not t.startswith("caller: socket ")][1:],
                                 ["caller: " + w.removeprefix(shown_path + ": ") for w in said
                                  if not w.startswith(shown_path + " ")])
                self.sole_run()
                os.remove(path)

    def test_a_bulletin_that_cannot_be_replaced_and_logs_that_cannot_be_appended_to(self):
        if harness.WINE:
            self.skipTest("POSIX: modes and a directory as a log")
        ranks = self.sb.path("C", "BBS/BULL/RANKS.ANS")
        with open(ranks, "wb") as f:
            f.write(b"old")
        os.chmod(ranks, 0o444)  # no write bit for anyone: even root does not replace it
        runner_log = os.path.join(self.logdir, "runner.log")
        r = self.run_logged(["--check"] + be.GAME_ARGS,
                            env={"ZENTU_LOG": self.logdir, "ZENTU_RUNNER_LOG": runner_log})
        lines = r.stdout[len(BANNER):].decode("utf-8").split("\n")
        self.assertEqual(r.code, 1)
        self.assertIn(f"PROBLEM: ranks-ansi (zentu.cfg line 7): {self.h('C', 'BBS/BULL/RANKS.ANS')}"
                      " cannot be replaced: Permission denied", lines)
        self.assertIn(f"PROBLEM: ZENTU_LOG {shown(self.logdir)} cannot be appended to: "
                      "Not a regular file", lines)
        self.assertIn(f"ZENTU_RUNNER_LOG: {shown(runner_log)}, can be appended to", lines)
        self.assertFalse(os.path.exists(runner_log), "--check creates no log")
        self.assertEqual(lines[-2], "result: 2 problems")


# ---------------------------------------------------------------------------
# Recipes: each package's drop file and door command line
# ---------------------------------------------------------------------------

# package: (fixture below fixtures/, where the package writes it, the
# command line with the package's own specifier, the specifier's value, the
# directory the package starts the door in, the words the game receives).
RECIPES = {
    "synchronet": ("synchronet/door.sys", "sbbs/node1/door.sys",
                   "zentu --drop-file=%f GAME /C", ("%f", "sbbs/node1/door.sys"),
                   "sbbs/xtrn/kdv",
                   [b"/C", b"38400", b"0", b"60", b"Sam", b"Sysop"]),
    "enigma": ("enigma/DOOR.SYS", "enigma-bbs/drop/node1/DOOR.SYS",
               ["zentu", "--drop-file={dropFilePath}", "GAME", "/C"],
               ("{dropFilePath}", "enigma-bbs/drop/node1/DOOR.SYS"),
               "c/srv/kdv",
               [b"/C", b"57600", b"1", b"256", b"Ann", b"Lee"]),
    "mystic": ("mystic/DOOR.SYS", "mystic/temp1/DOOR.SYS",
               "zentu --drop-file=%P GAME /C", ("%P", "mystic/temp1/"),
               "mystic",
               [b"/C", b"38400", b"1", b"59", b"Kim", b"Park"]),
    "wwiv": ("wwiv/door.sys", "wwiv/e/1/temp/door.sys",
             "zentu --drop-file=%R GAME /C", ("%R", "wwiv/e/1/temp/door.sys"),
             "wwiv",
             [b"/C", b"38400", b"1", b"59", b"Lee", b"Chan"]),
}


# The drop files recorded from each package's real run (telnet callers on
# 127.0.0.1, the recipe of zentu-sysop(7), BBS PACKAGES, as written):
# (fixture, where the package writes it, the directory it starts the door
# in, the words the game receives, the log's caller values (and the
# warnings its caller: lines give after them)[, more of the door's
# environment]).
RECORDED = {
    "ENiGMA 0.5.0-beta, DOOR": (
        "enigma-0.5.0/DOOR.SYS", "enigma-bbs/drop/node1/DOOR.SYS", ("C", "KDV"),
        [b"/C", b"57600", b"1", b"256", b"Ann", b"Lee"],
        'baud "57600" port "1" (read "COM1:") time "256" first "Ann Lee" last "" extra ""'),
    "ENiGMA 0.5.0-beta, DOOR32": (
        "enigma-0.5.0/door32.sys", "enigma-bbs/drop/node1/door32.sys", ("C", "KDV"),
        [b"/C", b"11520", b"1", b"546", b"Ann", b"Lee"],
        'baud "11520" (read "115200") port "1" (read "2") time "546" first "Ann Lee" last "" '
        'extra ""'),
    "WWIV 5.9.0, %R": (
        "wwiv-5.9.0/door.sys", "wwiv/e/1/temp/door.sys", "wwiv",
        [b"/C", b"38400", b"1", b"253", b"Lee", b"Chan"],
        'baud "38400" port "1" (read "COM1") time "253" first "Lee Chan" last "" extra ""'),
    # %E: comm type 0 on Linux and the minutes in seconds, as zentu-sysop(7),
    # BBS PACKAGES, warns.
    "WWIV 5.9.0, %E": (
        "wwiv-5.9.0/door32.sys", "wwiv/e/1/temp/door32.sys", "wwiv",
        [b"/C", b"38400", b"0", b"15180", b"Lee", b"Chan"],
        ('baud "38400" port "0" time "15180" first "Lee Chan" last "" extra ""',
         "DOOR32.SYS line 1 is 0, a local logon: the game receives port 0",
         "DOOR32.SYS gives 15180 minutes left, more than a day: the BBS may write seconds "
         "there; the game receives the value as read")),
    "Synchronet 3.22a, GAP (extended)": (
        "synchronet-3.22a/DOOR.SYS", "sbbs/node1/DOOR.SYS", ("C", "KDV"),
        [b"/C", b"38400", b"1", b"239", b"Maren"],
        'baud "38400" port "1" (read "COM1:") time "239" first "Maren" last "" extra ""'),
    # Mystic DOOR32.SYS: comm type 0, handle -1, line 6 the real name.
    "Synchronet 3.22a, Mystic DOOR32": (
        "synchronet-3.22a/DOOR32.SYS", "sbbs/node1/DOOR32.SYS", ("C", "KDV"),
        [b"/C", b"38400", b"0", b"239", b"Maren", b"Holt"],
        ('baud "38400" port "0" time "239" first "Maren Holt" last "" extra ""',
         "DOOR32.SYS line 1 is 0, a local logon: the game receives port 0")),
    # ...and with the setting that makes it give DOOR.SYS's name (line 7).
    "Synchronet 3.22a, Mystic DOOR32, ZENTU_DOOR32_NAME=alias": (
        "synchronet-3.22a/DOOR32.SYS", "sbbs/node1/DOOR32.SYS", ("C", "KDV"),
        [b"/C", b"38400", b"0", b"239", b"Maren"],
        ('baud "38400" port "0" time "239" first "Maren" last "" extra ""',
         "DOOR32.SYS line 1 is 0, a local logon: the game receives port 0"),
        {"ZENTU_DOOR32_NAME": "alias"}),
}


class Recipes(E2ETest):
    """Each package's fixture, written where the package writes it, and its
    door command line with the specifier filled in as the package fills it;
    ZENTU_DRIVES unset, so the game is named by its host path."""

    def place(self, fixture, place):
        """Copies a fixture to place below the sandbox; returns its path."""
        with open(os.path.join(FIXTURES, fixture), "rb") as f:
            data = f.read()
        target = os.path.join(self.sb.root, place)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
        return target

    @unittest.skipIf(harness.WINE, "the packages' Linux door command lines, with host paths "
                     "and no drive map")
    def test_each_package(self):
        game = self.sb.install_game("C", "srv/kdv/kdv")
        for package, (fixture, place, command, (specifier, value), start, words) in RECIPES.items():
            with self.subTest(package):
                self.place(fixture, place)
                os.makedirs(os.path.join(self.sb.root, start), exist_ok=True)
                filled = os.path.join(self.sb.root, value)   # keeps a final "/"
                # Words as the package passes them: a string split on blanks,
                # or (ENiGMA's args) a list taken as it stands.
                argv = command.split(" ") if isinstance(command, str) else list(command)
                argv = [w.replace(specifier, filled).replace("GAME", game) for w in argv[1:]]
                r = self.sb.run(argv, cwd=os.path.join(self.sb.root, start), drives=UNSET)
                self.assertEqual((r.stdout, r.code, r.stderr), (BANNER, FAILED, b""))
                _where, run = self.sole_run()
                self.assertEqual(run["cwd"], os.path.realpath(os.path.dirname(game)))
                self.assertEqual(run["args"], words)

    @unittest.skipIf(harness.WINE, "the packages' Linux drop files and paths")
    def test_recorded_drop_files(self):
        # The drop files the real packages wrote for a telnet caller, read by
        # each recipe of zentu-sysop(7), BBS PACKAGES, as written: the game as
        # "C:/KDV/KDV" with drive C: mapped, started where the package starts
        # the door.
        game = self.sb.install_game("C", "KDV/KDV")
        log = os.path.join(self.sb.root, "zentu.log")
        for name, (fixture, place, start, words, values, *env) in RECORDED.items():
            with self.subTest(name):
                target = self.place(fixture, place)
                where = (self.sb.path(*start) if isinstance(start, tuple)
                         else os.path.join(self.sb.root, start))
                os.makedirs(where, exist_ok=True)
                r = self.sb.run(["--drop-file=" + target, "C:/KDV/KDV", "/C"], cwd=where,
                                env=dict(*env, ZENTU_LOG=log))
                self.assertEqual((r.stdout, r.code, r.stderr), (BANNER, FAILED, b""))
                _where, run = self.sole_run()
                self.assertEqual(run["cwd"], os.path.realpath(os.path.dirname(game)))
                self.assertEqual(run["args"], words)
                with open(log, "rb") as f:
                    lines = f.read().decode("latin-1").splitlines()
                os.remove(log)
                callers = [line.split("] ", 1)[1] for line in lines if "] caller: " in line]
                values, *warned = (values,) if isinstance(values, str) else values
                self.assertEqual(callers, ['caller: path "C:/KDV/KDV" option "/C" ' + values]
                                 + ["caller: " + w for w in warned])

    def test_fixtures_are_as_the_packages_write_them(self):
        # Line ends, the port line and the name, as each package writes them.
        expect = {
            "synchronet/door.sys": (b"\n", b"COM0:", b"Sam Sysop"),
            "enigma/DOOR.SYS": (b"\r\n", b"COM1:", b"Ann Lee"),
            "mystic/DOOR.SYS": (b"\n", b"COM1:", b"Kim Park"),
            "wwiv/door.sys": (b"\n", b"COM1", b"Lee Chan"),
        }
        for fixture, (end, port, name) in expect.items():
            with self.subTest(fixture):
                with open(os.path.join(FIXTURES, fixture), "rb") as f:
                    data = f.read()
                self.assertTrue(data.endswith(end))
                lines = data.split(end)[:-1]
                self.assertEqual(len(lines), 52)
                if end == b"\n":
                    self.assertNotIn(b"\r", data)
                else:
                    self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
                self.assertEqual((lines[0], lines[9]), (port, name))
                baud = b"57600" if fixture.startswith("enigma") else b"38400"
                self.assertEqual((lines[1], lines[4]), (baud, baud))
        # The recorded ones: line ends, line count, and the lines the recipes
        # of zentu-sysop(7) name (by index from 0), as each package wrote them.
        recorded = {
            "enigma-0.5.0/DOOR.SYS": (b"\r\n", 52, {0: b"COM1:", 9: b"Ann Lee", 18: b"256"}),
            "enigma-0.5.0/door32.sys": (b"\r\n", 11, {0: b"2", 1: b"-1", 5: b"Ann Lee",
                                                      6: b"annlee", 8: b"546"}),
            "wwiv-5.9.0/door.sys": (b"\n", 52, {0: b"COM1", 9: b"Lee Chan", 18: b"253"}),
            "wwiv-5.9.0/door32.sys": (b"\n", 11, {0: b"0", 5: b"Lee Chan", 6: b"NIGHTOWL",
                                                  8: b"15180"}),
            "synchronet-3.22a/DOOR.SYS": (b"\n", 52, {0: b"COM1:", 9: b"Maren", 18: b"239"}),
            "synchronet-3.22a/DOOR32.SYS": (b"\n", 11, {0: b"0", 1: b"-1", 5: b"Maren Holt",
                                                        6: b"Maren"}),
        }
        for fixture, (end, count, want) in recorded.items():
            with self.subTest(fixture):
                with open(os.path.join(FIXTURES, fixture), "rb") as f:
                    data = f.read()
                self.assertTrue(data.endswith(end))
                if end == b"\n":
                    self.assertNotIn(b"\r", data)
                lines = data.split(end)[:-1]
                self.assertEqual(len(lines), count)
                self.assertEqual({i: lines[i] for i in want}, want)


if __name__ == "__main__":
    unittest.main()
