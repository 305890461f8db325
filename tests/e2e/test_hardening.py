"""Runs against a hostile local user and a broken system: planted links,
foreign and read-only files, endless sources, full and size-limited file
systems, unmapped drives, over-long directories, signals while a large
bulletin is written, leftover temporary files, control bytes in names and
short kdv.cfg values.

Cases that need root (another user's files, device nodes, a tmpfs) are
skipped with the reason when the tests do not run as root.
"""
import fcntl
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import types
import unittest

import bulletin_expect as be
import harness
from harness import BANNER, FAILED, MSG_BAD_PATH
from test_reliability import (BULLETINS, NOTE, NOTE_LINE, Reliability, SmallTmpfsRun, masked,
                              temp_files, version_of, zentu_env)


# The cases that need POSIX. Their Windows counterparts (reparse points,
# temporaries held without delete sharing, Ctrl-C) are test_windows_files'; the
# read-only attribute stands for permission bits (test_reliability.ReadOnlyBulletin).
posix_only = unittest.skipIf(
    harness.WINE, "POSIX hardening (other users' symbolic links, FIFOs and devices, permission "
    "bits and owners, flock'd temporary files, signals, mounts): see test_windows_files")

NOBODY = 65534
# Every run here must end long before this; a hang fails the case.
QUICK = 20
PREVIOUS_PLAIN = b"Previous plain ranks.\r\n"
PREVIOUS_ANSI = b"\x1b[0;31mPrevious ANSI ranks.\r\n"


def need_root(tc):
    if os.geteuid() != 0:
        tc.skipTest("needs root (files of another user, device nodes, mounts)")


def large_ranks(records):
    """A standings file of many complete records (a large bulletin)."""
    return ("".join(f"{n % 500}\r\nPlayer number {n}\r\n" for n in range(records))).encode()


def guarded(limit=None, core=True):
    """preexec_fn: no core files; with limit, a file-size limit in bytes."""
    def setup():
        if core:
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return setup


def tree_state(board, letter="C", rel="BBS"):
    """Every entry below rel: name -> (kind, masked content or None)."""
    out = {}
    top_dir = board.box.path(letter, rel)
    for top, dirs, files in os.walk(top_dir):
        for n in dirs + files:
            p = os.path.join(top, n)
            key = os.path.relpath(p, top_dir)
            st = os.lstat(p)
            if stat.S_ISREG(st.st_mode):
                with open(p, "rb") as f:
                    data = f.read()
                if n.upper().endswith((".TXT", ".ANS")) and b"Updated:" in data:
                    data = masked(data, be.PLAIN if n.upper().endswith(".TXT") else be.ANSI)
                out[key] = ("file", data)
            else:
                out[key] = (stat.S_IFMT(st.st_mode), None)
    return out


class Hardening(Reliability):
    def run_board(self, board, args=None, cwd=("C", ""), limit=None, timeout=QUICK):
        """A run that must end within timeout seconds; a Run with its times."""
        argv = harness.program_command(be.GAME_ARGS if args is None else args)
        where = board.box.path(*cwd)
        t0 = harness.start_second()
        try:
            p = subprocess.run(argv, cwd=where, env=zentu_env(board), stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=timeout,
                               preexec_fn=guarded(limit))
        except subprocess.TimeoutExpired:
            self.fail(f"the run did not end within {timeout} seconds")
        out = p.stdout.replace(b"\r\n", b"\n") if harness.WINE else p.stdout
        return be.Run(harness.Result(p.returncode, out, p.stderr), t0, int(time.time()) + 1)

    def previous_ranks(self, board):
        board.box.write("C", be.DEFAULT_FILES["ranks_plain"], PREVIOUS_PLAIN, mtime=1_000_000_000)
        board.box.write("C", be.DEFAULT_FILES["ranks_ansi"], PREVIOUS_ANSI, mtime=1_000_000_000)

    def assertStoppedAtRanks(self, board, run, previous_plain=PREVIOUS_PLAIN):
        """With kdv.cfg stale the plain ranks bulletin is the run's first:
        a run stopped there changed nothing in the bulletin directory."""
        self.assertEqual((run.code, run.stdout, run.stderr), (FAILED, BANNER, b""))
        self.assertEqual(board.read(be.DEFAULT_FILES["ranks_plain"]), previous_plain)
        self.assertEqual(board.read(be.DEFAULT_FILES["ranks_ansi"]), PREVIOUS_ANSI)
        self.assertEqual(board.listing("C", "BBS/BULL"), ["RANKS.ANS", "RANKS.TXT"])
        self.assertFalse(board.exists(NOTE))
        self.assertNoTempFiles(board)


