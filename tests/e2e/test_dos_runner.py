"""The DOS game through an emulator: ZENTU_RUNNER set to a DOSBox template,
ZENTU_RUNNER_LOG taking DOSBox's own output, and the DOS stand-in STANDIN.COM
(ZENTU_STANDIN_DOS) installed as the game's KDV.COM.

The stand-in appends to STANDIN.REC in its current directory, with CR LF
after every line:
    start
    size N          the command tail's length byte
    tail BYTES      the command tail up to its CR, byte for byte
    cwd X:\\DIR      its current drive and directory
    msr HH          in its serial mode (SERIAL.CTL): COM1's modem status
    echo N HOW      and the bytes it echoed, key or dsr (test_serial_bridge)
    copy SRC DST    each prepared file it copied (NEW.KDV to WINNERS.KDV,
                    NEW.TOP to WINNERS.TOP, NEW.CFG to KDV.CFG)
    end

What DOSBox 0.74 delivers, as seen here: the command runs from DOSBox's
AUTOEXEC batch, which drops the blanks at the end of the line, expands
%NAME% and makes %% one %; every other byte of the tail, the leading blank
and runs of blanks included, arrives as it was given. Its shell acts on >
and < (a pipe ends the command) and a line end starts a new command, which
is why a runner's tail has control bytes, > < and | masked and % doubled:
a % then arrives as it was given.

DOSBox itself runs headless (SDL's dummy video and audio) with a HOME of the
test's own; every run is bounded by a timeout that ends the whole process
group, so a hanging emulator fails the test instead of blocking it.
"""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import bulletin_expect as be
import harness
from harness import BANNER, FAILED


def setUpModule():
    if harness.WINE:
        raise unittest.SkipTest(
            "the runners here are POSIX shell scripts and Linux's dosbox; a runner of a "
            "Windows build is a Windows program (the Win32 host's unit tests cover its PATH "
            "search and the runner's command line)")

STANDIN_DOS = os.environ.get("ZENTU_STANDIN_DOS", "")
DOSBOX = shutil.which("dosbox")
DOS_RECORD = "STANDIN.REC"
WAIT = 60

# The recipe of zentu(1), EXAMPLES: the game's directory becomes drive C:.
DOSBOX_TEMPLATE = ('dosbox -noconsole -c "mount c \\"{dir}\\"" -c c: '
                   '-c "{program}{tail}" -c exit')

# What the log and --check say of a runner when zentu runs as root and the
# template does not start it as another account.
AS_ROOT = ("the runner runs as root, so that a program in the DOS game can reach every file "
           "of the system through the emulator (start it as another account: put setpriv "
           "--reuid=dosbox --regid=dosbox --clear-groups -- at the head of ZENTU_RUNNER)")
AS_ROOT_LOGGED = "game: " + AS_ROOT
AS_ROOT_CHECKED = "WARNING: " + AS_ROOT

# A headerless .com (mov ah,4Ch; int 21h): a DOS program that Linux cannot run.
TINY_COM = b"\xb4\x4c\xcd\x21"

BULLETINS = ("info_ansi", "info_plain", "ranks_plain", "ranks_ansi", "fame_plain", "fame_ansi")

# The round the stand-in plays: prepared files it copies into place.
NEW_RANKS = be.lines_to_file(["300", "Zed Newman", "77", "Ann Lee", "5", "Bob Ray"])
NEW_FAME = be.lines_to_file(["400", "Old Champion"])
NEW_KDV = list(be.FULL_KDV)
NEW_KDV[0] = "202 = setting"
NEW_KDV = be.lines_to_file(NEW_KDV)


