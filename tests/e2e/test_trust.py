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


ON_WINDOWS = ("POSIX owners, permission bits, access ACLs, hard links and pseudo file "
              "systems; on Windows the program is held open instead, with no permission test")
LINUX_ONLY = ("trust: the POSIX owner, mode-bit and access-ACL tests, a script's #! "
              "interpreter, PATH entries through /proc, pseudo file systems and HOME for "
              "-userconf are Linux's; programs and zentu.cfg are judged by their access lists "
              "here\n")


def limited_files(count):
    def setup():
        resource.setrlimit(resource.RLIMIT_NOFILE, (count, count))
    return setup


class WhatHoldsHere(Hardening):
    def test_check_says_which_rules_are_linux_only(self):
        board = self.new_board()
        board.all_sources()
        r = board.box.run(["--check"] + be.GAME_ARGS)
        out = r.stdout.replace(b"\r\n", b"\n").decode("cp437")
        if harness.WINE:
            self.assertIn(LINUX_ONLY, out)
        else:
            self.assertNotIn("\ntrust: ", out)


@unittest.skipIf(harness.WINE, ON_WINDOWS)
class Trust(Hardening):
    def setUp(self):
        need_root(self)

    def logged(self, board, args=None, env=None, as_nobody=False, cwd=("C", ""), nofile=None,
               log=None, account=None, prefix=()):
        """A run (or a check) with its log: (process, the log's messages);
        as nobody, or as account (uid, gid) with that group only."""
        log = log or os.path.join(board.box.root, "zentu.log")
        full_env = dict(zentu_env(board), ZENTU_LOG=log)
        full_env.update(env or {})
        for k, v in list(full_env.items()):
            if v is None:
                del full_env[k]
        argv = [harness.BIN] + (be.GAME_ARGS if args is None else args)
        if as_nobody or account is not None:
            if shutil.which("setpriv") is None:
                self.skipTest("no setpriv(1) to run as another account")
            program = os.path.join(board.box.root, "zentu")
            shutil.copy(harness.BIN, program)
            os.chmod(program, 0o755)
            os.chmod(board.box.root, 0o755)
            uid, gid = ("nobody", "nogroup") if account is None else account
            argv = ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups",
                    program] + argv[1:]
        p = subprocess.run(list(prefix) + argv, cwd=board.box.path(*cwd), env=full_env,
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

    def test_a_long_reason_is_given_whole_by_the_log_and_the_check(self):
        # The game's directory deep down and another account's link: the
        # reason names it and runs past 255 characters, in the same words in
        # the log and in --check.
        board = self.new_board()
        board.all_sources()
        deep = "/".join(f"D{n:07d}" for n in range(1, 14))
        real = self.elsewhere(board, "KDV")
        shutil.move(board.box.path("C", "KDV"), real)
        os.makedirs(board.box.path("C", deep))
        link = board.box.path("C", deep + "/KDV")
        os.symlink(real, link)
        os.lchown(link, NOBODY, NOBODY)
        why = f"{link}/KDV {LINK}"
        self.assertGreater(len(why), 255)
        args = ["C:\\" + deep.replace("/", "\\") + "\\KDV\\KDV"] + be.GAME_ARGS[1:]
        p, log = self.logged(board, args=args)
        self.assertEqual(p.returncode, 4)
        self.assertIn(f"game: candidate {link}/KDV passed over: not trusted: {why}", log)
        p, _ = self.logged(board, args=["--check"] + args)
        self.assertIn(f"  candidate {link}/KDV: refused, not trusted: {why}\n", p.stdout.decode())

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


class TrustedConfiguration(Trust):
    """zentu.cfg names every file written and the text appended: it is
    trusted as the game's program is, and one that is not is not obeyed."""

    def test_untrusted_zentu_cfg_is_not_obeyed(self):
        def foreign(path):
            os.chown(path, NOBODY, NOGROUP)
            return AS_ROOT_OWNER

        def world_writable(path):
            os.chmod(path, 0o666)
            return OTHERS

        def acl_user(path):
            subprocess.run(["setfacl", "-m", "u:nobody:rw", path], check=True)
            return (f"has the ACL entry user:{NOBODY}:rw- (mask::rw-), which lets uid {NOBODY} "
                    f"write it (setfacl -x u:{NOBODY})")

        for label, make in (("another account's", foreign), ("mode 0666", world_writable),
                            ("an ACL entry for another account", acl_user)):
            with self.subTest(label):
                if make is acl_user and shutil.which("setfacl") is None:
                    self.skipTest("no setfacl(1) (Debian: acl)")
                board = self.new_board()
                board.all_sources()
                config = board.box.path("C", "KDV/zentu.cfg")
                why = f"{config} {make(config)}"
                p, log = self.logged(board)
                self.assertEqual(p.returncode, 4)
                self.assertEqual(len(board.box.take_records("C", "KDV")), 1)  # the game ran
                self.assertEqual(board.listing("C", "BBS/BULL"), [])
                self.assertFalse(os.path.exists(board.box.path("C", NOTE)))
                self.assertIn(f"zentu.cfg: {config} refused, not trusted: {why}", log)
                self.assertEqual(log[-1], "exit: code 4")
                p, _ = self.logged(board, args=["--check"] + be.GAME_ARGS)
                out = p.stdout.decode()
                self.assertIn(f"PROBLEM: zentu.cfg {config} refused, not trusted: {why}\n", out)
                self.assertNotIn("line 4 (note)", out)  # nothing of it is told
                self.assertEqual(p.returncode, 1)


class AccessAcls(Trust):
    """Write granted by an access ACL counts like a mode bit; the owning
    group's write is its ACL entry through the mask."""
    BBS = 4321  # the BBS account, uid and gid

    def setUp(self):
        super().setUp()
        if shutil.which("setfacl") is None:
            self.skipTest("no setfacl(1) (Debian: acl)")

    def bbs_board(self):
        """The game and its directory the BBS account's, 2775 in its group."""
        board = self.new_board()
        board.all_sources()
        game_dir = board.box.path("C", "KDV")
        for n in [game_dir] + [os.path.join(game_dir, f) for f in os.listdir(game_dir)]:
            os.chown(n, self.BBS, self.BBS)
        os.chmod(game_dir, 0o2775)
        for rel in ("BBS/BULL", "BBS/TEXT"):
            os.chown(board.box.path("C", rel), self.BBS, self.BBS)
        log_dir = os.path.join(board.box.root, "logs")
        os.makedirs(log_dir)
        os.chown(log_dir, self.BBS, self.BBS)
        return board, os.path.join(log_dir, "zentu.log")

    def test_acl_write_of_another_account_makes_the_game_untrusted(self):
        game = lambda board: board.box.path("C", "KDV/KDV")
        game_dir = lambda board: board.box.path("C", "KDV")
        u = f"(setfacl -x u:{NOBODY})"
        cases = (
            # label, path, setfacl entries, the reason
            ("a named user on the game", game, "u:nobody:rwx",
             f"has the ACL entry user:{NOBODY}:rwx (mask::rwx), which lets uid {NOBODY} "
             f"write it {u}"),
            ("a named user on the game's directory", game_dir, "u:nobody:rwx",
             f"has the ACL entry user:{NOBODY}:rwx (mask::rwx), which lets uid {NOBODY} "
             f"write it {u}"),
            ("a named group the BBS account is not in", game, "g:nogroup:rwx",
             f"has the ACL entry group:{NOGROUP}:rwx (mask::rwx), which lets group {NOGROUP} "
             f"write it (setfacl -x g:{NOGROUP})"),
        )
        for label, where, entries, reason in cases:
            with self.subTest(label):
                board, log = self.bbs_board()
                path = where(board)
                subprocess.run(["setfacl", "-m", entries, path], check=True)
                p, messages = self.logged(board, account=(self.BBS, self.BBS), log=log)
                self.assertEqual(board.box.take_records("C", "KDV"), [], messages)
                self.assertEqual(p.returncode, 4)
                self.assertIn(f"game: candidate {game(board)} passed over: not trusted: "
                              f"{path} {reason}", messages)
                p, _ = self.logged(board, args=["--check"] + be.GAME_ARGS,
                                   account=(self.BBS, self.BBS), log=log)
                self.assertIn(f"  candidate {game(board)}: refused, not trusted: {path} "
                              f"{reason}\n", p.stdout.decode())

    def test_acl_entries_that_give_no_one_else_write_are_trusted(self):
        # Root named, and the mask's write (the mode's group bits) with the
        # owning group reading only: root trusts it, as the mode 0755 it
        # stands for.
        board = self.new_board()
        board.all_sources()
        game_dir = board.box.path("C", "KDV")
        subprocess.run(["setfacl", "-m", "u:root:rwx,g::r-x,m::rwx", game_dir], check=True)
        self.assertEqual(os.stat(game_dir).st_mode & 0o070, 0o070)
        p, log = self.logged(board)
        self.assertEqual(p.returncode, 0, log)
        self.assertEqual(len(board.box.take_records("C", "KDV")), 1)
        # The BBS account's own game with another account allowed to read only.
        board, log = self.bbs_board()
        subprocess.run(["setfacl", "-m", "u:nobody:r-x", board.box.path("C", "KDV/KDV")],
                       check=True)
        os.chmod(board.box.path("C", "KDV/zentu.cfg"), 0o664)  # in the BBS account's group
        p, messages = self.logged(board, account=(self.BBS, self.BBS), log=log)
        self.assertEqual(p.returncode, 0, messages)
        self.assertEqual(len(board.box.take_records("C", "KDV")), 1, messages)
        self.assertIn(f"zentu.cfg: read {board.box.path('C', 'KDV/zentu.cfg')}", messages)
        self.assertEqual(board.read(NOTE), NOTE_LINE)

    def test_replacements_take_no_write_from_a_default_acl(self):
        board = self.new_board()
        board.all_sources()
        bull = board.box.path("C", "BBS/BULL")
        ranks = board.box.write("C", "BBS/BULL/RANKS.TXT", b"old\r\n")
        os.chmod(ranks, 0o664)
        subprocess.run(["setfacl", "-d", "-m", "u:nobody:rwx", bull], check=True)
        p, log = self.logged(board)
        self.assertEqual(p.returncode, 0, log)
        for name in os.listdir(bull):
            path = os.path.join(bull, name)
            self.assertNotIn("system.posix_acl_access", os.listxattr(path), name)
        self.assertEqual(os.stat(ranks).st_mode & 0o7777, 0o664)


class RunnerOnPath(Trust):
    def test_path_entry_through_proc_is_skipped(self):
        # /proc/self/cwd is the game's directory while the runner is looked
        # for: an emu planted there is never the runner.
        board = self.new_board()
        board.all_sources()
        board.box.remove("C", "KDV/KDV")
        board.box.write("C", "KDV/KDV.COM", b"\xb4\x4c\xcd\x21")
        planted = board.box.path("C", "KDV/emu")
        with open(planted, "w") as f:
            f.write('#!/bin/sh\necho "$@" > "$0.ran"\n')
        os.chmod(planted, 0o755)
        for n, entry in enumerate(("/proc/self/cwd", "/proc/self/cwd/",
                                   "/proc/../proc/self/cwd")):
            with self.subTest(entry):
                env = {"ZENTU_RUNNER": "emu {program}", "PATH": f"{entry}:/usr/bin:/bin"}
                p, log = self.logged(board, env=env,
                                     log=os.path.join(board.box.root, f"zentu{n}.log"))
                self.assertFalse(os.path.exists(planted + ".ran"), log)
                self.assertEqual(p.returncode, 4)
                self.assertIn('game: not started, the runner "emu" is no absolute path and is '
                              'not found on PATH', log)
                p, _ = self.logged(board, args=["--check"] + be.GAME_ARGS, env=env)
                self.assertIn('PROBLEM: the game cannot be started: the runner "emu" is no '
                              "absolute path and is not found on PATH\n", p.stdout.decode())


class RunnerInterpreters(Trust):
    """A script runner's #! interpreter is a program it starts: trusted in
    turn, and its own #! too."""

    def script(self, path, interpreter, body='echo "$@" > "$0.ran"\n', mode=0o755):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(f"#!{interpreter}\n{body}")
        os.chmod(path, mode)
        return path

    def test_interpreters_are_held_to_the_program_rule(self):
        sh = os.path.realpath("/bin/sh")

        def shell_in(board, rel, mode):
            d = self.elsewhere(board, rel)
            os.makedirs(d)
            os.chmod(d, mode)
            shutil.copy(sh, os.path.join(d, "sh"))
            return os.path.join(d, "sh")

        def open_shell(board, runner):
            interp = shell_in(board, "open", 0o777)
            self.script(runner, interp)
            return f"{os.path.dirname(interp)} {OTHERS}"

        def through_env(board, runner):
            self.script(runner, "/usr/bin/env sh")
            return (f"{runner} starts its #! interpreter through env, which would find it on a "
                    "PATH no one checked (name the interpreter by its absolute path)")

        def relative(board, runner):
            self.script(runner, "sh")
            return (f"{runner} names a #! interpreter that is no absolute path, which would be "
                    "found from the current directory (name it by its absolute path)")

        def its_own_interpreter(board, runner):
            # A trusted wrapper whose own #! names a shell every account may change.
            interp = shell_in(board, "open", 0o777)
            wrapper = self.script(self.elsewhere(board, "ok/wrap"), interp, body="")
            self.script(runner, wrapper)
            return f"{os.path.dirname(interp)} {OTHERS}"

        def chain(count):
            def make(board, runner):
                interp = sh
                for i in range(count - 1):
                    interp = self.script(self.elsewhere(board, f"chain/s{i}"), interp,
                                         body="")
                self.script(runner, interp)
                if count <= 4:
                    return None
                return f"{runner} starts through more than 4 #! interpreters in a row"
            return make

        cases = (
            ("an interpreter in a directory every account may write", open_shell),
            ("#!/usr/bin/env", through_env),
            ("a relative interpreter", relative),
            ("the interpreter's own #!", its_own_interpreter),
            ("four interpreters in a row", chain(4)),
            ("five interpreters in a row", chain(5)),
        )
        for label, make in cases:
            with self.subTest(label):
                board = self.new_board()
                board.all_sources()
                board.box.remove("C", "KDV/KDV")
                board.box.write("C", "KDV/KDV.COM", b"\xb4\x4c\xcd\x21")
                runner = self.elsewhere(board, "emu/emu")
                why = make(board, runner)
                env = {"ZENTU_RUNNER": runner + " {program}"}
                p, log = self.logged(board, env=env)
                p_check, _ = self.logged(board, args=["--check"] + be.GAME_ARGS, env=env)
                refused = (f"PROBLEM: the game cannot be started: the runner \"{runner}\": "
                           f"{why}\n")
                if why is None:
                    self.assertEqual(p.returncode, 0, log)
                    self.assertNotIn("PROBLEM", p_check.stdout.decode())
                    continue
                self.assertFalse(os.path.exists(runner + ".ran"), log)
                self.assertEqual(p.returncode, 4)
                self.assertIn(f"game: runner {runner} with arguments \"KDV.COM\", not started: "
                              f"{why}", log)
                self.assertIn(refused, p_check.stdout.decode())


class RunnerHome(Trust):
    """DOSBox's -userconf reads $HOME/.dosbox: a template with it makes HOME,
    .dosbox and each file in it pass the program rule."""

    def test_userconf_makes_home_pass_the_trust_rule(self):
        def home_dir(board, mode):
            home = self.elsewhere(board, "home")
            os.makedirs(home)
            os.chmod(home, mode)
            return home

        def unset(board):
            return None, "HOME is unset or names no absolute path of a directory (set it to a " \
                         "directory of root's or of the account zentu runs as)"

        def relative(board):
            return "home", unset(board)[1]

        def writable_home(board):
            home = home_dir(board, 0o777)
            return home, f"{home} {OTHERS}"

        def with_config(mode):
            def make(board):
                home = home_dir(board, 0o755)
                conf = os.path.join(home, ".dosbox", "dosbox-0.74-3.conf")
                os.makedirs(os.path.dirname(conf))
                with open(conf, "w") as f:
                    f.write("[autoexec]\n")
                os.chmod(conf, mode)
                return home, f"{conf} {OTHERS}" if mode & 0o002 else None
            return make

        cases = (("HOME unset", unset, "-userconf"), ("HOME relative", relative, "-userconf"),
                 ("HOME every account may write", writable_home, "-userconf"),
                 ("a configuration every account may write", with_config(0o666), "-USERCONF"),
                 ("a sound HOME", with_config(0o644), "-userconf"),
                 ("no -userconf", writable_home, "-conf"))
        for label, make, word in cases:
            with self.subTest(label):
                board, runner = TrustedRunner.board_with_dos_game(self, 0o755)
                home, why = make(board)
                if word == "-conf":
                    why = None
                env = {"ZENTU_RUNNER": f"{runner} {word} {{program}}", "HOME": home}
                p, log = self.logged(board, env=env)
                p_check, _ = self.logged(board, args=["--check"] + be.GAME_ARGS, env=env)
                if why is None:
                    self.assertEqual(p.returncode, 0, log)
                    self.assertTrue(os.path.exists(runner + ".ran"), log)
                    self.assertNotIn("PROBLEM", p_check.stdout.decode())
                    continue
                self.assertEqual(p.returncode, 4)
                self.assertFalse(os.path.exists(runner + ".ran"), log)
                self.assertIn(f"game: runner {runner} with arguments \"{word}\" \"KDV.COM\", not "
                              f"started: {why}", log)
                self.assertIn(f"PROBLEM: the game cannot be started: the runner \"{runner}\": "
                              f"{why}\n", p_check.stdout.decode())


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

    def link_source(self, board, target, mode):
        """winners.kdv: root's link to a hard link of target in a directory of mode."""
        linked = board.box.mkdir("C", "KDV/PUB")
        os.chmod(linked, mode)
        os.link(target, os.path.join(linked, "winners.kdv"))
        name = board.box.path("C", "KDV/winners.kdv")
        os.remove(name)
        os.symlink("PUB/winners.kdv", name)

    def test_hard_linked_source_is_read_only_when_no_other_account_made_the_link(self):
        cases = (
            # label, mode of the directory the hard link is in, owner of the file, read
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
                self.link_source(board, secret, mode)
                p, log = self.logged(board)
                self.assertEqual(p.returncode, 0)
                listing = board.listing("C", "BBS/BULL")
                if read:
                    self.assertIn(b"Secret Player", board.read(be.DEFAULT_FILES["ranks_plain"]))
                else:
                    self.assertEqual(listing, ["FAME.ANS", "FAME.TXT"])
                    self.assertIn("bulletin ranks-plain: source "
                                  f"{board.box.path('C', 'KDV/winners.kdv')} cannot be "
                                  "opened: Too many links", log)
                p, _ = self.logged(board, args=["--check"] + be.GAME_ARGS)
                line = f"  winners.kdv: {board.box.path('C', 'KDV/winners.kdv')}, " \
                       "cannot be opened: Too many links\n"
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


    def test_message_queue_and_huge_page_files_are_refused(self):
        # The note's directory is a file system of the kernel's, mounted in
        # a mount namespace of the run's own: no note is appended there,
        # and none is created (a file made in mqueue is a message queue).
        if shutil.which("unshare") is None:
            self.skipTest("no unshare(1) for a mount namespace")
        mount = ('mount -t "$1" none "$2" || exit 97; [ "$3" = no ] || : > "$2/DOOR.TXT" '
                 '|| exit 97; shift 3; exec "$@"')
        for fstype in ("mqueue", "hugetlbfs"):
            for existing in ("yes", "no"):
                with self.subTest(fstype, existing=existing):
                    board = self.new_board()
                    board.all_sources()
                    text = board.box.path("C", "BBS/TEXT")
                    prefix = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                              mount, "sh", fstype, text, existing]
                    p, log = self.logged(board, prefix=prefix)
                    if p.returncode == 97:
                        self.skipTest(f"cannot mount {fstype} here")
                    self.assertEqual(p.returncode, 4, log)
                    self.assertIn(f"note: failed, zentu.cfg line 4, {board.box.path('C', NOTE)}: "
                                  "No such device or address", log)
                    self.assertBulletins(board, p_run(p))

    def test_fifo_planted_as_a_bulletin_is_not_a_regular_file(self):
        board = self.new_board()
        board.all_sources()
        ranks = board.box.path("C", be.DEFAULT_FILES["ranks_plain"])
        os.mkfifo(ranks)
        p, log = self.logged(board)
        self.assertEqual(p.returncode, 4)
        self.assertIn(f"bulletin ranks-plain: failed, zentu.cfg line 6, {ranks}: Not a regular "
                      "file", log)
        p, _ = self.logged(board, args=["--check"] + be.GAME_ARGS)
        self.assertIn(f"PROBLEM: ranks-plain (zentu.cfg line 6): {ranks} cannot be replaced: "
                      "Not a regular file\n", p.stdout.decode())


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
