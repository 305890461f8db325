"""The Windows host's file handling, against what a Windows sysop and a
hostile local account can set up: names that Windows reads as another file
(a stream, a final dot), outputs that name one file, files that another
program holds open, links and junctions (one that flips while runs go on),
hard links, leftover temporary files, roots past 260 characters and drive
maps in every spelling Windows takes.

Most cases are the Windows build's under wine; those that hold on every
host (the --check warning of outputs on one file) run everywhere.
"""
import os
import re
import subprocess
import threading
import time
import unittest

import bulletin_expect as be
import harness
from harness import BANNER
from test_reliability import (BULLETINS, NOTE, NOTE_LINE, Reliability, drain, temp_files,
                              zentu_env)

ONLY_WINDOWS = "Windows names, links and sharing: the Windows build's, under wine"
NOBODY = 65534


def log_lines(path):
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        return [re.sub(rb"^\S+ \S+ zentu\[\d+\] ", b"", line)
                for line in f.read().split(b"\n") if line]


class WindowsFiles(Reliability):
    def logged_run(self, board, args=None, env=None, timeout=60):
        """A run of the board with ZENTU_LOG in the sandbox; (run, log lines)."""
        log = os.path.join(board.box.root, "zentu.log")
        if os.path.exists(log):
            os.remove(log)
        extra = {"TZ": "UTC", "ZENTU_LOG": harness.windows_path(log) if harness.WINE else log}
        extra.update(env or {})
        t0 = harness.start_second()
        result = board.box.run(be.GAME_ARGS if args is None else args, env=extra, timeout=timeout)
        return be.Run(result, t0, int(time.time()) + 1), log_lines(log)

    def failed_line(self, lines, output, line, path):
        """The reason of the log's failure line for output at path."""
        head = (f"bulletin {output}: failed, zentu.cfg line {line}, ".encode()
                if output != "note" else f"note: failed, zentu.cfg line {line}, ".encode())
        head += path.encode("utf-8") + b": "
        found = [ln[len(head):] for ln in lines if ln.startswith(head)]
        self.assertEqual(len(found), 1, f"{head!r} in {lines}")
        return found[0]

    def host_spelling(self, board, rel):
        """The Windows host path the log shows for rel below drive C:."""
        return harness.windows_path(board.box.path("C", "")).replace("\\", "/") + "/" + rel

    def outside(self, board, rel, data=None):
        """A directory (or, with data, a file) outside every drive."""
        p = os.path.join(board.box.root, "outside", rel)
        os.makedirs(p if data is None else os.path.dirname(p), exist_ok=True)
        if data is not None:
            with open(p, "wb") as f:
                f.write(data)
        return p


class NamesWindowsReadsAsAnother(WindowsFiles):
    """A name is judged as the path gives it, before the cut to a DOS name:
    a stream, a final dot or blank and the characters Windows refuses make
    the file one that cannot be opened, so that no other file is written."""

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_names_refused_before_the_cut(self):
        cases = (
            ("stream", "C:\\BBS\\BULL\\INFO.TXT:evil", "BBS/BULL/INFO.TXT:evil"),
            ("final dot", "C:\\BBS\\BULL\\RANKS.TXT.", "BBS/BULL/RANKS.TXT."),
            ("dots", "C:\\BBS\\BULL\\RANKS...", "BBS/BULL/RANKS..."),
            ("wildcard", "C:\\BBS\\BULL\\RANK*.TXT", "BBS/BULL/RANK*.TXT"),
            ("pipe", "C:\\BBS\\BULL\\RA|KS.TXT", "BBS/BULL/RA|KS.TXT"),
            ("less than", "C:\\BBS\\BULL\\RA<KS.TXT", "BBS/BULL/RA<KS.TXT"),
        )
        for label, path, shown in cases:
            with self.subTest(label):
                board = self.new_board(line_6=path)
                board.all_sources()
                run, lines = self.logged_run(board)
                self.assertEqual((run.code in (0, 4), run.stdout, run.stderr),
                                 (True, BANNER, b""))
                # The information bulletins came first and stay as written;
                # nothing else was written in the bulletins' directory.
                self.assertEqual(board.listing("C", "BBS/BULL"), ["INFO.ANS", "INFO.TXT"])
                be.assert_bulletin(self, board.read(be.DEFAULT_FILES["info_plain"]),
                                   board.expected("info_plain"), run)
                self.assertFalse(board.exists(NOTE))
                why = self.failed_line(lines, "ranks-plain", 6,
                                       self.host_spelling(board, shown))
                self.assertNotIn(why, (b"", b"Name too long", b"Failed"))
                self.assertNoTempFiles(board)

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_device_names_refused_before_any_open(self):
        # Names that some Windows opens as a device (a node's serial port):
        # refused by name, so that nothing is opened or made, with the
        # reason. "\u00b2" is code page 437's 0xFD, a superscript 2.
        reason = (b"A device's name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9, LPT0 to "
                  b"LPT9, COM or LPT with a superscript digit), which Windows opens as the device")
        for name in ("COM0.TXT", "lpt0", "COM\u00b2", "LPT\u00b2.ANS", "CONOUT$", "conin$.txt"):
            with self.subTest(name):
                board = self.new_board(line_6="C:\\BBS\\BULL\\" + name)
                board.all_sources()
                run, lines = self.logged_run(board)
                self.assertEqual((run.code in (0, 4), run.stdout, run.stderr),
                                 (True, BANNER, b""), lines)
                # As for any name that cannot be opened: the run ends at it.
                self.assertEqual(board.listing("C", "BBS/BULL"), ["INFO.ANS", "INFO.TXT"])
                self.assertFalse(board.exists(NOTE))
                why = self.failed_line(lines, "ranks-plain", 6,
                                       self.host_spelling(board, "BBS/BULL/" + name))
                self.assertEqual(why, reason)
                self.assertNoTempFiles(board)
                r = board.box.run(["--check"] + be.GAME_ARGS)
                self.assertIn(b"PROBLEM: ranks-plain (zentu.cfg line 6): ", r.stdout)

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_check_shows_the_refused_name(self):
        board = self.new_board(line_6="C:\\BBS\\BULL\\INFO.TXT:evil")
        board.all_sources()
        r = board.box.run(["--check"] + be.GAME_ARGS)
        self.assertEqual(r.code, 1, r.stdout)
        shown = self.host_spelling(board, "BBS/BULL/INFO.TXT:evil").encode()
        problem = [ln for ln in r.stdout.split(b"\n") if ln.startswith(
            b"PROBLEM: ranks-plain (zentu.cfg line 6): " + shown + b" cannot be opened: ")]
        self.assertEqual(len(problem), 1, r.stdout)
        self.assertIn(b"result: 1 problem\n", r.stdout)


