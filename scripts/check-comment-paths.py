#!/usr/bin/env python3
"""Checks that every source file a comment names exists: a name such as
`walk.cpp` or `platform/posix/walk.hpp` in a // or /* */ comment of a C++
file, or in a # comment of a script or CMake file, is found in the tree
(by its path from the tree, from src/ or from the commenting file's
folder, or, for a bare name, anywhere in the tree).
Usage: check-comment-paths.py SOURCE_DIR"""
import pathlib
import re
import sys

NAME = re.compile(r"(?<![\w./-])((?:[\w.-]+/)*[\w-]+\.(?:cpp|hpp|py|cmake|sh|asm))\b")
CPP_COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
HASH_COMMENT = re.compile(r"(?m)^\s*#(?!include|pragma|define|if|endif|else|elif|undef)[^\n]*")
ROOTS = ["src", "tests", "demo", "bench", "scripts", "cmake", "packaging"]


def comments(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    if path.suffix in (".cpp", ".hpp", ".c", ".h"):
        return CPP_COMMENT.findall(text)
    return HASH_COMMENT.findall(text)


def main():
    top = pathlib.Path(sys.argv[1])
    files = [p for r in ROOTS for p in (top / r).rglob("*") if p.is_file()]
    files += [top / "CMakeLists.txt", top / "Makefile"]
    names = {p.name for p in files}
    missing = []
    for path in sorted(files):
        if path.suffix not in (".cpp", ".hpp", ".c", ".h", ".py", ".sh", ".cmake") and \
                path.name not in ("CMakeLists.txt", "Makefile"):
            continue
        for comment in comments(path):
            for name in NAME.findall(comment):
                if "/" in name:
                    found = any((base / name).exists()
                                for base in (top, top / "src", path.parent))
                else:
                    found = name in names
                if not found:
                    missing.append(f"{path.relative_to(top)}: names {name}, which is not in the tree")
    for line in missing:
        print(line)
    if missing:
        print(f"check-comment-paths: {len(missing)} name(s) of files that are not there")
        return 1
    print("check-comment-paths: every file a comment names is in the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