def session_processes(sid):
    """The live processes of session sid, from /proc (zombies left out)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        state, _ppid, _group, session = stat[stat.rindex(b")") + 2:].split()[:4]
        if state != b"Z" and int(session) == sid:
            found.append(int(name))
    return found


def kill_session(sid):
    """SIGKILL to every process of session sid: whatever a run left, in any group."""
    for pid in session_processes(sid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def need_dosbox(test):
    """Skip without DOSBox or without the assembled stand-in."""
    if not DOSBOX:
        return unittest.skip("dosbox is not installed (apt-get install dosbox)")(test)
    if not STANDIN_DOS or not os.path.isfile(STANDIN_DOS):
        return unittest.skip("STANDIN.COM is not built (ZENTU_STANDIN_DOS; needs nasm)")(test)
    return test


def parse_dos_records(data):
    """The runs in the bytes of STANDIN.REC, in order: dicts with size (int),
    tail (bytes), cwd (bytes), copies (list of (bytes, bytes)), ended, and in the
    serial mode msr (int) and echo ((int, bytes))."""
    runs = []
    pos = 0

    def line():
        nonlocal pos
        end = data.find(b"\r\n", pos)
        if end < 0:
            raise ValueError(f"record line without CR LF at {pos}: {data[pos:]!r}")
        text = data[pos:end]
        pos = end + 2
        return text

    while pos < len(data):
        if line() != b"start":
            raise ValueError(f"record run without start: {data!r}")
        key, _, size = line().partition(b" ")
        if key != b"size":
            raise ValueError(f"no size line: {data!r}")
        run = {"size": int(size), "copies": [], "ended": False}
        tail = line()
        if not tail.startswith(b"tail "):
            raise ValueError(f"no tail line: {data!r}")
        run["tail"] = tail[5:]
        key, _, cwd = line().partition(b" ")
        if key != b"cwd":
            raise ValueError(f"no cwd line: {data!r}")
        run["cwd"] = cwd
        runs.append(run)
        while pos < len(data):
            text = line()
            if text == b"end":
                run["ended"] = True
                break
            key, _, rest = text.partition(b" ")
            if key == b"msr":
                run["msr"] = int(rest, 16)
                continue
            if key == b"echo":
                count, _, how = rest.partition(b" ")
                run["echo"] = (int(count), how)
                continue
            if key != b"copy":
                raise ValueError(f"unknown record line: {text!r}")
            src, _, dst = rest.partition(b" ")
            run["copies"].append((src, dst))
    return runs


def dosbox_delivers(tail):
    """The tail as DOSBox's batch hands it on: blanks at the end dropped."""
    return tail.rstrip(b" ")


def runner_tail(values):
    """The command tail zentu builds from the launch values (of the
    command-line form) as it reaches the DOS program: first and last with
    each word's leading - or / made _; then control bytes, DEL, < > and |
    made _ (the % doubled for the runner is made one again by DOSBox)."""
    values = [re.sub(r"(^|[ \t])[-/]", r"\1_", v) if i in (4, 5) else v
              for i, v in enumerate(values)]
    tail = b" " + b" ".join(v.encode("cp437") for v in values)
    return bytes(b if 32 <= b != 127 and b not in b"<>|" else ord("_") for b in tail)


class DosRound(unittest.TestCase):
    """A board with the DOS stand-in as C:\\KDV\\KDV.COM, stale standings and
    settings, and the prepared files of a round beside them."""

    program = "KDV.COM"

    def setUp(self):
        self.board = be.Board()
        self.addCleanup(self.board.close)
        box = self.board.box
        # The board's POSIX stand-in would be the bare-name candidate; the DOS
        # game has none.
        box.remove("C", "KDV/KDV")
        if STANDIN_DOS and os.path.isfile(STANDIN_DOS):
            shutil.copy(STANDIN_DOS, box.path("C", "KDV/" + self.program))
            os.chmod(box.path("C", "KDV/" + self.program), 0o644)
        self.board.config()
        self.board.all_sources(age=be.STALE * 2)
        box.write("C", "KDV/NEW.KDV", NEW_RANKS)
        box.write("C", "KDV/NEW.TOP", NEW_FAME)
        box.write("C", "KDV/NEW.CFG", NEW_KDV)
        self.home = os.path.join(box.root, "home")
        os.mkdir(self.home)
        self.runner_log = os.path.join(box.root, "runner.log")
        box.mkdir("C", "BBS/NODE1")

    def run_zentu(self, args, template=DOSBOX_TEMPLATE, extra_env=None, stdin=None):
        """Run zentu from C:\\BBS\\NODE1 with the runner set, the arguments
        in code page 437, stdin (bytes) as its standard input; a run that does
        not end in WAIT seconds is killed with everything it started."""
        env = dict(os.environ)
        env.update({
            "ZENTU_DRIVES": self.board.box.drive_map(),
            "TZ": "UTC",
            "HOME": self.home,
            "SDL_VIDEODRIVER": "dummy",
            "SDL_AUDIODRIVER": "dummy",
            "ZENTU_RUNNER": template,
            "ZENTU_RUNNER_LOG": self.runner_log,
        })
        env.update(extra_env or {})
        t0 = int(time.time())
        argv = [harness.BIN] + [a.encode("cp437") for a in args]
        proc = subprocess.Popen(argv, cwd=self.board.box.path("C", "BBS/NODE1"),
                                env=env,
                                stdin=subprocess.DEVNULL if stdin is None else subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)
        try:
            out, err = proc.communicate(input=stdin, timeout=WAIT)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            self.fail(f"the run did not end within {WAIT} seconds")
        t1 = int(time.time()) + 1
        return be.Run(harness.Result(proc.returncode, out, err), t0, t1)

    def dos_runs(self):
        """The stand-in's runs, from STANDIN.REC in the game's directory; no
        record file may lie anywhere else."""
        box = self.board.box
        found = []
        for top, _dirs, files in os.walk(box.root):
            found.extend(os.path.join(top, n) for n in files if n.upper() == DOS_RECORD)
        expected = os.path.join(box.path("C", "KDV"), DOS_RECORD)
        if not found:
            return []
        self.assertEqual(found, [expected], "the record belongs in the game's directory")
        with open(expected, "rb") as f:
            return parse_dos_records(f.read())

    def sole_dos_run(self):
        runs = self.dos_runs()
        self.assertEqual(len(runs), 1, f"one run of the DOS game expected: {runs}")
        self.assertTrue(runs[0]["ended"])
        return runs[0]

    def assertQuietRun(self, run, code=0):
        self.assertEqual(run.stdout, BANNER, "standard output holds zentu's own lines only")
        self.assertEqual(run.stderr, b"")
        self.assertEqual(run.code, code)


