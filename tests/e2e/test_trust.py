"""Programs and files that another local account could have planted or
changed: the game's candidates, hard links to another file, files of
pseudo file systems, another account's leftover temporary files, what
--check says of each, and a run out of file descriptors.

The cases need root (files of another account, run as that account with
setpriv); they are skipped with the reason when the tests do not run as
root.
"""
import os
import resource
import shutil
import subprocess
import time
import unittest

import bulletin_expect as be
import harness
from test_hardening import QUICK, Hardening, need_root
from test_reliability import NOTE, NOTE_LINE, zentu_env

NOBODY = 65534
NOGROUP = 65534
OTHERS = "may be written by every account (chmod o-w)"
AS_ROOT_GROUP = f"may be written by group {NOGROUP} (run zentu as the BBS account, or chmod g-w)"
AS_ROOT_OWNER = (f"is owned by uid {NOBODY} (run zentu as the BBS account, or chown it to "
                 "root)")
LINK = ("is reached through a symbolic link that is not followed (owned by another account, "
        "leading outside every drive, or too many)")


def setUpModule():
    if harness.WINE:
        raise unittest.SkipTest(
            "POSIX owners, permission bits, hard links and pseudo file systems; on Windows "
            "the program is held open instead, with no permission test")


def limited_files(count):
    def setup():
        resource.setrlimit(resource.RLIMIT_NOFILE, (count, count))
    return setup


class Trust(Hardening):
    def setUp(self):
        need_root(self)

    def logged(self, board, args=None, env=None, as_nobody=False, cwd=("C", ""), nofile=None,
               log=None):
        """A run (or a check) with its log: (process, the log's messages)."""
        log = log or os.path.join(board.box.root, "zentu.log")
        full_env = dict(zentu_env(board), ZENTU_LOG=log)
        full_env.update(env or {})
        for k, v in list(full_env.items()):
            if v is None:
                del full_env[k]
        argv = [harness.BIN] + (be.GAME_ARGS if args is None else args)
        if as_nobody:
            if shutil.which("setpriv") is None:
                self.skipTest("no setpriv(1) to run as another account")
            program = os.path.join(board.box.root, "zentu")
            shutil.copy(harness.BIN, program)
            os.chmod(program, 0o755)
            os.chmod(board.box.root, 0o755)
            argv = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                    program] + argv[1:]
        p = subprocess.run(argv, cwd=board.box.path(*cwd), env=full_env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=QUICK,
                           preexec_fn=None if nofile is None else limited_files(nofile))
        self.assertEqual(p.stderr, b"")
        messages = []
        if os.path.exists(log) and not os.path.islink(log):
            with open(log, "rb") as f:
                messages = [line.split(b"] ", 1)[-1].decode("cp437")
                            for line in f.read().splitlines()]
        return p, messages

    def plant(self, path, owner=NOBODY):
        """The stand-in game at path, another account's."""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy(harness.STANDIN, path)
        os.chmod(path, 0o755)
        os.chown(path, owner, owner)
        return path

    def elsewhere(self, board, rel):
        return os.path.join(board.box.root, "elsewhere", rel)


