"""Runs under stress: many nodes at once, a bulletin that cannot be finished,
a full file system, signals while the game runs and while bulletins are
written, a vanished standard output, and hostile caller data.

A bulletin is written whole into a temporary file (.zentu-*) beside it and
put in its place in one step, so a bulletin is always either the previous
complete file or the new complete file, and no temporary file outlives a run.
"""
import fcntl
import os
import resource
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import bulletin_expect as be
import harness
from harness import BANNER, FAILED, MSG_BAD_PATH

BULLETINS = ("info_ansi", "info_plain", "ranks_plain", "ranks_ansi", "fame_plain", "fame_ansi")
NOTE = be.DEFAULT_FILES["note"]
NOTE_LINE = b"Back from the game.\r\n"
TEMP_PREFIX = ".zentu-"
# Column of the 24-character stamp in the Updated line, by version.
STAMP_COLUMN = {be.ANSI: 36, be.PLAIN: 30}
# A limit on every wait, so that a hanging run fails instead of blocking.
WAIT = 60


def zentu_env(board):
    env = dict(os.environ, **harness.run_env())
    env["ZENTU_DRIVES"] = board.box.drive_map()
    env["TZ"] = "UTC"
    return env


def finish(proc, t0):
    out, err = proc.communicate(timeout=WAIT)
    if harness.WINE and out:
        # A Windows console is written in text mode: CR LF line ends.
        out = out.replace(b"\r\n", b"\n")
    return be.Run(harness.Result(proc.returncode, out or b"", err or b""), t0,
                  int(time.time()) + 1)


def temp_files(root):
    found = []
    for top, dirs, files in os.walk(root):
        found += [os.path.join(top, n) for n in dirs + files if n.startswith(TEMP_PREFIX)]
    return found


def masked(data, version):
    """A bulletin with the stamp of its Updated line blanked."""
    lines = data.split(b"\r\n")
    at = [i for i, line in enumerate(lines) if b"Updated:" in line]
    if len(at) != 1:
        raise AssertionError(f"{len(at)} Updated lines in {data[:200]!r}")
    col = STAMP_COLUMN[version]
    line = lines[at[0]]
    lines[at[0]] = line[:col] + b"#" * 24 + line[col + 24:]
    return b"\r\n".join(lines)


def version_of(output):
    return be.PLAIN if output.endswith("plain") else be.ANSI



def locked_by_another(path):
    """Whether another process holds an flock on path (a file gone is not)."""
    if harness.WINE:
        return True
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError:
        return False
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        return True
    finally:
        os.close(fd)  # closing gives back a lock this test took
    return False

