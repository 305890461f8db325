"""--check, then the run, on many generated set-ups: a set-up the check calls
sound never makes the run fail.

Each seed of a fixed list builds a sandbox at random: zentu.cfg missing or
with each output's path kept, switched off, in a missing directory, on an
unmapped drive, with a directory in place of its file or (run as an
ordinary account) in a directory that may not be written; the game there,
missing, or in a directory that is not there; each source fresh, stale,
missing or a directory; the caller's data on the command line, in a
DOOR.SYS or a DOOR32.SYS (line 1 fitting its kind or not); ZENTU_WEB unset,
a directory, one that is not there or one with a directory in place of a
web file. --check runs first, then the run with the same arguments and
environment. Where the check says "result: sound", the run must end with
exit status 0 and log no failure: no game not started, no zentu.cfg not
read, no output failed or not appended, no stop, no restore that failed.
Disk full and changes between the two runs are left out. A generator that
made only sound or only unsound set-ups would test nothing: both kinds must
come up.
"""
import os
import random
import re
import shutil
import subprocess
import time

import bulletin_expect as be
import harness
from harness import E2ETest, door_sys

# Fewer under wine, where each run takes longer.
SEEDS = list(range(1, 31 if harness.WINE else 61))

LOG_TEXT = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d zentu\[\d+\] (.*)$")

# The log's lines that tell a failure of the run (zentu-sysop(7), LOG).
FAILURE = re.compile(r"^(game: not started|bulletin [a-z-]+: failed|note: failed|"
                     r"web [a-z.]+: failed|web: ZENTU_WEB .* names no directory|"
                     r"note: not appended|stop: |restore: |usage: |"
                     r"zentu\.cfg: (?!read ))")

# Each output's path kinds (the bulletins' files below C:\BBS).
OUTPUT_FILES = {
    4: "TEXT/DOOR.TXT", 6: "BULL/RANKS.TXT", 7: "BULL/RANKS.ANS", 8: "BULL/INFO.TXT",
    9: "BULL/INFO.ANS", 10: "BULL/FAME.TXT", 11: "BULL/FAME.ANS",
}


def door32_sys(comm):
    lines = [comm, "0", "38400", "Generated BBS", "1", "Kim Park", "kim", "20", "59", "1", "1"]
    return harness.cp437("\r\n".join(lines) + "\r\n")


def unprivileged():
    """The prefix that runs as nobody when the tests run as root, [] when
    they do not, None where neither can make a directory unwritable."""
    if harness.WINE:
        return None
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] \
        if shutil.which("setpriv") else None


