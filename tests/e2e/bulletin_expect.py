"""Expected bulletin and note files for the end-to-end tests.

Everything here is written from the documented bulletin layout: the template
lines of the frame, the information body and the standings rows as texts, the
value places and row fields by column, the rank titles, the order of header
and footer lines per kind, and the way the configuration, "kdv.cfg" and the
standings files are read.  Nothing is taken from the program or its output.

Template lines are Python texts of code page 437 characters ("\x1b" is the
escape character); a column is an index into such a text, which is the byte
offset once encoded.  Files are DOS text: every "\n" goes out as CR LF.

The second half is a small fixture around harness.Sandbox: a board with the
game installed at C:\\KDV\\KDV, its configuration and sources, and a run of
the program in the command-line form.
"""
import calendar
import os
import time

import harness

NOTICE_TEXT = "(c) 2026 The Zentu developers - free software under MIT terms"

ANSI = "ansi"
PLAIN = "plain"
VERSIONS = (ANSI, PLAIN)

KIND_RANKS = 1
KIND_INFORMATION = 2
KIND_HALL_OF_FAME = 3

# ---------------------------------------------------------------------------
# Frame template lines.  The ANSI ones carry their stored length in bytes.
# ---------------------------------------------------------------------------

ANSI_FRAME = {
    "TOP": ("\x1b[0;31m┌─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┐\n",
        83),
    "TITLE_RULE": ("├─\x1b[1m┼─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┼\x1b[0;31m─┤\n",
        87),
    "RANKS_TITLE": ("├─\x1b[1m┤ \x1b[0;31m░░▒▒▓▓\x1b[41m \x1b[1m∙ ∙ ∙ ∙ ∙ \x1b[33mK A R D O V A N C E   R A N K S \x1b[31m∙ ∙ ∙ ∙ ∙ ∙\x1b[0;31m█▓▓▒▒░░ \x1b[1m├\x1b[0;31m─┤\n",
        124),
    "INFO_TITLE": ("├─\x1b[1m┤ \x1b[0;31m░░▒▒▓▓\x1b[1;41m∙ ∙ ∙ \x1b[37mK A R D O V A N C E   I N F O R M A T I O N \x1b[31m∙ ∙ ∙\x1b[0;31m▓▓▒▒░░ \x1b[1m├\x1b[0;31m─┤\n",
        122),
    "FAME_TITLE": ("├─\x1b[1m┤ \x1b[0;31m░░▒▒▓▓\x1b[41m \x1b[1m∙ ∙ ∙ ∙ ∙ ∙ ∙  \x1b[33mH A L L   O F   F A M E  \x1b[31m∙ ∙ ∙ ∙ ∙ ∙ ∙\x1b[0;31m█▓▓▒▒░░ \x1b[1m├\x1b[0;31m─┤\n",
        124),
    "SEPARATOR": ("├─\x1b[1m┼─────────────────────────────────────────────────────────────────────┼\x1b[0;31m─┤\n",
        87),
    "SYSTEM": ("├─\x1b[1m┤  \x1b[0;36mSystem:  \x1b[1;37m                           \x1b[0;36mSysOp:  \x1b[1;37m                       \x1b[31m├\x1b[0;31m─┤\n",
        120),
    "UPDATED": ("├─\x1b[1m┤\x1b[17C\x1b[0;36mUpdated:  \x1b[1;35m                          \x1b[16C\x1b[31m├\x1b[0;31m─┤\n",
        83),
    "TABLE_TOP": ("├─\x1b[1m┤ \x1b[30m───┬─────────────────────────┬────────┬──────────────────────────── \x1b[31m├\x1b[0;31m─┤\n",
        97),
    "CAPTIONS": ("├─\x1b[1m┤    \x1b[30m│\x1b[10C\x1b[36mName\x1b[11C\x1b[30m│ \x1b[36mPoints \x1b[30m│\x1b[11C\x1b[36mRank\x1b[14C\x1b[31m├\x1b[0;31m─┤\n",
        96),
    "TABLE_RULE": ("├─\x1b[1m┤ \x1b[30m───┼─────────────────────────┼────────┼──────────────────────────── \x1b[31m├\x1b[0;31m─┤\n",
        97),
    "EMPTY": ("├─\x1b[1m┤\x1b[69C\x1b[31m├\x1b[0;31m─┤\n",
        28),
    "FOOTER_TITLE": ("├─\x1b[1m┤    \x1b[32mZentu v2.03 \x1b[0;36m- BBS Interface Package for Kardovances         \x1b[5C\x1b[1;31m├\x1b[0;31m─┤\n",
        105),
    "NOTICE": ("├─\x1b[1m┤    \x1b[0;36m" + NOTICE_TEXT +
               "\x1b[4C\x1b[1;31m├\x1b[0;31m─┤\n", 101),
    "FOOTER_RULE": ("├─\x1b[1m┼─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┼\x1b[0;31m─┤\n",
        87),
    "BOTTOM": ("└─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┘\n",
        76),
}

