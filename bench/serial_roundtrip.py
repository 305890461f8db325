#!/usr/bin/env python3
"""A keystroke's round trip through zentu's serial relay, against the same
echo with the measuring end connected to DOSBox directly.

Both ways DOSBox runs the DOS stand-in (STANDIN.COM) in its serial mode,
which echoes every byte it reads on COM1. Directly: this script listens on
loopback, writes the same DOSBox configuration zentu writes, starts DOSBox
and times each byte sent on the connection until its echo comes back; once
more with DOSBox's default txdelay, for comparison.
Through zentu: zentu is started with {serial} in ZENTU_RUNNER and its
standard input and output on pipes; each byte is written to its input and
timed until the echo arrives on its output. One keystroke at a time, the
next one only after the echo.

Usage: serial_roundtrip.py ZENTU STANDIN.COM [KEYSTROKES]
Prints Markdown lines, then a last line "RESULT median_ratio p99_direct_ms
p99_zentu_ms".
"""
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

KEY = b"~"  # ends the stand-in's echo; never among the keystrokes
GREETING = b"READY\r\n"
KEYSTROKES = bytes(range(ord("a"), ord("z") + 1))
# The configuration zentu writes, and the same line with DOSBox's default
# txdelay (12 ms), reported beside it.
CONFIG = ("[serial]\nserial1=nullmodem server:127.0.0.1 port:{} transparent:1 usedtr:1 "
          "txdelay:1\n")
CONFIG_DEFAULT_DELAY = "[serial]\nserial1=nullmodem server:127.0.0.1 port:{} transparent:1 usedtr:1\n"
RUNNER = ('dosbox -conf {serial} -noconsole -c "mount c \\"{dir}\\"" -c c: '
          '-c "{program}" -c exit')


def board(tmp, standin):
    kdv = os.path.join(tmp, "c", "KDV")
    os.makedirs(kdv)
    os.makedirs(os.path.join(tmp, "c", "NODE"))
    os.makedirs(os.path.join(tmp, "home"))
    shutil.copy(standin, os.path.join(kdv, "KDV.COM"))
    with open(os.path.join(kdv, "SERIAL.CTL"), "wb") as f:
        f.write(KEY + GREETING)
    return kdv


def env_for(tmp):
    return dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                HOME=os.path.join(tmp, "home"), TMPDIR=tmp)


def read_until(read, want, timeout=60):
    seen = b""
    deadline = time.monotonic() + timeout
    while want not in seen:
        if time.monotonic() > deadline:
            raise RuntimeError(f"{want!r} did not come: {seen!r}")
        data = read()
        if not data:
            raise RuntimeError(f"the line ended before {want!r}: {seen!r}")
        seen += data
    return seen


def round_trips(send, read, count):
    """Seconds per keystroke, one at a time."""
    times = []
    for i in range(count):
        key = KEYSTROKES[i % len(KEYSTROKES)]
        t0 = time.perf_counter()
        send(bytes([key]))
        got = read()
        while len(got) < 1:
            got += read()
        times.append(time.perf_counter() - t0)
        if got != bytes([key]):
            raise RuntimeError(f"echo {got!r} for {bytes([key])!r}")
    return times


def direct(tmp, kdv, count, config=CONFIG):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    conf = os.path.join(tmp, "direct.conf")
    with open(conf, "w") as f:
        f.write(config.format(listener.getsockname()[1]))
    argv = ["dosbox", "-conf", conf, "-noconsole", "-c", f'mount c "{kdv}"',
            "-c", "c:", "-c", "KDV.COM", "-c", "exit"]
    proc = subprocess.Popen(argv, env=env_for(tmp), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    listener.settimeout(60)
    conn, _ = listener.accept()
    listener.close()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    read = lambda: conn.recv(4096)
    read_until(read, GREETING)
    times = round_trips(conn.sendall, read, count)
    conn.sendall(KEY)
    proc.wait(timeout=60)
    conn.close()
    return times


def through_zentu(tmp, zentu, count):
    env = env_for(tmp)
    env.update({"ZENTU_DRIVES": "C=" + os.path.join(tmp, "c"), "ZENTU_RUNNER": RUNNER})
    env.pop("ZENTU_LOG", None)
    proc = subprocess.Popen([zentu, "C:\\KDV\\KDV", "/C", "38400", "1", "60", "Ann", "Lee", "x"],
                            cwd=os.path.join(tmp, "c", "NODE"), env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
    out = proc.stdout.fileno()
    inp = proc.stdin.fileno()
    read = lambda: os.read(out, 4096)
    send = lambda b: os.write(inp, b)
    read_until(read, GREETING)
    times = round_trips(send, read, count)
    send(KEY)
    proc.stdout.read()
    proc.stdin.close()
    proc.wait(timeout=60)
    return times


def p99(times):
    return sorted(times)[max(0, int(len(times) * 0.99) - 1)]


def ms(seconds):
    return f"{seconds * 1000:.3f} ms"


def main():
    zentu, standin = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    with tempfile.TemporaryDirectory(prefix="zentu-serial-bench.") as tmp:
        kdv = board(tmp, standin)
        d = direct(tmp, kdv, count)
        z = through_zentu(tmp, zentu, count)
        d12 = direct(tmp, kdv, count, CONFIG_DEFAULT_DELAY)
    md, mz = statistics.median(d), statistics.median(z)
    ratio = mz / md
    print(f"| way ({count} keystrokes, one at a time) | median | p99 | max |")
    print("|---|---|---|---|")
    print(f"| connected to DOSBox directly, txdelay:1 | {ms(md)} | {ms(p99(d))} | {ms(max(d))} |")
    print(f"| through zentu's relay (pipes), its configuration (txdelay:1) | {ms(mz)} | "
          f"{ms(p99(z))} | {ms(max(z))} |")
    print(f"| connected to DOSBox directly, its default txdelay (not a target) | "
          f"{ms(statistics.median(d12))} | {ms(p99(d12))} | {ms(max(d12))} |")
    print("")
    print(f"RESULT {ratio:.3f} {p99(d) * 1000:.3f} {p99(z) * 1000:.3f}")


if __name__ == "__main__":
    main()