class CheckThenRun(E2ETest):
    def build(self, rng, as_user):
        """One generated set-up; answers (arguments, what was chosen). Up to
        three of its parts are made of a kind that may not serve, the rest
        of kinds that do."""
        sb = self.sb
        sb.mkdir("C", "KDV")
        sb.mkdir("C", "BBS/BULL")
        sb.mkdir("C", "BBS/TEXT")
        unsound = ["missing directory", "unmapped drive", "directory"]
        if as_user is not None:
            unsound.append("unwritable directory")
        parts = {"game": (["there"], ["missing", "directory missing"]), "zentu.cfg": (["there"], ["missing"]),
                 "form": (["command line", "DOOR.SYS", "DOOR32.SYS"],
                          ["DOOR.SYS line 1", "DOOR32.SYS line 1"])}
        for line in OUTPUT_FILES:
            parts[f"line {line}"] = (["kept", "kept", "off"], unsound)
        parts["ZENTU_WEB"] = (["unset", "unset", "directory"],
                              ["missing directory", "a directory in place of a file"])
        broken = set(rng.sample(sorted(parts), rng.choice([0, 0, 0, 1, 1, 2, 3])))
        chosen = {part: rng.choice(kinds[1] if part in broken else kinds[0])
                  for part, kinds in sorted(parts.items())}
        if chosen["game"] == "there":
            sb.install_game("C", "KDV/KDV")
        # zentu.cfg, each output's path one of the kinds.
        cfg = list(be.DEFAULT_CONFIG)
        for line, rel in OUTPUT_FILES.items():
            kind = chosen[f"line {line}"]
            name = rel.split("/")[1]
            if kind == "off":
                cfg[line - 1] = "NO"
            elif kind == "missing directory":
                cfg[line - 1] = "C:\\BBS\\GONE\\" + name
            elif kind == "unmapped drive":
                cfg[line - 1] = "E:\\BBS\\" + name
            elif kind == "directory":
                sb.mkdir("C", "BBS/" + rel)
            elif kind == "unwritable directory":
                cfg[line - 1] = "C:\\BBS\\RO\\" + name
                os.chmod(sb.mkdir("C", "BBS/RO"), 0o555)
        if chosen["zentu.cfg"] == "there":
            sb.write("C", "KDV/zentu.cfg", be.lines_to_file(cfg))
        # The sources.
        data = {"kdv.cfg": be.lines_to_file(be.FULL_KDV), "winners.kdv": be.RANKS_DATA,
                "winners.top": be.FAME_DATA}
        now = time.time()
        for name, text in data.items():
            kind = rng.choice(["fresh", "fresh", "stale", "missing", "directory"])
            chosen[name] = kind
            if kind == "fresh":
                sb.write("C", "KDV/" + name, text, mtime=now)
            elif kind == "stale":
                sb.write("C", "KDV/" + name, text, mtime=now - be.STALE - 600)
            elif kind == "directory":
                sb.mkdir("C", "KDV/" + name)
        # The caller's data.
        form = chosen["form"]
        if form == "command line":
            args = list(be.GAME_ARGS)
        else:
            args = ["C:\\KDV\\KDV", "/C"]
            if form == "DOOR.SYS":
                sb.write("C", "DOOR.SYS", door_sys())
            elif form == "DOOR.SYS line 1":
                sb.write("C", "DOOR.SYS", door_sys({1: "1"}))
            elif form == "DOOR32.SYS":
                sb.write("C", "DOOR32.SYS", door32_sys("0"))
            elif form == "DOOR32.SYS line 1":
                sb.write("C", "DOOR32.SYS", door32_sys("22"))
        if as_user:
            # An ordinary account reaches the sandbox and writes where a
            # sysop would let it: the bulletin directories and the log's.
            os.chmod(sb.root, 0o755)
            for rel in ("c/BBS/BULL", "c/BBS/TEXT", "log"):
                if os.path.isdir(os.path.join(sb.root, rel)):
                    os.chmod(os.path.join(sb.root, rel), 0o777)
        # The web files' directory (ZENTU_WEB), relative to where the run starts.
        self.web = None
        if chosen["ZENTU_WEB"] != "unset":
            self.web = os.path.join(sb.path("C"), "WWW")
            if chosen["ZENTU_WEB"] != "missing directory":
                os.mkdir(self.web)
                if as_user:
                    os.chmod(self.web, 0o777)
            if chosen["ZENTU_WEB"] == "a directory in place of a file":
                os.mkdir(os.path.join(self.web, rng.choice(["info.html", "ranks.json",
                                                            "fame.html"])))
        if chosen["game"] == "directory missing":
            args[0] = "C:\\NOWHERE\\KDV"
        return args, chosen

    def run_as(self, args, prefix, log):
        env = dict(os.environ, **harness.run_env())
        env.update({"ZENTU_DRIVES": self.sb.drive_map(), "ZENTU_LOG": log, "TZ": "UTC"})
        env.pop("ZENTU_WEB", None)
        if self.web is not None:
            env["ZENTU_WEB"] = self.sb.spelled(self.web)
        p = subprocess.run(list(prefix or []) + harness.program_command(args),
                           cwd=self.sb.path("C"), env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=60)
        self.assertEqual(p.stderr, b"")
        out = p.stdout.replace(b"\r\n", b"\n") if harness.WINE else p.stdout
        return p.returncode, out.decode("utf-8", "replace")

    def test_a_sound_check_is_a_run_that_does_not_fail(self):
        prefix = unprivileged()
        verdicts = {"sound": 0, "problems": 0}
        for seed in SEEDS:
            rng = random.Random(seed)
            as_user = prefix if prefix and rng.random() < 0.5 else (
                [] if prefix is not None else None)
            with self.subTest(seed=seed):
                self.sb.close()
                self.sb = harness.Sandbox("C")
                os.makedirs(os.path.join(self.sb.root, "log"))
                log = os.path.join(self.sb.root, "log", "zentu.log")
                args, chosen = self.build(rng, as_user)
                code, report = self.run_as(["--check"] + args, as_user, log)
                sound = report.endswith("result: sound\n")
                self.assertEqual(code, 0 if sound else 1, report)
                self.assertFalse(os.path.exists(log), "--check writes no log")
                verdicts["sound" if sound else "problems"] += 1
                if not sound:
                    continue
                code, _ = self.run_as(args, as_user, log)
                with open(log, encoding="utf-8", errors="replace") as f:
                    texts = [LOG_TEXT.match(ln).group(1) for ln in f.read().splitlines()]
                failures = [t for t in texts if FAILURE.match(t)]
                self.assertEqual((code, failures), (0, []),
                                 f"sound by --check: {chosen}\n{report}\n" + "\n".join(texts))
        # Both kinds of set-up came up.
        self.assertGreater(verdicts["sound"], 0, verdicts)
        self.assertGreater(verdicts["problems"], 0, verdicts)