PLAIN_FRAME = {
    "TOP": "┌─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┐\n",
    "TITLE_RULE": "├─┼─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┼─┤\n",
    "RANKS_TITLE": "├─┤ ░░▒▒▓▓ ∙ ∙ ∙ ∙ ∙ K A R D O V A N C E   R A N K S ∙ ∙ ∙ ∙ ∙ ∙█▓▓▒▒░░ ├─┤\n",
    "INFO_TITLE": "├─┤ ░░▒▒▓▓∙ ∙ ∙ K A R D O V A N C E   I N F O R M A T I O N ∙ ∙ ∙▓▓▒▒░░ ├─┤\n",
    "FAME_TITLE": "├─┤ ░░▒▒▓▓ ∙ ∙ ∙ ∙ ∙ ∙ ∙  H A L L   O F   F A M E  ∙ ∙ ∙ ∙ ∙ ∙ ∙█▓▓▒▒░░ ├─┤\n",
    "SEPARATOR": "├─┼─────────────────────────────────────────────────────────────────────┼─┤\n",
    "SYSTEM": "├─┤  System:                             SysOp:                         ├─┤\n",
    "UPDATED": "├─┤                 Updated:                                            ├─┤\n",
    "TABLE_TOP": "├─┤ ───┬─────────────────────────┬────────┬──────────────────────────── ├─┤\n",
    "CAPTIONS": "├─┤    │          Name           │ Points │           Rank              ├─┤\n",
    "TABLE_RULE": "├─┤ ───┼─────────────────────────┼────────┼──────────────────────────── ├─┤\n",
    "EMPTY": "├─┤                                                                     ├─┤\n",
    "FOOTER_TITLE": "├─┤     Zentu v2.03 - BBS Interface Package for Kardovances             ├─┤\n",
    "NOTICE": "├─┤     " + NOTICE_TEXT + "   ├─┤\n",
    "FOOTER_RULE": "├─┼─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┼─┤\n",
    "BOTTOM": "└─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┘\n",
}


# ---------------------------------------------------------------------------
# Information body lines, 17 per version; the ANSI ones with their stored
# length in bytes.
# ---------------------------------------------------------------------------