@posix_only
class PlantedLinks(Hardening):
    """Links in a shared (sticky, world-writable) directory, planted by
    another account, lead to a root-only file outside every drive."""
    SECRET = b"root only, never to be touched\n"

    def setUp(self):
        need_root(self)

    def outside(self, board, name):
        secret_dir = os.path.join(board.box.root, "secret")
        os.makedirs(secret_dir, mode=0o700, exist_ok=True)
        p = os.path.join(secret_dir, name)
        with open(p, "wb") as f:
            f.write(self.SECRET)
        os.utime(p, (1_000_000_000, 1_000_000_000))
        return p

    def plant(self, link, target, owner=NOBODY):
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(target, link)
        os.lchown(link, owner, owner)

    def assertUntouched(self, path):
        with open(path, "rb") as f:
            self.assertEqual(f.read(), self.SECRET)
        self.assertEqual(os.stat(path).st_mtime, 1_000_000_000)
        self.assertEqual(os.listdir(os.path.dirname(path)), [os.path.basename(path)])

    def shared(self, board, rel):
        d = board.box.mkdir("C", rel)
        os.chmod(d, 0o1777)
        return d

    def test_links_to_a_bulletin_are_not_followed(self):
        cases = (
            # label, link owner, target inside the drives
            ("another user's link outside", NOBODY, False),
            ("another user's link inside a drive", NOBODY, True),
            ("root's link outside every drive", 0, False),
        )
        for label, owner, inside in cases:
            with self.subTest(label):
                board = self.new_board()
                board.all_sources()
                board.source("kdv.cfg", be.FULL_KDV, age=be.STALE)
                self.shared(board, "BBS/BULL")
                self.previous_ranks(board)
                if inside:
                    target = board.box.write("C", "BBS/KEEP/RANKS.TXT", self.SECRET,
                                             mtime=1_000_000_000)
                else:
                    target = self.outside(board, "ranks")
                self.plant(board.box.path("C", be.DEFAULT_FILES["ranks_plain"]), target, owner)
                run = self.run_board(board)
                self.assertEqual((run.code, run.stdout, run.stderr), (FAILED, BANNER, b""))
                self.assertUntouched(target)
                link = board.box.path("C", be.DEFAULT_FILES["ranks_plain"])
                self.assertTrue(os.path.islink(link))
                self.assertEqual(board.read(be.DEFAULT_FILES["ranks_ansi"]), PREVIOUS_ANSI)
                self.assertEqual(board.listing("C", "BBS/BULL"), ["RANKS.ANS", "RANKS.TXT"])
                self.assertFalse(board.exists(NOTE))
                self.assertNoTempFiles(board)

    def test_link_to_the_note_is_not_followed(self):
        board = self.new_board()
        board.all_sources()
        self.shared(board, "BBS/TEXT")
        target = self.outside(board, "note")
        self.plant(board.box.path("C", NOTE), target)
        run = self.run_board(board)
        self.assertEqual((run.code, run.stdout, run.stderr), (FAILED, BANNER, b""))
        self.assertBulletins(board, run)
        self.assertUntouched(target)
        self.assertTrue(os.path.islink(board.box.path("C", NOTE)))

    def test_linked_directory_inside_a_drive_does_not_escape(self):
        # C:\BBS\PUB is shared; another user makes its BULL a link to a
        # root-only directory outside the drives.
        board = self.new_board(line_6="C:\\BBS\\PUB\\BULL\\RANKS.TXT",
                               line_7="C:\\BBS\\PUB\\BULL\\RANKS.ANS")
        board.all_sources()
        board.source("kdv.cfg", be.FULL_KDV, age=be.STALE)
        self.shared(board, "BBS/PUB")
        target = self.outside(board, "RANKS.TXT")
        self.plant(board.box.path("C", "BBS/PUB/BULL"), os.path.dirname(target))
        run = self.run_board(board)
        self.assertEqual((run.code, run.stdout, run.stderr), (FAILED, BANNER, b""))
        self.assertUntouched(target)
        self.assertFalse(board.exists(NOTE))
        self.assertNoTempFiles(board)
        self.assertEqual(temp_files(os.path.dirname(target)), [])

    def test_source_linked_elsewhere_is_not_read(self):
        # A decoy standings file outside the drives, linked as winners.kdv:
        # no ranks bulletin is made from it; the run goes on.
        for owner in (NOBODY, 0):
            with self.subTest(owner=owner):
                board = self.new_board()
                board.all_sources()
                board.source("kdv.cfg", be.FULL_KDV, age=be.STALE)
                decoy = os.path.join(board.box.root, "decoy.kdv")
                with open(decoy, "wb") as f:
                    f.write(be.lines_to_file(["999", "Decoy Player"]).encode())
                self.plant(board.box.path("C", "KDV/winners.kdv"), decoy, owner)
                run = self.run_board(board)
                self.assertEqual((run.code, run.stdout, run.stderr), (0, BANNER, b""))
                self.assertEqual(board.listing("C", "BBS/BULL"), ["FAME.ANS", "FAME.TXT"])
                self.assertBulletins(board, run, ("fame_plain", "fame_ansi"))
                self.assertEqual(board.read(NOTE), NOTE_LINE)


    def test_drop_file_and_log_by_host_path_follow_the_ownership_rule(self):
        # --drop-file names a node directory inside drive C:; its DOOR.SYS is
        # a link to a file outside every drive. Root's link is followed (a
        # host path from an option is trusted by its link's owner alone),
        # another user's is not. ZENTU_LOG through another user's link
        # writes nothing there.
        for owner, read in ((0, True), (NOBODY, False)):
            with self.subTest(owner=owner):
                board = self.new_board()
                board.all_sources()
                node = board.box.mkdir("C", "NODE")
                door = self.outside(board, "DOOR.SYS")
                with open(door, "wb") as f:
                    f.write(harness.door_sys())
                os.utime(door, (1_000_000_000, 1_000_000_000))
                self.plant(os.path.join(node, "DOOR.SYS"), door, owner)
                run = self.run_board(board, args=["--drop-file=" + node, "C:\\KDV\\KDV", "/C"])
                self.assertEqual(run.stderr, b"")
                self.assertEqual(run.code, 0 if read else 1, run.stdout)
                self.assertEqual(board.exists(NOTE), read)
                with open(door, "rb") as f:
                    self.assertEqual(f.read(), harness.door_sys())
        board = self.new_board()
        board.all_sources()
        secret = self.outside(board, "log")
        self.plant(os.path.join(board.box.root, "zentu.log"), secret)
        env = dict(zentu_env(board), ZENTU_LOG=os.path.join(board.box.root, "zentu.log"))
        p = subprocess.run([harness.BIN] + be.GAME_ARGS, cwd=board.box.path("C", ""), env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=QUICK)
        self.assertEqual((p.returncode, p.stderr), (0, b""))
        self.assertUntouched(secret)


