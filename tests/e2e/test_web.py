"""The web files of ZENTU_WEB: each page read by an HTML5 parser (and a
browser) shows what a terminal shows of its ANSI bulletin, cell for cell;
each JSON document follows the installed schema and holds the rows of its
plain bulletin."""
import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import bulletin_expect as be
import harness

try:
    import html5lib
except ImportError:
    # Debian's python3-html5lib, for another python3 of the same version.
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        import html5lib
    except ImportError:
        html5lib = None

SCHEMA = os.path.join(os.path.dirname(__file__), "..", "..", "share", "standings.schema.json")

# The CGA colours as a terminal shows them: the 8 of SGR 30 to 37 (40 to 47
# for a background), then the same made bright (SGR 1).
CGA = ["000000", "aa0000", "00aa00", "aa5500", "0000aa", "aa00aa", "00aaaa", "aaaaaa",
       "555555", "ff5555", "55ff55", "ffff55", "5555ff", "ff55ff", "55ffff", "ffffff"]

PAGES = {"info.html": "info_ansi", "ranks.html": "ranks_ansi", "fame.html": "fame_ansi"}

# A name with the characters HTML and JSON read, and code page 437 bytes
# above 127 (u umlaut, sharp s, a full block, the house of 0x7F).
MARKUP_NAME = b'<i>&"\x81\xe1\xdb\x7f'
RANKS = b"".join(p + b"\r\n" + n + b"\r\n" for p, n in (
    (b"190", MARKUP_NAME), (b"40000", b"Bo\x01Ek"), (b"45", b"Cy Young"),
    (b"9", b"V" * 22), (b"12x", b"Dee")))


def char_of(byte):
    """A byte as the page shows it: code page 437, 0x7F as U+2302, control
    bytes as "?" (as a bulletin shows them)."""
    if byte == 0x7F:
        return "\u2302"
    if byte < 32:
        return "?"
    return bytes([byte]).decode("cp437")


def terminal_cells(data):
    """What a terminal shows of an ANSI bulletin (DOS text): per line, the
    cells up to the last one written, each (character, foreground,
    background) as colours. The terminal's state (colours, brightness)
    lasts from line to line; a cursor move leaves its cells blank on the
    default colours."""
    lines = []
    fg, bg, bright = 7, 0, False
    for text in data.split(b"\r\n"):
        cells = {}
        col = 0
        i = 0
        while i < len(text):
            b = text[i]
            if b == 0x1B and i + 1 < len(text) and text[i + 1:i + 2] == b"[":
                m = re.match(rb"\x1b\[([0-9;]*)([@-~])", text[i:])
                params = [int(p) if p else 0 for p in m.group(1).split(b";")]
                if m.group(2) == b"m":
                    for p in params:
                        if p == 0:
                            fg, bg, bright = 7, 0, False
                        elif p == 1:
                            bright = True
                        elif 30 <= p <= 37:
                            fg = p - 30
                        elif 40 <= p <= 47:
                            bg = p - 40
                elif m.group(2) == b"C":
                    col = min(col + (params[0] or 1), 79)
                i += len(m.group(0))
                continue
            if b == 0x0D:
                col = 0
            else:
                if col == 80:
                    lines.append(row_of(cells))
                    cells, col = {}, 0
                cells[col] = (char_of(b), CGA[fg + (8 if bright else 0)], CGA[bg])
                col += 1
            i += 1
        lines.append(row_of(cells))
    if lines and not lines[-1]:
        lines.pop()
    return lines


def row_of(cells):
    width = max(cells) + 1 if cells else 0
    return [cells.get(c, (" ", CGA[7], CGA[0])) for c in range(width)]


# The Updated line's stamp, "Www Mmm dd hh:mm:ss yyyy".
UPDATED_STAMP = r"[A-Z][a-z]{2} [A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d \d{4}"