ANSI_INFO_BODY = [
    ("├─\x1b[1m┤\x1b[10C\x1b[36mNormal Games\x1b[23CTeam Games\x1b[14C\x1b[31m├\x1b[0;31m─┤\n",
     65),
    ("├─\x1b[1m┤  \x1b[0m3 player game: \x1b[1m   \x1b[0mpoint(s)\x1b[11C\x1b[1;33mOne Surviving Partner\x1b[9C\x1b[31m├\x1b[0;31m─┤\n",
     100),
    ("├─\x1b[1m┤  \x1b[0m4 player game: \x1b[1m   \x1b[0mpoint(s)\x1b[14C- Alive:  \x1b[1m2  \x1b[0mpoint(s)\x1b[6C\x1b[1;31m├\x1b[0;31m─┤\n",
     103),
    ("├─\x1b[1m┤  \x1b[0m5 player game: \x1b[1m   \x1b[0mpoint(s)\x1b[14C- Dead:   \x1b[1m1  \x1b[0mpoint(s)\x1b[6C\x1b[1;31m├\x1b[0;31m─┤\n",
     103),
    ("├─\x1b[1m┤  \x1b[0m6 player game: \x1b[1m   \x1b[0mpoint(s)\x1b[11C\x1b[1;33mTwo Surviving Partners\x1b[8C\x1b[31m├\x1b[0;31m─┤\n",
     101),
    ("├─\x1b[1m┤\x1b[42C\x1b[0m- Winner: \x1b[1m   \x1b[0mpoint(s)\x1b[6C\x1b[1;31m├\x1b[0;31m─┤\n",
     67),
    ("├─\x1b[1m┤\x1b[12C\x1b[36mAll Games\x1b[21C\x1b[0m- Other:  \x1b[1m2  \x1b[0mpoint(s)\x1b[6C\x1b[1;31m├\x1b[0;31m─┤\n",
     86),
    ("├─\x1b[1m┤  \x1b[0mEliminating a player: \x1b[1;32m   \x1b[0mpoints\x1b[6C\x1b[1;33mEliminating a Player Points   \x1b[31m├\x1b[0;31m─┤\n",
     112),
    ("├─\x1b[1m┤  \x1b[0mGetting Eliminated:  \x1b[1;32m-   \x1b[0mpoints\x1b[9C- Eliminator: \x1b[1m   \x1b[10C\x1b[31m├\x1b[0;31m─┤\n",
     101),
    ("├─\x1b[1m┤  \x1b[0mSurrendering:\x1b[8C\x1b[1;32m-   \x1b[0mpoints\x1b[9C- Partner:    \x1b[1m   \x1b[10C\x1b[31m├\x1b[0;31m─┤\n",
     97),
    ("├─\x1b[1m┤  \x1b[0mPromotion every\x1b[7C\x1b[1;32m   \x1b[0mpoints\x1b[36C\x1b[1;31m├\x1b[0;31m─┤\n",
     75),
    ("├─\x1b[1m┤  \x1b[30m────────────────────────────────┬───────────────────────────────── \x1b[31m├\x1b[0;31m─┤\n",
     97),
    ("├─\x1b[1m┤  \x1b[0mMax number of games:\x1b[8C\x1b[1;34m    \x1b[30m│ \x1b[36mNumber of days before...\x1b[9C\x1b[31m├\x1b[0;31m─┤\n",
     104),
    ("├─\x1b[1m┤  \x1b[0mMax game time limit (min):  \x1b[1;34m    \x1b[30m│  \x1b[0m- deleting forgotten games: \x1b[1;34m    \x1b[31m├\x1b[0;31m─┤\n",
     119),
    ("├─\x1b[1m┤  \x1b[0mMin hours between turns:    \x1b[1;34m    \x1b[30m│  \x1b[0m- deleting completed games: \x1b[1;34m    \x1b[31m├\x1b[0;31m─┤\n",
     119),
    ("├─\x1b[1m┤  \x1b[0mMax number of games/player: \x1b[1;34m    \x1b[30m│  \x1b[0m- playing partner's turns:  \x1b[1;34m    \x1b[31m├\x1b[0;31m─┤\n",
     119),
    ("├─\x1b[1m┤  \x1b[0mMax countries transfered:   \x1b[1;34m    \x1b[30m│  \x1b[0m- max turns missed:\x1b[9C\x1b[1;34m    \x1b[31m├\x1b[0;31m─┤\n",
     114),
]
PLAIN_INFO_BODY = [
    "├─┤          Normal Games                       Team Games              ├─┤\n",
    "├─┤  3 player game:    point(s)           One Surviving Partner         ├─┤\n",
    "├─┤  4 player game:    point(s)              - Alive:     point(s)      ├─┤\n",
    "├─┤  5 player game:    point(s)              - Dead:      point(s)      ├─┤\n",
    "├─┤  6 player game:    point(s)           Two Surviving Partners        ├─┤\n",
    "├─┤                                          - Winner:    point(s)      ├─┤\n",
    "├─┤            All Games                     - Other:     point(s)      ├─┤\n",
    "├─┤  Eliminating a player:    points      Eliminating a Player Points   ├─┤\n",
    "├─┤  Getting Eliminated:  -   points         - Eliminator:              ├─┤\n",
    "├─┤  Surrendering:        -   points         - Partner:                 ├─┤\n",
    "├─┤  Promotion every          points                                    ├─┤\n",
    "├─┤  ────────────────────────────────┬───────────────────────────────── ├─┤\n",
    "├─┤  Max number of games:            │ Number of days before...         ├─┤\n",
    "├─┤  Max game time limit (min):      │  - deleting forgotten games:     ├─┤\n",
    "├─┤  Min hours between turns:        │  - deleting completed games:     ├─┤\n",
    "├─┤  Max number of games/player:     │  - playing partner's turns:      ├─┤\n",
    "├─┤  Max countries transfered:       │  - max turns missed:             ├─┤\n",
]

