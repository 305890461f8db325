#!/usr/bin/env python3
"""A scripted caller for the demo's serial round: runs the command given on a
new pseudo-terminal, as a BBS gives a door its caller's line, waits for the
DOS game's greeting, types a line and the end key, and shows what the caller
saw and whether the terminal's modes came back.

Usage: serial_caller.py GREETING KEYS COMMAND...   (GREETING and KEYS as
Python byte escapes, for example 'HELLO\\r\\n' and 'Hi!q')
"""
import os
import select
import subprocess
import sys
import termios
import time


def main():
    greeting = sys.argv[1].encode("latin-1").decode("unicode_escape").encode("latin-1")
    keys = sys.argv[2].encode("latin-1").decode("unicode_escape").encode("latin-1")
    master, slave = os.openpty()
    before = termios.tcgetattr(slave)
    proc = subprocess.Popen(sys.argv[3:], stdin=slave, stdout=slave, start_new_session=True)
    seen = b""
    deadline = time.monotonic() + 60
    typed = False
    while time.monotonic() < deadline:
        if not typed and greeting in seen:
            os.write(master, keys)
            typed = True
        if proc.poll() is not None:
            ready, _, _ = select.select([master], [], [], 0.3)
            if not ready:
                break
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                seen += os.read(master, 4096)
            except OSError:
                break
    if proc.poll() is None:
        proc.kill()
    code = proc.wait()
    after = termios.tcgetattr(slave)
    os.close(slave)
    os.close(master)
    print(f"caller typed: {keys!r}")
    print(f"caller saw:   {seen!r}")
    print("terminal modes: " + ("as before" if after == before else "CHANGED"))
    print(f"exit code: {code}")
    ok = code == 0 and typed and seen.endswith(greeting + keys) and after == before
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
