#include "text/log_line.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zentu {
namespace {

constexpr LocalTime when{2026, 3, 7, 9, 5, 4};

std::string line_of(std::string_view v) {
  auto line = std::make_unique<LogLine>();
  line->begin(when, 4242);
  line->text("caller: first ").quoted(v);
  return std::string(line->finish());
}

TEST(LogLine, StampThenText) {
  EXPECT_EQ(line_of("Ann Lee"), "2026-03-07 09:05:04 zentu[4242] caller: first \"Ann Lee\"\n");
  auto line = std::make_unique<LogLine>();
  line->begin({1999, 12, 31, 23, 59, 59}, 1);
  line->text("exit: code ").number(0);
  EXPECT_EQ(line->finish(), "1999-12-31 23:59:59 zentu[1] exit: code 0\n");
}

TEST(LogLine, DosTextIsCodePage437ShownInUtf8) {
  struct Case {
    std::string value, shown;
  } cases[] = {
      {std::string("a\0b", 3), "a\\x00b"},
      {"Ann\r\nLee", "Ann\\x0d\\x0aLee"},
      {"\x1b[2J", "\\x1b[2J"},
      {"\x1f\x20\x7e\x7f", "\\x1f ~\\x7f"},
      {"C:\\KDV\\GAME", "C:\\KDV\\GAME"},  // a backslash stands for itself
      {"\\x41", "\\x5cx41"},               // but a literal "\x41" cannot pass for an escape
      {"dir\\", "dir\\"},
      {"\" last \"Admin", "\\x22 last \\x22Admin"},                // no forged field
      {"J\x81rgen \x9b \xff", "J\xc3\xbcrgen \xc2\xa2 \xc2\xa0"},  // ü, ¢, no-break space
      {"\x80\xe1\xdb", "\xc3\x87\xc3\x9f\xe2\x96\x88"},            // Ç ß █
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_of(c.value),
              "2026-03-07 09:05:04 zentu[4242] caller: first \"" + c.shown + "\"\n")
        << c.value;
  }
}

TEST(LogLine, HostTextKeepsValidUtf8AndEscapesTheRest) {
  struct Case {
    std::string value, shown;
  } cases[] = {
      {"/srv/bbs/J\xc3\xbcrgen", "/srv/bbs/J\xc3\xbcrgen"},  // valid UTF-8 stays
      {"/srv/\xe2\x82\xac/\xf0\x9f\x98\x80", "/srv/\xe2\x82\xac/\xf0\x9f\x98\x80"},
      {"/srv/J\x81rgen", "/srv/J\\x81rgen"},  // not UTF-8
      {"/srv/\xc2\x9b"
       "2J",
       "/srv/\\xc2\\x9b2J"},                                                   // a C1 control
      {"/srv/\xc2\x80\xc2\x9f\xc2\xa0", "/srv/\\xc2\\x80\\xc2\\x9f\xc2\xa0"},  // C1's bounds
      {"/srv/\xc0\xaf", "/srv/\\xc0\\xaf"},                                    // overlong
      {"/srv/\xed\xa0\x80", "/srv/\\xed\\xa0\\x80"},                           // a surrogate
      {"/srv/\xf4\x90\x80\x80", "/srv/\\xf4\\x90\\x80\\x80"},                  // over U+10FFFF
      {"/srv/\xe2\x82", "/srv/\\xe2\\x82"},                                    // cut short
      {"/srv/a\"b\nc\x7f", "/srv/a\\x22b\\x0ac\\x7f"},
      {"C:\\BBS\\x", "C:\\BBS\\x5cx"},
  };
  for (const Case& c : cases) {
    auto line = std::make_unique<LogLine>();
    line->begin_bare();
    line->value(c.value);
    EXPECT_EQ(line->finish(), c.shown + "\n") << c.value;
  }
  // A host that spells its texts in code page 437 has them shown as DOS text.
  auto line = std::make_unique<LogLine>();
  line->begin_bare();
  line->set_host_text(TextKind::dos);
  line->value("C:/BBS/J\x81rgen");
  EXPECT_EQ(line->finish(), "C:/BBS/J\xc3\xbcrgen\n");
}