class PlantedPrograms(Trust):
    def test_planted_candidates_never_run(self):
        kdv = lambda board, name="KDV": board.box.path("C", "KDV/" + name)

        def link_to_another_program(board):
            os.remove(kdv(board))
            os.symlink(self.plant(self.elsewhere(board, "kdv")), kdv(board))
            os.lchown(kdv(board), NOBODY, NOBODY)
            return kdv(board), f"{kdv(board)} {LINK}"

        def directory_link(board):
            real = self.elsewhere(board, "KDV")
            shutil.move(board.box.path("C", "KDV"), real)
            os.symlink(real, board.box.path("C", "KDV"))
            os.lchown(board.box.path("C", "KDV"), NOBODY, NOBODY)
            return kdv(board), f"{kdv(board)} {LINK}"

        def planted_com(mode, group=0):
            def plant(board):
                os.chmod(board.box.path("C", "KDV"), mode)
                os.chown(board.box.path("C", "KDV"), 0, group)
                self.plant(kdv(board, "kdv.com"))
                why = OTHERS if mode & 0o002 else AS_ROOT_GROUP
                return kdv(board, "kdv.com"), f"{board.box.path('C', 'KDV')} {why}"
            return plant

        def writable_parent(board):
            os.chmod(board.box.path("C"), 0o777)
            return kdv(board), f"{board.box.path('C')} {OTHERS}"

        cases = (
            ("another account's link to a program outside the drives", link_to_another_program),
            ("another account's link as the game's directory", directory_link),
            ("kdv.com in a world-writable game directory", planted_com(0o777)),
            ("kdv.com in a sticky world-writable game directory", planted_com(0o1777)),
            ("kdv.com in a group-writable game directory", planted_com(0o775, NOGROUP)),
            ("a parent directory every account may write", writable_parent),
        )
        for label, make in cases:
            with self.subTest(label):
                board = self.new_board()
                board.all_sources()
                candidate, why = make(board)
                p, log = self.logged(board)
                self.assertEqual(p.returncode, 4)  # the game is not started
                self.assertEqual(board.box.all_records(), [], "no game run expected")
                self.assertIn(f"game: candidate {candidate} passed over: not trusted: {why}",
                              log)
                self.assertIn('game: not started, no candidate of "C:\\KDV\\KDV" could '
                              'be started', log)
                p, _ = self.logged(board, args=["--check"] + be.GAME_ARGS)
                self.assertIn(f"  candidate {candidate}: refused, not trusted: {why}\n",
                              p.stdout.decode())
                if make is directory_link:
                    # Nothing behind the link is told, not even what is missing.
                    why = f"{board.box.path('C', 'KDV')} {LINK}"
                    self.assertIn(f"  candidate {kdv(board, 'KDV.com')}: refused, not trusted: "
                                  f"{why}\n", p.stdout.decode())
                    self.assertIn(f"  winners.kdv: refused: {why}\n", p.stdout.decode())
                self.assertIn('PROBLEM: the game cannot be started: no candidate of '
                              '"C:\\KDV\\KDV" can be started\n', p.stdout.decode())

    def test_sound_set_ups_still_run(self):
        # A sticky directory above the game's directory, and the BBS
        # account's own group-writable game directory when zentu runs as
        # that account (not as root).
        board = self.new_board()
        board.all_sources()
        os.chmod(board.box.path("C"), 0o1777)
        p, log = self.logged(board)
        self.assertEqual(p.returncode, 0)
        self.assertEqual(len(board.box.take_records("C", "KDV")), 1)
        self.assertIn(f"game: started {board.box.path('C', 'KDV/KDV')} with arguments "
                      '"/C" "38400" "1" "60" "John" "Smith"', log)

        board = self.new_board()
        board.all_sources()
        game_dir = board.box.path("C", "KDV")
        for n in [game_dir] + [os.path.join(game_dir, f) for f in os.listdir(game_dir)]:
            os.chown(n, NOBODY, NOGROUP)
        os.chmod(game_dir, 0o2775)
        log_dir = os.path.join(board.box.root, "logs")
        os.makedirs(log_dir)
        os.chown(log_dir, NOBODY, NOGROUP)
        log = os.path.join(log_dir, "zentu.log")
        p, messages = self.logged(board, as_nobody=True, log=log)
        self.assertEqual(len(board.box.take_records("C", "KDV")), 1, messages)
        # The same directory does not serve root: its group is not root's to trust.
        p, messages = self.logged(board)
        self.assertEqual(board.box.take_records("C", "KDV"), [])
        self.assertIn(f"game: candidate {game_dir}/KDV passed over: not trusted: "
                      f"{game_dir} {AS_ROOT_OWNER}", messages)
        # --check as root says how to check as the account that owns it.
        p, _ = self.logged(board, args=["--check"] + be.GAME_ARGS)
        self.assertIn(f"  candidate {game_dir}/KDV: refused, not trusted: {game_dir} "
                      f"{AS_ROOT_OWNER}\n    run as root: the door's own account (uid {NOBODY}) "
                      "may find it sound; check as that account with the same arguments: "
                      f"setpriv --reuid={NOBODY} --regid={NOGROUP} --init-groups zentu --check "
                      "...\n", p.stdout.decode())