class OutputsOnOneFile(WindowsFiles):
    def test_check_warns_of_outputs_on_one_file(self):
        # The note on the hall of fame, and the plain ranks bulletin on the
        # plain information bulletin in another case.
        board = self.new_board(line_4="C:\\BBS\\BULL\\FAME.ANS", line_6="c:\\bbs\\bull\\info.txt")
        board.all_sources()
        board.box.write("C", "BBS/BULL/INFO.TXT", b"old\r\n")
        r = board.box.run(["--check"] + be.GAME_ARGS)
        self.assertEqual(r.code, 0, r.stdout)
        if harness.WINE:
            bull = self.host_spelling(board, "BBS/BULL")
        else:
            bull = os.path.realpath(board.box.path("C", "BBS/BULL"))
        warnings = [ln for ln in r.stdout.split(b"\n") if ln.startswith(b"WARNING")]
        self.assertEqual(warnings, [
            f"WARNING: zentu.cfg lines 4 and 11 name the same file {bull}/FAME.ANS".encode(),
            f"WARNING: zentu.cfg lines 6 and 8 name the same file {bull}/INFO.TXT".encode(),
        ])
        self.assertTrue(r.stdout.endswith(b"result: sound\n"), r.stdout)


class LinksOnTheWay(WindowsFiles):
    """Host symbolic links, which wine shows a Windows program as reparse
    points (a directory's) or by the file's final path (a file's): with
    ZENTU_DRIVES set a link is followed only to a place inside a mapped
    drive. (Wine runs every program as one account and makes no junctions:
    the ownership rule is the Win32 host's unit test's.)"""

    def linked_directory(self, board, rel, target):
        """The directory rel of drive C: made a host link to target; its path."""
        p = board.box.path("C", rel)
        os.rmdir(p)
        os.symlink(target, p)
        return p

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_a_directory_link_outside_the_drives_is_refused(self):
        board = self.new_board()
        board.all_sources()
        target = self.outside(board, "BULL")
        self.linked_directory(board, "BBS/BULL", target)
        run, lines = self.logged_run(board)
        self.assertEqual((run.code in (0, 4), run.stdout, run.stderr), (True, BANNER, b""))
        self.assertEqual(os.listdir(target), [])
        self.assertFalse(board.exists(NOTE))
        # The log names the directory as the culprit, with the system's reason.
        head = ("bulletin info-ansi: failed, zentu.cfg line 9, directory "
                + self.host_spelling(board, "BBS/BULL") + " may not be written: ").encode()
        found = [ln[len(head):] for ln in lines if ln.startswith(head)]
        self.assertEqual(len(found), 1, f"{head!r} in {lines}")
        self.assertNotIn(found[0], (b"", b"Failed"))
        # --check says so of the directory.
        r = board.box.run(["--check"] + be.GAME_ARGS)
        self.assertEqual(r.code, 1, r.stdout)
        self.assertIn(b"PROBLEM: info-ansi (zentu.cfg line 9): directory "
                      + self.host_spelling(board, "BBS/BULL").encode()
                      + b" may not be written\n", r.stdout)

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_a_note_that_links_outside_is_refused(self):
        board = self.new_board()
        board.all_sources()
        secret = self.outside(board, "SECRET.TXT", b"never appended to\r\n")
        os.symlink(secret, board.box.path("C", NOTE))
        run, lines = self.logged_run(board)
        self.assertEqual((run.code in (0, 4), run.stdout, run.stderr), (True, BANNER, b""))
        self.assertBulletins(board, run)
        with open(secret, "rb") as f:
            self.assertEqual(f.read(), b"never appended to\r\n")
        self.assertTrue(os.path.islink(board.box.path("C", NOTE)))
        why = self.failed_line(lines, "note", 4, self.host_spelling(board, NOTE))
        self.assertNotIn(why, (b"", b"Failed"))

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_a_refused_note_makes_nothing_behind_its_link(self):
        cases = (
            # label, the link made: its place and where it leads below outside/
            ("its directory links outside", "BBS/TEXT", "TEXT"),
            ("it links to a missing file outside", NOTE, "TEXT/DOOR.TXT"),
        )
        for label, rel, leads_to in cases:
            with self.subTest(label):
                board = self.new_board()
                board.all_sources()
                target = self.outside(board, "TEXT")
                p = board.box.path("C", rel)
                if os.path.isdir(p):
                    os.rmdir(p)
                os.symlink(os.path.join(board.box.root, "outside", leads_to), p)
                run, lines = self.logged_run(board)
                self.assertEqual((run.code, run.stdout, run.stderr), (4, BANNER, b""))
                self.assertBulletins(board, run)
                self.assertEqual(os.listdir(target), [], "nothing is made behind the link")
                why = self.failed_line(lines, "note", 4, self.host_spelling(board, NOTE))
                self.assertNotIn(why, (b"", b"Failed"))

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_a_directory_link_that_flips_while_runs_go_on(self):
        # The bulletins' directory flips between a link to a directory on
        # drive C: and one to a directory outside the drives while runs go
        # on: each bulletin goes into the directory that was checked, and
        # so does its temporary, or the directory is refused; nothing ever
        # lands outside, and no temporary is left.
        runs = 8
        board = self.new_board()
        inside = board.box.mkdir("C", "REAL/BULL")
        outside = self.outside(board, "BULL")
        bull = self.linked_directory(board, "BBS/BULL", inside)
        stop = threading.Event()
        flips = [0]

        def flip():
            spare = bull + ".flip"
            deadline = time.monotonic() + runs * 60
            while not stop.is_set() and flips[0] < 10_000_000 and time.monotonic() < deadline:
                os.symlink(outside if flips[0] % 2 == 0 else inside, spare)
                os.replace(spare, bull)
                flips[0] += 1

        flipper = threading.Thread(target=flip, daemon=True)
        flipper.start()
        try:
            for n in range(runs):
                board.all_sources()
                run, lines = self.logged_run(board)
                self.assertEqual((run.code in (0, 4), run.stdout, run.stderr),
                                 (True, BANNER, b""), f"run {n}: {lines}")
                self.assertEqual(os.listdir(outside), [], f"run {n}: {lines}")
        finally:
            stop.set()
            flipper.join(timeout=30)
        self.assertFalse(flipper.is_alive())
        self.assertGreater(flips[0], runs, "the link flipped while the runs went on")
        self.assertEqual(temp_files(board.box.root), [])
        bulletins = {os.path.basename(be.DEFAULT_FILES[o]) for o in BULLETINS}
        self.assertLessEqual(set(os.listdir(inside)), bulletins)

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_links_inside_the_drives_are_followed_and_kept(self):
        # A directory link and a file link, both to places on drive C:.
        board = self.new_board()
        board.all_sources()
        real = board.box.mkdir("C", "REAL/TEXT")
        self.linked_directory(board, "BBS/TEXT", real)
        board.box.write("C", "REAL/RANKS.TXT", b"old ranks\r\n")
        ranks = board.box.path("C", be.DEFAULT_FILES["ranks_plain"])
        os.symlink("../../REAL/RANKS.TXT", ranks)
        run, lines = self.logged_run(board)
        self.assertCompleteRun(board, run)
        self.assertTrue(os.path.islink(ranks), "the file link is never replaced")
        self.assertEqual(os.readlink(ranks), "../../REAL/RANKS.TXT")
        self.assertEqual(sorted(os.listdir(board.box.path("C", "REAL"))), ["RANKS.TXT", "TEXT"])
        self.assertEqual(os.listdir(real), ["DOOR.TXT"])

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_a_junction(self):
        self.skipTest("wine 8 makes no junction (its CreateSymbolicLinkW reports success and "
                      "creates nothing): a junction is judged as the host links above are, by "
                      "its reparse point's tag and owner")