class Reliability(unittest.TestCase):
    def new_board(self, **config_lines):
        board = be.Board()
        self.addCleanup(board.close)
        if config_lines:
            board.config_with(**config_lines)
        else:
            board.config()
        return board

    def start(self, board, command=None, args=None, **popen):
        """The program started on the board with the default arguments (or
        args), without waiting for it; command goes before the program's
        argv (a shell of the test's own, for example)."""
        argv = (command or []) + harness.program_command(be.GAME_ARGS if args is None else args)
        popen.setdefault("stdin", subprocess.DEVNULL)
        popen.setdefault("stdout", subprocess.PIPE)
        popen.setdefault("stderr", subprocess.PIPE)
        proc = subprocess.Popen(argv, cwd=board.box.path("C"), env=zentu_env(board), **popen)
        self.addCleanup(self.stop, proc)
        return proc

    def wait_for(self, proc, condition, what, limit=WAIT, fail=True):
        """Until condition() holds, at most limit seconds. When the run
        ends first or the limit passes: a failure, or with fail false the
        test goes on (and its checks tell what happened)."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if condition():
                return True
            if proc.poll() is not None:
                if fail:
                    self.fail(f"the run ended before: {what}")
                return False
            time.sleep(0.02)
        if fail:
            self.fail(f"never came: {what}")
        return False

    def catch_writing(self, board, proc, before):
        """Stops the run (SIGSTOP) as soon as both ranks bulletins have
        their temporary files (the first two beside those of before, taken
        before the run started: a run that got that far before the first
        look would otherwise be caught at its hall-of-fame bulletins); those
        files, or None when the run finished them before it could be
        stopped. The directory is looked at without a pause, so that a
        large bulletin is caught while it is written."""
        bull = board.box.path("C", "BBS/BULL")
        deadline = time.monotonic() + WAIT
        while True:
            while len(set(temp_files(bull)) - before) < 2:
                if proc.poll() is not None:
                    return None
                if time.monotonic() > deadline:
                    self.fail("both ranks bulletins were never opened")
            os.kill(proc.pid, signal.SIGSTOP)
            mine = sorted(set(temp_files(bull)) - before)
            if len(mine) < 2:
                os.kill(proc.pid, signal.SIGCONT)
                proc.communicate(timeout=WAIT)
                return None
            # A temporary file is made, then locked: one stopped between the
            # two is not yet the run's own, and a sweep may take it. Let the
            # run go on a moment and stop it again.
            if harness.WINE or all(locked_by_another(p) for p in mine):
                return mine
            os.kill(proc.pid, signal.SIGCONT)
            if time.monotonic() > deadline:
                self.fail("the run was never stopped with both temporary files locked")
            time.sleep(0.001)

    def start_stopped(self, prepare, attempts=5, **popen):
        """A run started on the board that prepare() gives, stopped while it
        writes both ranks bulletins: (board, process, its temporary files).
        A run that finishes too soon to be caught (on a busy machine) is
        tried again on a board prepared anew."""
        for _ in range(attempts):
            board = prepare()
            before = set(temp_files(board.box.path("C", "BBS/BULL")))
            proc = self.start(board, **popen)
            temps = self.catch_writing(board, proc, before)
            if temps is not None:
                return board, proc, temps
            proc.communicate(timeout=WAIT)
        self.fail(f"no run of {attempts} was caught writing its ranks bulletins")

    @staticmethod
    def stop(proc):
        if proc.poll() is None:
            proc.kill()
            proc.wait()

    def assertNoTempFiles(self, board):
        self.assertEqual(temp_files(board.box.root), [])

    def assertBulletins(self, board, run, outputs=BULLETINS):
        for output in outputs:
            with self.subTest(bulletin=output):
                be.assert_bulletin(self, board.read(be.DEFAULT_FILES[output]),
                                   board.expected(output), run)

    def assertCompleteRun(self, board, run, stdout=BANNER):
        """Exit 0, the given output, all six bulletins and one note."""
        self.assertEqual((run.code, run.stdout, run.stderr), (0, stdout, b""))
        self.assertBulletins(board, run)
        self.assertEqual(board.read(NOTE), NOTE_LINE)
        self.assertNoTempFiles(board)


class ManyNodes(Reliability):
    RUNS = 16

    def test_sixteen_runs_at_once(self):
        board = self.new_board()
        board.all_sources()
        single = board.run()
        self.assertCompleteRun(board, single)
        reference = {o: masked(board.read(be.DEFAULT_FILES[o]), version_of(o)) for o in BULLETINS}
        board.box.remove("C", NOTE)
        board.box.take_records("C", "KDV")

        # Replaced files keep their permission bits; a bulletin reached
        # through a symbolic link replaces the link's target, the link stays.
        # (Windows has neither; there the read-only attribute stands for
        # them, in ReadOnlyBulletin.)
        ranks = board.box.path("C", be.DEFAULT_FILES["ranks_plain"])
        info = board.box.path("C", be.DEFAULT_FILES["info_ansi"])
        if not harness.WINE:
            os.chmod(ranks, 0o640)
            target = board.box.path("C", "BBS/REAL/INFO.ANS")
            os.makedirs(os.path.dirname(target))
            os.replace(info, target)
            os.symlink("../REAL/INFO.ANS", info)

        # The games wait at a gate (a named pipe they read) until all have
        # started, so that all runs leave the game together. A Windows
        # program cannot open a named pipe of the host: under wine the games
        # wait a while instead, and the runs overlap.
        gate = board.box.path("C", "KDV/gate")
        control = "sleep 3\n"
        if not harness.WINE:
            os.mkfifo(gate)
            control = "copy gate passed\n"
        with open(board.box.path("C", "KDV/" + harness.CONTROL), "w") as f:
            f.write(control)
        record = board.box.path("C", "KDV/" + harness.RECORD)
        t0 = harness.start_second()
        procs = [self.start(board) for _ in range(self.RUNS)]
        # (Under wine a loaded machine may start the last games after the
        # first have left: the runs still overlap, and the checks below hold.)
        self.wait_for(procs[0], lambda: read_or_empty(record).split(b"\n").count(b"start")
                      == self.RUNS, "all games started", fail=not harness.WINE)
        # Whoever reads a bulletin meanwhile finds a complete one.
        seen = self.watch(board, reference, procs, gate)
        runs = [finish(p, t0) for p in procs]
        window = be.Run(harness.Result(0, b"", b""), t0, max(r.t1 for r in runs))

        for i, run in enumerate(runs):
            with self.subTest(run=i):
                self.assertEqual((run.code, run.stdout, run.stderr), (0, BANNER, b""))
        for output in BULLETINS:
            with self.subTest(bulletin=output):
                produced = board.read(be.DEFAULT_FILES[output])
                self.assertEqual(masked(produced, version_of(output)), reference[output],
                                 be.first_difference(produced, reference[output]))
                be.assert_bulletin(self, produced, board.expected(output), window)
        self.assertEqual(seen, [], "incomplete bulletins read during the runs")
        self.assertEqual(board.read(NOTE), NOTE_LINE * self.RUNS)
        # The games' record lines interleave; count the starts and ends.
        lines = board.read("KDV/" + harness.RECORD).split(b"\n")
        self.assertEqual((lines.count(b"start"), lines.count(b"end")), (self.RUNS, self.RUNS))
        self.assertNoTempFiles(board)
        if harness.WINE:
            return
        with self.subTest("permission bits kept"):
            self.assertEqual(os.stat(ranks).st_mode & 0o7777, 0o640)
        with self.subTest("symbolic link kept"):
            self.assertTrue(os.path.islink(info))
            self.assertEqual(os.readlink(info), "../REAL/INFO.ANS")
            self.assertEqual(board.listing("C", "BBS/REAL"), ["INFO.ANS"])

    def watch(self, board, reference, procs, gate):
        """Keeps the gate open and reads every bulletin over and over until
        the runs have ended; the reads that were not a complete bulletin
        (the first few)."""
        bad = []
        while any(p.poll() is None for p in procs):
            if not harness.WINE:
                open_gate(gate)
            for output in BULLETINS if len(bad) < 5 else ():
                data = board.read(be.DEFAULT_FILES[output])
                try:
                    ok = masked(data, version_of(output)) == reference[output]
                except AssertionError:
                    ok = False
                if not ok:
                    bad.append((output, len(data), data[:80]))
        return bad


class UnfinishedBulletin(Reliability):
    PREVIOUS = b"Previous ranks bulletin, complete.\r\n"

    def test_run_ending_at_the_second_bulletin(self):
        # With kdv.cfg stale the plain ranks bulletin is the run's first and
        # the ANSI one its second; the run ends when the second cannot be
        # made, and the first keeps its previous file.
        cases = (
            ("ANSI file name is a directory", "C:\\BBS\\BULL\\RANKS.ANS", "BBS/BULL/RANKS.ANS",
             BANNER, ["RANKS.ANS", "RANKS.TXT"]),
            ("ANSI directory missing", "C:\\BBS\\GONE\\RANKS.ANS", None,
             BANNER + MSG_BAD_PATH, ["RANKS.TXT"]),
        )
        for label, ansi_path, make_dir, stdout, listing in cases:
            with self.subTest(label):
                board = self.new_board(line_7=ansi_path)
                board.all_sources()
                board.source("kdv.cfg", be.FULL_KDV, age=be.STALE)
                if make_dir:
                    board.box.mkdir("C", make_dir)
                previous = board.box.write("C", be.DEFAULT_FILES["ranks_plain"], self.PREVIOUS,
                                           mtime=1_000_000_000)
                run = board.run()
                self.assertEqual((run.code, run.stdout, run.stderr), (FAILED, stdout, b""))
                self.assertEqual(board.read(be.DEFAULT_FILES["ranks_plain"]), self.PREVIOUS)
                self.assertEqual(os.stat(previous).st_mtime, 1_000_000_000)
                # Nothing after the failed bulletin: no hall of fame, no note.
                self.assertEqual(board.listing("C", "BBS/BULL"), listing)
                self.assertFalse(board.exists(NOTE))
                self.assertNoTempFiles(board)
                self.assertEqual(len(board.box.take_records("C", "KDV")), 1)


class ReadOnlyBulletin(Reliability):
    PREVIOUS = b"Previous ranks bulletin, complete.\r\n"
    PREVIOUS_ANSI = b"\x1b[0;31mPrevious read-only ANSI ranks.\r\n"

    @unittest.skipUnless(harness.WINE, "the read-only attribute is Windows' (under wine: a file "
                         "without write permission); on POSIX root replaces any file")
    def test_read_only_second_bulletin_ends_the_run_and_keeps_both(self):
        # As UnfinishedBulletin: the ANSI ranks bulletin, the run's second,
        # is read-only and counts as one that cannot be opened.
        board = self.new_board()
        board.all_sources()
        board.source("kdv.cfg", be.FULL_KDV, age=be.STALE)
        previous = board.box.write("C", be.DEFAULT_FILES["ranks_plain"], self.PREVIOUS,
                                   mtime=1_000_000_000)
        locked = board.box.write("C", be.DEFAULT_FILES["ranks_ansi"], self.PREVIOUS_ANSI,
                                 mtime=1_000_000_000)
        os.chmod(locked, 0o444)
        run = board.run()
        self.assertEqual((run.code, run.stdout, run.stderr), (FAILED, BANNER, b""))
        self.assertEqual(board.read(be.DEFAULT_FILES["ranks_plain"]), self.PREVIOUS)
        self.assertEqual(os.stat(previous).st_mtime, 1_000_000_000)
        self.assertEqual(board.read(be.DEFAULT_FILES["ranks_ansi"]), self.PREVIOUS_ANSI)
        self.assertEqual(os.stat(locked).st_mode & 0o777, 0o444)
        self.assertEqual(board.listing("C", "BBS/BULL"), ["RANKS.ANS", "RANKS.TXT"])
        self.assertFalse(board.exists(NOTE))
        self.assertNoTempFiles(board)


# Run in a mount namespace of its own: mounts a tmpfs of SIZE on FULL, copies
# SEED's files into it, fills it up when FILL is 1, and runs the command,
# killed after LIMIT tenths of a second. What became of it is kept in OUT.
SMALL_TMPFS_SCRIPT = r"""
mount -t tmpfs -o size="$SIZE",mode=755 zentu-full "$FULL" || exit 0
: > "$OUT/mounted"
cp -p "$SEED"/* "$FULL"/ || exit 90
if [ "$FILL" = 1 ]; then
  cat /dev/zero > "$FULL/filler" 2>/dev/null
  printf x > "$FULL/probe" 2>/dev/null && exit 91
  rm -f "$FULL/probe"
fi
"$@" > "$OUT/stdout" 2> "$OUT/stderr" &
pid=$!
i=0
while kill -0 $pid 2>/dev/null && [ $i -lt "$LIMIT" ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 $pid 2>/dev/null; then kill -9 $pid; : > "$OUT/spun"; fi
wait $pid
echo $? > "$OUT/code"
mkdir "$OUT/after" && cp -p "$FULL"/* "$FULL"/.[!.]* "$OUT/after"/ 2>/dev/null
exit 0
"""


class SmallTmpfsRun:
    """Runs the program on board (be.GAME_ARGS, from drive C:'s root) with
    board's directory C:\\BBS\\FULL a tmpfs of size bytes in a mount namespace
    of the run's own, holding previous ({name: (data, mode)}) and, when fill,
    filled up first; a run still going after limit seconds is killed. Skips
    the test where that cannot be set up. read(name) answers what was kept:
    stdout, stderr, code, after/NAME (the tmpfs's files after the run)."""

    def __init__(self, tc, board, previous, size, fill, limit):
        if os.geteuid() != 0:
            tc.skipTest("mounting a tmpfs needs root")
        if shutil.which("unshare") is None:
            tc.skipTest("no unshare(1) for a mount namespace")
        full = board.box.mkdir("C", "BBS/FULL")
        seed = os.path.join(board.box.root, "seed")
        self.out = os.path.join(board.box.root, "out")
        os.makedirs(seed)
        os.makedirs(self.out)
        for name, (data, mode) in previous.items():
            with open(os.path.join(seed, name), "wb") as f:
                f.write(data)
            os.chmod(os.path.join(seed, name), mode)
        env = zentu_env(board)
        env.update(FULL=full, SEED=seed, OUT=self.out, SIZE=str(size), FILL="1" if fill else "0",
                   LIMIT=str(limit * 10))
        t0 = harness.start_second()
        p = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                            SMALL_TMPFS_SCRIPT, "sh", harness.BIN] + be.GAME_ARGS,
                           cwd=board.box.path("C"), env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=limit + 30)
        self.run = be.Run(harness.Result(0, b"", b""), t0, int(time.time()) + 1)
        if not os.path.exists(os.path.join(self.out, "mounted")):
            tc.skipTest(f"no tmpfs in a new mount namespace: {p.returncode} {p.stderr!r}")
        tc.assertEqual(p.returncode, 0, f"setting up the tmpfs: {p.stderr!r}")
        self.spun = os.path.exists(os.path.join(self.out, "spun"))

    def read(self, name):
        with open(os.path.join(self.out, name), "rb") as f:
            return f.read()

    def after(self):
        return sorted(os.listdir(os.path.join(self.out, "after")))


class FullFileSystem(Reliability):
    PREVIOUS = {"RANKS.TXT": (b"Previous plain ranks.\r\n", 0o644),
                "RANKS.ANS": (b"\x1b[0;31mPrevious ANSI ranks.\r\n", 0o600)}

    @unittest.skipIf(harness.WINE, "under wine the server opens the files, outside the run's "
                     "mount namespace with its full tmpfs")
    def test_bulletins_on_a_full_file_system_keep_their_previous_files(self):
        # The ranks bulletins live on a file system with no room left, which
        # is a tiny tmpfs mounted in a mount namespace of the run's own.
        board = self.new_board(line_6="C:\\BBS\\FULL\\RANKS.TXT",
                               line_7="C:\\BBS\\FULL\\RANKS.ANS")
        board.all_sources()
        fs = SmallTmpfsRun(self, board, self.PREVIOUS, 64 << 10, fill=True, limit=WAIT)
        self.assertFalse(fs.spun, f"the run did not end within {WAIT} seconds")
        self.assertEqual(fs.read("code"), b"4\n")
        self.assertEqual((fs.read("stdout"), fs.read("stderr")), (BANNER, b""))
        self.assertEqual(fs.after(), ["RANKS.ANS", "RANKS.TXT", "filler"])
        for name, (data, mode) in self.PREVIOUS.items():
            with self.subTest(bulletin=name):
                self.assertEqual(fs.read("after/" + name), data)
                self.assertEqual(os.stat(os.path.join(fs.out, "after", name)).st_mode & 0o7777,
                                 mode)
        # A write error is not reported: the run goes on to the other
        # bulletins and the note.
        self.assertBulletins(board, fs.run, ("info_ansi", "info_plain", "fame_plain", "fame_ansi"))
        self.assertEqual(board.read(NOTE), NOTE_LINE)
        self.assertNoTempFiles(board)


class SignalsDuringTheGame(Reliability):
    @unittest.skipIf(harness.WINE, "POSIX signals; on Windows console control events "
                     "(ConsoleEvents)")
    def test_signals_are_passed_to_the_game_and_the_run_completes(self):
        # The game waits at a gate, a named pipe it reads, until the test
        # opens it; a signal that reaches the game breaks its wait as well.
        cases = (("HUP", signal.SIGHUP), ("INT", signal.SIGINT), ("QUIT", signal.SIGQUIT),
                 ("TERM", signal.SIGTERM))
        for name, sig in cases:
            with self.subTest(signal=name):
                board = self.new_board()
                board.all_sources()
                gate = board.box.path("C", "KDV/gate")
                os.mkfifo(gate)
                with open(board.box.path("C", "KDV/" + harness.CONTROL), "w") as f:
                    f.write("copy gate passed\n")
                record = board.box.path("C", "KDV/" + harness.RECORD)
                t0 = harness.start_second()
                proc = self.start(board)
                self.wait_for(proc, lambda: read_or_empty(record).startswith(b"start\n"),
                              "the game's start (its handlers are set by then)")
                os.kill(proc.pid, sig)
                self.wait_for(proc, lambda: b"\nsignal " in read_or_empty(record),
                              "the signal at the game", limit=15, fail=False)
                self.wait_for(proc, lambda: open_gate(gate), "the gate opened", fail=False)
                run = finish(proc, t0)
                self.assertCompleteRun(board, run)
                games = board.box.records("C", "KDV")
                self.assertEqual(len(games), 1)
                self.assertEqual(games[0]["signals"], [name])
                self.assertTrue(games[0]["ended"])


class ConsoleEvents(Reliability):
    @unittest.skipUnless(harness.WINE and harness.CONSOLE_EVENT,
                         "console control events are Windows' (SignalsDuringTheGame on POSIX)")
    def test_ctrl_c_during_the_game_is_the_games_and_the_run_completes(self):
        # The helper starts the run on a console (under wine: on a terminal)
        # and sends Ctrl-C to the whole console once the game has started.
        board = self.new_board()
        board.all_sources()
        with open(board.box.path("C", "KDV/" + harness.CONTROL), "w") as f:
            f.write("sleep 2\n")
        record = board.box.path("C", "KDV/" + harness.RECORD)
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        t0 = harness.start_second()
        ready = harness.windows_path(board.box.path("C", "KDV")) + "\\" + harness.RECORD
        argv = [harness.WINE_PROGRAM, harness.CONSOLE_EVENT, "c", ready,
                harness.windows_path(harness.BIN)] + be.GAME_ARGS
        proc = subprocess.Popen(argv, cwd=board.box.path("C"), env=zentu_env(board),
                                stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
        self.addCleanup(self.stop, proc)
        os.close(slave)
        screen = drain(master, proc)
        run = be.Run(harness.Result(proc.returncode, b"", b""), t0, int(time.time()) + 1)
        self.assertEqual(proc.returncode, 0, screen)
        self.assertIn(b"Zentu v", screen)
        self.assertBulletins(board, run)
        self.assertEqual(board.read(NOTE), NOTE_LINE)
        self.assertNoTempFiles(board)
        games = board.box.records("C", "KDV")
        self.assertEqual(len(games), 1)
        self.assertEqual(games[0]["signals"], ["INT"])
        self.assertTrue(games[0]["ended"])


def drain(master, proc):
    """What the terminal shows until the process ends."""
    screen = b""
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                data = os.read(master, 4096)
            except OSError:
                data = b""
            screen += data
            if not data and proc.poll() is not None:
                break
        elif proc.poll() is not None:
            break
    proc.wait(timeout=WAIT)
    return screen


def read_or_empty(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


def open_gate(fifo):
    """Lets a reader of the pipe go on (at the end of the data); false when
    no one is reading it."""
    try:
        os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        return True
    except OSError:
        return False


class SignalsWhileBulletinsAreWritten(Reliability):
    PREVIOUS = {"ranks_plain": b"Previous plain ranks.\r\n",
                "ranks_ansi": b"\x1b[0;31mPrevious ANSI ranks.\r\n"}
    # Enough records that the ranks bulletins take a while to write.
    LARGE = "".join(f"{n % 500}\n" f"Player number {n}\n" for n in range(300_000))

    @unittest.skipIf(harness.WINE, "POSIX signals, and a named pipe for winners.kdv, which a "
                     "Windows program cannot open as a file")
    def test_signal_while_the_ranks_bulletins_are_open(self):
        # winners.kdv is large: the run is stopped (SIGSTOP) once both ranks
        # bulletins have their temporary files, the signal is sent, and the
        # run goes on (SIGCONT) with the signal pending.
        cases = (("HUP", signal.SIGHUP, False), ("INT", signal.SIGINT, True),
                 ("QUIT", signal.SIGQUIT, True), ("TERM", signal.SIGTERM, True))
        data = be.to_dos(self.LARGE)
        for name, sig, ends in cases:
            with self.subTest(signal=name):
                def prepare():
                    board = self.new_board()
                    board.all_sources()
                    board.source("kdv.cfg", be.FULL_KDV, age=be.STALE)
                    board.source("winners.kdv", data)
                    for output, previous in self.PREVIOUS.items():
                        board.box.write("C", be.DEFAULT_FILES[output], previous,
                                        mtime=1_000_000_000)
                    return board

                t0 = harness.start_second()
                board, proc, _temps = self.start_stopped(prepare, preexec_fn=no_core_files)
                os.kill(proc.pid, sig)
                os.kill(proc.pid, signal.SIGCONT)
                run = finish(proc, t0)
                self.assertEqual(run.stderr, b"")
                self.assertNoTempFiles(board)
                if ends:
                    self.assertEqual(run.code, -sig, run.stdout)
                    for output, previous in self.PREVIOUS.items():
                        self.assertEqual(board.read(be.DEFAULT_FILES[output]), previous, output)
                    self.assertEqual(board.listing("C", "BBS/BULL"), ["RANKS.ANS", "RANKS.TXT"])
                    self.assertFalse(board.exists(NOTE))
                    continue
                self.assertEqual((run.code, run.stdout), (0, BANNER))
                step = board.settings()["promotion_step"]
                for output in ("ranks_ansi", "ranks_plain"):
                    expected = be.standings_bulletin(version_of(output), be.KIND_RANKS, board.cfg,
                                                     self.LARGE, step)
                    be.assert_bulletin(self, board.read(be.DEFAULT_FILES[output]), expected, run)
                self.assertBulletins(board, run, ("fame_plain", "fame_ansi"))
                self.assertEqual(board.read(NOTE), NOTE_LINE)


def no_core_files():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class VanishedOutput(Reliability):
    def test_run_completes_without_a_usable_standard_output(self):
        def closed(board):
            # The test's own shell closes descriptor 1, then becomes the program.
            return self.start(board, command=["/bin/sh", "-c", 'exec "$@" >&-', "sh"]), None

        def pipe_without_reader(board):
            r, w = os.pipe()
            os.close(r)
            return self.start(board, stdout=w), w

        def hung_up_terminal(board):
            try:
                master, slave = os.openpty()
            except OSError as e:
                self.skipTest(f"no pseudo-terminal here (no devpts mounted): {e}")
            os.close(master)
            return self.start(board, stdout=slave), slave

        def full_device(board):
            fd = os.open("/dev/full", os.O_WRONLY)
            return self.start(board, stdout=fd), fd

        cases = (("stdout closed", closed), ("broken pipe", pipe_without_reader),
                 ("terminal hung up", hung_up_terminal), ("device full", full_device))
        for label, launch in cases:
            with self.subTest(label):
                board = self.new_board()
                board.all_sources()
                t0 = harness.start_second()
                proc, fd = launch(board)
                if fd is not None:
                    os.close(fd)
                run = finish(proc, t0)
                self.assertCompleteRun(board, run, stdout=b"")
                self.assertEqual(len(board.box.records("C", "KDV")), 1)


def drop_file_values(data):
    """port, baud, time and first as the documented reads of DOOR.SYS take
    them: each read one whole line (CR LF or LF ends it), cut to the read's
    limit less one; a Ctrl-Z at the start of a line ends the data; each
    value cut to its field's capacity."""
    lines = []
    for line in data.replace(b"\r\n", b"\n").split(b"\n"):
        if line.startswith(b"\x1a"):
            break
        lines.append(line.decode("cp437"))
    if lines and lines[-1] == "":
        lines.pop()  # the final line end ends no line of its own
    reads = iter(lines)

    def group(limits):
        text = None
        for limit in limits:
            text = next(reads, None)
            if text is None:
                return None
            text = text[:limit - 1]
        return text

    port = group([50])
    baud = group([50, 50, 80, 80])
    first = group([80] * 5)
    minutes = group([80] * 9)
    value = lambda t, n: "" if t is None else t[:n]
    return {"port": "" if port is None else (port + "\n")[3:4], "baud": value(baud, 5),
            "first": value(first, 59), "time": value(minutes, 7)}


def command_tail(values):
    """The command tail for option, baud, port, time, first, last, extra."""
    return b" " + b" ".join(v.encode("cp437") for v in values)


def words(values):
    """The game's argv[1..] for option, baud, port, time, first, last, extra."""
    return [w for w in command_tail(values).split(b" ") if w]


class HostileCaller(Reliability):
    NAMES = (
        ("shell characters", "$(touch PWNED) `touch PWNED`;touch PWNED|>PWNED&"),
        ("quotes, globs, backslash", "it's \"me\" * ?? [a-z] \\ ~root"),
        ("escape sequences", "\x1b[2J\x1b[H\x1b[5;31mEve\x07 \x1b]0;owned\x07"),
        ("200 characters", "A" * 200),
        ("200 characters in words", "Ann " * 50),
        ("code page 437", "Jörg Müller ░▒▓"),
    )

    def setUp(self):
        super().setUp()
        self.log_dir = tempfile.mkdtemp(prefix="zentu-e2e-log-")
        self.addCleanup(shutil.rmtree, self.log_dir, True)

    def test_caller_name_reaches_the_game_as_plain_words(self):
        for label, name in self.NAMES:
            for form in ("drop file", "command line"):
                with self.subTest(label, form=form):
                    board = self.new_board()
                    board.all_sources(age=be.STALE)
                    board.box.write("C", NOTE, b"")
                    if form == "drop file":
                        door = harness.door_sys({10: name})
                        board.box.write("C", "DOOR.SYS", door)
                        v = drop_file_values(door)
                        args = be.GAME_ARGS[:2]
                        values = ["/C", v["baud"], v["port"], v["time"], v["first"], "", ""]
                    else:
                        args = be.GAME_ARGS[:5] + [name, "Lee", "*M"]
                        values = ["/C", "38400", "1", "60", name[:59], "Lee", "*M"]
                    expected = words(values)
                    before = board.snapshot()
                    # The log lies outside the sandbox, whose changes are checked: it
                    # tells why, should a run not start the game.
                    log = os.path.join(self.log_dir, "zentu.log")
                    open(log, "wb").close()
                    env = {"TZ": "UTC",
                           "ZENTU_LOG": harness.windows_path(log) if harness.WINE else log}
                    run = board.box.run([a.encode("cp437") for a in args], env=env)
                    with open(log, "rb") as f:
                        logged = f.read()
                    self.assertEqual((run.code, run.stdout, run.stderr), (0, BANNER, b""), logged)
                    games = board.box.take_records("C", "KDV")
                    self.assertEqual(len(games), 1)
                    self.assertEqual(games[0]["args"], expected)
                    if harness.WINE:
                        # A Windows program gets the tail itself, every blank kept.
                        self.assertEqual(games[0]["tail"], command_tail(values))
                    self.assertTrue(games[0]["ended"])
                    # Nothing else ran: the note is the only change.
                    self.assertEqual(board.changes(before), [os.path.join("c", *NOTE.split("/"))])
                    self.assertEqual(board.read(NOTE), NOTE_LINE)


if __name__ == "__main__":
    unittest.main()
