"""Sandbox for black-box runs of the real binary.

Each sandbox is a throw-away directory holding one host directory per mapped
drive (drive C: is <root>/c, D: is <root>/d, ...), mapped for the program with
ZENTU_DRIVES. The binary under test comes from ZENTU_BIN, the stand-in game
from ZENTU_STANDIN.

With ZENTU_WINE=1 both are Windows programs: the binary runs as
`wine ZENTU_BIN args` in the wine prefix of wine_env(), ZENTU_DRIVES names
the drive directories as Windows paths (wine shows the host's root as Z:),
the stand-in's records are read back into host paths, standard output is
compared with its CR LF line ends made LF, and ZENTU_DUD names the Windows
program that install_dud puts in place.
"""
import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from dataclasses import dataclass

BIN = os.environ.get("ZENTU_BIN", "")
STANDIN = os.environ.get("ZENTU_STANDIN", "")
# A program that records nothing; true(1) unless given (a Windows one under wine).
DUD = os.environ.get("ZENTU_DUD", "")
# Under wine: the helper that starts a program on its console and sends the
# console a control event (tests/e2e/helpers/console_event.cpp).
CONSOLE_EVENT = os.environ.get("ZENTU_CONSOLE_EVENT", "")
# A Windows program that holds a file open without sharing (hold_file PATH READY MS).
HOLD_FILE = os.environ.get("ZENTU_HOLD_FILE", "")
# A Windows program that hands a program a handle as a BBS hands a door its
# socket, and writes through one (pass_handle give|write ...).
PASS_HANDLE = os.environ.get("ZENTU_PASS_HANDLE", "")
# A Windows runner that tells the words (split as an ANSI program on code
# page 932 splits them) and the handles it got (runner_probe words|parent-handle|inherited ...).
RUNNER_PROBE = os.environ.get("ZENTU_RUNNER_PROBE", "")
WINE = os.environ.get("ZENTU_WINE", "") == "1"

BANNER = (b"Zentu v2.03 - BBS Interface Package for Kardovance\n"
          b"Copyright (c) 2026 The Zentu developers.  Free software (MIT).\n\n")

# Messages of the run, as the program writes them to standard output.
MSG_BAD_PATH = b"ERROR!  Incorrect path specified in ZENTU.CFG.\n"
MSG_NO_CWD = b"ERROR!  Unable to get current working directory.\n"
MSG_NO_RESTORE = b"Unable to restore original Drive & Directory\n"
# The exit status of a run in which something asked for failed: the game not
# started, a directory not entered, zentu.cfg missing, an output not written.
FAILED = 4

# The usage texts: the short one when the drop file is there but the
# arguments are too few, the long one when it is missing.
SHORT_USAGE = (
    b"Invalid number of commandline parameters passed.\n\n"
    b"Zentu [path] [option]\n\n"
    b"where:\n"
    b"path   - complete DOS path to Kardovance\n"
    b"option - see Kardovance docs.  (normally /C)\n")
LONG_USAGE_REST = (
    b"Zentu [path] [option] [baud] [port] [time] [first] [last] [Type 7]\n\n"
    b"where:\n"
    b"path   - complete DOS path to Kardovance\n"
    b"option - see Kardovance docs.  (normally /C)\n"
    b"baud   - enter locked baud or *B\n"
    b"port   - enter com port COM1=1 or *P\n"
    b"time   - enter time in door or *T\n"
    b"first  - User first name or *F\n"
    b"last   - User last name or *L\n"
    b"Type 7 - Additional Options Available (i.e. *M)\n\n")
LONG_USAGE = b"Invalid number of commandline parameters passed.\n\n" + LONG_USAGE_REST

# The stand-in game's record and control files, beside its program file.
RECORD = "standin.rec"
CONTROL = "standin.ctl"

# Linux's clock id (<linux/time.h>); the time module does not name it.
CLOCK_REALTIME_COARSE = 5

# Leave ZENTU_DRIVES out of the environment altogether (Sandbox.run drives=).
UNSET = object()

# A run that shows a usage text or an incorrect game path waits ZENTU_LINGER
# seconds before it exits; the suite's runs, and the programs they start, do
# not wait unless a test sets it (test_linger.py).
os.environ["ZENTU_LINGER"] = "0"


def start_second():
    """The second a run starts in, as the program can see it: the C library's
    time() reads the kernel's coarse clock, which may still show the second
    before the one time.time() shows."""
    now = time.time()
    if sys.platform.startswith("linux"):
        now = min(now, time.clock_gettime(CLOCK_REALTIME_COARSE))
    return int(now)


def cp437(text):
    """Bytes of a text written with code page 437 characters."""
    return text.encode("cp437")