class HardLinks(WindowsFiles):
    """A file with more than one hard link is opened only when no other
    account can have made the link: the file is the running account's and
    the directory it was found in lets no other account add an entry. Wine
    counts a host file's hard links, tells a file of another host user as
    owned by S-1-5-7 (Anonymous), and a directory every host user may write
    (mode 0777) as one that grants Everyone write."""

    SECRET = b"never appended to\r\n"

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_a_hard_linked_note_is_appended_to_only_when_no_other_account_made_the_link(self):
        cases = (
            # label, mode of the note's directory, owner of the file, appended
            ("the account's file, a directory only it may write", 0o755, None, True),
            ("the account's file, a directory every account may write", 0o777, None, False),
            ("another account's file", 0o755, NOBODY, False),
        )
        for label, mode, owner, appended in cases:
            with self.subTest(label):
                if owner is not None and os.geteuid() != 0:
                    self.skipTest("a file of another account is made by root")
                board = self.new_board()
                board.all_sources()
                secret = self.outside(board, "SECRET.TXT", self.SECRET)
                if owner is not None:
                    os.chown(secret, owner, owner)
                os.link(secret, board.box.path("C", NOTE))
                os.chmod(board.box.path("C", "BBS/TEXT"), mode)
                run, lines = self.logged_run(board)
                self.assertEqual((run.code, run.stdout, run.stderr),
                                 (0 if appended else 4, BANNER, b""), lines)
                self.assertBulletins(board, run)
                with open(secret, "rb") as f:
                    self.assertEqual(f.read(), self.SECRET + (NOTE_LINE if appended else b""))
                r = board.box.run(["--check"] + be.GAME_ARGS)
                refused = (" -> " + self.host_spelling(board, NOTE)
                           + ", refused: Too many links").encode()
                if appended:
                    self.assertNotIn(refused, r.stdout)
                    continue
                why = self.failed_line(lines, "note", 4, self.host_spelling(board, NOTE))
                self.assertTrue(why.startswith(b"Too many links"), why)
                self.assertIn(refused, r.stdout)

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    @unittest.skipUnless(os.geteuid() == 0, "a file of another account is made by root")
    def test_another_accounts_hard_linked_standings_are_not_read(self):
        board = self.new_board()
        board.all_sources()
        ranks = board.box.path("C", "KDV/winners.kdv")
        secret = self.outside(board, "RANKS", be.lines_to_file(["999", "Secret Player"]).encode())
        os.chown(secret, NOBODY, NOBODY)
        os.remove(ranks)
        os.link(secret, ranks)
        run, lines = self.logged_run(board)
        self.assertEqual((run.code, run.stdout, run.stderr), (0, BANNER, b""), lines)
        self.assertEqual(board.listing("C", "BBS/BULL"),
                         ["FAME.ANS", "FAME.TXT", "INFO.ANS", "INFO.TXT"])
        head = f"bulletin ranks-plain: source {self.host_spelling(board, 'KDV/winners.kdv')} " \
               "cannot be opened: Too many links"
        self.assertTrue([ln for ln in lines if ln.startswith(head.encode())], lines)


