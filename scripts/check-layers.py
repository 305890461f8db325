#!/usr/bin/env python3
"""Checks that each file under src/ includes only its own layer and those
below it (text, platform, config, bulletins, run), that a host's folder under
platform/ is included only from that folder and from the tests, and that no
step of the run includes the run's end. Tests (*_test.cpp and the headers
only tests use) may include anything. Usage: check-layers.py SOURCE_DIR"""
import pathlib
import re
import sys

LAYERS = ["text", "platform", "config", "bulletins", "run"]
HOSTS = ["posix", "win32", "fake"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# The files of run/ that may know how a run ends: the end itself, the
# sequence that calls it, the mains and the set-up report's entry.
RUN_END_USERS = {"run_end.cpp", "run_sequence.cpp", "main.cpp", "win32_main.cpp",
                 "check_report.cpp"}
# The files outside a host's folder that choose a host: the mains, and the
# tests' run over the fake host.
HOST_CHOOSERS = {"run/main.cpp": "posix", "run/win32_main.cpp": "win32", "run/fake_run.hpp": "fake"}


def is_test(path):
    return path.name.endswith("_test.cpp") or "test" in path.stem.split("_")


def problems(src):
    for path in sorted(src.rglob("*.[ch]pp")):
        rel = path.relative_to(src)
        if is_test(path) or rel.parts[0] not in LAYERS:
            continue
        layer = LAYERS.index(rel.parts[0])
        host = rel.parts[1] if rel.parts[0] == "platform" and len(rel.parts) > 2 else None
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            parts = pathlib.PurePosixPath(target).parts
            if not parts or parts[0] not in LAYERS:
                continue
            if LAYERS.index(parts[0]) > layer:
                yield f"{rel}: includes {target}, a layer above {rel.parts[0]}/"
            if parts[0] == "platform" and len(parts) > 2 and parts[1] in HOSTS:
                if host != parts[1] and HOST_CHOOSERS.get(rel.as_posix()) != parts[1]:
                    yield f"{rel}: includes {target}, another host's file"
            if (target == "run/run_end.hpp" and rel.parts[0] == "run"
                    and rel.name not in RUN_END_USERS):
                yield f"{rel}: includes {target}, the run's end, from a step"


def main():
    src = pathlib.Path(sys.argv[1]) / "src"
    found = list(problems(src))
    for line in found:
        print(line)
    if found:
        print(f"check-layers: {len(found)} include(s) out of their layer")
        return 1
    print("check-layers: every include is of its own layer or one below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