# Another account's process that opens the log read-only, takes a shared
# lock on it (argv[2]: flock, or lockf, a read record lock), says so and
# holds it until its input ends.
LOCK_HOLDER = ("import fcntl, sys\n"
               "f = open(sys.argv[1], 'rb')\n"
               "(fcntl.flock if sys.argv[2] == 'flock' else fcntl.lockf)(f, fcntl.LOCK_SH)\n"
               "print('held', flush=True)\n"
               "sys.stdin.read()\n")


@posix_only
class LogLock(Hardening):
    """An account that may only read the log cannot make its lines wait."""

    def setUp(self):
        need_root(self)
        if shutil.which("setpriv") is None:
            self.skipTest("no setpriv(1) to run as another account")

    def logged_run(self, board, log):
        env = dict(zentu_env(board), ZENTU_LOG=log)
        started = time.monotonic()
        p = subprocess.run(harness.program_command(be.GAME_ARGS), cwd=board.box.path("C", ""),
                           env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=QUICK)
        self.assertEqual((p.returncode, p.stderr), (0, b""))
        return time.monotonic() - started

    def test_a_readers_lock_does_not_delay_a_run(self):
        board = self.new_board()
        board.all_sources()
        where = self.enterContext(tempfile.TemporaryDirectory())
        os.chmod(where, 0o755)
        log = os.path.join(where, "zentu.log")
        alone = self.logged_run(board, log)  # the log made, 0644
        with open(log, "rb") as f:
            lines = f.read().count(b"\n")
        self.assertGreater(lines, 10)  # each waiting a tenth of a second would show
        for how in ("flock", "lockf"):
            with self.subTest(lock=how):
                holder = subprocess.Popen(
                    ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                     sys.executable, "-c", LOCK_HOLDER, log, how],
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE)
                try:
                    self.assertEqual(holder.stdout.readline(), b"held\n")
                    held = self.logged_run(board, log)
                finally:
                    holder.stdin.close()
                    holder.wait(timeout=QUICK)
                    holder.stdout.close()
                self.assertLess(held - alone, 0.5, f"{held:.2f} s with the lock held, "
                                f"{alone:.2f} s without")
        with open(log, "rb") as f:
            self.assertEqual(f.read().count(b"\n"), 3 * lines, "every line written")