class HeldOpen(WindowsFiles):
    """A file that another program holds open without sharing (a BBS
    showing it) is waited for about a second, then the failure is logged
    with the system's reason."""

    def hold(self, board, rel, ms):
        ready = os.path.join(board.box.root, "held")
        argv = [harness.WINE_PROGRAM, harness.HOLD_FILE,
                harness.windows_path(board.box.path("C", rel)), harness.windows_path(ready),
                str(ms)]
        proc = subprocess.Popen(argv, env=dict(os.environ, **harness.run_env()),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, proc)
        self.wait_for(proc, lambda: os.path.exists(ready), f"{rel} held")
        return proc

    @unittest.skipUnless(harness.WINE and harness.HOLD_FILE, ONLY_WINDOWS + " (ZENTU_HOLD_FILE)")
    def test_a_held_note_is_waited_for_then_fails_with_its_reason(self):
        board = self.new_board()
        board.all_sources()
        board.box.write("C", NOTE, b"Earlier.\r\n")
        holder = self.hold(board, NOTE, 30_000)
        t0 = time.monotonic()
        run, lines = self.logged_run(board)
        waited = time.monotonic() - t0
        self.assertIsNone(holder.poll(), "the note was held all along")
        self.assertEqual((run.code in (0, 4), run.stdout, run.stderr), (True, BANNER, b""))
        self.assertBulletins(board, run)
        self.assertGreaterEqual(waited, 1.0, "the note is waited for")
        why = self.failed_line(lines, "note", 4, self.host_spelling(board, NOTE))
        self.assertNotIn(why, (b"", b"Failed", b"Permission denied"))
        holder.kill()
        holder.communicate(timeout=30)
        self.assertEqual(board.read(NOTE), b"Earlier.\r\n")

    @unittest.skipUnless(harness.WINE and harness.HOLD_FILE, ONLY_WINDOWS + " (ZENTU_HOLD_FILE)")
    def test_a_held_bulletin_fails_with_its_reason(self):
        board = self.new_board()
        board.all_sources()
        previous = b"Previous information.\r\n"
        board.box.write("C", be.DEFAULT_FILES["info_ansi"], previous)
        holder = self.hold(board, be.DEFAULT_FILES["info_ansi"], 30_000)
        run, lines = self.logged_run(board)
        self.assertEqual((run.code in (0, 4), run.stdout, run.stderr), (True, BANNER, b""))
        why = self.failed_line(lines, "info-ansi", 9,
                               self.host_spelling(board, be.DEFAULT_FILES["info_ansi"]))
        self.assertNotIn(why, (b"", b"Failed"))
        holder.kill()
        holder.communicate(timeout=30)
        self.assertEqual(board.read(be.DEFAULT_FILES["info_ansi"]), previous)
        self.assertNoTempFiles(board)


