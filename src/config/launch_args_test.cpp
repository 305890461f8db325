#include "config/launch_args.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "text/memory_streams.hpp"

namespace zentu {
namespace {

std::string door_sys(std::vector<std::string> lines, const char* end = "\r\n") {
  std::string s;
  for (const std::string& l : lines) s += l + end;
  return s;
}

// A DOOR.SYS as BBS packages write it: 52 lines, CR LF.
std::vector<std::string> real_style(const std::string& port) {
  std::vector<std::string> l(52, "0");
  l[0] = port;
  l[1] = "38400";
  l[2] = "8";
  l[3] = "1";
  l[4] = "19200";
  l[5] = "Y";
  l[9] = "John Smith";
  l[10] = "Springfield, IL";
  l[18] = "45";
  return l;
}

struct Taken {
  std::string port, baud, first, time, path, option, last, extra;
};

Taken take_drop_file(const std::string& bytes) {
  StringSource source(bytes);
  auto reader = std::make_unique<TextReader>();
  reader->attach(source);
  const char* argv[] = {"zentu", "C:\\KDV\\KDV.EXE", "/C", "x", "y"};
  const LaunchArgs a = intake_drop_file(*reader, 5, argv);
  return {a.port, a.baud, a.first, a.time, a.path, a.option, a.last, a.extra};
}

TEST(DropFile, RealStyleFiles) {
  for (const char* port : {"COM1:", "COM0:", "COM1"}) {
    Taken t = take_drop_file(door_sys(real_style(port)));
    EXPECT_EQ(t.port, std::string(1, port[3]));
    EXPECT_EQ(t.baud, "19200");
    EXPECT_EQ(t.first, "John Smith");
    EXPECT_EQ(t.time, "45");
    EXPECT_EQ(t.path, "C:\\KDV\\KDV.EXE");
    EXPECT_EQ(t.option, "/C");
    EXPECT_EQ(t.last, "");
    EXPECT_EQ(t.extra, "");
  }
}

TEST(DropFile, ShortAndOddFiles) {
  struct Want {
    std::string port, baud, first, time;
  };
  struct Case {
    std::string bytes;
    Want want;
  } cases[] = {
      {"", {"", "", "", ""}},
      {door_sys({"COM2:", "a", "b", "c"}), {"2", "", "", ""}},
      {door_sys({"COM2:", "a", "b", "c", "2400", "6", "7", "8", "9", "Ann Lee"}),
       {"2", "2400", "Ann Lee", ""}},
      {door_sys({"COM", "", "", "", "9600"}), {"\n", "9600", "", ""}},
      {door_sys({"CO", "", "", "", "9600"}), {"", "9600", "", ""}},
      // The last line without its line end is taken whole.
      {"COM5\r\n" + door_sys(std::vector<std::string>(17, "1")) + "30", {"5", "1", "1", "30"}},
      // LF-only line ends and a Ctrl-Z inside the data.
      {door_sys({"COM3:", "", "", "", "1200", "", "", "", "", "Bo", "\x1a"}, "\n"),
       {"3", "1200", "Bo", ""}},
  };
  for (const Case& c : cases) {
    Taken t = take_drop_file(c.bytes);
    EXPECT_EQ(t.port, c.want.port) << c.bytes;
    EXPECT_EQ(t.baud, c.want.baud) << c.bytes;
    EXPECT_EQ(t.first, c.want.first) << c.bytes;
    EXPECT_EQ(t.time, c.want.time) << c.bytes;
  }
}

TEST(DropFile, CutLinesShiftLaterFields) {
  // Numbered lines: line k holds "Lk" so each field shows where it came from.
  auto numbered = [](int changed, std::string text) {
    std::vector<std::string> l;
    for (int k = 1; k <= 30; ++k) l.push_back("L" + std::to_string(k));
    l[static_cast<std::size_t>(changed - 1)] = text;
    return door_sys(l);
  };
  // Line 2 of exactly 49 characters: baud comes from line 4.
  Taken t = take_drop_file(numbered(2, std::string(49, 'x')));
  EXPECT_EQ(t.baud, "L4");
  EXPECT_EQ(t.first, "L9");
  EXPECT_EQ(t.time, "L18");
  // Line 2 of 60 characters: the same shift.
  t = take_drop_file(numbered(2, std::string(60, 'x')));
  EXPECT_EQ(t.baud, "L4");
  // Line 1 of 60 characters: port from its first 49, the rest counts as line 2.
  t = take_drop_file(numbered(1, "COM7" + std::string(56, 'x')));
  EXPECT_EQ(t.port, "7");
  EXPECT_EQ(t.baud, "L4");
  EXPECT_EQ(t.first, "L9");
  EXPECT_EQ(t.time, "L18");
  // Overlong values are cut to their fields.
  t = take_drop_file(numbered(5, "1234567890"));
  EXPECT_EQ(t.baud, "12345");
  t = take_drop_file(numbered(10, std::string(70, 'n')));
  EXPECT_EQ(t.first, std::string(59, 'n'));
}

TEST(DropFile, ReadsAroundTheirLimits) {
  // Line 2 is a read of drop_file_short_read: with its line end it holds
  // drop_file_short_read - 1 characters; a longer line is read on as line 3,
  // and baud (line 5) then comes from the file's line 4.
  for (std::size_t n = drop_file_short_read - 2; n <= drop_file_short_read + 1; ++n) {
    std::vector<std::string> l;
    for (int k = 1; k <= 30; ++k) l.push_back("L" + std::to_string(k));
    l[1] = std::string(n, 'x');
    const bool whole = n + 1 <= drop_file_short_read - 1;
    EXPECT_EQ(take_drop_file(door_sys(l)).baud, whole ? "L5" : "L4") << n;
  }
}

TEST(CommandLine, FiveToNineArguments) {
  const char* argv[] = {"zentu", "C:\\KDV\\KDV", "/C",    "*B", "*P",
                        "*T",    "John",         "Smith", "*M", "ignored"};
  struct Case {
    int argc;
    std::string first, last, extra;
  } cases[] = {{6, "", "", ""},
               {7, "John", "", ""},
               {8, "John", "Smith", ""},
               {9, "John", "Smith", "*M"},
               {10, "John", "Smith", "*M"}};
  for (const Case& c : cases) {
    const LaunchArgs a = intake_command_line(c.argc, argv);
    EXPECT_STREQ(a.path, "C:\\KDV\\KDV");
    EXPECT_STREQ(a.option, "/C");
    EXPECT_STREQ(a.baud, "*B");
    EXPECT_STREQ(a.port, "*");  // a one-character field
    EXPECT_STREQ(a.time, "*T");
    EXPECT_EQ(a.first, c.first);
    EXPECT_EQ(a.last, c.last);
    EXPECT_EQ(a.extra, c.extra);
  }
}

TEST(CommandLine, LongValuesAreCutToTheirFields) {
  std::string p(200, 'p'), o(5, 'o'), b(9, 'b'), po(3, 'q'), t(9, 't'), f(80, 'f'), l(40, 'l'),
      e(40, 'e');
  const char* argv[] = {"zentu",   p.c_str(), o.c_str(), b.c_str(), po.c_str(),
                        t.c_str(), f.c_str(), l.c_str(), e.c_str()};
  const LaunchArgs a = intake_command_line(9, argv);
  EXPECT_EQ(std::string(a.path), std::string(143, 'p'));
  EXPECT_EQ(std::string(a.option), "oo");
  EXPECT_EQ(std::string(a.baud), "bbbbb");
  EXPECT_EQ(std::string(a.port), "q");
  EXPECT_EQ(std::string(a.time), std::string(7, 't'));
  EXPECT_EQ(std::string(a.first), std::string(59, 'f'));
  EXPECT_EQ(std::string(a.last), std::string(29, 'l'));
  EXPECT_EQ(std::string(a.extra), std::string(29, 'e'));
}

}  // namespace
}  // namespace zentu