@posix_only
class ReplacedTargets(Hardening):
    def setUp(self):
        need_root(self)

    def test_target_without_write_bits_is_not_replaced(self):
        # Root may write anything; a file that no one may write is still
        # not replaced, as DOS would not open a read-only file for writing.
        for mode in (0o444, 0o400, 0o000, 0o4555):
            with self.subTest(mode=oct(mode)):
                board = self.new_board()
                board.all_sources()
                board.source("kdv.cfg", be.FULL_KDV, age=be.STALE)
                self.previous_ranks(board)
                ranks = board.box.path("C", be.DEFAULT_FILES["ranks_plain"])
                os.chmod(ranks, mode)
                run = self.run_board(board)
                self.assertStoppedAtRanks(board, run)
                self.assertEqual(os.stat(ranks).st_mode & 0o7777, mode)
                self.assertEqual(os.stat(ranks).st_mtime, 1_000_000_000)

    def test_read_only_bulletin_of_root_is_not_replaced_by_another_user(self):
        # The bulletin directory may be written by everyone (not sticky), so
        # the file system itself would let nobody rename over root's file.
        if shutil.which("setpriv") is None:
            self.skipTest("no setpriv(1) to run as another user")
        board = self.new_board()
        board.all_sources()
        board.source("kdv.cfg", be.FULL_KDV, age=be.STALE)
        self.previous_ranks(board)
        for top, dirs, files in os.walk(board.box.root):
            for n in [top] + [os.path.join(top, f) for f in dirs + files]:
                os.lchown(n, NOBODY, NOBODY)
        ranks = board.box.path("C", be.DEFAULT_FILES["ranks_plain"])
        os.chown(ranks, 0, 0)
        os.chmod(ranks, 0o644)
        os.chmod(board.box.path("C", "BBS/BULL"), 0o777)
        program = os.path.join(board.box.root, "zentu")
        shutil.copy(harness.BIN, program)
        os.chmod(program, 0o755)
        p = subprocess.run(["setpriv", "--reuid", str(NOBODY), "--regid", str(NOBODY),
                            "--clear-groups", program] + be.GAME_ARGS,
                           cwd=board.box.path("C"), env=zentu_env(board),
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=QUICK)
        run = be.Run(harness.Result(p.returncode, p.stdout, p.stderr), 0, 0)
        self.assertStoppedAtRanks(board, run)
        st = os.stat(ranks)
        self.assertEqual((st.st_uid, st.st_mode & 0o7777), (0, 0o644))
        self.assertEqual(len(board.box.take_records("C", "KDV")), 1)

    def test_replacement_keeps_permission_bits_owner_and_group_only(self):
        cases = (
            # old mode, old owner and group, new mode
            (0o6777, (NOBODY, NOBODY), 0o777),
            (0o1644, (0, 0), 0o644),
            (0o2640, (NOBODY, 0), 0o640),
            (0o020, (0, NOBODY), 0o020),
        )
        for mode, (uid, gid), new_mode in cases:
            with self.subTest(mode=oct(mode), owner=(uid, gid)):
                board = self.new_board()
                board.all_sources()
                self.previous_ranks(board)
                ranks = board.box.path("C", be.DEFAULT_FILES["ranks_plain"])
                os.chown(ranks, uid, gid)
                os.chmod(ranks, mode)
                run = self.run_board(board)
                self.assertCompleteRun(board, run)
                st = os.stat(ranks)
                self.assertEqual(st.st_mode & 0o7777, new_mode)
                self.assertEqual((st.st_uid, st.st_gid), (uid, gid))


