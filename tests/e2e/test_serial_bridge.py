"""A caller plays the DOS game through DOSBox's serial port: ZENTU_RUNNER with
{serial}, zentu's standard input and output on a pseudo-terminal as a BBS
gives them, and the DOS stand-in in its serial mode (SERIAL.CTL: the end
key, then the greeting), which drives COM1's UART directly, echoes what it
reads and records its modem status and what it echoed in STANDIN.REC.

The test is the caller on the terminal's master side. Every run is bounded
by a timeout that ends the whole process group.
"""
import ast
import fcntl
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
from test_dos_runner import (AS_ROOT_LOGGED, DOS_RECORD, DOSBOX, WAIT, BULLETINS, NEW_RANKS,
                             DosRound, kill_session, need_dosbox, session_processes)


SERIAL_TEMPLATE = ('dosbox -conf {serial} -noconsole -c "mount c \\"{dir}\\"" -c c: '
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
    def __init__(self, result, t0, t1, seen, before, after, left, ended_at):
        super().__init__(result, t0, t1)
        self.seen, self.modes_before, self.modes_after = seen, before, after
        # The processes of zentu's session still alive once it had ended,
        # and when it ended (time.monotonic()).
        self.left, self.ended_at = left, ended_at


# The seals that zentu puts on the configuration's memory file once its text
# is written: the file is among zentu's descriptors from its creation, empty
# until then.
FINAL_SEALS = fcntl.F_SEAL_WRITE | fcntl.F_SEAL_GROW | fcntl.F_SEAL_SHRINK | fcntl.F_SEAL_SEAL


def configuration_of(pid):
    """The serial bridge's configuration as zentu (pid) holds it, and its
    port: the memory file among its descriptors, read through /proc once
    zentu has sealed it."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}").startswith("/memfd:zentu-dosbox.conf"):
                    with open(f"/proc/{pid}/fd/{fd}", "rb") as f:
                        if fcntl.fcntl(f, fcntl.F_GET_SEALS) & FINAL_SEALS != FINAL_SEALS:
                            continue  # not yet written
                        text = f.read()
                    port = re.search(rb"port:(\d+)", text)
                    if port is None:
                        raise AssertionError(f"no port in the sealed configuration: {text!r}")
                    return text, int(port.group(1))
            except OSError:
                pass
        time.sleep(0.01)
    raise AssertionError("zentu holds no sealed configuration")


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
            ended_at = time.monotonic()
            err = proc.stderr.read()
            left = session_processes(proc.pid)
        except BaseException:
            kill_session(proc.pid)
            proc.wait()
            raise
        finally:
            proc.stderr.close()
            kill_session(proc.pid)  # anything it left behind, in any group
            try:
                after = termios.tcgetattr(slave)
            except termios.error:  # the caller hung up: the terminal is gone
                after = None
            os.close(slave)
            if caller.master is not None:
                os.close(caller.master)
        t1 = int(time.time()) + 1
        return SerialRun(harness.Result(proc.returncode, b"", err), t0, t1, caller.seen,
                         before, after, left, ended_at)

    def game_events(self):
        with open(self.log, "rb") as f:
            lines = f.read().decode("latin-1").splitlines()
        # How long the game ran is the log's own matter, tested there.
        return [re.sub(r" after \d+ seconds?$", "", LOG_PREFIX.sub("", l))
                for l in lines if "] game: " in l]

    def config_files(self):
        """What is in TMPDIR: the bridge puts nothing there."""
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
        self.assertEqual(self.config_files(), [], "nothing made in TMPDIR")
        self.assertEqual(run.left, [], "nothing of the run still running")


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
        started = re.fullmatch(r'game: started runner (\S+) with arguments "-conf" '
                               r'"(.+)" "-noconsole" .*', events[1])
        self.assertTrue(started, events[1])
        self.assertEqual(started.group(1), os.path.realpath(DOSBOX))
        if os.geteuid() == 0:  # DOSBox runs as root here: the log warns once
            self.assertEqual(events.count(AS_ROOT_LOGGED), 1, events)
            events.remove(AS_ROOT_LOGGED)
        # DOSBox read the configuration, and so found the port, through the
        # descriptor it inherited.
        conf = started.group(2)
        self.assertRegex(conf, r"^/proc/self/fd/\d+$")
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

        # DOSBox starts once the strangers have been refused, so that they
        # connect before it does however slow the machine is (the port is
        # closed once the runner's connection is in).
        gate = os.path.join(self.board.box.root, "go")
        template = ('sh -c "while [ ! -e \\"$0\\" ]; do sleep 0.05; done; exec dosbox \\"$@\\"" '
                    f"{gate} " + SERIAL_TEMPLATE[len("dosbox "):])

        def script(caller, proc):
            _text, port = configuration_of(proc.pid)
            for account in accounts:
                p = subprocess.run(account + [sys.executable, "-c", connect, str(port)],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
                self.assertTrue(p.stdout, p.stderr)
                refused.append(ast.literal_eval(p.stdout.decode()))
            open(gate, "w").close()
            caller.expect(GREETING)
            caller.send(b"x" + KEY)
            caller.expect(GREETING + b"x" + KEY)

        run = self.play(script, template=template)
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

    def test_a_signal_that_ends_zentu_ends_dosbox_first(self):
        # DOSBox stays at its prompt after the game (no "exit"), as a game
        # that waits for a caller would. SIGTERM is passed on to DOSBox,
        # which ends, and the run goes on. SIGUSR1 and SIGALRM, which are not
        # passed on, end zentu: DOSBox gets SIGTERM first and ends, then
        # zentu puts the terminal back and ends by the signal, with nothing
        # of the run left running.
        template = SERIAL_TEMPLATE[:-len(" -c exit")]
        for sig, code in ((signal.SIGTERM, 0), (signal.SIGUSR1, -signal.SIGUSR1),
                          (signal.SIGALRM, -signal.SIGALRM)):
            with self.subTest(signal=sig.name):
                def script(caller, proc):
                    caller.expect(GREETING)
                    caller.send(KEY)
                    caller.expect(GREETING + KEY)
                    time.sleep(0.5)  # the game has ended; DOSBox stays
                    self.sent_at = time.monotonic()
                    proc.send_signal(sig)

                run = self.play(script, template=template)
                self.assertEqual(run.code, code, run.stderr)
                self.assertLess(run.ended_at - self.sent_at, 5, "DOSBox ended on SIGTERM")
                self.assertEqual(run.modes_after, run.modes_before)
                self.assertEqual(run.left, [], "DOSBox outlived zentu")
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
            _text, port = configuration_of(proc.pid)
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


class CrNul(SerialRound):
    def test_a_callers_cr_nul_reaches_the_game_as_cr_when_asked(self):
        # The CR ends one read of the relay (its echo is back before the NUL
        # is sent), the NUL begins the next.
        def script(caller, _proc):
            caller.expect(GREETING)
            caller.send(b"a\r")
            caller.expect(GREETING + b"a\r")
            caller.send(b"\0b" + KEY)
            caller.expect(GREETING + b"a\r")
            caller.expect(KEY)

        for setting, echoed in (("1", b"a\rb" + KEY), ("0", b"a\r\0b" + KEY)):
            with self.subTest(ZENTU_SERIAL_CRNUL=setting):
                run = self.play(script, extra_env={"ZENTU_SERIAL_CRNUL": setting})
                self.assertCleanEnd(run)
                self.assertEqual(run.seen, SEEN_BANNER + GREETING + echoed)
                self.assertEqual(self.sole_dos_run()["echo"], (len(echoed), b"key"))
                os.remove(self.board.box.path("C", "KDV/" + DOS_RECORD))


@unittest.skipIf(harness.WINE, "the serial bridge is built for Linux (WindowsHasNoBridge)")
class GeneratedConfiguration(harness.E2ETest):
    """What DOSBox would be given, seen by a stand-in runner that copies the
    file named after its -conf (a path or a /proc/self/fd entry alike) and
    ends without connecting."""

    def test_the_serial_line_sets_txdelay_1(self):
        self.sb.write("C", "KDV/KDV.COM", b"\xb4\x4c\xcd\x21")
        emu = os.path.join(self.sb.root, "emu")
        os.makedirs(emu)
        os.chmod(emu, 0o755)
        runner = os.path.join(emu, "dosbox")
        copy = os.path.join(self.sb.root, "given.conf")
        with open(runner, "w") as f:
            f.write('#!/bin/sh\nwhile [ $# -gt 0 ]; do\n'
                    f'  if [ "$1" = -conf ]; then cat "$2" > {copy}; fi\n'
                    '  shift\ndone\n')
        os.chmod(runner, 0o755)
        tmp = os.path.join(self.sb.root, "tmp")
        os.mkdir(tmp)
        r = self.zentu(["C:\\KDV\\KDV"] + CALLER,
                       env={"ZENTU_RUNNER": runner + " -conf {serial} -c {program}", "TMPDIR": tmp})
        self.assertEqual(r.code, 4, r.stdout)  # no zentu.cfg: only the start is looked at
        with open(copy, "rb") as f:
            lines = f.read().split(b"\n")
        serial1 = [l for l in lines if l.startswith(b"serial1=")]
        self.assertEqual(len(serial1), 1, lines)
        self.assertRegex(serial1[0], rb"^serial1=nullmodem server:127\.0\.0\.1 port:\d+ "
                                     rb"transparent:1 usedtr:1 txdelay:1$")


@unittest.skipIf(harness.WINE, "the serial bridge is built for Linux (WindowsHasNoBridge)")
class RunnerThatStays(SerialRound):
    """A runner that keeps its connection and does not end at the hang-up
    (a script in DOSBox's place, with a process of its own as a wrapper's
    emulator would be): after 5 seconds they get SIGTERM."""

    def test_runner_gets_sigterm_after_its_grace(self):
        script = os.path.join(self.board.box.root, "stays.py")
        child_pid = os.path.join(self.board.box.root, "child.pid")
        with open(script, "w") as f:
            f.write("import socket, subprocess, sys, time\n"
                    "child = subprocess.Popen([sys.executable, '-c', 'import time; time.sleep(60)'])\n"
                    f"open({child_pid!r}, 'w').write(str(child.pid))\n"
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
        # The runner's own process went with it (its group got the signal).
        with open(child_pid) as f:
            pid = int(f.read())
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and process_alive(pid):
            time.sleep(0.05)
        self.assertFalse(process_alive(pid), "the runner's child outlived the hang-up")



def process_alive(pid):
    """Whether pid names a process that has not ended (a zombie has ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


NOBODY = 65534

# Another account's process that watches a directory and, for each
# zentu-serial-* entry that appears, moves it aside and puts in its place a
# link to the directory named (where a dosbox.conf of root's lies): the
# clean-up of a configuration kept there by name would then follow the link,
# and DOSBox would read what the link leads to. It tells what it saw.
WATCHER = """\
import os, sys, time
watched, target, stop = sys.argv[1:4]
seen = set(os.listdir(watched))
made = []
print("watching", flush=True)
deadline = time.monotonic() + 60
while time.monotonic() < deadline and not os.path.exists(stop):
    for name in sorted(set(os.listdir(watched)) - seen):
        seen.add(name)
        made.append(name)
        if name.startswith("zentu-serial-"):
            try:
                os.rename(os.path.join(watched, name), os.path.join(watched, name + ".moved"))
                seen.add(name + ".moved")
                os.symlink(target, os.path.join(watched, name))
                seen.add(name)
            except OSError as e:
                made.append(repr(e))
print(repr(made))
"""


def need_another_account(test):
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        test.skipTest("needs root and setpriv(1) to act as another account")


@unittest.skipIf(harness.WINE, "the serial bridge is built for Linux (WindowsHasNoBridge)")
@need_dosbox
class AnotherAccount(SerialRound):
    """What another local account can do to the bridge, and a runner
    started as another account."""

    def setUp(self):
        super().setUp()
        need_another_account(self)
        os.chmod(self.board.box.root, 0o755)

    def test_a_hostile_tmpdir_changes_nothing_dosbox_reads(self):
        # TMPDIR is another account's and every account may write it; that
        # account watches it, and has left a look-alike of a bridge's
        # directory there. Nothing is made, removed or followed there: DOSBox
        # reads zentu's own configuration, and root's dosbox.conf elsewhere
        # stays.
        os.chown(self.tmp, NOBODY, NOBODY)
        os.chmod(self.tmp, 0o777)
        planted = os.path.join(self.tmp, "zentu-serial-AAAAAA")
        os.mkdir(planted)
        with open(os.path.join(planted, "dosbox.conf"), "w") as f:
            f.write("[autoexec]\nmount d /\n")
        for p in (planted, os.path.join(planted, "dosbox.conf")):
            os.chown(p, NOBODY, NOBODY)
        victim = os.path.join(self.board.box.root, "victim")
        os.mkdir(victim)
        with open(os.path.join(victim, "dosbox.conf"), "w") as f:
            f.write("[autoexec]\necho root's own\n")
        stop = os.path.join(self.board.box.root, "stop")
        watcher = subprocess.Popen(
            ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", sys.executable, "-c",
             WATCHER, self.tmp, victim, stop], stdout=subprocess.PIPE)
        try:
            self.assertEqual(watcher.stdout.readline(), b"watching\n")
            run = self.play(type_and_leave(b"z" + KEY))
        finally:
            with open(stop, "w"):
                pass
            seen = watcher.communicate(timeout=WAIT)[0]
        self.assertEqual(ast.literal_eval(seen.decode()), [], "made in TMPDIR")
        self.assertEqual(run.code, 0, run.stderr)
        self.assertEqual(run.seen, SEEN_BANNER + GREETING + b"z" + KEY)
        self.assertEqual(sorted(os.listdir(self.tmp)), ["zentu-serial-AAAAAA"])
        self.assertEqual(os.listdir(planted), ["dosbox.conf"])
        with open(os.path.join(victim, "dosbox.conf")) as f:
            self.assertEqual(f.read(), "[autoexec]\necho root's own\n")
        self.assertEqual(run.left, [])

    def test_dosbox_started_as_another_account_reads_the_configuration(self):
        # setpriv at the head of the template: DOSBox runs as nobody and
        # reads the configuration through the descriptor it inherited. The
        # game's directory stays root's: the game runs from D:, nobody's.
        scratch = os.path.join(self.board.box.root, "scratch")
        os.mkdir(scratch)
        with open(os.path.join(scratch, "SERIAL.CTL"), "wb") as f:
            f.write(KEY + GREETING)
        os.chown(scratch, NOBODY, NOBODY)
        os.chown(self.home, NOBODY, NOBODY)
        template = ('setpriv --reuid=65534 --regid=65534 --clear-groups -- dosbox -conf {serial} '
                    '-noconsole -c "mount c \\"{dir}\\"" -c "mount d \\"' + scratch + '\\"" '
                    '-c d: -c "c:{program}{tail}" -c exit')
        accepted = []

        def script(caller, _proc):
            try:
                caller.expect(GREETING, timeout=20)
            except AssertionError:  # refused: the caller gives up
                caller.hang_up()
                return
            accepted.append(True)
            caller.send(b"n" + KEY)
            caller.expect(GREETING + b"n" + KEY)

        run = self.play(script, template=template)
        events = self.game_events()
        self.assertNotIn(AS_ROOT_LOGGED, events, "started as another account")
        self.assertIn("game: serial bridge on 127.0.0.1 port ", "\n".join(events))
        # The peer check takes the runner's own uid, not zentu's.
        self.assertTrue(accepted, events)
        self.assertEqual(run.code, 0, run.stderr)
        self.assertEqual(run.seen, SEEN_BANNER + GREETING + b"n" + KEY)
        with open(os.path.join(scratch, "STANDIN.REC"), "rb") as f:
            record = f.read()
        self.assertIn(b"echo 2 key", record)
        self.assertEqual(run.left, [])


class Check(SerialRound):
    def test_check_tells_the_bridge(self):
        cases = [(SERIAL_TEMPLATE, "    serial bridge: asked for; a loopback port can be "
                                   "listened on and the configuration made (a sealed memory "
                                   "file the runner inherits)"),
                 ('dosbox -c "{program}{tail}"', "    serial bridge: not asked for (no {serial} "
                                                 "or {port})")]
        for template, line in cases:
            with self.subTest(template=template):
                run = self.run_zentu(["--check", "C:\\KDV\\KDV"] + CALLER, template=template)
                lines = run.stdout.decode("latin-1").splitlines()
                self.assertIn(line, lines)
                self.assertEqual(self.config_files(), [])


SERIAL_RUNNER = os.environ.get("ZENTU_SERIAL_RUNNER", "")
LINUX_CONFIGURATION = (b"[serial]\nserial1=nullmodem server:127.0.0.1 port:%d transparent:1 "
                       b"usedtr:1 txdelay:1\n")


def wait_for_file(path, timeout=30):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path) or os.path.getsize(path) == 0:
        if time.monotonic() > deadline:
            raise AssertionError(f"{path} did not come in {timeout} s")
        time.sleep(0.05)
    time.sleep(0.05)
    with open(path, "rb") as f:
        return f.read()