def page_cells(tc, html):
    """The cells of the page's <pre> as an HTML5 parser reads them, each
    element's classes turned into colours by the page's own style sheet."""
    doc = html5lib.parse(html, treebuilder="etree", namespaceHTMLElements=False)
    style = doc.find(".//style").text
    colours = {}
    for kind, n, prop, value in re.findall(r"\.([fb])(\d+)\{(color|background):#([0-9a-f]{3})\}",
                                           style):
        colours[kind + n] = "".join(ch * 2 for ch in value)
    default = re.search(r"pre\{[^}]*;color:#([0-9a-f]{3});background:#([0-9a-f]{3})\}", style)
    tc.assertIsNotNone(default, style)
    base = tuple("".join(ch * 2 for ch in v) for v in default.groups())
    pre = doc.find(".//pre")
    pieces = [(pre.text or "", base)]
    for span in pre:
        tc.assertEqual(span.tag, "i")
        fg, bg = base
        for cls in span.get("class", "").split():
            if cls.startswith("f"):
                fg = colours[cls]
            else:
                bg = colours[cls]
        pieces.append((span.text or "", (fg, bg)))
        pieces.append((span.tail or "", base))
    lines = [[]]
    for text, (fg, bg) in pieces:
        for ch in text:
            if ch == "\n":
                lines.append([])
            else:
                lines[-1].append((ch, fg, bg))
    if not lines[-1]:
        lines.pop()
    return doc, lines


def validate(tc, value, schema, root, where="$"):
    """The subset of JSON Schema that standings.schema.json uses."""
    if "$ref" in schema:
        name = schema["$ref"].split("/")[-1]
        schema = root["$defs"][name]
    types = {"object": dict, "array": list, "string": str}
    if "type" in schema:
        if schema["type"] == "integer":
            tc.assertTrue(isinstance(value, int) and not isinstance(value, bool), where)
        else:
            tc.assertIsInstance(value, types[schema["type"]], where)
    if "const" in schema:
        tc.assertEqual(value, schema["const"], where)
    if "enum" in schema:
        tc.assertIn(value, schema["enum"], where)
    if "pattern" in schema:
        tc.assertRegex(value, schema["pattern"], where)
    if "minimum" in schema:
        tc.assertGreaterEqual(value, schema["minimum"], where)
    if "maximum" in schema:
        tc.assertLessEqual(value, schema["maximum"], where)
    for key in schema.get("required", []):
        tc.assertIn(key, value, where)
    props = schema.get("properties", {})
    if isinstance(value, dict):
        for key, v in value.items():
            if key in props:
                validate(tc, v, props[key], root, f"{where}.{key}")
            elif schema.get("additionalProperties") is False:
                tc.fail(f"{where}: {key} is not allowed")
    if "items" in schema:
        for i, item in enumerate(value):
            validate(tc, item, schema["items"], root, f"{where}[{i}]")
    if "oneOf" in schema:
        passed = 0
        for branch in schema["oneOf"]:
            try:
                validate(tc, value, branch, root, where)
                passed += 1
            except AssertionError:
                pass
        tc.assertEqual(passed, 1, f"{where}: not exactly one of oneOf")


def stamp_of_iso(iso):
    """An ISO 8601 instant as the Updated line shows it, in its own offset."""
    return datetime.datetime.fromisoformat(iso).strftime(be.STAMP_FORMAT)