@posix_only
class EndlessSources(Hardening):
    """A FIFO or a device in place of an input or the note is a file that
    cannot be opened: the run ends as without that file, within seconds."""
    INPUTS = (
        # label, path below C:, arguments (None: the default command line)
        ("winners.kdv", "KDV/winners.kdv", None),
        ("kdv.cfg", "KDV/kdv.cfg", None),
        ("zentu.cfg", "KDV/zentu.cfg", None),
        ("DOOR.SYS", "DOOR.SYS", be.GAME_ARGS[:2]),
    )

    def fresh_board(self):
        board = self.new_board()
        board.all_sources()
        board.box.write("C", "DOOR.SYS", harness.door_sys())
        return board

    def outcome(self, board, run):
        games = board.box.take_records("C", "KDV")
        return (run.code, run.stdout, run.stderr, tree_state(board),
                [g["args"] for g in games])

    @staticmethod
    def fifo(path):
        os.mkfifo(path)

    @staticmethod
    def zero_device(path):
        os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 5))

    @staticmethod
    def zero_link(path):
        os.symlink("/dev/zero", path)

    def test_fifo_or_device_in_place_of_an_input(self):
        kinds = (("FIFO", self.fifo, False), ("device like /dev/zero", self.zero_device, True),
                 ("link to /dev/zero", self.zero_link, False))
        for label, rel, args in self.INPUTS:
            reference = self.fresh_board()
            reference.box.remove("C", rel)
            expected = self.outcome(reference, self.run_board(reference, args))
            for kind, make, root_only in kinds:
                with self.subTest(label, kind=kind):
                    if root_only and os.geteuid() != 0:
                        self.skipTest("device nodes need root")
                    board = self.fresh_board()
                    board.box.remove("C", rel)
                    try:
                        make(board.box.path("C", rel))
                    except OSError as e:
                        self.skipTest(f"cannot make a {kind} here: {e}")
                    # A file-size limit keeps an endless read from filling the disk.
                    run = self.run_board(board, args, limit=64 << 20)
                    self.assertEqual(self.outcome(board, run), expected)
                    self.assertNoTempFiles(board)

    def test_fifo_in_place_of_the_note(self):
        board = self.fresh_board()
        self.fifo(board.box.path("C", NOTE))
        run = self.run_board(board)
        self.assertEqual((run.code, run.stdout, run.stderr), (FAILED, BANNER, b""))
        self.assertBulletins(board, run)
        self.assertTrue(stat.S_ISFIFO(os.lstat(board.box.path("C", NOTE)).st_mode))
        self.assertNoTempFiles(board)


@posix_only
class FullSmallFileSystem(Hardening):
    def test_full_tmpfs_ends_the_listing(self):
        # winners.kdv is a sparse regular file of a terabyte, its records
        # before the hole more than the ranks bulletins' tmpfs of 256 KiB
        # holds: the listing ends at the full disk, before the hole (which
        # would end it too).
        need_root(self)
        board = self.new_board(line_6="C:\\BBS\\FULL\\RANKS.TXT",
                               line_7="C:\\BBS\\FULL\\RANKS.ANS")
        board.all_sources()
        big = board.box.path("C", "KDV/winners.kdv")
        with open(big, "wb") as f:
            f.write(be.lines_to_file([line for i in range(3000)
                                      for line in (str(i % 500), f"Player {i}")]).encode())
            try:
                f.truncate(1 << 40)
            except OSError as e:
                self.skipTest(f"no sparse file of a terabyte here: {e}")
        previous = {"RANKS.TXT": (PREVIOUS_PLAIN, 0o644), "RANKS.ANS": (PREVIOUS_ANSI, 0o644)}
        fs = SmallTmpfsRun(self, board, previous, 256 << 10, fill=False, limit=QUICK)
        self.assertFalse(fs.spun, f"the run did not end within {QUICK} seconds")
        self.assertEqual(fs.read("code"), b"4\n")
        self.assertEqual((fs.read("stdout"), fs.read("stderr")), (BANNER, b""))
        self.assertEqual(fs.after(), ["RANKS.ANS", "RANKS.TXT"])
        self.assertEqual(fs.read("after/RANKS.TXT"), PREVIOUS_PLAIN)
        self.assertEqual(fs.read("after/RANKS.ANS"), PREVIOUS_ANSI)
        self.assertBulletins(board, fs.run, ("info_ansi", "info_plain", "fame_plain", "fame_ansi"))
        self.assertEqual(board.read(NOTE), NOTE_LINE)