class TrustedRunner(Trust):
    def board_with_dos_game(self, runner_dir_mode, game_dir_mode=0o755):
        board = self.new_board()
        board.all_sources()
        board.box.remove("C", "KDV/KDV")
        board.box.write("C", "KDV/KDV.COM", b"\xb4\x4c\xcd\x21")
        os.chmod(board.box.path("C", "KDV"), game_dir_mode)
        runner_dir = self.elsewhere(board, "emu")
        os.makedirs(runner_dir)
        os.chmod(runner_dir, runner_dir_mode)
        runner = os.path.join(runner_dir, "emu")
        with open(runner, "w") as f:
            f.write('#!/bin/sh\necho "$@" > "$0.ran"\n')
        os.chmod(runner, 0o755)
        return board, runner

    def test_runner_and_its_dos_program_are_trusted_first(self):
        for mode, starts in ((0o755, True), (0o777, False)):
            with self.subTest(runner_dir=oct(mode)):
                board, runner = self.board_with_dos_game(mode)
                env = {"ZENTU_RUNNER": runner + " {program}"}
                p, log = self.logged(board, env=env)
                self.assertEqual(p.returncode, 0 if starts else 4)
                self.assertEqual(os.path.exists(runner + ".ran"), starts, log)
                p, _ = self.logged(board, args=["--check"] + be.GAME_ARGS, env=env)
                refused = (f"PROBLEM: the game cannot be started: the runner \"{runner}\": "
                           f"{os.path.dirname(runner)} {OTHERS}\n")
                self.assertEqual(refused in p.stdout.decode(), not starts, p.stdout.decode())
                if not starts:
                    self.assertIn(f"game: runner {runner} with arguments \"KDV.COM\", not "
                                  f"started: {os.path.dirname(runner)} {OTHERS}", log)
        # The DOS program, which the runner starts, is held to the same rule.
        board, runner = self.board_with_dos_game(0o755, game_dir_mode=0o1777)
        p, log = self.logged(board, env={"ZENTU_RUNNER": runner + " {program}"})
        self.assertFalse(os.path.exists(runner + ".ran"))
        kdv = board.box.path("C", "KDV")
        self.assertIn(f"game: candidate {kdv}/KDV.COM passed over: not trusted: {kdv} {OTHERS}",
                      log)


