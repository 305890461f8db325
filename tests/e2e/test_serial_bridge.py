"""A caller plays the DOS game through DOSBox's serial port: ZENTU_RUNNER with
{serial}, zentu's standard input and output on a pseudo-terminal as a BBS
gives them, and the DOS stand-in in its serial mode (SERIAL.CTL: the end
key, then the greeting), which drives COM1's UART directly, echoes what it
reads and records its modem status and what it echoed in STANDIN.REC.

The test is the caller on the terminal's master side. Every run is bounded
by a timeout that ends the whole process group.
"""
import ast
import glob
import os
import re
import select
import shutil
import signal
import sys
import socket
import subprocess
import termios
import time
import unittest

import bulletin_expect as be
import harness
from harness import BANNER
from test_dos_runner import DOSBOX, WAIT, BULLETINS, NEW_RANKS, DosRound, need_dosbox


SERIAL_TEMPLATE = ('dosbox -userconf -conf {serial} -noconsole -c "mount c \\"{dir}\\"" -c c: '
                   '-c "{program}{tail}" -c exit')
GREETING = b"HELLO FROM COM1\r\n"
KEY = b"q"
CALLER = ["/C", "38400", "1", "60", "Ann", ">X", "|M"]
# The tail as the game gets it: the redirection characters masked.
GAME_TAIL = b" /C 38400 1 60 Ann _X _M"
DCD = 0x80
# What the caller sees before the relay: the banner, written while the
# terminal still turns LF into CR LF.
SEEN_BANNER = BANNER.replace(b"\n", b"\r\n")
LOG_PREFIX = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d zentu\[\d+\] ")


class Caller:
    """The caller's end of the terminal: what it has seen, what it sends."""

    def __init__(self, master, proc):
        self.master, self.proc = master, proc
        self.seen = b""

    def _read(self, timeout):
        if self.master is None:
            return False
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:  # EIO: every slave closed
            return False
        self.seen += data
        return bool(data)

    def expect(self, data, timeout=30):
        """Read until data has been seen; fail when it does not come."""
        deadline = time.monotonic() + timeout
        while data not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{data!r} not seen in {timeout} s; seen {self.seen!r}")
            self._read(min(left, 0.5))

    def send(self, data):
        os.write(self.master, data)

    def hang_up(self):
        os.close(self.master)
        self.master = None

    def finish(self, timeout):
        """Read until zentu has ended and nothing more comes."""
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                raise subprocess.TimeoutExpired(self.proc.args, timeout)
            self._read(0.2)
        while self._read(0.2):
            pass


class SerialRun(be.Run):
    def __init__(self, result, t0, t1, seen, before, after):
        super().__init__(result, t0, t1)
        self.seen, self.modes_before, self.modes_after = seen, before, after