class UnmappedDrives(Hardening):
    def test_game_path_on_an_unmapped_drive(self):
        # Only D: is mapped, and the game's directory exists there as well.
        cases = ("C:\\KDV\\KDV", "c:\\kdv\\kdv", "E:\\KDV\\KDV",
                 "\\KDV\\KDV",      # no drive: the location drive C: is kept
                 "A:\\KDV\\KDV")    # A: selects nothing: C: is kept
        for path in cases:
            with self.subTest(path=path):
                board = types.SimpleNamespace(box=harness.Sandbox("D"))
                self.addCleanup(board.box.close)
                board.box.install_game("D", "KDV/KDV")
                board.box.write("D", "KDV/zentu.cfg", be.lines_to_file(
                    [line.replace("C:", "D:") for line in be.DEFAULT_CONFIG]))
                for name, data in (("kdv.cfg", be.lines_to_file(be.FULL_KDV)),
                                   ("winners.kdv", be.RANKS_DATA), ("winners.top", be.FAME_DATA)):
                    board.box.write("D", "KDV/" + name, data)
                board.box.mkdir("D", "BBS/BULL")
                board.box.mkdir("D", "BBS/TEXT")
                before = board.box.tree()
                run = self.run_board(board, [path] + be.GAME_ARGS[1:], cwd=("D", "BBS"))
                self.assertEqual((run.code, run.stdout, run.stderr),
                                 (FAILED, BANNER + MSG_BAD_PATH, b""))
                self.assertEqual(board.box.tree(), before)

    def test_configured_path_on_an_unmapped_drive(self):
        # Q: is not mapped; C:\BULL would be where the bulletin went.
        cases = (
            # label, configuration line, bulletins written before the stop
            ("information bulletin", {"line_8": "Q:\\BULL\\INFO.TXT"}, ["INFO.ANS"]),
            ("closing note", {"line_4": "Q:\\BULL\\DOOR.TXT"},
             ["FAME.ANS", "FAME.TXT", "INFO.ANS", "INFO.TXT", "RANKS.ANS", "RANKS.TXT"]),
        )
        for label, line, written in cases:
            with self.subTest(label):
                board = self.new_board(**line)
                board.all_sources()
                board.box.mkdir("C", "BULL")
                run = self.run_board(board)
                self.assertEqual((run.code, run.stdout, run.stderr),
                                 (FAILED, BANNER + MSG_BAD_PATH, b""))
                self.assertEqual(board.listing("C", "BULL"), [])
                self.assertEqual(board.listing("C", "BBS/BULL"), written)
                self.assertEqual(board.listing("C", "BBS/TEXT"), [])
                self.assertNoTempFiles(board)


class LongDirectoryPart(Hardening):
    """The game in C:\\KDV\\LLL...\\KDV; a decoy configuration and decoy
    standings in its parent C:\\KDV."""
    DECOY_RANKS = be.lines_to_file(["999", "Decoy In The Parent"])

    def board_with_long_game_dir(self, letters):
        board = self.new_board()   # its zentu.cfg, in C:\KDV, is the decoy's
        board.source("winners.kdv", self.DECOY_RANKS)
        long_dir = "KDV/" + "L" * letters
        board.box.install_game("C", long_dir + "/KDV")
        board.box.write("C", long_dir + "/zentu.cfg", be.lines_to_file(be.DEFAULT_CONFIG))
        board.box.write("C", long_dir + "/winners.kdv", be.RANKS_DATA)
        board.box.write("C", long_dir + "/kdv.cfg", be.lines_to_file(be.FULL_KDV),
                        mtime=time.time() - be.STALE)
        return board, long_dir

    def test_directory_part_longer_than_129_characters(self):
        # "\KDV\" and 125 letters: 130 characters before the final separator.
        for sep in ("\\", "/"):
            with self.subTest(separator=sep):
                board, long_dir = self.board_with_long_game_dir(125)
                path = "C:" + sep + long_dir.replace("/", sep) + sep + "KDV"
                before = board.box.tree()
                run = self.run_board(board, [path] + be.GAME_ARGS[1:])
                self.assertEqual((run.code, run.stdout, run.stderr),
                                 (FAILED, BANNER + MSG_BAD_PATH, b""))
                self.assertEqual(board.box.tree(), before)
                self.assertEqual(board.box.all_records(), [])

    def test_directory_part_that_loses_only_its_final_separator(self):
        # "\KDV\" and 124 letters and the separator: 130 characters, 129
        # before the separator; the game's own directory is entered.
        for sep in ("\\", "/"):
            with self.subTest(separator=sep):
                board, long_dir = self.board_with_long_game_dir(124)
                path = "C:" + sep + long_dir.replace("/", sep) + sep + "KDV"
                run = self.run_board(board, [path] + be.GAME_ARGS[1:])
                self.assertEqual((run.code, run.stdout, run.stderr), (0, BANNER, b""))
                runs = board.box.take_records("C", long_dir)
                self.assertEqual(len(runs), 1)
                self.assertEqual(runs[0]["cwd"], os.path.realpath(board.box.path("C", long_dir)))
                cfg = be.Config(be.lines_to_file(be.DEFAULT_CONFIG).encode())
                for output in ("ranks_ansi", "ranks_plain"):
                    expected = be.standings_bulletin(version_of(output), be.KIND_RANKS, cfg,
                                                     be.RANKS_DATA, "10")
                    be.assert_bulletin(self, board.read(be.DEFAULT_FILES[output]), expected, run)
                self.assertEqual(board.read(NOTE), NOTE_LINE)