@need_dosbox
class ThroughDosbox(DosRound):
    def test_round_played_through_dosbox(self):
        values = ["/C", "38400", "1", "60", "Ann", "Lee", "*M"]
        with open(self.runner_log, "wb") as f:
            f.write(b"earlier lines\n")
        run = self.run_zentu(["C:\\KDV\\KDV"] + values)
        self.assertQuietRun(run)
        dos = self.sole_dos_run()
        self.assertEqual(dos["tail"], b" /C 38400 1 60 Ann Lee *M")
        self.assertEqual(dos["size"], len(dos["tail"]))
        self.assertEqual(dos["cwd"], b"C:\\", "the game's directory is DOSBox's C:")
        self.assertEqual(dos["copies"], [(b"NEW.KDV", b"WINNERS.KDV"), (b"NEW.TOP", b"WINNERS.TOP"),
                                         (b"NEW.CFG", b"KDV.CFG")])
        # The runner's own output went to its log, after what was there.
        with open(self.runner_log, "rb") as f:
            log = f.read()
        self.assertTrue(log.startswith(b"earlier lines\n"), log[:200])
        self.assertIn(b"DOSBox version", log)
        # The bulletins come from the files the game left.
        self.assertEqual(self.board.read("KDV/winners.kdv"), NEW_RANKS.encode("cp437"))
        self.assertEqual(self.board.read("KDV/winners.top"), NEW_FAME.encode("cp437"))
        self.board.kdv_data = self.board.read("KDV/kdv.cfg")
        self.assertEqual(self.board.kdv_data, NEW_KDV.encode("cp437"))
        for output in BULLETINS:
            with self.subTest(output=output):
                be.assert_bulletin(self, self.board.read(be.DEFAULT_FILES[output]),
                                   self.board.expected(output), run)

    def test_command_tail_as_dosbox_delivers_it(self):
        cases = [
            (["/C", "38400", "1", "60", "Mary Ann", "Lee", "x"], []),
            (["/C", "", "", "60", "Ann", "Lee", "x"], []),
            (["/C", "38400", "1", "60", "J\u00f6rg", "\u00dcbel", "\u00e1"], []),
            (["/C", "38400", "1", "60", "Ann;", "a=b,c", '"q" \'x\''], []),
            # Percent signs arrive as given, %PATH% unexpanded, %% as two.
            (["/C", "38400", "1", "60", "100%", "%PATH%", "50%%"], []),
            # The drop-file form ends its tail in two blanks, which DOSBox drops.
            (["/C"], [("DOOR.SYS", harness.door_sys())]),
        ]
        for values, files in cases:
            with self.subTest(values=values):
                for name, data in files:
                    self.board.box.write("C", "BBS/NODE1/" + name, data)
                self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV"] + values))
                if files:
                    values = ["/C", "38400", "1", "60", "John", "Smith", "", ""]
                dos = self.sole_dos_run()
                self.assertEqual(dos["tail"], dosbox_delivers(runner_tail(values)))
                self.assertEqual(dos["size"], len(dos["tail"]))
                self.board.box.remove("C", "KDV/" + DOS_RECORD)
                for name, _data in files:
                    self.board.box.remove("C", "BBS/NODE1/" + name)

    def test_redirection_in_a_callers_name_makes_no_file(self):
        before = self.board.box.tree()
        values = ["/C", "38400", "1", "60", "Bob", ">X.TXT", "<IN|MORE"]
        self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV"] + values))
        dos = self.sole_dos_run()
        self.assertEqual(dos["tail"], b" /C 38400 1 60 Bob _X.TXT _IN_MORE")
        after = self.board.box.tree()
        made = sorted(set(after) - set(before))
        self.assertFalse([n for n in made if os.path.basename(n).upper() in ("X.TXT", "IN", "MORE")],
                         made)

    def test_line_ends_in_a_callers_value_run_no_command(self):
        # Unmasked, DOSBox would run the lines after each line end: mount a
        # host directory as D: and copy a file from it into the game's.
        secret = tempfile.mkdtemp(prefix="z", dir="/tmp")
        self.addCleanup(shutil.rmtree, secret, ignore_errors=True)
        with open(os.path.join(secret, "S.TXT"), "w") as f:
            f.write("secret\n")
        values = ["/C", "38400", "1", "60", "Bob\nmount d " + secret, "\ncopy d:\\S.TXT c:\\L.TXT",
                  "\recho %PATH%"]
        self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV"] + values))
        dos = self.sole_dos_run()
        self.assertEqual(dos["tail"], runner_tail(values))
        self.assertEqual(dos["tail"], (" /C 38400 1 60 Bob_mount d _" + secret[1:]
                                       + " _copy d:\\S.TXT c:\\L.TXT _echo %PATH%").encode())
        self.assertFalse([n for n in os.listdir(self.board.box.path("C", "KDV"))
                          if n.upper() == "L.TXT"], "a caller's line ran in DOSBox")

    def test_tail_of_125_characters_at_most(self):
        # Seven blanks and 103 characters before the last value.
        values = ["/C", "38400", "1", "1234567", "F" * 59, "L" * 29]
        self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV"] + values + ["X" * 15]))
        dos = self.sole_dos_run()
        self.assertEqual(len(dos["tail"]), 125)
        self.assertEqual(dos["tail"], runner_tail(values + ["X" * 15]))
        self.board.box.remove("C", "KDV/" + DOS_RECORD)
        self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV"] + values + ["X" * 16]), FAILED)
        self.assertEqual(self.dos_runs(), [])

    def test_game_directory_as_dos_path(self):
        # Drive C: of the sandbox mounted whole; {dosdir} makes the game's
        # directory current inside DOSBox, as it is for the game on DOS.
        root = self.board.box.path("C")
        template = (f'dosbox -noconsole -c "mount c \\"{root}\\"" -c c: -c "cd {{dosdir}}" '
                    f'-c "{{program}}{{tail}}" -c exit')
        self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV", "/C", "38400", "1", "60", "Ann", "Lee", "x"],
                                           template=template))
        dos = self.sole_dos_run()
        self.assertEqual(dos["cwd"], b"C:\\KDV")
        self.assertEqual(dos["tail"], b" /C 38400 1 60 Ann Lee x")