# Found on the caller's PATH: a run under wine gets a PATH of its own.
WINE_PROGRAM = shutil.which("wine") or "wine"
# What wine's start.exe says when it could not start the program at all.
WINE_START_FAILED = b"ShellExecuteEx failed"
# wine's own drive for the host's root directory.
WINE_ROOT_DRIVE = "Z:"


def windows_path(host_path):
    """A host path as a Windows program under wine names it."""
    return WINE_ROOT_DRIVE + os.path.realpath(host_path).replace("/", "\\")


def host_path(windows):
    """A path below wine's Z: back to the host path; others as they stand."""
    if windows[:3].upper() == WINE_ROOT_DRIVE + "\\":
        return "/" + windows[3:].replace("\\", "/")
    return windows


def wine_env():
    """The variables that put a wine run into the suite's private prefix:
    ZENTU_WINEPREFIX, or one below the temporary directory. The prefix is
    made on first use (wineboot -i) and a persistent wineserver (-p) is kept
    running for it, it and its services with their standard streams on
    /dev/null so that they hold no test's pipes; a lock file makes concurrent test processes wait for the
    first one."""
    prefix = os.environ.get("ZENTU_WINEPREFIX") or os.path.join(
        tempfile.gettempdir(), f"zentu-wineprefix-{os.getuid()}")
    env = {
        "WINEPREFIX": prefix,
        "WINEDEBUG": "-all",
        # No prompts to install Mono or Gecko.
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
        # wine hands a DOS program to the first dosbox on PATH, whose screen
        # would hang the run; with this PATH it finds none and ends at once.
        "PATH": os.path.join(prefix, "no-programs"),
        # wine's Unix side in UTF-8: command lines and file names.
        "LC_ALL": "C.UTF-8",
    }
    full = dict(os.environ, **env)
    full["PATH"] = os.environ.get("PATH", os.defpath)
    with open(prefix + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(prefix, "system.reg")):
            subprocess.run(["wineboot", "-i"], env=full, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           check=True, timeout=300)
            # The server that made the prefix holds its registry in memory
            # and writes it when it ends, a few seconds after its last
            # program. Until then a server started for the prefix would load
            # a registry not yet (or half) written, and every program of it
            # would see a system without drives: wait for that end.
            subprocess.run(["wineserver", "-w"], env=full, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=300)
        # A second server for the prefix sees the first one and leaves.
        subprocess.Popen(["wineserver", "-p"], env=full, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True, close_fds=True).wait(timeout=60)
        # The services (winedevice.exe and the like) that the server starts
        # with its first program stay as long as the server and keep that
        # program's standard streams: started here on /dev/null, so that no
        # run's pipes stay open after it ends.
        subprocess.run(["wineboot"], env=full, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       start_new_session=True, check=True, timeout=300)
    return env


_wine_env = None


def program_command(args):
    """The command that runs the binary under test with args: under wine,
    `wine ZENTU_BIN`, each argument given as bytes in code page 437 passed
    as its characters (wine reads the command line as UTF-8 and hands the
    program UTF-16, as Windows hands a program its command line)."""
    if not WINE:
        return [BIN] + list(args)
    return [WINE_PROGRAM, BIN] + [a.decode("cp437") if isinstance(a, bytes) else a for a in args]


def run_env():
    """The variables every run of the binary gets beyond the caller's."""
    global _wine_env
    if not WINE:
        return {}
    if _wine_env is None:
        _wine_env = wine_env()
    return _wine_env


@dataclass
class Result:
    code: int
    stdout: bytes
    stderr: bytes