# ---------------------------------------------------------------------------
# Standings row templates.
# ---------------------------------------------------------------------------

ANSI_ROW = "├─\x1b[1m┤ \x1b[0;36m   \x1b[1;30m│  \x1b[0m                       \x1b[1;30m│  \x1b[0m      \x1b[1;30m│  \x1b[0m                           \x1b[1;31m├\x1b[0;31m─┤\n"
PLAIN_ROW = "├─┤    │                         │        │                             ├─┤\n"


def _check_templates():
    """Every template as written here has its documented size."""
    for name, (line, size) in ANSI_FRAME.items():
        assert len(line.encode("cp437")) == size, name
    for name, line in PLAIN_FRAME.items():
        assert len(line.encode("cp437")) == 76, name
    for i, (line, size) in enumerate(ANSI_INFO_BODY, 1):
        assert len(line.encode("cp437")) == size, i
    for i, line in enumerate(PLAIN_INFO_BODY, 1):
        assert len(line.encode("cp437")) == 76, i
    assert len(ANSI_ROW.encode("cp437")) == 134
    assert len(PLAIN_ROW.encode("cp437")) == 76
    assert len(NOTICE_TEXT) == 61


_check_templates()


def frame_line(version, name):
    return ANSI_FRAME[name][0] if version == ANSI else PLAIN_FRAME[name]


# ---------------------------------------------------------------------------
# Text field routines, as documented.
# ---------------------------------------------------------------------------

def copy_span(source, start, count):
    if len(source) <= start or count == 0:
        return ""
    return source[start:start + count]


def strip_trailing(text, mark):
    at = text.rfind(mark)
    return text if at < 0 else text[:at]


def copy_until(source, stop):
    at = source.find(stop)
    return source if at < 0 else source[:at]


def overlay_text(target, text, column):
    """text written over target from column; the target keeps its length
    (a row never reaches past its own end)."""
    out = target[:column] + text + target[column + len(text):]
    assert len(out) == len(target)
    return out


def overlay_keep_line_end(target, text, column):
    """Overlay that is confined to the line: it never reaches the line's
    final "\\n", so the line keeps its stored length."""
    room = len(target) - 1 - column
    return overlay_text(target, text[:max(room, 0)], column)


def replace_span(target, replacement, position, length):
    n = len(target)
    if length == 0 or not replacement or position >= n or position + length > n:
        return target
    return target[:position] + replacement + target[position + length:]


def pad_right(text, fill, width):
    return text + fill * (width - len(text)) if len(text) < width else text


# ---------------------------------------------------------------------------
# Reading DOS text files, as the program reads its inputs.
# ---------------------------------------------------------------------------

class DosText:
    """Line reads on a DOS text file: CR LF is one "\\n", a lone CR stays,
    Ctrl-Z ends the data; a read takes at most `limit` characters, its line
    end counted, and gives None when nothing is left."""

    def __init__(self, data):
        if isinstance(data, str):
            data = data.encode("cp437")
        data = data.split(b"\x1a", 1)[0].replace(b"\r\n", b"\n")
        self.text = data.decode("cp437")
        self.pos = 0

    def read(self, limit):
        if self.pos >= len(self.text):
            return None
        end = self.text.find("\n", self.pos, self.pos + limit)
        stop = self.pos + limit if end < 0 else end + 1
        line = self.text[self.pos:stop]
        self.pos += len(line)
        return line


def to_dos(text):
    """Bytes of a text as a DOS text file holds it."""
    return text.replace("\n", "\r\n").encode("cp437")


# ---------------------------------------------------------------------------
# zentu.cfg
# ---------------------------------------------------------------------------

CONFIG_FIELDS = (
    # field, read limit in characters, kept whole with its line end
    ("unused", 49, False),
    ("system_name", 49, False),
    ("sysop_name", 49, False),
    ("note_path", 79, False),
    ("note_text", 79, True),
    ("ranks_plain_path", 79, False),
    ("ranks_ansi_path", 79, False),
    ("info_plain_path", 79, False),
    ("info_ansi_path", 79, False),
    ("fame_plain_path", 79, False),
    ("fame_ansi_path", 79, False),
    ("bulletin_start_text", 79, True),
    ("bulletin_end_text", 79, True),
)