@unittest.skipIf(html5lib is None, "html5lib is not installed (Debian: python3-html5lib)")
class WebFiles(unittest.TestCase):
    def setUp(self):
        self.board = be.Board()
        self.addCleanup(self.board.close)
        self.box = self.board.box
        self.box.mkdir("C", "WWW")
        self.web = self.box.path("C", "WWW")
        self.log = os.path.join(self.box.root, "zentu.log")
        with open(SCHEMA, encoding="utf-8") as f:
            self.schema = json.load(f)

    def run_board(self, web=None):
        env = {"TZ": "UTC", "ZENTU_WEB": self.box.spelled(web or self.web),
               "ZENTU_LOG": self.box.spelled(self.log)}
        return self.box.run(be.GAME_ARGS, env=env)

    def read_web(self, name):
        with open(os.path.join(self.web, name), "rb") as f:
            return f.read()

    def document(self, name):
        doc = json.loads(self.read_web(name).decode("utf-8"))
        validate(self, doc, self.schema, self.schema)
        return doc

    def log_text(self):
        with open(self.log, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def assertPageShows(self, page, ansi):
        doc, cells = page_cells(self, self.read_web(page))
        self.assertEqual(doc.get("lang"), "en")
        expected = terminal_cells(ansi)
        self.assertEqual(len(cells), len(expected))
        for n, (got, want) in enumerate(zip(cells, expected), 1):
            self.assertEqual(got, want, f"{page} line {n}")
        return doc

    def assertRowsOfPlain(self, doc, plain):
        """The document's rows are the plain bulletin's, field for field."""
        lines = plain.split(b"\r\n")
        top = lines.index(be.PLAIN_FRAME["TABLE_RULE"][:-1].encode("cp437"))
        rows = lines[top + 1:top + 1 + len(doc["rows"])]
        self.assertEqual(lines[top + 1 + len(doc["rows"])],
                         be.PLAIN_FRAME["SEPARATOR"][:-1].encode("cp437"))
        for row, got in zip(rows, doc["rows"]):
            text = "".join(char_of(b) for b in row)
            self.assertEqual(str(got["position"]), text[4:7].rstrip())
            self.assertEqual(got["name"].ljust(23), text[9:32])
            self.assertEqual(got["points_text"].ljust(6), text[36:42])
            self.assertEqual(got["rank"].ljust(24), text[46:70])
            self.assertEqual(got["points_value"], be.decimal_value(got["points_text"]))
        stamp = plain[plain.index(b"Updated:") + 10:][:24].decode("ascii")
        self.assertEqual(stamp_of_iso(doc["updated"]), stamp)

    def test_pages_and_documents_show_the_bulletins(self):
        self.board.config()
        self.board.all_sources(ranks=RANKS)
        run = self.run_board()
        self.assertEqual(run.code, 0, run.stdout + self.log_text().encode())
        for page, ansi in PAGES.items():
            with self.subTest(page=page):
                doc = self.assertPageShows(page, self.board.read(be.DEFAULT_FILES[ansi]))
                self.assertEqual(doc.find(".//title").text.split(" - ")[0], "Sample Board")
                self.assertIsNone(doc.find(".//script"))
                self.assertEqual([e for e in doc.iter() if e.get("src") or e.get("href")], [])
        for name, plain in (("ranks.json", "ranks_plain"), ("fame.json", "fame_plain")):
            with self.subTest(document=name):
                doc = self.document(name)
                self.assertEqual(doc["bbs"], "Sample Board")
                self.assertEqual(doc["kind"], name.split(".")[0])
                data = self.board.read("KDV/" + ("winners.kdv" if name == "ranks.json"
                                                 else "winners.top"))
                self.assertEqual(len(doc["rows"]), len(be.standings_records(data)))
                self.assertRowsOfPlain(doc, self.board.read(be.DEFAULT_FILES[plain]))
        info = self.document("info.json")
        settings = self.board.settings()
        plain_info = self.board.read(be.DEFAULT_FILES["info_plain"]).decode("cp437")
        self.assertEqual([s["key"] for s in info["settings"]], [s[0] for s in be.SETTINGS])
        for s in info["settings"]:
            self.assertEqual(s["value"], settings[s["key"]].rstrip(" "))
            self.assertIn(re.split(r": | - | before ", s["label"])[-1], plain_info)
        # The markup name: escaped in both files, and right once read.
        markup = MARKUP_NAME.decode("cp437").replace("\x7f", "\u2302")
        ranks_html = self.read_web("ranks.html").decode("utf-8")
        self.assertNotIn("<i>", ranks_html)
        self.assertIn("&lt;i&gt;&amp;", ranks_html)
        self.assertNotIn(b"<i>", self.read_web("ranks.json"))
        self.assertEqual(self.document("ranks.json")["rows"][0]["name"], markup)
        self.assertEqual(self.document("ranks.json")["rows"][1]["points_value"], 32767)
        log = self.log_text()
        self.assertIn("web: directory ", log)
        for name in ("info.html", "info.json", "ranks.html", "ranks.json", "fame.html",
                     "fame.json"):
            self.assertRegex(log, rf"web {name}: written .*{name}, \d+ bytes")

    def test_a_browser_renders_the_text_of_each_bulletin(self):
        chromium = shutil.which("chromium")
        if chromium is None:
            self.skipTest("chromium is not installed")
        self.board.config()
        self.board.all_sources(ranks=RANKS)
        self.assertEqual(self.run_board().code, 0)
        profile = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, profile, True)
        for page, ansi in PAGES.items():
            with self.subTest(page=page):
                url = "file://" + os.path.realpath(os.path.join(self.web, page))
                try:
                    p = subprocess.run(
                        [chromium, "--headless", "--no-sandbox", "--disable-gpu",
                         "--no-first-run", f"--user-data-dir={profile}", "--dump-dom", url],
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE, timeout=90)
                except subprocess.TimeoutExpired:
                    self.skipTest("chromium did not end within 90 seconds")
                if p.returncode != 0 or b"<pre" not in p.stdout:
                    self.skipTest(f"chromium cannot start here: {p.stderr[-300:]!r}")
                dom = html5lib.parse(p.stdout, treebuilder="etree", namespaceHTMLElements=False)
                shown = "".join(dom.find(".//pre").itertext()).strip("\n").split("\n")
                want = ["".join(c[0] for c in line)
                        for line in terminal_cells(self.board.read(be.DEFAULT_FILES[ansi]))]
                self.assertEqual(shown, want)

    def test_written_when_both_bulletins_are_switched_off(self):
        cfg = self.board.config_with(line_6="NO", line_7="no ranks")
        self.board.source("winners.kdv", RANKS)
        run = self.run_board()
        self.assertEqual(run.code, 0, run.stdout)
        self.assertFalse(self.board.exists(be.DEFAULT_FILES["ranks_ansi"]))
        doc = self.document("ranks.json")
        # The page is the ANSI bulletin that would have been written then.
        lines = be.standings_bulletin(be.ANSI, be.KIND_RANKS, cfg, RANKS, "")
        ansi = be.to_dos("".join(lines)).replace(be.STAMP_MARK.encode("cp437"),
                                                  stamp_of_iso(doc["updated"]).encode())
        self.assertPageShows("ranks.html", ansi)
        records = be.standings_records(RANKS)
        self.assertEqual([(r["points_text"], r["name"]) for r in doc["rows"]],
                         [(be.shown(p), be.shown(n).replace("\x7f", "\u2302"))
                          for p, n in records])
        self.assertFalse(os.path.exists(os.path.join(self.web, "info.json")))

    def test_a_failure_in_dir_leaves_the_bulletins_rebuilt_and_exits_4(self):
        self.board.config()
        for case, make in (("DIR is a file", "file"), ("a page cannot be replaced", "dir")):
            with self.subTest(case=case):
                web = self.web
                if make == "file":
                    web = os.path.join(self.box.root, "not-a-dir")
                    with open(web, "w") as f:
                        f.write("x")
                else:
                    os.mkdir(os.path.join(self.web, "ranks.html"))
                if os.path.exists(self.log):
                    os.remove(self.log)
                self.board.all_sources()
                t0 = harness.start_second()
                run = self.run_board(web)
                r = be.Run(run, t0, int(time.time()) + 1)
                self.assertEqual(run.code, harness.FAILED, run.stdout)
                for output in ("ranks_ansi", "ranks_plain", "info_ansi", "fame_plain"):
                    be.assert_bulletin(self, self.board.read(be.DEFAULT_FILES[output]),
                                       self.board.expected(output), r)
                log = self.log_text()
                if make == "file":
                    self.assertIn("names no directory", log)
                    self.assertRegex(log, r"web ranks\.html: failed, ZENTU_WEB .*not-a-dir: ")
                else:
                    self.assertRegex(log, r"web ranks\.html: failed, .*ranks\.html: ")
                    self.document("ranks.json")
                    self.assertRegex(log, r"web ranks\.json: written ")
                self.assertIn("exit: code 4", log)

    @unittest.skipIf(harness.WINE, "symbolic links and their owners are POSIX")
    def test_dir_through_a_link_of_another_account_is_not_followed(self):
        if os.geteuid() != 0:
            self.skipTest("giving a link another owner needs root")
        self.board.config()
        self.board.all_sources()
        link = os.path.join(self.box.root, "www-link")
        os.symlink(self.web, link)
        os.lchown(link, 65534, 65534)
        run = self.run_board(link)
        self.assertEqual(run.code, harness.FAILED, run.stdout)
        self.assertEqual(os.listdir(self.web), [])
        self.assertIn("names no directory", self.log_text())
        # The same link as the running user's is followed.
        os.lchown(link, 0, 0)
        self.assertEqual(self.run_board(link).code, 0)
        self.assertIn("ranks.html", os.listdir(self.web))

    @unittest.skipIf(harness.WINE, "file modes are POSIX")
    def test_a_new_file_takes_0666_less_the_umask(self):
        self.board.config()
        self.board.all_sources()
        old = os.umask(0o027)
        try:
            self.assertEqual(self.run_board().code, 0)
        finally:
            os.umask(old)
        for name in ("ranks.html", "ranks.json", "info.html"):
            self.assertEqual(os.stat(os.path.join(self.web, name)).st_mode & 0o777, 0o640, name)

    def test_many_nodes_at_once_leave_whole_files(self):
        self.board.config()
        self.board.all_sources(ranks=RANKS)
        codes = []
        env = {"TZ": "UTC", "ZENTU_WEB": self.box.spelled(self.web)}

        def node():
            codes.append(self.box.run(be.GAME_ARGS, env=env, timeout=120).code)
        threads = [threading.Thread(target=node) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(180)
        self.assertEqual(codes, [0] * 4)
        self.assertEqual(len(self.document("ranks.json")["rows"]), 5)
        # Each file is one run's, whole; the last page and the last bulletin
        # may be of runs a second apart, so the page is held to the bulletin
        # with the page's own Updated stamp in it.
        _doc, cells = page_cells(self, self.read_web("ranks.html"))
        text = "\n".join("".join(ch for ch, _fg, _bg in line) for line in cells)
        stamp = re.search(UPDATED_STAMP, text).group(0)
        ansi = re.sub(UPDATED_STAMP.encode(), stamp.encode(),
                      self.board.read(be.DEFAULT_FILES["ranks_ansi"]), count=1)
        self.assertPageShows("ranks.html", ansi)
        self.assertEqual(sorted(os.listdir(self.web)),
                         sorted(["info.html", "info.json", "ranks.html", "ranks.json",
                                 "fame.html", "fame.json"]))

    def test_check_reports_dir_and_each_file(self):
        self.board.config()
        os.mkdir(os.path.join(self.web, "fame.json"))
        run = self.box.run(["--check"] + be.GAME_ARGS,
                           env={"ZENTU_WEB": self.box.spelled(self.web)})
        out = run.stdout.decode("utf-8", "replace")
        self.assertRegex(out, r"ZENTU_WEB: .*WWW, directory writable\n")
        for name in ("info.html", "info.json", "ranks.html", "ranks.json", "fame.html"):
            self.assertRegex(out, rf"  {name} -> .*{name}, no file yet\n")
        self.assertRegex(out, r"  fame\.json -> .*fame\.json, cannot be replaced\n")
        self.assertRegex(out, r"PROBLEM: web file .*fame\.json cannot be replaced: ")


if __name__ == "__main__":
    unittest.main()