def large_ranks(records):
    """A standings file of many complete records (a large bulletin)."""
    return ("".join(f"{n % 500}\r\nPlayer number {n}\r\n" for n in range(records))).encode()


class LeftoverTemporaryFiles(WindowsFiles):
    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_a_killed_runs_temporaries_go_with_the_next_run(self):
        # A run killed (as TerminateProcess ends a door on a hang-up) while
        # it writes both ranks bulletins of a long listing.
        board = self.new_board()
        board.all_sources(ranks=large_ranks(200_000))
        bull = board.box.path("C", "BBS/BULL")
        proc = self.start(board)
        self.wait_for(proc, lambda: len(temp_files(bull)) >= 2, "both ranks temporaries")
        proc.kill()
        proc.communicate(timeout=30)
        left = temp_files(bull)
        self.assertGreaterEqual(len(left), 1, "the killed run left its temporaries")
        old = time.time() - 120
        for p in left:
            os.utime(p, (old, old))
        # Another run's, still young, and a name of another pattern stay.
        fresh = board.box.write("C", "BBS/BULL/.zentu-fresh1", b"young")
        other = board.box.write("C", "BBS/BULL/.zentu-notours", b"other", mtime=old)
        board.all_sources()
        run = board.run()
        self.assertEqual((run.code, run.stdout, run.stderr), (0, BANNER, b""))
        self.assertBulletins(board, run)
        self.assertEqual(sorted(temp_files(bull)), sorted([fresh, other]))


class CheckOnWindows(WindowsFiles):
    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_the_system_drives_are_shown_as_roots(self):
        board = self.new_board()
        board.all_sources()
        r = board.box.run(["--check"] + be.GAME_ARGS, drives=harness.UNSET)
        drives = [ln for ln in r.stdout.split(b"\n") if ln.startswith(b"drives: ")]
        self.assertEqual(len(drives), 1, r.stdout)
        # wine's C: (its prefix) and Z: (the host's root), each as its root.
        for letter in (b"C", b"Z"):
            self.assertIn(letter + b": " + letter + b":\\", drives[0])
        self.assertNotIn(b"C: C:,", drives[0])
        # wine runs every program elevated: the warning in Windows' words.
        self.assertIn(b"WARNING: running elevated (as an administrator) with every drive of the "
                      b"system as a drive of the run\n", r.stdout)
        self.assertNotIn(b"root", r.stdout)


class DriveMapSpellings(WindowsFiles):
    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_a_drive_map_in_every_spelling_windows_takes(self):
        board = self.new_board()
        board.all_sources()
        root = harness.windows_path(board.box.path("C"))  # Z:\tmp\...\c
        spellings = {
            "backslashes": root,
            "slashes": root.replace("\\", "/"),
            "on the current drive": root[2:],  # \tmp\...\c: wine's current drive is Z:
        }
        for label, spelled in spellings.items():
            with self.subTest(label):
                board.box.take_records("C", "KDV")
                t0 = harness.start_second()
                result = board.box.run(be.GAME_ARGS, drives=f"C={spelled}", env={"TZ": "UTC"})
                run = be.Run(result, t0, int(time.time()) + 1)
                self.assertEqual((run.code, run.stdout, run.stderr), (0, BANNER, b""))
                self.assertBulletins(board, run)
                self.assertEqual(len(board.box.take_records("C", "KDV")), 1)
                r = board.box.run(["--check"] + be.GAME_ARGS, drives=f"C={spelled}")
                self.assertIn(b"drives: C: " + root.encode().replace(b"\\", b"/") + b"\n",
                              r.stdout)

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_a_unc_root(self):
        self.skipTest("no network share is set up for wine here: a UNC root "
                      "(\\\\server\\share\\dir) is taken by the drive map's unit test only")