@unittest.skipIf(harness.WINE, "the serial bridge is built for Linux (WindowsHasNoBridge)")
@need_dosbox
class SerialRound(DosRound):
    def setUp(self):
        super().setUp()
        self.tmp = os.path.join(self.board.box.root, "tmp")
        os.mkdir(self.tmp)
        self.log = os.path.join(self.board.box.root, "zentu.log")
        self.board.box.write("C", "KDV/SERIAL.CTL", KEY + GREETING)

    def play(self, script, args=None, template=SERIAL_TEMPLATE, extra_env=None):
        """Run zentu with its standard input and output on a new terminal and
        script(caller, proc) as the caller; the run ends in WAIT seconds or
        is killed with everything it started."""
        env = dict(os.environ)
        env.update({
            "ZENTU_DRIVES": self.board.box.drive_map(),
            "TZ": "UTC",
            "HOME": self.home,
            "TMPDIR": self.tmp,
            "SDL_VIDEODRIVER": "dummy",
            "SDL_AUDIODRIVER": "dummy",
            "ZENTU_RUNNER": template,
            "ZENTU_RUNNER_LOG": self.runner_log,
            "ZENTU_LOG": self.log,
        })
        env.update(extra_env or {})
        master, slave = os.openpty()
        before = termios.tcgetattr(slave)
        t0 = int(time.time())
        argv = [harness.BIN] + [a.encode("cp437") for a in (args or ["C:\\KDV\\KDV"] + CALLER)]
        proc = subprocess.Popen(argv, cwd=self.board.box.path("C", "BBS/NODE1"), env=env,
                                stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                start_new_session=True)
        caller = Caller(master, proc)
        try:
            script(caller, proc)
            caller.finish(WAIT)
            err = proc.stderr.read()
        except BaseException:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            raise
        finally:
            proc.stderr.close()
            try:
                os.killpg(proc.pid, signal.SIGKILL)  # anything it left behind
            except ProcessLookupError:
                pass
            try:
                after = termios.tcgetattr(slave)
            except termios.error:  # the caller hung up: the terminal is gone
                after = None
            os.close(slave)
            if caller.master is not None:
                os.close(caller.master)
        t1 = int(time.time()) + 1
        return SerialRun(harness.Result(proc.returncode, b"", err), t0, t1, caller.seen,
                         before, after)

    def game_events(self):
        with open(self.log, "rb") as f:
            lines = f.read().decode("latin-1").splitlines()
        # How long the game ran is the log's own matter, tested there.
        return [re.sub(r" after \d+ seconds?$", "", LOG_PREFIX.sub("", l))
                for l in lines if "] game: " in l]

    def bridge_port(self, timeout=30):
        """The bridge's port, once it listens: from the log's line, or from
        the configuration where that is a file."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                with open(self.log, "rb") as f:
                    found = re.search(rb"game: serial bridge on 127\.0\.0\.1 port (\d+)", f.read())
                if found:
                    return int(found.group(1))
            except FileNotFoundError:
                pass
            for conf in glob.glob(os.path.join(self.tmp, "zentu-serial-*/dosbox.conf")):
                try:
                    with open(conf) as f:
                        found = re.search(r"port:(\d+)", f.read())
                except FileNotFoundError:
                    continue
                if found:
                    return int(found.group(1))
            time.sleep(0.005)
        raise AssertionError(f"the bridge did not listen within {timeout} s")

    def config_files(self):
        return glob.glob(os.path.join(self.tmp, "*")) + glob.glob(os.path.join(self.tmp, "*/*"))

    def assertRebuilt(self, run):
        self.assertEqual(self.board.read("KDV/winners.kdv"), NEW_RANKS.encode("cp437"))
        self.board.kdv_data = self.board.read("KDV/kdv.cfg")
        for output in BULLETINS:
            with self.subTest(output=output):
                be.assert_bulletin(self, self.board.read(be.DEFAULT_FILES[output]),
                                   self.board.expected(output), run)

    def assertCleanEnd(self, run, line_kept=True):
        self.assertEqual(run.code, 0, run.stderr)
        self.assertEqual(run.stderr, b"")
        if line_kept:
            self.assertEqual(run.modes_after, run.modes_before, "the terminal's modes restored")
        self.assertEqual(self.config_files(), [], "the configuration and its directory removed")


def type_and_leave(keys):
    def script(caller, _proc):
        caller.expect(GREETING)
        caller.send(keys)
        caller.expect(GREETING + keys)
    return script


class Bridge(SerialRound):
    def test_caller_sees_greeting_and_echo(self):
        run = self.play(type_and_leave(b"abc" + KEY))
        self.assertCleanEnd(run)
        self.assertEqual(run.seen, SEEN_BANNER + GREETING + b"abc" + KEY)
        dos = self.sole_dos_run()
        self.assertEqual(dos["tail"], GAME_TAIL, "the tail arrives masked")
        self.assertTrue(dos["msr"] & DCD, f"the game has its carrier: msr {dos['msr']:02X}")
        self.assertEqual(dos["echo"], (4, b"key"))
        self.assertRebuilt(run)
        events = self.game_events()
        kdv = self.board.box.path("C", "KDV")
        self.assertEqual(events[0], f"game: candidate {kdv}/KDV.COM: DOS program (.com memory "
                                    "image), through ZENTU_RUNNER")
        started = re.fullmatch(r'game: started runner (\S+) with arguments "-userconf" "-conf" '
                               r'"(.+)" "-noconsole" .*', events[1])
        self.assertTrue(started, events[1])
        self.assertEqual(started.group(1), os.path.realpath(DOSBOX))
        conf = started.group(2)
        self.assertTrue(conf.startswith(os.path.join(self.tmp, "zentu-serial-")), conf)
        bridge = re.fullmatch(r"game: serial bridge on 127\.0\.0\.1 port (\d+), configuration (.+)",
                              events[2])
        self.assertTrue(bridge, events[2])
        self.assertEqual(bridge.group(2), conf)
        self.assertRegex(events[3], r"^game: serial connection from port \d+ accepted: the "
                                    r"runner's$")
        self.assertEqual(events[4:], [
            "game: serial relay ended, the runner ended: 4 bytes to the game, "
            f"{len(GREETING) + 4} bytes to the caller, the terminal in raw mode and restored",
            "game: ended with exit status 0"])
        # DOSBox's banner went to the runner log, never to the caller.
        with open(self.runner_log, "rb") as f:
            self.assertIn(b"DOSBox version", f.read())

    def test_bridge_lines_are_in_the_log_while_the_game_runs(self):
        # Each line is written when it happens: the port and the accepted
        # connection are there while the caller plays, and a run killed
        # then keeps them.
        seen = {}

        def script(caller, proc):
            caller.expect(GREETING)
            seen["playing"] = self.game_events()
            proc.kill()
            proc.wait()

        self.play(script)
        playing = seen["playing"]
        self.assertTrue([e for e in playing if re.fullmatch(
            r"game: serial bridge on 127\.0\.0\.1 port \d+, configuration .+", e)], playing)
        self.assertRegex(playing[-1], r"^game: serial connection from port \d+ accepted: the "
                                      r"runner's$")
        self.assertEqual(self.game_events(), playing, "nothing more, nothing lost")

    def test_every_byte_value_crosses_both_ways(self):
        # The end key last: every other value first, each echoed back.
        key = b"\xff"
        self.board.box.write("C", "KDV/SERIAL.CTL", key + GREETING)
        keys = bytes(b for b in range(256) if b != key[0]) + key
        run = self.play(type_and_leave(keys))
        self.assertCleanEnd(run)
        self.assertEqual(run.seen, SEEN_BANNER + GREETING + keys)
        self.assertEqual(self.sole_dos_run()["echo"], (256, b"key"))

    def test_hang_up_ends_the_game_and_the_run_goes_on(self):
        def close_line(caller, _proc):
            caller.hang_up()  # the master's end closed, as a dropped line

        def send_sighup(caller, proc):
            proc.send_signal(signal.SIGHUP)

        # A closed terminal reads as its end (Linux) or fails (EIO).
        cases = [(close_line, r"the caller hung up \((end of input|reading failed)\)", False),
                 (send_sighup, r"the caller hung up \(SIGHUP\)", True)]
        for hang_up, how, line_kept in cases:
            with self.subTest(how=how):
                for old in (self.log, self.board.box.path("C", "KDV/STANDIN.REC")):
                    if os.path.exists(old):
                        os.remove(old)
                def script(caller, proc):
                    caller.expect(GREETING)
                    caller.send(b"ab")
                    caller.expect(GREETING + b"ab")
                    self.hung_up_at = time.monotonic()
                    hang_up(caller, proc)

                run = self.play(script)
                ended = time.monotonic() - self.hung_up_at
                self.assertCleanEnd(run, line_kept)
                self.assertLess(ended, 5, "the runner ended within its grace time")
                dos = self.sole_dos_run()
                self.assertEqual(dos["echo"], (2, b"dsr"), "the game saw DSR drop")
                self.assertRebuilt(run)
                events = self.game_events()
                relay_end = [e for e in events if e.startswith("game: serial relay ended")]
                self.assertEqual(len(relay_end), 1, events)
                self.assertRegex(relay_end[0], "^game: serial relay ended, " + how + ": 2 bytes "
                                 f"to the game, {len(GREETING) + 2} bytes to the caller, the "
                                 "terminal in raw mode and restored$")
                self.assertFalse([e for e in events if "SIGTERM" in e], events)

    def test_another_process_connection_is_refused(self):
        # From this process (the running user's, not the runner's), and, when
        # the test may drop privileges, from another account.
        other_account = os.geteuid() == 0 and shutil.which("setpriv") is not None
        refused = []
        # What the connection got back: nothing, or a reset (even before its
        # connect returned) with what it sent unread.
        connect = ("import socket, sys\n"
                   "try:\n"
                   "    s = socket.create_connection(('127.0.0.1', int(sys.argv[1])), timeout=10)\n"
                   "    s.sendall(b'intruder')\n"
                   "    sys.stdout.write(repr(s.recv(100)))\n"
                   "except (ConnectionResetError, BrokenPipeError):\n"
                   "    sys.stdout.write(repr(b''))\n")
        accounts = [[]] + ([["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]]
                           if other_account else [])

        def script(caller, _proc):
            # The port is known the moment the runner starts: connect to it
            # before DOSBox does.
            port = self.bridge_port()
            for account in accounts:
                p = subprocess.run(account + [sys.executable, "-c", connect, str(port)],
                                   stdout=subprocess.PIPE, timeout=30)
                refused.append(ast.literal_eval(p.stdout.decode()))
            caller.expect(GREETING)
            caller.send(b"x" + KEY)
            caller.expect(GREETING + b"x" + KEY)

        run = self.play(script)
        self.assertCleanEnd(run)
        self.assertEqual(refused, [b""] * (2 if other_account else 1))
        self.assertEqual(run.seen, SEEN_BANNER + GREETING + b"x" + KEY)
        events = self.game_events()
        self.assertTrue([e for e in events if re.fullmatch(
            r"game: serial connection from port \d+ refused: neither the runner nor a child of "
            r"it holds it", e)], events)
        if other_account:
            self.assertTrue([e for e in events if re.fullmatch(
                r"game: serial connection from port \d+ refused: its socket belongs to another "
                r"account \(uid 65534\)", e)], events)
        self.assertTrue([e for e in events if e.endswith("accepted: the runner's")], events)
        self.assertIn("game: serial relay ended, the runner ended: 2 bytes to the game, "
                      f"{len(GREETING) + 2} bytes to the caller, the terminal in raw mode and "
                      "restored", events)

    def test_no_configuration_left_after_a_signal(self):
        # SIGTERM is passed on to DOSBox, which ends, and the run goes on;
        # SIGUSR1 ends zentu itself, whose handler removes the files and
        # puts the terminal back.
        for sig, code in ((signal.SIGTERM, 0), (signal.SIGUSR1, -signal.SIGUSR1)):
            with self.subTest(signal=sig):
                def script(caller, proc):
                    caller.expect(GREETING)
                    self.assertTrue(self.config_files(), "the configuration is there meanwhile")
                    proc.send_signal(sig)

                run = self.play(script)
                self.assertEqual(run.code, code, run.stderr)
                self.assertEqual(run.modes_after, run.modes_before)
                self.assertEqual(self.config_files(), [])


# A process of another account that connects to the port it reads on its
# standard input and closes again, as fast as it can, for argv[1] seconds
# from then; it prints how many connections it made.
FLOODER = ("import socket, sys, time\n"
           "port = int(sys.stdin.readline())\n"
           "end = time.monotonic() + float(sys.argv[1])\n"
           "made = 0\n"
           "while True:\n"
           "    left = end - time.monotonic()\n"
           "    if left <= 0:\n"
           "        break\n"
           "    s = socket.socket()\n"
           "    s.settimeout(left)\n"
           "    try:\n"
           "        s.connect(('127.0.0.1', port))\n"
           "        made += 1\n"
           "    except OSError:\n"
           "        pass\n"
           "    s.close()\n"
           "print(made)\n")


def cpu_seconds(pid):
    """The user and system time pid has used so far (/proc/PID/stat)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