class SocketCaller:
    """The caller's end of the connection that the launcher hands zentu."""

    def __init__(self, sock):
        self.sock, self.seen = sock, b""

    def expect(self, data, timeout=30):
        deadline = time.monotonic() + timeout
        while data not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{data!r} not seen in {timeout} s; seen {self.seen!r}")
            ready, _, _ = select.select([self.sock], [], [], min(left, 0.5))
            if ready:
                got = self.sock.recv(65536)
                if not got:
                    raise AssertionError(f"the connection ended; seen {self.seen!r}")
                self.seen += got

    def send(self, data):
        self.sock.sendall(data)


@unittest.skipUnless(harness.WINE and harness.PASS_HANDLE and SERIAL_RUNNER,
                     "the Windows bridge (ZENTU_PASS_HANDLE, ZENTU_SERIAL_RUNNER)")
class WindowsBridge(unittest.TestCase):
    """zentu.exe started by a launcher as a Windows BBS starts a door (the
    caller's socket inherited, DOOR32.SYS naming it), the test the caller,
    and a Windows stand-in for DOSBox that reads the configuration {serial}
    names and connects to its port."""

    def setUp(self):
        board = be.Board()
        self.addCleanup(board.close)
        self.box = box = board.box
        box.remove("C", "KDV/KDV")
        box.write("C", "KDV/KDV.COM", b"\xb4\x4c\xcd\x21")  # a DOS program: the runner's
        board.config()
        box.mkdir("C", "BBS/NODE1")
        self.log = os.path.join(box.root, "zentu.log")
        self.record = os.path.join(box.root, "runner.rec")
        self.sync = os.path.join(box.root, "sync")
        self.door32 = box.path("C", "DOOR32.SYS")

    def env(self, mode):
        w = harness.windows_path
        runner = f'"{w(SERIAL_RUNNER)}" {{serial}} "{w(self.record)}" {mode} "{w(self.sync)}"'
        return dict(os.environ, **harness.run_env(), ZENTU_DRIVES=self.box.drive_map(),
                    ZENTU_RUNNER=runner, ZENTU_LOG=w(self.log), TZ="UTC")

    def events(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, "rb") as f:
            return [LOG_PREFIX.sub("", l) for l in f.read().decode("latin-1").splitlines()]

    def play(self, mode, script, extra_env=None):
        """A run through the launcher with script(caller) as the caller; the
        launcher's exit code and when it ended."""
        w = harness.windows_path
        port_file = os.path.join(self.box.root, "bbs.port")
        argv = [harness.WINE_PROGRAM, harness.PASS_HANDLE, "bbs", w(port_file), w(self.door32),
                w(harness.BIN), "--drop-file=" + w(self.door32), "C:\\KDV\\KDV", "/C"]
        proc = subprocess.Popen(argv, cwd=self.box.path("C", "BBS/NODE1"),
                                env=dict(self.env(mode), **(extra_env or {})),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            port = int(wait_for_file(port_file))
            with socket.create_connection(("127.0.0.1", port), timeout=30) as sock:
                script(SocketCaller(sock))
                # The caller stays on the line until the run has ended.
                code = proc.wait(timeout=60)
            return code, time.monotonic()
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()

    def configuration(self):
        """The configuration's path (a host path) and text as the runner read them."""
        with open(self.record, "rb") as f:
            name, _, text = f.read().partition(b"\n")
        return harness.host_path(name.decode("utf-8")), text

    def assertBridgeGone(self, lines):
        path, text = self.configuration()
        port = [e for e in lines if e.startswith("game: serial bridge on 127.0.0.1 port ")]
        self.assertEqual(len(port), 1, lines)
        number = int(re.search(r"port (\d+),", port[0]).group(1))
        self.assertEqual(text, LINUX_CONFIGURATION % number)
        self.assertFalse(os.path.exists(path), path)
        self.assertFalse(os.path.exists(os.path.dirname(path)), path)
        return number

    def test_greeting_and_echo(self):
        def caller(c):
            c.expect(GREETING)
            c.send(b"z")
            c.expect(GREETING + b"z")
            c.send(KEY)
            c.expect(GREETING + b"z" + KEY)

        code, _ = self.play("echo", caller)
        lines = self.events()
        self.assertEqual(code, 0, lines)
        self.assertBridgeGone(lines)
        self.assertEqual(len([e for e in lines if re.fullmatch(
            r"game: serial connection from port \d+ accepted: the runner's", e)]), 1, lines)
        self.assertIn("game: serial relay ended, the runner ended: 2 bytes to the game, 19 bytes "
                      "to the caller", lines)

    def test_a_callers_cr_nul_goes_to_the_game_as_cr_when_asked(self):
        def caller(c):
            c.expect(GREETING)
            c.send(b"\r\x00")
            c.expect(GREETING + b"\r")
            c.send(b"\r")
            c.expect(GREETING + b"\r\r")
            c.send(b"\x00" + KEY)  # a NUL after the CR of the read before, too
            c.expect(GREETING + b"\r\r" + KEY)

        code, _ = self.play("echo", caller, {"ZENTU_SERIAL_CRNUL": "1"})
        lines = self.events()
        self.assertEqual(code, 0, lines)
        self.assertIn("game: serial relay ended, the runner ended: 3 bytes to the game, "
                      f"{len(GREETING) + 3} bytes to the caller", lines)

    def test_all_byte_values_both_ways(self):
        every = bytes(range(256))

        def caller(c):
            c.expect(GREETING + every)
            c.send(every)

        code, _ = self.play("bytes", caller)
        lines = self.events()
        self.assertEqual(code, 0, lines)
        with open(self.record + ".in", "rb") as f:
            self.assertEqual(f.read(), every)
        self.assertIn("game: serial relay ended, the runner ended: 256 bytes to the game, "
                      f"{len(GREETING) + 256} bytes to the caller", lines)
        self.assertBridgeGone(lines)

    def test_the_caller_hangs_up_mid_game_and_the_runner_is_ended_after_its_grace(self):
        hung_up = []

        def caller(c):
            c.expect(GREETING)
            c.sock.close()
            hung_up.append(time.monotonic())

        _, ended = self.play("stay", caller)
        took = ended - hung_up[0]
        lines = self.events()
        self.assertGreaterEqual(took, 5, lines)
        self.assertLess(took, 15, lines)
        self.assertIn("game: serial relay ended, the caller hung up (the socket closed): 0 bytes "
                      f"to the game, {len(GREETING)} bytes to the caller", lines)
        self.assertIn("game: the runner did not end within 5 s of the hang-up: its job ended",
                      lines)
        # The run goes on: its bulletins are rebuilt after the game.
        after = lines[lines.index("game: the runner did not end within 5 s of the hang-up: its "
                                  "job ended") + 1:]
        self.assertTrue([e for e in after if e.startswith("bulletin")], lines)
        self.assertBridgeGone(lines)

    def test_other_processes_are_refused_while_the_game_gets_its_caller(self):
        # Six connections of another process (the test's) before the
        # runner's: each closed unread, four told one by one and the rest
        # counted on one line.
        intruders = []

        def caller(c):
            port = int(wait_for_file(self.sync + ".port"))
            for _ in range(6):
                other = socket.create_connection(("127.0.0.1", port), timeout=30)
                other.sendall(b"intruder")
                intruders.append(other)
            with open(self.sync, "w"):
                pass
            c.expect(GREETING)
            c.send(KEY)
            c.expect(GREETING + KEY)

        code, _ = self.play("late", caller)
        ports = []
        for other in intruders:
            ports.append(other.getsockname()[1])
            other.settimeout(10)
            try:
                self.assertEqual(other.recv(100), b"", "the other connection was left open")
            except ConnectionResetError:
                pass
            other.close()
        lines = self.events()
        self.assertEqual(code, 0, lines)
        told = [e for e in lines if re.fullmatch(
            r"game: serial connection from port (\d+) refused: no process of the runner's job "
            r"holds it", e)]
        self.assertEqual(len(told), 4, lines)
        self.assertTrue(all(int(re.search(r"port (\d+)", e).group(1)) in ports for e in told))
        self.assertIn("game: 2 more serial connections refused", lines)
        self.assertIn("game: serial relay ended, the runner ended: 1 bytes to the game, "
                      f"{len(GREETING) + 1} bytes to the caller", lines)
        self.assertBridgeGone(lines)

    def test_pipes_echo_and_no_configuration_after_ctrl_c(self):
        # The caller on zentu's standard input and output (pipes): the
        # thread blocked in ReadFile, every byte as it is.
        env = self.env("echo")
        w = harness.windows_path
        argv = [harness.WINE_PROGRAM, harness.BIN, "C:\\KDV\\KDV"] + CALLER
        proc = subprocess.Popen(argv, cwd=self.box.path("C", "BBS/NODE1"), env=env,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            seen = b""

            def read_until(data):
                deadline = time.monotonic() + 30
                while data not in seen and time.monotonic() < deadline:
                    ready, _, _ = select.select([proc.stdout], [], [], 0.5)
                    if ready:
                        seen_parts.append(os.read(proc.stdout.fileno(), 4096))
                        if not seen_parts[-1]:
                            break
                return b"".join(seen_parts)

            seen_parts = []
            seen = read_until(GREETING)
            proc.stdin.write(b"\xff\x00" + KEY)
            proc.stdin.flush()
            # The end of input is a hang-up: it comes once the game has echoed.
            seen = read_until(GREETING + b"\xff\x00" + KEY)
            rest, _ = proc.communicate(timeout=60)
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        self.assertTrue((seen + rest).endswith(GREETING + b"\xff\x00" + KEY), seen + rest)
        self.assertEqual(proc.returncode, 0, self.events())
        self.assertBridgeGone(self.events())
        if not harness.CONSOLE_EVENT:
            return
        # Ctrl-C on the console while the runner has not connected: the
        # game's event; the runner ends by it, and the configuration goes.
        os.remove(self.record)
        os.remove(self.log)
        argv = [harness.WINE_PROGRAM, harness.CONSOLE_EVENT, "c", w(self.record), w(harness.BIN),
                "C:\\KDV\\KDV"] + CALLER
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        proc = subprocess.Popen(argv, cwd=self.box.path("C", "BBS/NODE1"), env=self.env("wait"),
                                stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
        os.close(slave)
        try:
            deadline = time.monotonic() + 60
            while proc.poll() is None and time.monotonic() < deadline:
                ready, _, _ = select.select([master], [], [], 0.5)
                if ready:
                    try:
                        os.read(master, 65536)
                    except OSError:
                        break
            proc.wait(timeout=30)
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        lines = self.events()
        self.assertIn("game: serial bridge: the runner made no connection", lines)
        path, _ = self.configuration()
        self.assertFalse(os.path.exists(path), lines)
        self.assertFalse(os.path.exists(os.path.dirname(path)), lines)

    def test_check_tells_the_bridge(self):
        r = self.box.run(["--check", "C:\\KDV\\KDV"] + CALLER, cwd=("C", "BBS/NODE1"),
                         env={"ZENTU_RUNNER": self.env("echo")["ZENTU_RUNNER"]})
        self.assertIn("    serial bridge: asked for; a loopback port can be listened on and the "
                      "configuration made (a file in a directory of this account's alone under "
                      "its temporary folder, held until the runner connects)",
                      r.stdout.decode("latin-1").splitlines())


if __name__ == "__main__":
    unittest.main()
