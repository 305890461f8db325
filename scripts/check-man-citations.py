#!/usr/bin/env python3
"""Checks that every citation of a section of the manual names a section
that page holds. The pages are man/zentu.1, man/zentu.cfg.5 and
man/zentu-sysop.7; a page's sections are its .SH and .SS headings and the
tags of its .TP paragraphs that are one bold line (such as "Trusted
programs" in HARDENING).

Citations are looked for in the pages themselves, as roff
(".BR zentu\\-sysop (7)," and on the next line ".BR LOG );"), and in every
other text file of the tree, as text ("zentu-sysop(7), LOG", the section's
words in capitals, possibly across a line end). In a page, a bare "see
NAME" (a line ending in "see" followed by ".B NAME" or ".BR NAME ...") must
name a section of that page.
Usage: check-man-citations.py SOURCE_DIR"""
import pathlib
import re
import sys

PAGES = {"zentu(1)": "man/zentu.1", "zentu.cfg(5)": "man/zentu.cfg.5",
         "zentu-sysop(7)": "man/zentu-sysop.7"}
ROOTS = ["src", "tests", "demo", "bench", "scripts", "cmake", "packaging", "share", "man"]
TOP_FILES = ["README.md", "HACKING.md", "ARCHITECTURE.md", "NEWS", "CMakeLists.txt", "Makefile"]
TEXT = re.compile(r"\b(zentu(?:\.cfg|-sysop)?\([157]\))(?:'s)?,?[ \t\n]+(?://|#)?[ \t]*\"?"
                  r"([A-Z][A-Z0-9.]+(?:[ \t]*\n?[ \t]*(?://|#)?[ \t]*[A-Z][A-Z0-9.]+)*)")
ROFF_CITE = re.compile(r"^\.BR (zentu(?:\.cfg|\\-sysop)?) \(([157])\),$")
ROFF_NAME = re.compile(r"^\.BR? (\"([^\"]+)\"|(\S+))")


def roff_name(line):
    match = ROFF_NAME.match(line)
    if not match:
        return None
    return match.group(2) if match.group(2) is not None else match.group(3)


def sections(lines):
    found = set()
    for i, line in enumerate(lines):
        if line.startswith((".SH ", ".SS ")):
            found.add(line[4:].strip().strip('"'))
        elif line == ".TP" and i + 1 < len(lines) and lines[i + 1].startswith(".B "):
            found.add(lines[i + 1][3:].strip().strip('"'))
    return found


def main():
    top = pathlib.Path(sys.argv[1])
    lines = {page: (top / path).read_text(encoding="utf-8").split("\n")
             for page, path in PAGES.items()}
    held = {page: sections(text) for page, text in lines.items()}
    problems = []
    count = 0

    for page, text in lines.items():
        where = PAGES[page]
        for i, line in enumerate(text[:-1]):
            cite = ROFF_CITE.match(line)
            name = roff_name(text[i + 1])
            if cite:
                count += 1
                cited = cite.group(1).replace("\\-", "-") + "(" + cite.group(2) + ")"
                if name and name.isupper() and name not in held[cited]:
                    problems.append(f"{where}:{i + 2}: {cited}, {name}: {cited} has no such section")
            elif line.rstrip().endswith("see") and name and name.isupper() \
                    and any(name in held[p] for p in held) and name not in held[page]:
                problems.append(f"{where}:{i + 2}: see {name}: no section of {page}; "
                                f"cite the page that holds it")

    files = [p for r in ROOTS for p in (top / r).rglob("*") if p.is_file()]
    files += [top / name for name in TOP_FILES if (top / name).is_file()]
    for path in sorted(files):
        if path.suffix in (".1", ".5", ".7"):
            continue
        try:
            text = path.read_text(encoding="utf-8")
        except (UnicodeDecodeError, OSError):
            continue
        for match in TEXT.finditer(text):
            count += 1
            page = match.group(1)
            words = re.sub(r"[ \t]*\n[ \t]*(?:(?://|#)[ \t]*)?", " ", match.group(2))
            words = words.rstrip(".")
            # The longest run of its words that names a section; none: the first word.
            names = [" ".join(words.split()[:n]) for n in range(len(words.split()), 0, -1)]
            if not any(name in held[page] for name in names):
                number = text.count("\n", 0, match.start()) + 1
                problems.append(f"{path.relative_to(top)}:{number}: {page}, {words}: "
                                f"{page} has no such section")

    for line in problems:
        print(line)
    if problems:
        print(f"check-man-citations: {len(problems)} citation(s) of a section the page lacks")
        return 1
    print(f"check-man-citations: {count} citations, each of a section the page cited holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