class Config:
    """The configuration values as the program stores them from a file."""

    def __init__(self, data):
        reader = DosText(data)
        for field, limit, whole in CONFIG_FIELDS:
            line = reader.read(limit)
            value = "" if line is None else (line if whole else copy_until(line, "\n"))
            setattr(self, field, value)
        # Values too long for their 30-byte fields are cut.
        self.sysop_name = self.sysop_name[:29]
        body = copy_until(self.note_text, "\n")
        if len(body) >= 29:
            self.note_text = body[:28] + self.note_text[len(body):]


def is_disabled_path(path):
    return path[:2].upper() == "NO"


# ---------------------------------------------------------------------------
# The frame
# ---------------------------------------------------------------------------

# Columns of the writable fields: version -> (system, sysop, stamp)
FIELD_COLUMNS = {ANSI: (32, 81, 36), PLAIN: (14, 49, 30)}

# 24 characters that no bulletin holds; they mark the place of the stamp in
# an expected file until the produced file's stamp is read back.
STAMP_MARK = "\0" * 24
STAMP_FORMAT = "%a %b %d %H:%M:%S %Y"


def system_line(version, cfg):
    system_col, sysop_col, _ = FIELD_COLUMNS[version]
    line = frame_line(version, "SYSTEM")
    line = overlay_keep_line_end(line, cfg.system_name, system_col)
    return overlay_keep_line_end(line, cfg.sysop_name, sysop_col)


def updated_line(version, stamp=STAMP_MARK):
    return overlay_text(frame_line(version, "UPDATED"), stamp, FIELD_COLUMNS[version][2])


def header(version, kind, cfg, stamp=STAMP_MARK):
    names = ["TOP", "TITLE_RULE"]
    if kind != KIND_INFORMATION:
        names.append("RANKS_TITLE")
    if kind == KIND_INFORMATION:
        names.append("INFO_TITLE")
    if kind == KIND_HALL_OF_FAME:
        names.append("FAME_TITLE")
    names.append("SEPARATOR")
    lines = [cfg.bulletin_start_text] + [frame_line(version, n) for n in names]
    lines += [system_line(version, cfg), updated_line(version, stamp)]
    if kind != KIND_INFORMATION:
        lines += [frame_line(version, n) for n in ("TABLE_TOP", "CAPTIONS", "TABLE_RULE")]
    else:
        lines.append(frame_line(version, "EMPTY"))
    return lines


def footer(version, cfg):
    names = ("SEPARATOR", "FOOTER_TITLE", "NOTICE", "FOOTER_RULE", "BOTTOM")
    return [frame_line(version, n) for n in names] + [cfg.bulletin_end_text]


# ---------------------------------------------------------------------------
# kdv.cfg and the information bulletin
# ---------------------------------------------------------------------------

# field, kdv.cfg line, width, body line, ANSI column, plain column; in fill order
SETTINGS = (
    ("max_games", 3, 3, 13, 44, 33),
    ("max_games_per_player", 4, 2, 16, 48, 33),
    ("max_game_minutes", 5, 3, 14, 48, 33),
    ("min_hours_between_turns", 6, 2, 15, 48, 33),
    ("days_delete_completed", 7, 2, 15, 99, 68),
    ("max_countries_transferred", 12, 2, 17, 48, 33),
    ("days_max_turns_missed", 13, 2, 17, 94, 68),
    ("days_delete_forgotten", 15, 2, 14, 99, 68),
    ("points_3_players", 17, 2, 2, 32, 20),
    ("points_4_players", 18, 2, 3, 32, 20),
    ("points_5_players", 19, 2, 4, 32, 20),
    ("points_6_players", 20, 2, 5, 32, 20),
    ("one_survivor_alive", 21, 2, 3, 66, 55),
    ("one_survivor_dead", 22, 2, 4, 66, 55),
    ("two_survivors_winner", 23, 2, 6, 30, 55),
    ("two_survivors_other", 24, 2, 7, 49, 55),
    ("points_eliminating", 25, 2, 8, 42, 27),
    ("team_eliminator_points", 26, 2, 9, 77, 59),
    ("team_partner_points", 27, 2, 10, 73, 59),
    ("points_eliminated", 28, 2, 9, 42, 27),
    ("promotion_step", 29, 2, 11, 39, 27),
    ("days_play_partner_turns", 31, 2, 16, 99, 68),
    ("points_surrendering", 34, 2, 10, 38, 27),
)