class LongPaths(WindowsFiles):
    """Drive roots and files past MAX_PATH (260 characters). The run itself
    starts from the sandbox's root: wine starts no program in a working
    directory that long."""

    def deep_board(self, length):
        """A board whose drive C: has a Windows path of length characters."""
        box = harness.Sandbox("C")
        self.addCleanup(box.close)
        base = harness.windows_path(box.root)
        parts, size = [], len(base) + 2  # "\\c" at the end
        while size < length:
            part = "d" * min(60, length - size - 1)
            parts.append(part)
            size += len(part) + 1
        deep = os.path.join(box.root, *parts, "c")
        os.makedirs(deep)
        box.drives["C"] = deep
        self.assertEqual(len(harness.windows_path(deep)), length)
        return be.Board(box=box)

    def run_from_root(self, board, args, env=None):
        log = os.path.join(board.box.root, "zentu.log")
        if os.path.exists(log):
            os.remove(log)
        full_env = {"TZ": "UTC", "ZENTU_LOG": harness.windows_path(log)}
        full_env.update(env or {})
        t0 = harness.start_second()
        result = board.box.run(args, cwd=board.box.root, env=full_env)
        return be.Run(result, t0, int(time.time()) + 1), log_lines(log)

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_bulletins_and_the_note_past_260_characters(self):
        # The game's own directory within CreateProcessW's limit, every
        # output in a directory below it that takes its paths past 300.
        board = self.deep_board(230)
        sub = "S" * 60
        lines = {f"line_{n}": f"C:\\BBS\\{sub}\\{name}" for n, name in (
            (4, "DOOR.TXT"), (6, "RANKS.TXT"), (7, "RANKS.ANS"), (8, "INFO.TXT"),
            (9, "INFO.ANS"), (10, "FAME.TXT"), (11, "FAME.ANS"))}
        board.config_with(**lines)
        board.box.mkdir("C", "BBS/" + sub)
        board.all_sources()
        run, log = self.run_from_root(board, be.GAME_ARGS)
        self.assertEqual((run.code, run.stdout, run.stderr), (0, BANNER, b""))
        self.assertEqual(len(board.box.take_records("C", "KDV")), 1, log)
        for output in BULLETINS:
            name = lines[{"info_ansi": "line_9", "info_plain": "line_8", "ranks_plain": "line_6",
                          "ranks_ansi": "line_7", "fame_plain": "line_10",
                          "fame_ansi": "line_11"}[output]].split("\\")[-1]
            path = board.box.path("C", f"BBS/{sub}/{name}")
            self.assertGreater(len(harness.windows_path(path)), 300)
            with self.subTest(bulletin=output):
                be.assert_bulletin(self, board.read(f"BBS/{sub}/{name}"),
                                   board.expected(output), run)
        self.assertEqual(board.read(f"BBS/{sub}/DOOR.TXT"), NOTE_LINE)
        self.assertEqual(temp_files(board.box.root), [])

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_a_game_past_the_start_limit_is_reported_by_check_and_run_alike(self):
        board = self.deep_board(270)
        board.config()
        board.all_sources()
        game = harness.windows_path(board.box.path("C", "KDV/KDV")).replace("\\", "/")
        r = board.box.run(["--check"] + be.GAME_ARGS, cwd=board.box.root)
        self.assertIn(f"  candidate {game}: path too long to start\n".encode(), r.stdout)
        self.assertIn(b"PROBLEM: the game cannot be started", r.stdout)
        run, log = self.run_from_root(board, be.GAME_ARGS)
        self.assertEqual((run.code in (0, 4), run.stdout, run.stderr), (True, BANNER, b""))
        self.assertEqual(board.box.all_records(), [], "the game is not started")
        passed = [ln for ln in log
                  if ln.startswith(f"game: candidate {game} passed over: path too long to start: "
                                   .encode())]
        self.assertEqual(len(passed), 1, log)
        # The rest of the run goes on in the long paths.
        self.assertBulletins(board, run)
        self.assertEqual(board.read(NOTE), NOTE_LINE)


TINY_COM = b"\xb4\x4c\xcd\x21"  # a DOS .COM: it ends at once


