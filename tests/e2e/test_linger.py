"""A failure the caller can see: a run that shows a usage text or the
incorrect-path message of the game, and so starts no game, waits
ZENTU_LINGER seconds (default 2) before it exits, so that a BBS that stops
reading a door's output the moment the door exits still passes the message
on. Every other end returns at once."""
import os
import pty
import select
import signal
import subprocess
import tempfile
import time
import tty
import unittest

import bulletin_expect as be
import harness
from harness import BANNER, LONG_USAGE, MSG_BAD_PATH

# Far above a run that does not wait, far below one that waits 30 s.
NO_WAIT_LIMIT = 15


def read_until_exit(sb, args, env, through_pty):
    """Runs the binary with its output on a pipe or a terminal and reads it
    as WWIV does: a look at the process first, and once it has exited no
    more is read, whatever is still unread. The reader begins a little late
    (as a busy BBS does), so a run that exits at once leaves its output
    unread. Gives back what was read and the exit status."""
    full_env = dict(os.environ, **harness.run_env())
    full_env["ZENTU_DRIVES"] = sb.drive_map()
    full_env.pop("ZENTU_LINGER", None)
    full_env.update(env)
    if through_pty:
        read_end, write_end = pty.openpty()
        tty.setraw(write_end)
    else:
        read_end, write_end = os.pipe()
    with tempfile.TemporaryFile() as err:
        p = subprocess.Popen(harness.program_command(args), cwd=sb.path("C", ""), env=full_env,
                             stdin=subprocess.DEVNULL, stdout=write_end, stderr=err)
        os.close(write_end)
        got = b""
        try:
            time.sleep(0.3)
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and p.poll() is None:
                ready, _, _ = select.select([read_end], [], [], 0.02)
                if not ready:
                    continue
                try:
                    chunk = os.read(read_end, 4096)
                except OSError:  # a terminal whose other side is closed
                    break
                if not chunk:
                    break
                got += chunk
        finally:
            os.close(read_end)
            if p.poll() is None:
                p.kill()
            p.wait(timeout=60)
        err.seek(0)
        return got, p.returncode, err.read()


@unittest.skipIf(harness.WINE, "wine takes longer to start a program than the reader waits, "
                 "so the reader cannot tell a run that waits from one that does not")
class ShownBeforeTheExit(harness.E2ETest):
    def test_a_reader_that_stops_at_the_exit_gets_the_whole_message(self):
        self.sb.install_game("C", "KDV/KDV")
        cases = [
            # label, arguments, ZENTU_LINGER (None: unset), output, exit status
            ("usage text, the default wait", ["C:\\KDV\\KDV", "/C"], None, BANNER + LONG_USAGE,
             1),
            ("incorrect game path", ["C:\\NOSUCH\\KDV"] + be.GAME_ARGS[1:], "1",
             BANNER + MSG_BAD_PATH, harness.FAILED),
        ]
        for label, args, linger, out, code in cases:
            for through_pty in (False, True):
                with self.subTest(label, pty=through_pty):
                    env = {} if linger is None else {"ZENTU_LINGER": linger}
                    got, status, err = read_until_exit(self.sb, args, env, through_pty)
                    self.assertEqual((got, status, err), (out, code, b""))

    def test_a_reader_that_goes_away_or_a_hang_up_ends_the_wait(self):
        # With a 30 s wait: the reader takes the message, then closes its end
        # or the BBS sends SIGHUP; the run ends with its own code, as logged.
        log = os.path.join(self.sb.root, "zentu.log")
        full_env = dict(os.environ, ZENTU_DRIVES=self.sb.drive_map(), ZENTU_LINGER="30",
                        ZENTU_LOG=log)
        for how in ("closed", "SIGHUP"):
            with self.subTest(how):
                start = time.monotonic()
                p = subprocess.Popen(harness.program_command(["C:\\KDV\\KDV", "/C"]),
                                     cwd=self.sb.path("C", ""), env=full_env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
                self.assertEqual(p.stdout.read(len(BANNER + LONG_USAGE)), BANNER + LONG_USAGE)
                if how == "closed":
                    p.stdout.close()
                else:
                    time.sleep(0.2)  # well into the wait
                    p.send_signal(signal.SIGHUP)
                self.assertEqual(p.wait(timeout=60), 1)
                self.assertLess(time.monotonic() - start, NO_WAIT_LIMIT)
                if how != "closed":
                    p.stdout.close()
                with open(log, "rb") as f:
                    self.assertTrue(f.read().endswith(b"exit: code 1\n"))
                os.remove(log)


class NoWait(harness.E2ETest):
    def test_runs_that_started_the_game_or_only_report_do_not_wait(self):
        b = be.Board(box=self.sb)
        b.config()
        b.all_sources()
        bad_bulletin = ["C:\\KDV\\KDV", "/C", "38400", "1", "60", "John", "Smith"]
        cases = [
            # label, arguments, zentu.cfg line 6, output, exit status
            ("a sound run", be.GAME_ARGS, None, BANNER, 0),
            ("a bulletin path not entered after the game", bad_bulletin,
             "C:\\BBS\\GONE\\RANKS.TXT", BANNER + MSG_BAD_PATH, harness.FAILED),
            ("--help", ["--help"], None, None, 0),
            ("--version", ["--version"], None, None, 0),
            ("--check of an incorrect game path", ["--check", "C:\\NOSUCH\\KDV", "/C"], None, None,
             1),
        ]
        for label, args, line_6, out, code in cases:
            with self.subTest(label):
                if line_6:
                    b.config_with(line_6=line_6)
                start = time.monotonic()
                r = self.zentu(args, env={"ZENTU_LINGER": "30"})
                elapsed = time.monotonic() - start
                self.assertEqual(r.code, code)
                if out is not None:
                    self.assertEqual(r.stdout, out)
                self.assertLess(elapsed, NO_WAIT_LIMIT)


if __name__ == "__main__":
    unittest.main()
