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

TEST(LogLine, ControlBytesDeleteAndBackslashAreEscaped) {
  struct Case {
    std::string value, shown;
  } cases[] = {
      {std::string("a\0b", 3), "a\\x00b"},
      {"Ann\r\nLee", "Ann\\x0d\\x0aLee"},
      {"\x1b[2J", "\\x1b[2J"},
      {"\x1f\x20\x7e\x7f", "\\x1f ~\\x7f"},
      {"C:\\KDV\\GAME", "C:\\x5cKDV\\x5cGAME"},
      {"\\x41", "\\x5cx41"},                 // a literal "\x41" cannot pass for an escape
      {"J\x81rgen \xff", "J\x81rgen \xff"},  // bytes of 128 and up stay
      {"\"", "\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_of(c.value),
              "2026-03-07 09:05:04 zentu[4242] caller: first \"" + c.shown + "\"\n");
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

TEST(LogLine, EscapeIntoABuffer) {
  char out[8];
  EXPECT_EQ(escape_into("ab\ncd", out, sizeof out), 7u);  // "d" would need a ninth byte
  EXPECT_STREQ(out, "ab\\x0ac");
  EXPECT_EQ(escape_into("abcdefgh", out, sizeof out), 7u);
  EXPECT_STREQ(out, "abcdefg");
  EXPECT_EQ(escape_into("\n", out, 4), 0u);  // 4 characters need 5 bytes
  EXPECT_STREQ(out, "");
  EXPECT_EQ(escape_into("\n", out, 5), 4u);
  EXPECT_STREQ(out, "\\x0a");
}

TEST(LogLine, OnTheScreenABackslashMayStay) {
  char out[32];
  escape_into("C:\\KDV\x1b", out, sizeof out, Backslash::kept);
  EXPECT_STREQ(out, "C:\\KDV\\x1b");
  escape_into("C:\\KDV\x1b", out, sizeof out);
  EXPECT_STREQ(out, "C:\\x5cKDV\\x1b");
}

}  // namespace
}  // namespace zentu