@need_dosbox
class ProgramNameAsFound(DosRound):
    program = "kdv.com"

    def test_program_is_the_name_found(self):
        # {program} is the file name as it is in the directory; DOSBox finds
        # it whatever its case.
        marker = os.path.join(self.board.box.root, "args")
        template = ('sh -c "echo \\"$1\\" >' + marker + '; shift; exec \\"$@\\"" sh {program} '
                    + DOSBOX_TEMPLATE)
        self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV", "/C", "38400", "1", "60", "Ann", "Lee", "x"],
                                           template=template))
        self.assertTrue(os.path.exists(marker), "the runner was not started")
        with open(marker, "rb") as f:
            self.assertEqual(f.read(), b"kdv.com\n")
        self.assertEqual(self.sole_dos_run()["tail"], b" /C 38400 1 60 Ann Lee x")


class RunnerEndsWithZentu(DosRound):
    """A signal that ends zentu while a runner runs (a shell script that
    starts a second process and waits) ends the runner first: SIGTERM to
    its process group, 5 seconds, then SIGKILL; SIGKILL to zentu itself
    leaves the runner to the system's parent-death signal."""

    def setUp(self):
        super().setUp()
        self.board.box.write("C", "KDV/KDV.COM", TINY_COM)
        self.pids = os.path.join(self.board.box.root, "runner.pids")

    def runner(self, stubborn):
        trap = "trap '' TERM; " if stubborn else ""
        return (f'sh -c "{trap}echo $$ >{self.pids}; sleep 60 & echo $! >>{self.pids}; wait" '
                "{program}")

    def pids_written(self, proc):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline and proc.poll() is None:
            if os.path.exists(self.pids):
                with open(self.pids) as f:
                    pids = [int(p) for p in f.read().split()]
                if len(pids) == 2:
                    return pids
            time.sleep(0.05)
        self.fail("the runner did not start")

    def test_runner_and_its_group_end_before_zentu(self):
        # (signal, the runner ignores SIGTERM, the processes that must be gone,
        # the least and most seconds from the signal to zentu's end).
        cases = [(signal.SIGUSR1, False, "both", 0, 4),
                 (signal.SIGALRM, True, "both", 5, 9),
                 (signal.SIGXCPU, False, "both", 0, 4),
                 (signal.SIGKILL, False, "runner", 0, 4)]
        for sig, stubborn, gone, least, most in cases:
            with self.subTest(signal=sig.name, stubborn=stubborn):
                if os.path.exists(self.pids):
                    os.remove(self.pids)
                env = dict(os.environ, ZENTU_DRIVES=self.board.box.drive_map(), TZ="UTC",
                           ZENTU_RUNNER=self.runner(stubborn), ZENTU_RUNNER_LOG=self.runner_log)
                proc = subprocess.Popen([harness.BIN, "C:\\KDV\\KDV"] + RunnerChoice.CALLER,
                                        cwd=self.board.box.path("C", "BBS/NODE1"), env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, start_new_session=True)
                self.addCleanup(kill_session, proc.pid)
                try:
                    runner, second = self.pids_written(proc)
                    sent = time.monotonic()
                    proc.send_signal(sig)
                    _out, err = proc.communicate(timeout=WAIT)
                    took = time.monotonic() - sent
                    # The runner's own end may come a moment after zentu's.
                    deadline = time.monotonic() + 2
                    watched = [runner, second] if gone == "both" else [runner]
                    while time.monotonic() < deadline and set(watched) & set(
                            session_processes(proc.pid)):
                        time.sleep(0.05)
                    left = set(watched) & set(session_processes(proc.pid))
                finally:
                    kill_session(proc.pid)
                    if proc.poll() is None:
                        proc.kill()
                        proc.communicate()
                self.assertEqual(proc.returncode, -sig, err)
                self.assertEqual(err, b"")
                self.assertEqual(left, set(), "the runner outlived zentu")
                self.assertGreaterEqual(took, least)
                self.assertLess(took, most)


