/*
 * Checks which part of a drop file or of the command line ends up in each LaunchArgs field, and
 * how those values are cut, filled with "0" or masked. The drop file tests build their bytes in
 * memory with door_sys, read them through a TextReader attached to a StringSource and compare what
 * intake_drop_file returns. The command line tests hand an argv to intake_command_line directly.
 * The masking tests turn the list of changed words into strings with masked_of, so that its
 * content and order are compared together.
 */
#include "config/launch_args.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
  // Five arguments, though only the path and the option are expected from them: "x" and "y" must
  // not turn up in last or extra.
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
  // "COM" is read as "COM\n", whose index 3 is the line end, hence the port "\n"; "CO" is one
  // character shorter and has nothing there. That empty port is not turned into "0" because no
  // time or name follows it.
  struct Case {
    std::string bytes;
    Want want;
  } cases[] = {
      {"", {"", "", "", ""}},
      // A missing baud or time before a value is "0": the port and the name
      // keep their places among the game's words.
      {door_sys({"COM2:", "a", "b", "c"}), {"2", "0", "", ""}},
      {door_sys({"COM2:", "a", "b", "c", "2400", "6", "7", "8", "9", "Ann Lee"}),
       {"2", "2400", "Ann Lee", "0"}},
      {door_sys({"COM", "", "", "", "9600"}), {"\n", "9600", "", ""}},
      {door_sys({"CO", "", "", "", "9600"}), {"", "9600", "", ""}},
      // The last line without its line end is taken whole.
      {"COM5\r\n" + door_sys(std::vector<std::string>(17, "1")) + "30", {"5", "1", "1", "30"}},
      // LF-only line ends and a Ctrl-Z inside the data.
      {door_sys({"COM3:", "", "", "", "1200", "", "", "", "", "Bo", "\x1a"}, "\n"),
       {"3", "1200", "Bo", "0"}},
  };
  for (const Case& c : cases) {
    Taken t = take_drop_file(c.bytes);
    EXPECT_EQ(t.port, c.want.port) << c.bytes;
    EXPECT_EQ(t.baud, c.want.baud) << c.bytes;
    EXPECT_EQ(t.first, c.want.first) << c.bytes;
    EXPECT_EQ(t.time, c.want.time) << c.bytes;
  }
}

TEST(DropFile, CutLinesKeepLaterFieldsInPlace) {
  // Numbered lines: line k holds "Lk" so each field shows where it came from.
  auto numbered = [](int changed, std::string text) {
    std::vector<std::string> l;
    for (int k = 1; k <= 30; ++k) l.push_back("L" + std::to_string(k));
    l[static_cast<std::size_t>(changed - 1)] = text;
    return door_sys(l);
  };
  // If the rest of a long line were read as a line of its own, the later fields would slip by one
  // and baud would be "L4".
  for (std::size_t n : {49u, 60u}) {  // line 2 of 49 and of 60 characters
    Taken t = take_drop_file(numbered(2, std::string(n, 'x')));
    EXPECT_EQ(t.baud, "L5");
    EXPECT_EQ(t.first, "L10");
    EXPECT_EQ(t.time, "L19");
  }
  // Line 1 of 60 characters: the port from its index 3, the rest skipped.
  Taken t = take_drop_file(numbered(1, "COM7" + std::string(56, 'x')));
  EXPECT_EQ(t.port, "7");
  EXPECT_EQ(t.baud, "L5");
  EXPECT_EQ(t.first, "L10");
  EXPECT_EQ(t.time, "L19");
  // Overlong values are cut to their fields.
  t = take_drop_file(numbered(5, "1234567890"));
  EXPECT_EQ(t.baud, "12345");
  t = take_drop_file(numbered(10, std::string(70, 'n')));
  EXPECT_EQ(t.first, std::string(59, 'n'));
}

TEST(DropFile, ReadsAroundTheirLimits) {
  // Line 2 is a read of drop_file_short_read: a line of any length around
  // it stays line 2, and baud comes from line 5.
  for (std::size_t n = drop_file_short_read - 2; n <= drop_file_short_read + 1; ++n) {
    std::vector<std::string> l;
    for (int k = 1; k <= 30; ++k) l.push_back("L" + std::to_string(k));
    l[1] = std::string(n, 'x');
    EXPECT_EQ(take_drop_file(door_sys(l)).baud, "L5") << n;
  }
}

// The intake of a 52-line DOOR.SYS with lines 1, 5, 10 and 19 as given.
LaunchArgs intake_of_lines(const std::string& port_line, const std::string& baud,
                           const std::string& name, const std::string& time) {
  // The filler is "x" and not "0", so a "0" in a result can only come from the intake filling an
  // empty value, not from a wrong line.
  std::vector<std::string> l(52, "x");
  l[0] = port_line;
  l[4] = baud;
  l[9] = name;
  l[18] = time;
  StringSource source(door_sys(l));
  auto reader = std::make_unique<TextReader>();
  reader->attach(source);
  const char* argv[] = {"zentu", "C:\\KDV\\KDV.EXE", "/C"};
  return intake_drop_file(*reader, 3, argv);
}