class HardLinks(Trust):
    SECRET_RANKS = be.lines_to_file(["999", "Secret Player"]).encode()
    SECRET = b"root only\n"

    def secret(self, board, name, data):
        d = self.elsewhere(board, "secret")
        os.makedirs(d, exist_ok=True)
        os.chmod(d, 0o700)
        p = os.path.join(d, name)
        with open(p, "wb") as f:
            f.write(data)
        os.chmod(p, 0o600)
        return p

    def link_source(self, board, target):
        name = board.box.path("C", "KDV/winners.kdv")
        os.remove(name)
        os.link(target, name)

    def test_hard_linked_source_is_read_only_when_no_other_account_made_the_link(self):
        cases = (
            # label, game directory mode, owner of the file, read
            ("root's file, directory only root may write", 0o755, 0, True),
            ("root's file, directory every account may write", 0o777, 0, False),
            ("another account's file", 0o755, NOBODY, False),
        )
        for label, mode, owner, read in cases:
            with self.subTest(label):
                board = self.new_board()
                board.all_sources()
                board.source("kdv.cfg", be.FULL_KDV, age=be.STALE)
                secret = self.secret(board, "ranks", self.SECRET_RANKS)
                os.chown(secret, owner, owner)
                self.link_source(board, secret)
                os.chmod(board.box.path("C", "KDV"), mode)
                p, log = self.logged(board)
                # 0o777 is the game's own directory: the game is not started.
                self.assertEqual(p.returncode, 0 if mode == 0o755 else 4)
                listing = board.listing("C", "BBS/BULL")
                if read:
                    self.assertIn(b"Secret Player", board.read(be.DEFAULT_FILES["ranks_plain"]))
                else:
                    self.assertEqual(listing, ["FAME.ANS", "FAME.TXT"])
                    self.assertIn("bulletin ranks-plain: source "
                                  f"{board.box.path('C', 'KDV/winners.kdv')} cannot be opened: "
                                  "Too many links", log)
                p, _ = self.logged(board, args=["--check"] + be.GAME_ARGS)
                line = f"  winners.kdv: {board.box.path('C', 'KDV/winners.kdv')}, refused: " \
                       "Too many links\n"
                self.assertEqual(line in p.stdout.decode(), not read, p.stdout.decode())

    def test_another_accounts_hard_linked_settings_are_not_read(self):
        board = self.new_board()
        board.all_sources()
        settings = board.box.path("C", "KDV/kdv.cfg")
        os.chown(settings, NOBODY, NOGROUP)
        os.link(settings, os.path.join(board.box.root, "second-link"))
        p, log = self.logged(board)
        self.assertEqual(p.returncode, 0)
        for output in ("info-ansi", "info-plain"):
            self.assertIn(f"bulletin {output}: source {settings} cannot be opened: Too many links",
                          log)
        self.assertNotIn("INFO.TXT", board.listing("C", "BBS/BULL"))

    def test_hard_linked_note_and_log_are_not_appended_to(self):
        board = self.new_board()
        board.all_sources()
        os.chmod(board.box.path("C", "BBS/TEXT"), 0o777)
        note_secret = self.secret(board, "note", self.SECRET)
        os.link(note_secret, board.box.path("C", NOTE))
        log_dir = os.path.join(board.box.root, "logs")
        os.makedirs(log_dir, mode=0o777)
        os.chmod(log_dir, 0o777)
        log_secret = self.secret(board, "log", self.SECRET)
        os.link(log_secret, os.path.join(log_dir, "zentu.log"))
        p, _ = self.logged(board, log=os.path.join(log_dir, "zentu.log"))
        self.assertEqual(p.returncode, 4)  # the note is not appended
        self.assertBulletins(board, p_run(p))
        for secret in (note_secret, log_secret):
            with open(secret, "rb") as f:
                self.assertEqual(f.read(), self.SECRET)
        # The run's log elsewhere tells why the note was not appended.
        p, log = self.logged(board)
        self.assertIn(f"note: failed, zentu.cfg line 4, {board.box.path('C', NOTE)}: "
                      "Too many links", log)
        p, _ = self.logged(board, args=["--check"] + be.GAME_ARGS)
        self.assertIn(f' -> {board.box.path("C", NOTE)}, refused: Too many links\n',
                      p.stdout.decode())


def p_run(p):
    return be.Run(harness.Result(p.returncode, p.stdout, p.stderr), 0, int(time.time()) + 1)


class PseudoFiles(Trust):
    def test_proc_file_as_the_note_is_refused(self):
        # With ZENTU_DRIVES unset drive C: is the host's root.
        board = self.new_board()
        dos = lambda rel: "C:" + board.box.path("C", rel).replace("/", "\\")
        board.config_with(line_4="C:\\PROC\\SELF\\COMM", **{
            f"line_{n}": dos(be.DEFAULT_FILES[o]) for o, n in be.OUTPUT_LINES.items()
            if o != "note"})
        board.all_sources()
        args = [dos("KDV/KDV")] + be.GAME_ARGS[1:]
        p, log = self.logged(board, args=args, env={"ZENTU_DRIVES": None})
        self.assertEqual(p.returncode, 4)  # the note is not appended
        self.assertIn("note: failed, zentu.cfg line 4, /proc/self/comm: No such device or "
                      "address", log)
        p, _ = self.logged(board, args=["--check"] + args, env={"ZENTU_DRIVES": None})
        self.assertIn(' -> /proc/self/comm, refused: No such device or address\n',
                      p.stdout.decode())