class RunnerChoice(DosRound):
    """Which candidate the runner is used for; no emulator is started here."""

    CALLER = ["/C", "38400", "1", "60", "Ann", "Lee", "*M"]

    def setUp(self):
        super().setUp()
        for name in os.listdir(self.board.box.path("C", "KDV")):
            if name.upper() == "KDV.COM":
                self.board.box.remove("C", "KDV/" + name)

    def posix_runs(self):
        return self.board.box.take_records("C", "KDV")

    def test_program_that_is_not_dos_starts_directly(self):
        self.board.box.install_game("C", "KDV/KDV")
        self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV"] + self.CALLER,
                                           template="/nonexistent/runner {program}"))
        runs = self.posix_runs()
        self.assertEqual([r["args"] for r in runs], [[v.encode() for v in self.CALLER]])

    def test_refused_dos_program_passes_to_the_next_candidate(self):
        # Without a runner the kernel refuses a .com (ENOEXEC); the wrapper
        # named as the bare name is started instead.
        self.board.box.write("C", "KDV/KDV.COM", TINY_COM)
        os.chmod(self.board.box.path("C", "KDV/KDV.COM"), 0o755)
        self.board.box.install_game("C", "KDV/KDV")
        self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV"] + self.CALLER, template=""))
        runs = self.posix_runs()
        self.assertEqual([r["args"] for r in runs], [[v.encode() for v in self.CALLER]])

    def test_broken_template_starts_nothing(self):
        # A DOS candidate with a template that names no runner or leaves a
        # quote open: nothing is started, not even the bare-name wrapper, and
        # the run goes on as with a missing game.
        self.board.box.write("C", "KDV/KDV.COM", TINY_COM)
        self.board.box.install_game("C", "KDV/KDV")
        for template in ("   ", 'dosbox -c "mount c {dir}'):
            with self.subTest(template=template):
                self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV"] + self.CALLER,
                                                   template=template), FAILED)
                self.assertEqual(self.posix_runs(), [])
                # The sources stay stale: no bulletin is made.
                for output in BULLETINS:
                    self.assertFalse(self.board.exists(be.DEFAULT_FILES[output]), output)