TEST(DropFile, EmptyValuesBeforeALaterOneArePassedAsZero) {
  // The values go to the game in the order baud, port, time, first. An empty one becomes "0" only
  // when a later one is not empty: with "COM1:" alone, baud is filled because port "1" follows it,
  // while time and first stay empty.
  struct Case {
    std::string port_line, baud, name, time;
    std::vector<std::string> want;  // port, baud, first, time
    std::vector<CallerValue> zeroed;
  } cases[] = {
      {"COM1:", "38400", "Ann", "60", {"1", "38400", "Ann", "60"}, {}},
      {"COM1:", "", "Ann", "60", {"1", "0", "Ann", "60"}, {CallerValue::baud}},
      {"CO", "38400", "Ann", "60", {"0", "38400", "Ann", "60"}, {CallerValue::port}},
      {"COM :",
       "38400",
       "Ann",
       "",
       {"0", "38400", "Ann", "0"},
       {CallerValue::port, CallerValue::time}},  // a blank holds no word
      {"COM1:", "", "", "", {"1", "0", "", ""}, {CallerValue::baud}},
      {"CO", "", "", "", {"", "", "", ""}, {}},  // nothing after them: nothing moves
      {"CO",
       "",
       "Ann",
       "",
       {"0", "0", "Ann", "0"},
       {CallerValue::baud, CallerValue::port, CallerValue::time}},
      {"COM1:", " \t", "Ann", "7", {"1", "0", "Ann", "7"}, {CallerValue::baud}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port_line + "|" + c.baud + "|" + c.name + "|" + c.time);
    const LaunchArgs a = intake_of_lines(c.port_line, c.baud, c.name, c.time);
    EXPECT_EQ((std::vector<std::string>{a.port, a.baud, a.first, a.time}), c.want);
    // first is left out: it is the last of the four, so an empty name has no later value to keep
    // in place.
    for (CallerValue v : {CallerValue::baud, CallerValue::port, CallerValue::time})
      EXPECT_EQ(a.zeroed[static_cast<std::size_t>(v)],
                std::find(c.zeroed.begin(), c.zeroed.end(), v) != c.zeroed.end())
          << caller_value_name(v);
    EXPECT_EQ(a.any_zeroed(), !c.zeroed.empty());
  }
}

// One string per masked word, made of the value's name, the word as read and the word as passed,
// in the order of the masked list. Only the first masked_count entries are looked at.
std::vector<std::string> masked_of(const LaunchArgs& a) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < a.masked_count; ++i) {
    const MaskedWordText t = masked_word_text(a, a.masked[i]);
    out.push_back(std::string(caller_value_name(a.masked[i].value)) + " " + t.read + " " +
                  std::string(t.passed));
  }
  return out;
}

TEST(DropFile, WordsOfEveryValueAreNoOptions) {
  // Only the first character of a word is masked, so "/x/E.CFG" keeps its inner slash. The masked
  // list follows the order baud, port, time, first, not that of the lines in the file.
  const LaunchArgs a = intake_of_lines("COM-:", "/9600", "Ann -conf /x/E.CFG", "-60");
  EXPECT_STREQ(a.option, "/C");  // the sysop's own
  EXPECT_STREQ(a.port, "_");
  EXPECT_STREQ(a.baud, "_9600");
  EXPECT_STREQ(a.time, "_60");
  EXPECT_STREQ(a.first, "Ann _conf _x/E.CFG");
  EXPECT_EQ(masked_of(a),
            (std::vector<std::string>{"baud /9600 _9600", "port - _", "time -60 _60",
                                      "first -conf _conf", "first /x/E.CFG _x/E.CFG"}));
}

TEST(CommandLine, FiveToNineArguments) {
  const char* argv[] = {"zentu", "C:\\KDV\\KDV", "/C",    "*B", "*P",
                        "*T",    "John",         "Smith", "*M", "ignored"};
  // argc counts the program's name, so 6 to 10 stand for five to nine arguments. The ninth,
  // "ignored", must not reach a field.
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

TEST(CommandLine, WordsOfFirstAndLastAreNoOptions) {
  // baud, port and time hold option-like words here, and unlike those of a drop file they are
  // kept; only words in first and last are masked and listed.
  const char* argv[] = {"zentu", "C:\\KDV\\KDV", "/C", "-B", "/", "-T", "Bob /X", "-Lee", "-M /N"};
  const LaunchArgs a = intake_command_line(9, argv);
  EXPECT_STREQ(a.option, "/C");
  EXPECT_STREQ(a.baud, "-B");  // the BBS's values of this form stay
  EXPECT_STREQ(a.port, "/");
  EXPECT_STREQ(a.time, "-T");
  EXPECT_STREQ(a.first, "Bob _X");
  EXPECT_STREQ(a.last, "_Lee");
  EXPECT_STREQ(a.extra, "-M /N");  // the sysop's own
  EXPECT_EQ(masked_of(a), (std::vector<std::string>{"first /X _X", "last -Lee _Lee"}));
  EXPECT_FALSE(a.any_zeroed());
  // The most words a caller's values can hold: every one masked.
  std::string f = "-", l = "/";
  // One-character words parted by single blanks pack the most words into a field: 30 of them take
  // 59 characters and 15 take 29, just what first and last hold. The masked list must take all 45.
  for (int i = 0; i < 29; ++i) f += " -";
  for (int i = 0; i < 14; ++i) l += " /";
  const char* full[] = {"zentu", "KDV", "/C", "1", "1", "1", f.c_str(), l.c_str()};
  const LaunchArgs m = intake_command_line(8, full);
  EXPECT_EQ(m.masked_count, 30u + 15u);
  std::replace(f.begin(), f.end(), '-', '_');
  EXPECT_EQ(std::string(m.first), f);
}

TEST(CommandLine, LongValuesAreCutToTheirFields) {
  // Each value is longer than its field and has its own letter, so text running over from a
  // neighbour would show. The port uses 'q' because 'p' fills the path.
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