class OtherAccountsTemporaries(Trust):
    def test_another_accounts_stale_temporary_stays(self):
        for mode in (0o755, 0o1777):
            with self.subTest(mode=oct(mode)):
                board = self.new_board()
                board.all_sources()
                os.chmod(board.box.path("C", "BBS/BULL"), mode)
                old = time.time() - 120
                theirs = board.box.write("C", "BBS/BULL/.zentu-n0b0dy", b"theirs", mtime=old)
                os.chown(theirs, NOBODY, NOGROUP)
                mine = board.box.write("C", "BBS/BULL/.zentu-r00t00", b"mine", mtime=old)
                p, _ = self.logged(board)
                self.assertEqual(p.returncode, 0)
                self.assertTrue(os.path.exists(theirs))
                self.assertFalse(os.path.exists(mine))


class CheckBehindLinks(Trust):
    def test_check_tells_nothing_behind_another_accounts_link(self):
        board = self.new_board(line_6="C:\\BULL\\RANKS.TXT")
        board.all_sources()
        target = self.elsewhere(board, "bull")
        os.makedirs(target)
        with open(os.path.join(target, "RANKS.TXT"), "wb") as f:
            f.write(b"theirs\r\n")
        link = board.box.path("C", "BULL")
        os.symlink(target, link)
        os.lchown(link, NOBODY, NOBODY)
        p, _ = self.logged(board, args=["--check"] + be.GAME_ARGS)
        out = p.stdout.decode()
        self.assertIn(f'  line 6 (ranks-plain): "C:\\BULL\\RANKS.TXT" -> {link}/RANKS.TXT, '
                      f"refused: {link} {LINK}\n", out)
        self.assertIn(f"PROBLEM: ranks-plain (zentu.cfg line 6): {link}/RANKS.TXT refused: "
                      f"{link} {LINK}\n", out)
        self.assertNotIn("RANKS.TXT, directory", out)
        self.assertTrue(out.endswith("result: 1 problem\n"), out)
        self.assertEqual(p.returncode, 1)


class OutOfDescriptors(Trust):
    # Deep enough that the directories held on the way take every
    # descriptor the run may have.
    NODE = "BBS/NODES/LINE/NODE1/DROP"

    def board_with_drop_file(self):
        board = self.new_board()
        board.all_sources()
        node = board.box.mkdir("C", self.NODE)
        with open(os.path.join(node, "DOOR.SYS"), "wb") as f:
            f.write(harness.door_sys())
        return board

    def test_drop_file_is_found_with_few_descriptors(self):
        board = self.board_with_drop_file()
        p, log = self.logged(board, args=["C:\\KDV\\KDV", "/C"], cwd=("C", self.NODE),
                             nofile=16)
        self.assertEqual(p.returncode, 0, log)
        self.assertEqual(len(board.box.take_records("C", "KDV")), 1)
        self.assertEqual(board.read(NOTE), NOTE_LINE)

    def test_a_failure_that_remains_is_reported_with_its_reason(self):
        with open(harness.BIN, "rb") as f:
            if b"__asan_init" in f.read():
                self.skipTest("the sanitizers' runtime needs descriptors of its own to check "
                              "the program")
        board = self.board_with_drop_file()
        door = board.box.path("C", self.NODE + "/DOOR.SYS")
        p, _ = self.logged(board, args=["--check", "C:\\KDV\\KDV", "/C"],
                           cwd=("C", self.NODE), nofile=4, env={"ZENTU_LOG": None})
        self.assertIn(f"PROBLEM: drop file {door} cannot be opened: Too many open files\n",
                      p.stdout.decode())
        self.assertEqual(board.box.take_records("C", "KDV"), [])


if __name__ == "__main__":
    unittest.main()