def game_settings(data):
    """field -> value, as copied from a kdv.cfg of these bytes (None: no file)."""
    settings = {s[0]: "" for s in SETTINGS}
    if data is None:
        return settings
    reader = DosText(data)
    lines = [reader.read(82) for _ in range(34)]
    for field, number, width, *_ in SETTINGS:
        line = lines[number - 1]
        if line is not None:
            # A value ends at its line end and is padded to its field.
            settings[field] = pad_right(copy_span(copy_until(line, "\n"), 0, width), " ", width)
    return settings


def information_body(version, settings):
    if version == ANSI:
        body = [line for line, _ in ANSI_INFO_BODY]
    else:
        body = list(PLAIN_INFO_BODY)
    for field, _, width, number, ansi_col, plain_col in SETTINGS:
        col = ansi_col if version == ANSI else plain_col
        body[number - 1] = replace_span(body[number - 1], settings[field], col, width)
    return body


def information_bulletin(version, cfg, settings):
    return (header(version, KIND_INFORMATION, cfg) + information_body(version, settings)
            + footer(version, cfg))


# ---------------------------------------------------------------------------
# Standings
# ---------------------------------------------------------------------------

RANK_TITLES = (  # by level, 0 and below is the first
    "Civilian", "Private", "Private First Class", "Lance Corporal", "Corporal",
    "Sergeant", "Staff Sergeant", "Sergeant First Class", "Master Sergeant",
    "Sergeant Major", "Second Lieutenant", "First Lieutenant", "Captian",
    "Major", "Lieutenant Colonel", "Colonel", "Brigadier General",
    "Major General", "Lieutenant General", "Five Star General",
)

# version -> (position, name, points, title) columns
ROW_COLUMNS = {ANSI: (15, 32, 69, 89), PLAIN: (4, 9, 36, 46)}


def decimal_value(text):
    """Leading blanks and tabs, a sign, digits; no digits is 0; the result
    is held to the 16-bit range."""
    i = 0
    while i < len(text) and text[i] in " \t":
        i += 1
    sign = 1
    if i < len(text) and text[i] in "+-":
        sign = -1 if text[i] == "-" else 1
        i += 1
    digits = ""
    while i < len(text) and text[i] in "0123456789":
        digits += text[i]
        i += 1
    value = sign * int(digits) if digits else 0
    return max(-32768, min(32767, value))


def level_of(points_text, step_text):
    step = decimal_value(step_text)
    if step == 0:
        return 0
    points = decimal_value(points_text)
    level = abs(points) // abs(step)
    return level if (points < 0) == (step < 0) else -level


def rank_title(level):
    title = RANK_TITLES[max(0, min(level, 19))]
    return pad_right(copy_span(title, 0, 25), " ", 24)


def row(version, title, name, points, position):
    pos_col, name_col, points_col, title_col = ROW_COLUMNS[version]
    line = ANSI_ROW if version == ANSI else PLAIN_ROW
    digits = str(position)
    if len(digits) <= 3:
        line = overlay_text(line, digits, pos_col)
    line = overlay_text(line, name, name_col)
    line = overlay_text(line, title, title_col)
    line = overlay_text(line, points, points_col)
    if len(digits) > 3:
        # A position too long for its 3 columns takes the field's place whole.
        line = replace_span(line, digits, pos_col, 3)
    return line


MAX_LISTING_ROWS = 1 << 20


def standings_records(data):
    """(points text, name) of every complete record, line ends cut off; a
    line holding a NUL byte ends the listing, and so does its last row."""
    reader = DosText(data)
    records = []
    while len(records) < MAX_LISTING_ROWS:
        points = reader.read(6)
        if points is None or "\0" in points:
            break
        name = reader.read(23)
        if name is None or "\0" in name:
            break
        records.append((strip_trailing(points, "\n"), strip_trailing(name, "\n")))
    return records


def shown(text):
    """A name or points text as a bulletin shows it: control bytes 1 to 31
    as "?"."""
    return "".join("?" if 1 <= ord(c) <= 31 else c for c in text)


def standings_rows(version, data, step_text):
    rows = []
    for position, (points, name) in enumerate(standings_records(data), 1):
        title = rank_title(level_of(points, step_text))
        rows.append(row(version, title, pad_right(shown(name), " ", 23),
                        pad_right(shown(points), " ", 3), position))
    return rows


def standings_bulletin(version, kind, cfg, data, step_text):
    return (header(version, kind, cfg) + standings_rows(version, data, step_text)
            + footer(version, cfg))