class Sandbox:
    def __init__(self, drives="C"):
        self.root = tempfile.mkdtemp(prefix="zentu-e2e-")
        self.drives = {}
        for letter in drives:
            d = os.path.join(self.root, letter.lower())
            os.makedirs(d)
            self.drives[letter.upper()] = d

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def path(self, letter, rel=""):
        """Host path of rel (with / separators) below drive letter's root."""
        base = self.drives[letter.upper()]
        return os.path.join(base, rel) if rel else base

    def mkdir(self, letter, rel):
        p = self.path(letter, rel)
        os.makedirs(p, exist_ok=True)
        return p

    def write(self, letter, rel, data, mtime=None):
        """Write bytes (or a str, encoded cp437) as they stand; optional mtime."""
        p = self.path(letter, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        if isinstance(data, str):
            data = cp437(data)
        with open(p, "wb") as f:
            f.write(data)
        if mtime is not None:
            os.utime(p, (mtime, mtime))
        return p

    def read(self, letter, rel):
        with open(self.path(letter, rel), "rb") as f:
            return f.read()

    def remove(self, letter, rel):
        os.remove(self.path(letter, rel))

    def exists(self, letter, rel):
        return os.path.lexists(self.path(letter, rel))

    def install_game(self, letter, rel, control=None):
        """Put the stand-in game at rel; control is the text of its control file."""
        if not STANDIN:
            raise RuntimeError("ZENTU_STANDIN is not set")
        p = self.path(letter, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        shutil.copy(STANDIN, p)
        os.chmod(p, 0o755)
        if control is not None:
            with open(os.path.join(os.path.dirname(p), CONTROL), "w") as f:
                f.write(control)
        return p

    def install_dud(self, letter, rel, mode=0o755):
        """Put at rel a program that records nothing (a copy of true(1)), or,
        with mode 0o644, a file that may not be executed."""
        p = self.path(letter, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        shutil.copy(DUD or shutil.which("true") or "/bin/true", p)
        os.chmod(p, mode)
        return p

    def records(self, letter, rel_dir):
        """The stand-in's runs recorded in drive letter's directory rel_dir."""
        p = os.path.join(self.path(letter, rel_dir), RECORD)
        if not os.path.exists(p):
            return []
        with open(p, "rb") as f:
            return parse_records(f.read())

    def take_records(self, letter, rel_dir):
        """records(), then the record file is removed for the next run."""
        runs = self.records(letter, rel_dir)
        p = os.path.join(self.path(letter, rel_dir), RECORD)
        if os.path.exists(p):
            os.remove(p)
        return runs

    def all_records(self):
        """Host paths of every record file anywhere in the sandbox."""
        found = []
        for top, _dirs, files in os.walk(self.root):
            found.extend(os.path.join(top, n) for n in files if n == RECORD)
        return sorted(found)

    def tree(self):
        """Every directory and file below the sandbox root: relative path to
        None for a directory, to (bytes, mtime) for a file."""
        out = {}
        for top, dirs, files in os.walk(self.root):
            for n in dirs:
                out[os.path.relpath(os.path.join(top, n), self.root)] = None
            for n in files:
                p = os.path.join(top, n)
                with open(p, "rb") as f:
                    out[os.path.relpath(p, self.root)] = (f.read(), os.lstat(p).st_mtime_ns)
        return out

    def spelled(self, host_path, *names):
        """host_path with names joined below it, as the program under test
        spells a directory in ZENTU_DRIVES (a Windows path under wine)."""
        if WINE:
            return "\\".join([windows_path(host_path)] + list(names))
        return os.path.join(host_path, *names)

    def drive_map(self):
        return ",".join(f"{k}={self.spelled(v)}" for k, v in sorted(self.drives.items()))

    def run(self, args, cwd=("C", ""), drives=None, env=None, timeout=60, stdin=None):
        """Run the binary with args from drive/dir cwd; ZENTU_DRIVES maps the sandbox."""
        if not BIN:
            raise RuntimeError("ZENTU_BIN is not set")
        full_env = dict(os.environ, **run_env())
        full_env.pop("ZENTU_DRIVES", None)
        if drives is not UNSET:
            full_env["ZENTU_DRIVES"] = self.drive_map() if drives is None else drives
        if env:
            full_env.update(env)
        where = cwd if isinstance(cwd, str) else self.path(*cwd)
        command = program_command(args)
        for _attempt in range(3):
            p = subprocess.run(command, cwd=where, env=full_env,
                               stdin=subprocess.DEVNULL if stdin is None else stdin,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=timeout)
            # Under load wine's start.exe now and then fails to start the
            # program at all (it never ran: nothing to compare); once more.
            if not (WINE and p.returncode == 1 and WINE_START_FAILED in p.stdout):
                break
        out = p.stdout
        if WINE:
            # A Windows console is written in text mode: CR LF line ends.
            out = out.replace(b"\r\n", b"\n")
        return Result(p.returncode, out, p.stderr)


def _unescape(text):
    """A record value back to its bytes: the stand-in writes \\xHH for a
    control byte or a backslash."""
    return re.sub(rb"\\x([0-9a-f]{2})", lambda m: bytes([int(m.group(1), 16)]), text)


def parse_records(data):
    """The runs in the bytes of a stand-in record file, in order: dicts with
    cwd (str, a host path), args (list of bytes), signals (list of str),
    ended (bool) and, from a Windows stand-in, tail (bytes)."""
    runs = []
    for line in data.split(b"\n"):
        if not line:
            continue
        key, _, value = line.partition(b" ")
        if key == b"start":
            runs.append({"cwd": None, "argc": None, "args": [], "signals": [], "ended": False})
            continue
        if not runs:
            raise ValueError(f"record line before start: {line!r}")
        run = runs[-1]
        if key == b"cwd":
            if WINE:
                run["cwd"] = host_path(_unescape(value).decode("cp437"))
            else:
                run["cwd"] = os.fsdecode(_unescape(value))
        elif key == b"tail":
            run["tail"] = _unescape(value)
        elif key == b"argc":
            run["argc"] = int(value)
        elif key == b"arg":
            run["args"].append(_unescape(value))
        elif key == b"signal":
            run["signals"].append(value.decode())
        elif key == b"end":
            run["ended"] = True
        else:
            raise ValueError(f"unknown record line: {line!r}")
    for run in runs:
        if run["argc"] is not None and run["argc"] != len(run["args"]) + 1:
            raise ValueError(f"argc {run['argc']} with {len(run['args'])} arguments")
    return runs


# A plausible DOOR.SYS, line by line (line 1 first). The program reads
# lines 1 (port), 5 (locked rate), 10 (full name) and 19 (minutes left).
DOOR_SYS_LINES = [
    "COM1:",            # 1 port
    "38400",            # 2 caller's rate
    "8",                # 3 data bits
    "1",                # 4 node
    "38400",            # 5 locked rate
    "Y",                # 6 screen
    "N",                # 7 printer
    "Y",                # 8 page bell
    "Y",                # 9 caller alarm
    "John Smith",       # 10 full name
    "Springfield, IL",  # 11 location
    "555 123-4567",     # 12 home phone
    "555 765-4321",     # 13 work phone
    "SECRET",           # 14 password
    "30",               # 15 security level
    "112",              # 16 times on
    "01/15/26",         # 17 last call
    "3600",             # 18 seconds left
    "60",               # 19 minutes left
    "GR",               # 20 graphics
    "24",               # 21 screen length
    "Y",                # 22 expert
    "1,2,3,4,5",        # 23 conferences
    "1",                # 24 conference
    "12/31/99",         # 25 expiry
    "42",               # 26 user record
    "Z",                # 27 protocol
    "10",               # 28 uploads
    "25",               # 29 downloads
    "0",                # 30 kilobytes today
    "9999",             # 31 kilobyte limit
    "01/01/70",         # 32 birthday
    "C:\\BBS\\MAIN",     # 33 main directory
    "C:\\BBS\\GEN",      # 34 general directory
    "Sysop Sam",        # 35 sysop
    "Johnny",           # 36 alias
    "00:00",            # 37 event time
    "Y",                # 38 error-correcting
    "Y",                # 39 ANSI
    "Y",                # 40 record locking
    "7",                # 41 colour
    "0",                # 42 time credits
    "01/14/26",         # 43 last new-file scan
    "19:02",            # 44 time of call
    "18:55",            # 45 time of last call
    "32768",            # 46 daily file limit
    "3",                # 47 files today
    "120",              # 48 kilobytes uploaded
    "300",              # 49 kilobytes downloaded
    "None",             # 50 comment
    "0",                # 51 doors opened
    "57",               # 52 messages left
]


def door_sys(changes=None, lines=52, final_eol=True):
    """Bytes of a DOOR.SYS with CR LF line ends: DOOR_SYS_LINES with
    changes ({line number: text}) applied, cut to its first `lines` lines."""
    text = list(DOOR_SYS_LINES)
    for n, value in (changes or {}).items():
        text[n - 1] = value
    text = text[:lines]
    if not text:
        return b""
    data = "\r\n".join(text) + ("\r\n" if final_eol else "")
    return cp437(data)


class E2ETest(unittest.TestCase):
    """A test with a fresh sandbox; zentu() runs the program and checks that
    nothing reached the error stream."""

    drives = "C"

    def setUp(self):
        self.sb = Sandbox(self.drives)
        self.addCleanup(self.sb.close)

    def zentu(self, args, **kw):
        r = self.sb.run(args, **kw)
        self.assertEqual(r.stderr, b"", "the error stream must stay empty")
        return r

    def host(self, letter, rel=""):
        """The real path of a sandbox directory, as getcwd() reports it."""
        return os.path.realpath(self.sb.path(letter, rel))

    def sole_run(self):
        """The one run of a stand-in since the last call, wherever it was
        installed: (real path of the game's directory, the run). The record
        file is removed for the next run."""
        files = self.sb.all_records()
        self.assertEqual(len(files), 1, f"one game run expected, records: {files}")
        with open(files[0], "rb") as f:
            runs = parse_records(f.read())
        os.remove(files[0])
        self.assertEqual(len(runs), 1, f"one game run expected: {runs}")
        return os.path.realpath(os.path.dirname(files[0])), runs[0]

    def assertNoRun(self):
        self.assertEqual(self.sb.all_records(), [], "no game run expected")

    def assertRun(self, run, cwd, args):
        """One recorded run of the stand-in: its working directory (drive
        letter and relative directory) and its argv[1..] as bytes."""
        self.assertEqual(run["cwd"], self.host(*cwd))
        self.assertEqual(run["args"], args)
        self.assertTrue(run["ended"])