def handled_signals():
    """Every signal whose default ends the process and that can be caught,
    SIGHUP (which never ends a run) and SIGXFSZ (ignored) left out."""
    names = ["SIGINT", "SIGQUIT", "SIGTERM", "SIGALRM", "SIGUSR1", "SIGUSR2", "SIGXCPU",
             "SIGPROF", "SIGVTALRM", "SIGIO", "SIGPWR", "SIGSYS", "SIGSTKFLT", "SIGTRAP",
             "SIGBUS", "SIGSEGV", "SIGABRT", "SIGILL", "SIGFPE"]
    sigs = [(n[3:], getattr(signal, n)) for n in names if hasattr(signal, n)]
    sigs += [(f"RT{s - signal.SIGRTMIN}", s) for s in range(signal.SIGRTMIN, signal.SIGRTMAX + 1)]
    return sigs


@posix_only
class SignalsDuringALargeBulletin(Hardening):
    RECORDS = 300_000

    def test_every_ending_signal_removes_the_temporary_files(self):
        data = large_ranks(self.RECORDS)
        for name, sig in handled_signals():
            with self.subTest(signal=name):
                def prepare():
                    board = self.new_board()
                    board.all_sources()
                    board.source("kdv.cfg", be.FULL_KDV, age=be.STALE)
                    board.source("winners.kdv", data)
                    self.previous_ranks(board)
                    return board

                board, proc, _temps = self.start_stopped(prepare, preexec_fn=guarded())
                os.kill(proc.pid, sig)
                os.kill(proc.pid, signal.SIGCONT)
                out, err = proc.communicate(timeout=QUICK)
                self.assertEqual(proc.returncode, -sig, out)
                self.assertEqual(err, b"")
                self.assertNoTempFiles(board)
                self.assertEqual(board.read(be.DEFAULT_FILES["ranks_plain"]), PREVIOUS_PLAIN)
                self.assertEqual(board.read(be.DEFAULT_FILES["ranks_ansi"]), PREVIOUS_ANSI)
                self.assertFalse(board.exists(NOTE))

    def test_file_size_limit_is_a_write_error(self):
        # 1 MiB allowed per file; the ranks bulletins of the large standings
        # file need more, every other file far less.
        board = self.new_board()
        board.all_sources()
        board.source("winners.kdv", large_ranks(self.RECORDS))
        self.previous_ranks(board)
        run = self.run_board(board, limit=1 << 20)
        self.assertEqual((run.code, run.stdout, run.stderr), (FAILED, BANNER, b""))
        self.assertEqual(board.read(be.DEFAULT_FILES["ranks_plain"]), PREVIOUS_PLAIN)
        self.assertEqual(board.read(be.DEFAULT_FILES["ranks_ansi"]), PREVIOUS_ANSI)
        self.assertBulletins(board, run, ("info_ansi", "info_plain", "fame_plain", "fame_ansi"))
        self.assertEqual(board.read(NOTE), NOTE_LINE)
        self.assertNoTempFiles(board)