# ---------------------------------------------------------------------------
# Comparing a produced bulletin with an expected one
# ---------------------------------------------------------------------------

def first_difference(produced, expected):
    got, want = produced.split(b"\r\n"), expected.split(b"\r\n")
    for i in range(max(len(got), len(want))):
        g = got[i] if i < len(got) else None
        w = want[i] if i < len(want) else None
        if g != w:
            return f"line {i + 1} (CR LF separated):\n  got  {g!r}\n  want {w!r}"
    return "no difference"


def read_stamp(produced, expected, t0, t1):
    """The stamp the produced file holds where the expected one has its mark,
    or an explanation of why there is none that fits the run."""
    at = expected.find(STAMP_MARK.encode("cp437"))
    assert at >= 0, "expected file has no Updated line"
    raw = produced[at:at + 24]
    text = raw.decode("cp437")
    try:
        when = calendar.timegm(time.strptime(text, STAMP_FORMAT))
    except ValueError:
        return None, f"no stamp at byte {at}: {raw!r}"
    if time.strftime(STAMP_FORMAT, time.gmtime(when)) != text:
        return None, f"stamp not in the form Www Mmm dd hh:mm:ss yyyy: {text!r}"
    if not t0 <= when <= t1:
        return None, f"stamp {text!r} outside the run ({t0}..{t1})"
    return raw, ""


def assert_bulletin(tc, produced, lines, run):
    """produced must be the DOS text of lines, the stamp being a time of run."""
    expected = to_dos("".join(lines))
    stamp, why = read_stamp(produced, expected, run.t0, run.t1)
    if stamp is None:
        tc.fail(why + "\n" + first_difference(produced, expected))
    at = expected.find(STAMP_MARK.encode("cp437"))
    expected = expected[:at] + stamp + expected[at + 24:]
    if produced != expected:
        tc.fail(first_difference(produced, expected))


# ---------------------------------------------------------------------------
# Fixture: a board with the game, its configuration and its sources
# ---------------------------------------------------------------------------

GAME_ARGS = ["C:\\KDV\\KDV", "/C", "38400", "1", "60", "John", "Smith"]
ERROR_PATH = b"ERROR!  Incorrect path specified in ZENTU.CFG.\n"

DEFAULT_CONFIG = [
    "Zentu setup for the Kardovance door",
    "Sample Board",
    "Chris Sample",
    "C:\\BBS\\TEXT\\DOOR.TXT",
    "Back from the game.",
    "C:\\BBS\\BULL\\RANKS.TXT",
    "C:\\BBS\\BULL\\RANKS.ANS",
    "C:\\BBS\\BULL\\INFO.TXT",
    "C:\\BBS\\BULL\\INFO.ANS",
    "C:\\BBS\\BULL\\FAME.TXT",
    "C:\\BBS\\BULL\\FAME.ANS",
    "Kardovance standings and settings",
    "Press any key to go on",
]

# Configuration line (1-based) -> host file below drive C: of the default setup
OUTPUT_LINES = {
    "note": 4,
    "ranks_plain": 6, "ranks_ansi": 7,
    "info_plain": 8, "info_ansi": 9,
    "fame_plain": 10, "fame_ansi": 11,
}
DEFAULT_FILES = {
    "note": "BBS/TEXT/DOOR.TXT",
    "ranks_plain": "BBS/BULL/RANKS.TXT", "ranks_ansi": "BBS/BULL/RANKS.ANS",
    "info_plain": "BBS/BULL/INFO.TXT", "info_ansi": "BBS/BULL/INFO.ANS",
    "fame_plain": "BBS/BULL/FAME.TXT", "fame_ansi": "BBS/BULL/FAME.ANS",
}

# A kdv.cfg of 34 lines with a value of full width in every place read.
# Each value is its line number (3 digits: 1 and the number), the promotion
# step is 10.
FULL_KDV = [f"line {n:02d} of the game's settings" for n in range(1, 35)]
for _field, _number, _width, *_rest in SETTINGS:
    FULL_KDV[_number - 1] = f"1{_number:02d}"[-_width:] + " = setting"
FULL_KDV[28] = "10 = promotion every"

STALE = 2720   # seconds: older than the 2700-second window, with room for the run
NEAR_EDGE = 2690  # seconds: inside the window, with room for the run