class RunnerMechanics(DosRound):
    """The runner as zentu starts it, seen by a shell script on PATH in the
    emulator's place: its words, directory, environment and streams."""

    CALLER = RunnerChoice.CALLER

    def setUp(self):
        super().setUp()
        box = self.board.box
        self.board.box.write("C", "KDV/KDV.COM", TINY_COM)
        os.chmod(box.path("C", "KDV/KDV.COM"), 0o644)  # readable, not executable
        box.install_game("C", "KDV/KDV")  # the bare-name wrapper
        self.bin = os.path.join(box.root, "runbin")
        os.mkdir(self.bin)
        self.record = os.path.join(box.root, "emu.rec")
        emu = os.path.join(self.bin, "emu")
        with open(emu, "w") as f:
            f.write("#!/bin/sh\n"
                    "{ pwd -P; printf '[%s]\\n' \"$0\" \"$@\"; "
                    "printf 'mark %s\\n' \"$ZENTU_TEST_MARK\"; "
                    "IFS= read -r line; printf 'stdin %s\\n' \"$line\"; } > " + self.record + "\n"
                    "echo 'emulator banner'\n"
                    "echo 'emulator note' >&2\n"
                    "exit 3\n")
        os.chmod(emu, 0o755)
        self.env = {"PATH": "/nonexistent:" + self.bin + ":" + os.environ.get("PATH", "")}

    def posix_runs(self):
        return self.board.box.take_records("C", "KDV")

    def test_runner_gets_its_words_directory_environment_and_streams(self):
        with open(self.runner_log, "wb") as f:
            f.write(b"earlier\n")
        template = 'emu -x "a b" {dir} {dosdir} {program} "{tail}" \\"{program}\\"'
        env = dict(self.env, ZENTU_TEST_MARK="m1")
        run = self.run_zentu(["C:\\KDV\\KDV", "/C", "38400", "1", "60", "Bob", ">X.TXT", "|M"],
                             template=template, extra_env=env, stdin=b"caller line\n")
        self.assertQuietRun(run)
        game_dir = os.path.realpath(self.board.box.path("C", "KDV"))
        with open(self.record, "rb") as f:
            got = f.read().decode().split("\n")
        self.assertEqual(got, [game_dir,
                               "[" + os.path.join(self.bin, "emu") + "]",
                               "[-x]", "[a b]", "[" + self.board.box.path("C", "KDV") + "]",
                               "[C:\\KDV]", "[KDV.COM]", "[ /C 38400 1 60 Bob _X.TXT _M]",
                               '["KDV.COM"]', "mark m1", "stdin caller line", ""])
        with open(self.runner_log, "rb") as f:
            self.assertEqual(f.read(), b"earlier\nemulator banner\nemulator note\n")
        self.assertEqual(self.posix_runs(), [], "the wrapper is not reached")

    def test_line_ends_and_percent_signs_reach_the_runner_masked(self):
        # A line end would be a new batch line for the emulator, %NAME% its
        # variable: control bytes become _, each % is doubled, < > | stay _.
        values = ["/C", "38400", "1", "60", "Bob\nmount d /x\ncopy d:\\S.TXT c:\\LEAK.TXT",
                  "%NAME%", "100%\t<x>|\x7f"]
        log = os.path.join(self.board.box.root, "zentu.log")
        env = dict(self.env, ZENTU_LOG=log)
        self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV"] + values,
                                           template='emu "{program}{tail}"', extra_env=env))
        with open(self.record, "rb") as f:
            got = f.read().split(b"\n")
        word = "KDV.COM /C 38400 1 60 Bob_mount d _x_copy d:\\S.TXT c:\\LEAK.TXT %%NAME%% 100%%__x___"
        self.assertEqual(got[2], b"[" + word.encode() + b"]")
        self.assertEqual(len(got), 6, got)  # one line for the whole word
        # The log and --check show the word as passed.
        emu = os.path.join(self.bin, "emu")
        self.assertIn(f'game: started runner {emu} with arguments "{word}"', self.log_events(log))
        run = self.run_zentu(["--check", "C:\\KDV\\KDV"] + values,
                             template='emu "{program}{tail}"', extra_env=env)
        self.assertIn(f'    runner: "{emu}" "{word}"', run.stdout.decode("latin-1").splitlines())
        # The drop-file form: a CR alone stays in its line and is masked too.
        os.remove(self.record)
        self.board.box.write("C", "BBS/NODE1/DOOR.SYS",
                             harness.door_sys({10: "Ann\recho %PATH% 5%"}))
        self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV", "/C"], template='emu "{tail}"',
                                           extra_env=self.env))
        with open(self.record, "rb") as f:
            self.assertEqual(f.read().split(b"\n")[2],
                             b"[ /C 38400 1 60 Ann_echo %%PATH%% 5%%  ]")

    def test_relative_runner_log_is_from_the_start_directory(self):
        run = self.run_zentu(["C:\\KDV\\KDV"] + self.CALLER, template="emu",
                             extra_env=dict(self.env, ZENTU_RUNNER_LOG="emu.log"))
        self.assertQuietRun(run)
        self.assertTrue(os.path.exists(self.record), "the runner was not started")
        with open(self.board.box.path("C", "BBS/NODE1/emu.log"), "rb") as f:
            self.assertEqual(f.read(), b"emulator banner\nemulator note\n")
        self.assertFalse(self.board.box.exists("C", "KDV/emu.log"))

    def log_events(self, path):
        """The texts of the log's lines, without time and process."""
        with open(path, "rb") as f:
            lines = f.read().decode("latin-1").splitlines()
        return [re.sub(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d zentu\[\d+\] ", "", l)
                for l in lines]

    def test_log_and_check_name_the_dos_program_and_the_runners_argv(self):
        log = os.path.join(self.board.box.root, "zentu.log")
        kdv = self.board.box.path("C", "KDV")
        emu = os.path.join(self.bin, "emu")
        env = dict(self.env, ZENTU_LOG=log)
        self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV"] + self.CALLER,
                                           template="emu {program}{tail}", extra_env=env))
        events = [e for e in self.log_events(log) if e.startswith("game:")]
        as_root = [AS_ROOT_LOGGED] if os.geteuid() == 0 else []
        self.assertEqual(events[:-1], [
            f"game: candidate {kdv}/KDV.COM: DOS program (.com memory image), through ZENTU_RUNNER",
            f'game: started runner {emu} with arguments "KDV.COM /C 38400 1 60 Ann Lee *M"']
            + as_root)
        self.assertRegex(events[-1], r"^game: ended with exit status 3 after (0 seconds|1 second)$")
        run = self.run_zentu(["--check", "C:\\KDV\\KDV"] + self.CALLER,
                             template="emu {program}{tail}", extra_env=env)
        lines = run.stdout.decode("latin-1").splitlines()
        i = lines.index(f"  candidate {kdv}/KDV.COM: DOS program (.com memory image), "
                        "through ZENTU_RUNNER")
        self.assertEqual(lines[i + 1], f'    runner: "{emu}" "KDV.COM /C 38400 1 60 Ann Lee *M"')
        self.assertFalse([l for l in lines if l.startswith("PROBLEM: the game")], lines)
        self.assertEqual(AS_ROOT_CHECKED in lines, os.geteuid() == 0, lines)

    def test_runner_as_root_is_warned_of_and_one_started_as_another_account_not(self):
        if os.geteuid() != 0 or shutil.which("setpriv") is None:
            self.skipTest("needs root and setpriv(1) to start the runner as another account")
        log = os.path.join(self.board.box.root, "zentu.log")
        env = dict(self.env, ZENTU_LOG=log)
        # (template, the account the runner ran as, warned)
        cases = [('sh -c "id -u"', b"0\n", True),
                 ('setpriv --reuid=65534 --regid=65534 --clear-groups -- /bin/sh -c "id -u"',
                  b"65534\n", False),
                 ('setpriv --reuid=root -- /bin/sh -c "id -u"', b"0\n", True)]
        for template, account, warned in cases:
            with self.subTest(template=template):
                for old in (log, self.runner_log):
                    if os.path.exists(old):
                        os.remove(old)
                self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV"] + self.CALLER,
                                                   template=template, extra_env=env))
                with open(self.runner_log, "rb") as f:
                    self.assertEqual(f.read(), account)
                self.assertEqual(AS_ROOT_LOGGED in self.log_events(log), warned)
                run = self.run_zentu(["--check", "C:\\KDV\\KDV"] + self.CALLER,
                                     template=template, extra_env=env)
                self.assertEqual(run.code, 0)
                self.assertEqual(AS_ROOT_CHECKED in run.stdout.decode("latin-1").splitlines(),
                                 warned)

    def test_log_and_check_say_why_a_runner_does_not_start(self):
        log = os.path.join(self.board.box.root, "zentu.log")
        env = dict(self.env, ZENTU_LOG=log)
        cases = [
            ('emu "{program}', "ZENTU_RUNNER: the runner template has a double quote without "
                               "its closing one"),
            ("nosuchemu {program}", 'the runner "nosuchemu" is no absolute path and is not '
                                    "found on PATH"),
        ]
        for template, why in cases:
            with self.subTest(template=template):
                if os.path.exists(log):
                    os.remove(log)
                self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV"] + self.CALLER,
                                                   template=template, extra_env=env), FAILED)
                self.assertIn("game: not started, " + why, self.log_events(log))
                run = self.run_zentu(["--check", "C:\\KDV\\KDV"] + self.CALLER,
                                     template=template, extra_env=env)
                self.assertEqual(run.code, 1)
                self.assertIn("PROBLEM: the game cannot be started: " + why,
                              run.stdout.decode("latin-1").splitlines())

    def test_log_says_a_refused_start_was_passed_over(self):
        # Without a runner the kernel refuses the .com; the wrapper starts.
        log = os.path.join(self.board.box.root, "zentu.log")
        kdv = self.board.box.path("C", "KDV")
        os.chmod(os.path.join(kdv, "KDV.COM"), 0o755)
        self.assertQuietRun(self.run_zentu(["C:\\KDV\\KDV"] + self.CALLER, template="",
                                           extra_env={"ZENTU_LOG": log}))
        events = [e for e in self.log_events(log) if e.startswith("game:")]
        self.assertEqual(events[0], f"game: candidate {kdv}/KDV.COM passed over: refused by "
                                    "the system: Exec format error")
        self.assertTrue(events[1].startswith(f"game: started {kdv}/KDV with arguments"), events)
        run = self.run_zentu(["--check", "C:\\KDV\\KDV"] + self.CALLER, template="")
        lines = run.stdout.decode("latin-1").splitlines()
        self.assertIn(f"  candidate {kdv}/KDV.COM: not a program this host can execute "
                      "(a DOS program; ZENTU_RUNNER is not set)", lines)
        self.assertIn(f"  candidate {kdv}/KDV: can be started", lines)

    def test_runner_that_cannot_serve_starts_nothing(self):
        cases = [
            ("nosuchemu {program}", self.runner_log),  # not on PATH
            ("runbin/emu {program}", self.runner_log),  # a relative path
            ("emu {program}", "/nonexistent/dir/runner.log"),  # no such directory
            ("emu {program}", self.board.box.root),  # a directory cannot be opened
        ]
        for template, log in cases:
            with self.subTest(template=template, log=log):
                run = self.run_zentu(["C:\\KDV\\KDV"] + self.CALLER, template=template,
                                     extra_env=dict(self.env, ZENTU_RUNNER_LOG=log))
                self.assertQuietRun(run, FAILED)
                self.assertFalse(os.path.exists(self.record), "the runner was started")
                self.assertEqual(self.posix_runs(), [], "the wrapper was started")
                for output in BULLETINS:
                    self.assertFalse(self.board.exists(be.DEFAULT_FILES[output]), output)


if __name__ == "__main__":
    unittest.main()