@unittest.skipIf(harness.WINE, "the serial bridge is built for Linux (WindowsHasNoBridge)")
@need_dosbox
class Flood(SerialRound):
    """Another account floods the bridge's port from 12 processes while
    DOSBox starts: DOSBox's one connection still gets in, and the flood
    costs zentu little."""

    FLOODERS = 12
    SECONDS = 8
    # DOSBox through a wrapper that waits before it becomes DOSBox (exec),
    # so that the flood is in full swing for seconds when DOSBox connects.
    TEMPLATE = 'sh -c "sleep 4; exec \\"$0\\" \\"$@\\"" ' + SERIAL_TEMPLATE

    def test_flood_from_another_account_keeps_the_runner_in(self):
        if os.geteuid() != 0 or shutil.which("setpriv") is None:
            self.skipTest("needs root and setpriv(1) to connect as another account")
        flooders = [subprocess.Popen(["setpriv", "--reuid=65534", "--regid=65534",
                                      "--clear-groups", sys.executable, "-c", FLOODER,
                                      str(self.SECONDS)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
                    for _ in range(self.FLOODERS)]
        measured = {}

        def script(caller, proc):
            port = self.bridge_port()
            started, cpu_before = time.monotonic(), cpu_seconds(proc.pid)
            for f in flooders:
                f.stdin.write(f"{port}\n".encode())
                f.stdin.close()
            caller.expect(GREETING, timeout=self.SECONDS)
            # Until DOSBox got in, the flood was on the port all along.
            measured.update(until_in=time.monotonic() - started,
                            cpu_until_in=cpu_seconds(proc.pid) - cpu_before)
            made = [int(f.stdout.read() or 0) for f in flooders]
            measured.update(length=time.monotonic() - started,
                            cpu=cpu_seconds(proc.pid) - cpu_before, made=sum(made))
            caller.send(KEY)
            caller.expect(GREETING + KEY)

        try:
            run = self.play(script, template=self.TEMPLATE)
        finally:
            for f in flooders:
                if f.poll() is None:
                    f.kill()
                f.wait()
                f.stdout.close()
        self.assertCleanEnd(run)
        self.assertEqual(run.seen, SEEN_BANNER + GREETING + KEY)
        # The backlog takes the flood's connections as they come (a backlog of
        # 8 kept full makes the system hold back theirs and DOSBox's alike).
        self.assertGreater(measured["made"], 1000, measured)
        self.assertLess(measured["cpu"], measured["length"] / 10, measured)
        events = self.game_events()
        self.assertTrue([e for e in events if e.endswith("accepted: the runner's")], events)


@unittest.skipIf(harness.WINE, "the serial bridge is built for Linux (WindowsHasNoBridge)")
class RunnerThatStays(SerialRound):
    """A runner that keeps its connection and does not end at the hang-up
    (a script in DOSBox's place): after 5 seconds it gets SIGTERM."""

    def test_runner_gets_sigterm_after_its_grace(self):
        script = os.path.join(self.board.box.root, "stays.py")
        with open(script, "w") as f:
            f.write("import socket, sys, time\n"
                    "s = socket.create_connection(('127.0.0.1', int(sys.argv[1])))\n"
                    "s.sendall(b'ready')\n"
                    "time.sleep(60)\n")
        template = f"{sys.executable} {script} {{port}}"

        def script_(caller, proc):
            caller.expect(b"ready")
            self.hung_up_at = time.monotonic()
            proc.send_signal(signal.SIGHUP)

        run = self.play(script_, template=template)
        ended = time.monotonic() - self.hung_up_at
        self.assertCleanEnd(run)
        self.assertGreaterEqual(ended, 5)
        self.assertLess(ended, 10)
        events = self.game_events()
        self.assertEqual(events[-3:], [
            "game: serial relay ended, the caller hung up (SIGHUP): 0 bytes to the game, 5 bytes "
            "to the caller, the terminal in raw mode and restored",
            "game: the runner did not end within 5 s of the hang-up: SIGTERM sent",
            "game: ended by signal 15"])


class Check(SerialRound):
    def test_check_tells_the_bridge(self):
        cases = [(SERIAL_TEMPLATE, "    serial bridge: asked for; a loopback port can be "
                                   "listened on"),
                 ('dosbox -c "{program}{tail}"', "    serial bridge: not asked for (no {serial} "
                                                 "or {port})")]
        for template, line in cases:
            with self.subTest(template=template):
                run = self.run_zentu(["--check", "C:\\KDV\\KDV"] + CALLER, template=template)
                lines = run.stdout.decode("latin-1").splitlines()
                self.assertIn(line, lines)
                self.assertEqual(self.config_files(), [])


@unittest.skipUnless(harness.WINE, "the Windows build's refusal of {serial}")
class WindowsHasNoBridge(unittest.TestCase):
    """On Windows a template with {serial} starts nothing, and the log and
    the check say why; the run goes on as with a missing game."""

    def test_serial_template_starts_nothing_and_says_why(self):
        board = be.Board()
        self.addCleanup(board.close)
        box = board.box
        box.remove("C", "KDV/KDV")
        box.write("C", "KDV/KDV.COM", b"\xb4\x4c\xcd\x21")  # a DOS program
        board.config()
        box.mkdir("C", "BBS/NODE1")
        log = os.path.join(box.root, "zentu.log")
        env = {"ZENTU_RUNNER": "dosbox -userconf -conf {serial} -c \"{program}{tail}\"",
               "ZENTU_LOG": harness.windows_path(log) if harness.WINE else log, "TZ": "UTC"}
        why = ("{serial} is not supported on Windows: the bridge to an emulator's serial port "
               "is built for Linux only")
        run = box.run(["C:\\KDV\\KDV"] + CALLER, cwd=("C", "BBS/NODE1"), env=env)
        self.assertEqual(run.code, 4, run.stdout)  # the game is not started
        with open(log, "rb") as f:
            events = [LOG_PREFIX.sub("", l) for l in f.read().decode("latin-1").splitlines()]
        self.assertIn("game: not started, " + why, events)
        self.assertEqual(box.records("C", "KDV"), [], "nothing was started")
        run = box.run(["--check", "C:\\KDV\\KDV"] + CALLER, cwd=("C", "BBS/NODE1"), env=env)
        self.assertEqual(run.code, 1)
        self.assertIn("PROBLEM: the game cannot be started: " + why,
                      run.stdout.decode("latin-1").splitlines())


if __name__ == "__main__":
    unittest.main()