class DoorSocket(WindowsFiles):
    """{socket} in ZENTU_RUNNER: the handle that a BBS gives the door on
    DOOR32.SYS line 2 for a telnet caller (a loopback connection stands in
    for the caller's), used only when it is a socket, and the only handle
    besides the standard ones that the runner inherits."""

    def socket_board(self):
        board = self.new_board()
        board.all_sources()
        board.box.write("C", "KDV/KDV.COM", TINY_COM)  # a DOS program: the runner's
        return board

    def given_socket(self, board, runner, inherit=None):
        """A run started by pass_handle as a BBS starts a door; (exit code,
        what arrived through the connection, log lines)."""
        connection = os.path.join(board.box.root, "connection")
        door32 = board.box.path("C", "DOOR32.SYS")
        log = os.path.join(board.box.root, "zentu.log")
        env = dict(zentu_env(board), ZENTU_LOG=harness.windows_path(log), ZENTU_RUNNER=runner)
        extra = ["--inherit", harness.windows_path(inherit)] if inherit else []
        argv = [harness.WINE_PROGRAM, harness.PASS_HANDLE, "give"] + extra + [
            harness.windows_path(connection), harness.windows_path(door32),
            harness.windows_path(harness.BIN),
            "--drop-file=" + harness.windows_path(door32), "C:\\KDV\\KDV", "/C"]
        p = subprocess.run(argv, cwd=board.box.path("C"), env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=60)
        received = b""
        if os.path.exists(connection):
            with open(connection, "rb") as f:
                received = f.read()
        return p.returncode, received, log_lines(log)

    @unittest.skipUnless(harness.WINE and harness.PASS_HANDLE,
                         ONLY_WINDOWS + " (ZENTU_PASS_HANDLE)")
    def test_the_socket_reaches_the_runner_inherited(self):
        board = self.socket_board()
        runner = f'"{harness.windows_path(harness.PASS_HANDLE)}" write {{socket}} "through it"'
        code, received, lines = self.given_socket(board, runner)
        self.assertEqual((code, received), (0, b"through it\r\n"), lines)
        caller = [ln for ln in lines if ln.startswith(b"caller: ")]
        self.assertEqual(len(caller), 1, lines)
        handle = re.search(rb' socket "(\d+)"$', caller[0])
        self.assertIsNotNone(handle, caller[0])
        started = [ln for ln in lines if ln.startswith(b"game: started ")]
        self.assertEqual(len(started), 1, lines)
        self.assertIn(b'"write" "' + handle.group(1) + b'" "through it"', started[0])

    @unittest.skipUnless(harness.WINE and harness.PASS_HANDLE and harness.RUNNER_PROBE,
                         ONLY_WINDOWS + " (ZENTU_PASS_HANDLE, ZENTU_RUNNER_PROBE)")
    def test_the_runner_inherits_the_socket_and_its_standard_handles_only(self):
        # The BBS starts its doors inheriting its handles: a file of its own
        # reaches zentu, and must go no further.
        board = self.socket_board()
        bbs_file = os.path.join(board.box.root, "bbs-node.dat")
        seen = os.path.join(board.box.root, "inherited")
        probe = harness.windows_path(harness.RUNNER_PROBE)
        runner = f'"{probe}" inherited "{harness.windows_path(seen)}" {{socket}}'
        code, _, lines = self.given_socket(board, runner, inherit=bbs_file)
        self.assertEqual(code, 0, lines)
        self.assertEqual(len([ln for ln in lines if ln.startswith(b"game: started runner ")]), 1,
                         lines)
        with open(seen, "rb") as f:
            held = f.read().decode("utf-8").splitlines()
        # The runner held no file of the sandbox: not the BBS's, not the
        # log, the drop file or the program zentu held.
        root = harness.windows_path(board.box.root).lower()
        self.assertEqual([h for h in held if root in h.lower()], [], held)

    @unittest.skipUnless(harness.WINE and harness.RUNNER_PROBE,
                         ONLY_WINDOWS + " (ZENTU_RUNNER_PROBE)")
    def test_a_handle_that_is_no_socket_is_refused(self):
        # DOOR32.SYS line 2 naming zentu's own log: the number is the one
        # its log has in a run like this, told by a runner that looks at
        # zentu's handles.
        board = self.socket_board()
        probe = harness.windows_path(harness.RUNNER_PROBE)
        number = os.path.join(board.box.root, "log-handle")
        door32 = board.box.path("C", "DOOR32.SYS")
        lines_32 = ["0", "0", "38400", "Board", "1", "Ann Lee", "Ann", "10", "60", "1", "1"]
        board.box.write("C", "DOOR32.SYS", be.lines_to_file(lines_32))
        args = ["--drop-file=" + harness.windows_path(door32), "C:\\KDV\\KDV", "/C"]
        find = f'"{probe}" parent-handle zentu.log "{harness.windows_path(number)}"'
        run, lines = self.logged_run(board, args=args, env={"ZENTU_RUNNER": find})
        with open(number, "rb") as f:
            log_handle = f.read().strip().decode()
        self.assertRegex(log_handle, r"^\d+$", lines)
        seen = os.path.join(board.box.root, "inherited")
        runner = f'"{probe}" inherited "{harness.windows_path(seen)}" {{socket}}'
        board.box.write("C", "DOOR32.SYS", be.lines_to_file(["2", log_handle] + lines_32[2:]))
        run, lines = self.logged_run(board, args=args, env={"ZENTU_RUNNER": runner})
        self.assertEqual((run.code, run.stdout, run.stderr), (4, BANNER, b""), lines)
        self.assertFalse(os.path.exists(seen), "the runner was started")
        refusal = (f"caller: socket {log_handle} of DOOR32.SYS line 2 is not used, it is no "
                   f"socket of this process: ").encode()
        self.assertEqual(len([ln for ln in lines if ln.startswith(refusal)]), 1, lines)
        self.assertIn(b"game: not started, ZENTU_RUNNER: {socket}: the handle on DOOR32.SYS "
                      b"line 2 is no socket of this process", lines)
        self.assertBulletins(board, run)
        r = board.box.run(["--check"] + args, env={"ZENTU_RUNNER": runner})
        self.assertIn(b"  " + refusal, r.stdout)
        self.assertIn(b"PROBLEM: the game cannot be started: ZENTU_RUNNER: {socket}: the handle "
                      b"on DOOR32.SYS line 2 is no socket of this process", r.stdout)

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_without_a_socket_the_template_starts_nothing(self):
        runner = f'"{harness.windows_path(harness.STANDIN)}" {{socket}}'
        lines_32 = ["0", "0", "38400", "Board", "1", "Ann Lee", "Ann", "10", "60", "1", "1"]
        for label, name, data in (
                ("local logon", "DOOR32.SYS", be.lines_to_file(lines_32)),
                ("serial", "DOOR32.SYS", be.lines_to_file(["1"] + lines_32[1:])),
                ("DOOR.SYS", "DOOR.SYS", harness.door_sys())):
            with self.subTest(label):
                board = self.socket_board()
                board.box.write("C", name, data)
                args = ["--drop-file=" + harness.windows_path(board.box.path("C", name)),
                        "C:\\KDV\\KDV", "/C"]
                run, lines = self.logged_run(board, args=args, env={"ZENTU_RUNNER": runner})
                self.assertEqual((run.code in (0, 4), run.stdout, run.stderr),
                                 (True, BANNER, b""))
                self.assertEqual(board.box.all_records(), [], "nothing started")
                self.assertIn(b"game: not started, ZENTU_RUNNER: {socket} without a caller's "
                              b"socket (DOOR32.SYS with comm type 2)", lines)
                # The run goes on as with a missing game.
                self.assertBulletins(board, run)
                r = board.box.run(["--check"] + args, env={"ZENTU_RUNNER": runner})
                self.assertIn(b"PROBLEM: the game cannot be started: ZENTU_RUNNER: {socket} "
                              b"without a caller's socket", r.stdout)