def lines_to_file(lines, final_line_end=True):
    text = "\r\n".join(lines)
    return text + "\r\n" if final_line_end and lines else text


class Run:
    def __init__(self, result, t0, t1):
        self.code, self.stdout, self.stderr = result.code, result.stdout, result.stderr
        self.t0, self.t1 = t0, t1


class Board:
    """A sandbox with the game at C:\\KDV\\KDV and bulletin directories."""

    def __init__(self, drives="C", box=None):
        """A new sandbox with these drives, or the board set up in box."""
        self.box = harness.Sandbox(drives) if box is None else box
        self.box.install_game("C", "KDV/KDV")
        self.box.mkdir("C", "BBS/BULL")
        self.box.mkdir("C", "BBS/TEXT")
        self.cfg = None
        self.kdv_data = None

    def close(self):
        self.box.close()

    def config(self, lines=None, final_line_end=True, data=None):
        """Write zentu.cfg; give back its values as the program stores them."""
        if data is None:
            data = lines_to_file(DEFAULT_CONFIG if lines is None else lines, final_line_end)
        if isinstance(data, str):
            data = data.encode("cp437")
        self.box.write("C", "KDV/zentu.cfg", data)
        self.cfg = Config(data)
        return self.cfg

    def config_with(self, **lines):
        """The default configuration with some lines replaced: line_N=text."""
        cfg = list(DEFAULT_CONFIG)
        for key, text in lines.items():
            cfg[int(key.split("_")[1]) - 1] = text
        return self.config(cfg)

    def source(self, name, data, age=0):
        """Write a source file in the game's directory, last changed age seconds ago."""
        if isinstance(data, list):
            data = lines_to_file(data)
        self.box.write("C", "KDV/" + name, data, mtime=time.time() - age)
        if name == "kdv.cfg":
            self.kdv_data = data if isinstance(data, bytes) else data.encode("cp437")

    def all_sources(self, age=0, ranks=None, fame=None):
        self.source("kdv.cfg", FULL_KDV, age)
        self.source("winners.kdv", ranks if ranks is not None else RANKS_DATA, age)
        self.source("winners.top", fame if fame is not None else FAME_DATA, age)

    def settings(self):
        return game_settings(self.kdv_data)

    def run(self, args=None, env=None):
        t0 = harness.start_second()
        result = self.box.run(GAME_ARGS if args is None else args, env=dict(env or {}, TZ="UTC"))
        t1 = int(time.time()) + 1
        return Run(result, t0, t1)

    def read(self, rel, letter="C"):
        return self.box.read(letter, rel)

    def exists(self, rel, letter="C"):
        return self.box.exists(letter, rel)

    def listing(self, letter, rel):
        return sorted(os.listdir(self.box.path(letter, rel)))

    def snapshot(self):
        """Every file and directory below the sandbox with its contents and
        modification time; the stand-in game's own files (standin.*) and the
        time of the game's directory, which the game itself changes, are
        left out."""
        shot = {}
        game_dir = os.path.relpath(self.box.path("C", "KDV"), self.box.root)
        for top, dirs, files in os.walk(self.box.root):
            for name in dirs + files:
                p = os.path.join(top, name)
                rel = os.path.relpath(p, self.box.root)
                if name.lower().startswith("standin."):
                    continue
                st = os.lstat(p)
                data = None
                if os.path.isfile(p) and not os.path.islink(p):
                    with open(p, "rb") as f:
                        data = f.read()
                shot[rel] = (data, None if rel == game_dir else st.st_mtime_ns)
        return shot

    def changes(self, before):
        """Names of the entries that differ from an earlier snapshot."""
        after = self.snapshot()
        return sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))

    # Expected bulletins of the default setup --------------------------------

    def expected(self, output):
        cfg, settings = self.cfg, self.settings()
        version = PLAIN if output.endswith("plain") else ANSI
        if output.startswith("info"):
            return information_bulletin(version, cfg, settings)
        kind, data = ((KIND_RANKS, self.read("KDV/winners.kdv")) if output.startswith("ranks")
                      else (KIND_HALL_OF_FAME, self.read("KDV/winners.top")))
        return standings_bulletin(version, kind, cfg, data, settings["promotion_step"])


RANKS_DATA = lines_to_file(["120", "Ada Lovecraft", "45", "Bo Ekdahl", "9", "Cy Young"])
FAME_DATA = lines_to_file(["190", "Dee Marsh", "10", "Ed Fall"])