TEST(LogLine, HostTextEscapesWhatReordersOrHidesText) {
  // Each range's first and last code point are escaped, their neighbours
  // kept; empty shown means kept as given.
  struct Case {
    std::string value, shown;
  } cases[] = {
      {"\xd8\x9b", ""},                     // U+061B
      {"\xd8\x9c", "\\xd8\\x9c"},           // U+061C arabic letter mark
      {"\xd8\x9d", ""},                     // U+061D
      {"\xe2\x80\x8a", ""},                 // U+200A
      {"\xe2\x80\x8b", "\\xe2\\x80\\x8b"},  // U+200B
      {"\xe2\x80\x8f", "\\xe2\\x80\\x8f"},  // U+200F
      {"\xe2\x80\x90", ""},                 // U+2010
      {"\xe2\x80\xa7", ""},                 // U+2027
      {"\xe2\x80\xa8", "\\xe2\\x80\\xa8"},  // U+2028 line separator
      {"\xe2\x80\xae", "\\xe2\\x80\\xae"},  // U+202E right-to-left override
      {"\xe2\x80\xaf", ""},                 // U+202F
      {"\xe2\x81\x9f", ""},                 // U+205F
      {"\xe2\x81\xa0", "\\xe2\\x81\\xa0"},  // U+2060
      {"\xe2\x81\xa9", "\\xe2\\x81\\xa9"},  // U+2069
      {"\xe2\x81\xaa", ""},                 // U+206A
      {"\xef\xbb\xbe", ""},                 // U+FEFE
      {"\xef\xbb\xbf", "\\xef\\xbb\\xbf"},  // U+FEFF byte order mark
      {"\xef\xbc\x80", ""},                 // U+FF00
  };
  for (const Case& c : cases) {
    auto line = std::make_unique<LogLine>();
    line->begin_bare();
    line->value("/srv/a" + c.value + "b");
    const std::string shown = c.shown.empty() ? c.value : c.shown;
    EXPECT_EQ(line->finish(), "/srv/a" + shown + "b\n") << c.shown;
  }
}

TEST(LogLine, EveryLineIsOneLine) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const std::string line = line_of(all);
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_EQ(line.find('\r'), std::string::npos);
}

TEST(LogLine, ALineThatDoesNotFitIsCutAtAWholeEscape) {
  auto line = std::make_unique<LogLine>();
  const std::string head = "2026-03-07 09:05:04 zentu[4242] ";
  // Room left for values: capacity less the stamp, the cut mark and the
  // line end.
  const std::size_t room = LogLine::capacity - head.size() - LogLine::cut_mark.size() - 1;
  for (std::size_t extra : {0u, 1u}) {
    line->begin(when, 4242);
    line->value(std::string(room + extra, 'x'));
    const std::string got(line->finish());
    EXPECT_EQ(line->cut(), extra == 1);
    if (extra == 0)
      EXPECT_EQ(got, head + std::string(room, 'x') + "\n");
    else
      EXPECT_EQ(got, head + std::string(room, 'x') + " ...\n")
          << "cut at the first byte that did not fit";
  }
  // An escape of four characters with three left goes out whole or not at all.
  line->begin(when, 4242);
  line->value(std::string(room - 3, 'x')).value("\n");
  const std::string got(line->finish());
  EXPECT_TRUE(line->cut());
  EXPECT_EQ(got, head + std::string(room - 3, 'x') + " ...\n");
  EXPECT_LE(got.size(), LogLine::capacity);
}

TEST(LogLine, ShowIntoABuffer) {
  char out[8];
  EXPECT_EQ(show_into("ab\ncd", TextKind::dos, out, sizeof out), 7u);  // "d" needs a ninth byte
  EXPECT_STREQ(out, "ab\\x0ac");
  EXPECT_EQ(show_into("abcdefgh", TextKind::dos, out, sizeof out), 7u);
  EXPECT_STREQ(out, "abcdefg");
  EXPECT_EQ(show_into("\n", TextKind::dos, out, 4), 0u);  // 4 characters need 5 bytes
  EXPECT_STREQ(out, "");
  EXPECT_EQ(show_into("\n", TextKind::dos, out, 5), 4u);
  EXPECT_STREQ(out, "\\x0a");
  EXPECT_EQ(show_into("\x81", TextKind::dos, out, 3), 2u);  // ü whole
  EXPECT_EQ(show_into("\x81", TextKind::dos, out, 2), 0u);
}

TEST(LogLine, TakeHandsOverWhatIsBuiltSoFar) {
  auto line = std::make_unique<LogLine>();
  line->begin_bare();
  EXPECT_EQ(line->text("game: ").quoted("C:\\KDV").take(), "game: \"C:\\KDV\"");
  EXPECT_EQ(line->text("\n").take(), "\n");
  EXPECT_EQ(line->take(), "");
}

}  // namespace
}  // namespace zentu