@posix_only
class LeftoverTemporaryFiles(Hardening):
    def test_stale_temporary_files_are_removed_and_live_ones_kept(self):
        board = self.new_board()
        board.all_sources()
        # A run of its own, stopped while it writes its ranks bulletins,
        # holds its temporary files; they are made to look old.
        running, theirs = self.start_stopped_run(board)
        old = time.time() - 120
        for p in theirs:
            os.utime(p, (old, old))

        def leftover(rel, age):
            return board.box.write("C", rel, b"left over", mtime=time.time() - age)

        stale = [leftover("BBS/BULL/.zentu-a1B2c3", 120), leftover("BBS/BULL/.zentu-zzzzzz", 61)]
        kept = theirs + [
            leftover("BBS/BULL/.zentu-young1", 30),     # not older than 60 seconds
            leftover("BBS/BULL/.zentu-abcde", 120),     # five characters
            leftover("BBS/BULL/.zentu-abcdefg", 120),   # seven characters
            leftover("BBS/BULL/zentu-abcdef", 120),     # no dot
            leftover("BBS/OTHER/.zentu-abcdef", 120),   # a directory not written
        ]
        # One that another process holds locked.
        locked = leftover("BBS/BULL/.zentu-locked", 120)
        held = os.open(locked, os.O_RDWR)
        self.addCleanup(os.close, held)
        fcntl.flock(held, fcntl.LOCK_EX)
        kept.append(locked)

        run = self.run_board(board)
        self.assertEqual((run.code, run.stdout, run.stderr), (0, BANNER, b""))
        self.assertBulletins(board, run)
        for p in stale:
            self.assertFalse(os.path.exists(p), p)
        for p in kept:
            self.assertTrue(os.path.exists(p), p)
        os.kill(running.pid, signal.SIGCONT)
        running.communicate(timeout=QUICK * 3)
        self.assertEqual(running.returncode, 0)
        for p in theirs:
            self.assertFalse(os.path.exists(p), p)

    def start_stopped_run(self, board):
        """A second run on the same board, with a game directory and a large
        standings file of its own, stopped while both its ranks bulletins
        are open; the run and its temporary files."""
        mine = board.box.path("C", "KDV2")
        shutil.copytree(board.box.path("C", "KDV"), mine)
        with open(os.path.join(mine, "winners.kdv"), "wb") as f:
            f.write(large_ranks(SignalsDuringALargeBulletin.RECORDS))
        args = ["C:\\KDV2\\KDV"] + be.GAME_ARGS[1:]
        _board, proc, temps = self.start_stopped(lambda: board, args=args,
                                                 preexec_fn=guarded())
        return proc, temps


class ControlBytesInNames(Hardening):
    def test_control_bytes_are_shown_as_question_marks(self):
        # Title and position come from the text as read; only what is shown
        # changes. A tab before the points still counts as a blank.
        records = ["120", "Eve\x1b[2J\x1b[H", "45", "Bell\x07 and BS\x08",
                   "9", "\x1b[0;59;\"x\"p", "\t15", "Car\rReturn", "3\x01", "Ctrl\x1fX"]
        board = self.new_board()
        board.all_sources(ranks=be.lines_to_file(records))
        run = self.run_board(board)
        self.assertEqual((run.code, run.stdout, run.stderr), (0, BANNER, b""))
        self.assertBulletins(board, run)
        plain = board.read(be.DEFAULT_FILES["ranks_plain"])
        self.assertNotIn(b"\x1b", plain)
        self.assertIn(b"Eve?[2J?[H", plain)
        self.assertIn(b"?15", plain)
        self.assertIn("Private".encode(), plain.split(b"?15")[1].split(b"\r\n")[0])
        for line in plain.split(b"\r\n")[1:-2]:   # not the start and end texts
            self.assertEqual(len(line.decode("cp437")), 75, line)


class OneDigitSettings(Hardening):
    def test_one_digit_values_keep_every_row_one_line(self):
        cases = (
            ("every value one digit", [f"{n % 10}" for n in range(1, 35)], True),
            ("last line one digit without its line end", be.FULL_KDV[:33] + ["7"], False),
        )
        for label, kdv, final_line_end in cases:
            with self.subTest(label):
                board = self.new_board()
                board.all_sources()
                board.source("kdv.cfg", be.lines_to_file(kdv, final_line_end))
                run = self.run_board(board)
                self.assertEqual((run.code, run.stdout, run.stderr), (0, BANNER, b""))
                self.assertBulletins(board, run, ("info_ansi", "info_plain"))
                plain = board.read(be.DEFAULT_FILES["info_plain"]).split(b"\r\n")
                for line in plain[1:-2]:   # not the start and end texts
                    self.assertEqual(len(line.decode("cp437")), 75, line)
                self.assertEqual(len(plain), 8 + 17 + 5 + 2)
                self.assertEqual(board.settings()["points_surrendering"],
                                 "4 " if final_line_end else "7 ")


if __name__ == "__main__":
    unittest.main()