class TrustedPrograms(WindowsFiles):
    """A program is started only when no other principal may change it or a
    folder on its way. Wine shows a file's mode as its access list: a mode
    that lets every account write gives Everyone write (and, on a folder,
    delete) rights, which the rule refuses with the reason and the remedy."""

    @unittest.skipUnless(harness.WINE, ONLY_WINDOWS)
    def test_a_game_that_everyone_may_change_is_not_started(self):
        for label, rel, mode in (("its folder", "KDV", 0o777), ("the program", "KDV/KDV", 0o666)):
            with self.subTest(label):
                board = self.new_board()
                board.all_sources()
                os.chmod(board.box.path("C", rel), mode)
                run, lines = self.logged_run(board)
                self.assertEqual((run.code, run.stdout, run.stderr), (4, BANNER, b""), lines)
                self.assertEqual(board.box.all_records(), [], "the game was started")
                shown = self.host_spelling(board, rel).encode()
                why = (b" passed over: not trusted: " + shown + b" lets Everyone (S-1-1-0) "
                       b"write, add to or delete it (rights 0x")
                self.assertEqual(len([ln for ln in lines if ln.startswith(b"game: candidate ")
                                      and why in ln and b"icacls" in ln]), 1, lines)
                if rel == "KDV":
                    # zentu.cfg lies in that folder too: it is not obeyed,
                    # and nothing is written.
                    config = self.host_spelling(board, "KDV/zentu.cfg").encode()
                    self.assertEqual(len([ln for ln in lines if ln.startswith(
                        b"zentu.cfg: " + config + b" refused, not trusted: " + shown +
                        b" lets Everyone")]), 1, lines)
                    self.assertEqual(board.listing("C", "BBS/BULL"), [])
                else:
                    # The rest of the run goes on as with a missing game.
                    self.assertBulletins(board, run)
                r = board.box.run(["--check"] + be.GAME_ARGS)
                self.assertIn(b"refused, not trusted: " + shown + b" lets Everyone", r.stdout)


class CtrlCOutsideTheGame(WindowsFiles):
    @unittest.skipUnless(harness.WINE and harness.CONSOLE_EVENT,
                         "console control events are Windows' (the console-event helper)")
    def test_ctrl_c_while_bulletins_are_written_ends_the_run_cleanly(self):
        # Ctrl-C to the whole console once the plain information bulletin
        # is in place: the run is writing its long ranks bulletins then.
        board = self.new_board()
        board.all_sources(ranks=large_ranks(200_000))
        log = os.path.join(board.box.root, "zentu.log")
        ready = harness.windows_path(board.box.path("C", be.DEFAULT_FILES["info_plain"]))
        argv = [harness.WINE_PROGRAM, harness.CONSOLE_EVENT, "c", ready,
                harness.windows_path(harness.BIN)] + be.GAME_ARGS
        env = dict(zentu_env(board), ZENTU_LOG=harness.windows_path(log))
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        proc = subprocess.Popen(argv, cwd=board.box.path("C"), env=env, stdin=slave,
                                stdout=slave, stderr=slave, start_new_session=True)
        self.addCleanup(self.stop, proc)
        os.close(slave)
        screen = drain(master, proc)
        code = proc.returncode
        self.assertIn(b"Zentu v", screen)
        # Windows ends a console program on Ctrl-C with STATUS_CONTROL_C_EXIT;
        # wine's own handler ends it with 0.
        self.assertIn(code, (0, 0xC000013A, 0xC000013A - (1 << 32)), screen)
        self.assertNoTempFiles(board)
        self.assertFalse(board.exists(be.DEFAULT_FILES["ranks_plain"]))
        self.assertFalse(board.exists(NOTE))
        lines = log_lines(log)
        self.assertEqual(lines[-1],
                         b"stop: Ctrl-C outside the game, temporary files removed; "
                         b"the process ends", lines)


if __name__ == "__main__":
    unittest.main()
