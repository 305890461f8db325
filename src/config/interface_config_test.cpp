#include "config/interface_config.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "text/memory_streams.hpp"

namespace zentu {
namespace {

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

const std::vector<std::string> sample = {
    "any text",
    "Sample Board",
    "Chris Sample",
    "C:\\BBS\\TEXT\\DOOR.TXT",
    "Back from the game.",
    "C:\\BBS\\BULL\\RANKS.TXT",
    "C:\\BBS\\BULL\\RANKS.ANS",
    "C:\\BBS\\BULL\\INFO.TXT",
    "C:\\BBS\\BULL\\INFO.ANS",
    "NO",
    "C:\\BBS\\BULL\\FAME.ANS",
    "",
    "",
    "ignored",
};

InterfaceConfig read(const std::string& bytes) {
  StringSource source(bytes);
  auto reader = std::make_unique<TextReader>();
  reader->attach(source);
  return read_interface_lines(*reader);
}

TEST(InterfaceConfig, ThirteenLines) {
  InterfaceConfig c = read(crlf(sample));
  EXPECT_STREQ(c.system_name, "Sample Board");
  EXPECT_STREQ(c.sysop_name, "Chris Sample");
  EXPECT_STREQ(c.note_path, "C:\\BBS\\TEXT\\DOOR.TXT");
  EXPECT_STREQ(c.note_text, "Back from the game.\n");
  EXPECT_STREQ(c.ranks_plain_path, "C:\\BBS\\BULL\\RANKS.TXT");
  EXPECT_STREQ(c.ranks_ansi_path, "C:\\BBS\\BULL\\RANKS.ANS");
  EXPECT_STREQ(c.info_plain_path, "C:\\BBS\\BULL\\INFO.TXT");
  EXPECT_STREQ(c.info_ansi_path, "C:\\BBS\\BULL\\INFO.ANS");
  EXPECT_STREQ(c.fame_plain_path, "NO");
  EXPECT_STREQ(c.fame_ansi_path, "C:\\BBS\\BULL\\FAME.ANS");
  EXPECT_STREQ(c.bulletin_start_text, "\n");
  EXPECT_STREQ(c.bulletin_end_text, "\n");
}

TEST(InterfaceConfig, ShortEmptyAndOverlongFiles) {
  InterfaceConfig c = read("");
  EXPECT_STREQ(c.system_name, "");
  EXPECT_STREQ(c.bulletin_end_text, "");

  c = read(crlf({"x", "Board", "Op", "C:\\N.TXT"}));
  EXPECT_STREQ(c.note_path, "C:\\N.TXT");
  EXPECT_STREQ(c.note_text, "");

  // A system name of 52 characters: 49 of them, the rest is the sysop name,
  // and every later field takes the line above the one it belongs to.
  std::vector<std::string> lines = sample;
  lines[1] = std::string(49, 's') + "abc";
  c = read(crlf(lines));
  EXPECT_EQ(std::string(c.system_name), std::string(49, 's'));
  EXPECT_STREQ(c.sysop_name, "abc");
  EXPECT_STREQ(c.note_path, "Chris Sample");
  EXPECT_STREQ(c.note_text, "C:\\BBS\\TEXT\\DOOR.TXT\n");

  // A path line of exactly 79 characters: the next field gets its line end.
  lines = sample;
  lines[5] = std::string(79, 'p');
  c = read(crlf(lines));
  EXPECT_EQ(std::string(c.ranks_plain_path), std::string(79, 'p'));
  EXPECT_STREQ(c.ranks_ansi_path, "");
  EXPECT_STREQ(c.info_plain_path, "C:\\BBS\\BULL\\RANKS.ANS");

  // LF-only line ends, and a last line without one.
  c = read("1\nB\nS\nC:\\N\nnote");
  EXPECT_STREQ(c.sysop_name, "S");
  EXPECT_STREQ(c.note_text, "note");
}

TEST(InterfaceConfig, PathLinesAroundTheirReadLimit) {
  // A path line is a read of config_long_read: its characters and line end
  // fit when there are at most config_long_read - 2 of them.
  struct Case {
    std::size_t length;
    const char* next;  // what the next field then holds
  } cases[] = {{config_long_read - 3, "C:\\BBS\\BULL\\RANKS.ANS"},
               {config_long_read - 2, "C:\\BBS\\BULL\\RANKS.ANS"},
               {config_long_read - 1, ""},  // the line end alone
               {config_long_read, "p"}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = sample;
    lines[5] = std::string(c.length, 'p');
    const InterfaceConfig got = read(crlf(lines));
    EXPECT_EQ(std::string(got.ranks_plain_path),
              std::string(std::min(c.length, config_path_chars), 'p'))
        << c.length;
    EXPECT_STREQ(got.ranks_ansi_path, c.next) << c.length;
  }
}

TEST(InterfaceConfig, FieldsThatCannotHoldTheirLinesAreCut) {
  std::vector<std::string> lines = sample;
  lines[2] = std::string(45, 'o');
  lines[4] = std::string(40, 't');
  InterfaceConfig c = read(crlf(lines));
  EXPECT_EQ(std::string(c.sysop_name), std::string(29, 'o'));
  EXPECT_EQ(std::string(c.note_text), std::string(28, 't') + "\n");
  EXPECT_STREQ(c.ranks_plain_path, "C:\\BBS\\BULL\\RANKS.TXT");
  // Without a line end (the last line of the file) nothing is added.
  c = read(crlf({"1", "2", "3", "4"}) + std::string(40, 't'));
  EXPECT_EQ(std::string(c.note_text), std::string(28, 't'));
}

TEST(DisabledPath, NoInAnyCaseAtTheStart) {
  for (const char* p : {"NO", "no", "No", "nO", "NONE", "Notes", "north\\bull.ans", "NOTES.TXT"})
    EXPECT_TRUE(is_disabled_path(p)) << p;
  for (const char* p : {"", "N", "n", "ON", " NO", "C:\\NO", "N0"})
    EXPECT_FALSE(is_disabled_path(p)) << p;
}

}  // namespace
}  // namespace zentu
