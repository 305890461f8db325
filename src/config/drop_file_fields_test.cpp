#include "config/drop_file_fields.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "text/memory_streams.hpp"

namespace zentu {
namespace {

DropFields read_bytes(const std::string& bytes, DropFileKind kind) {
  StringSource source(bytes);
  auto reader = std::make_unique<TextReader>();
  reader->attach(source);
  return read_drop_fields(*reader, layout_of(kind));
}

std::string lines(const std::vector<std::string>& l, const char* end = "\r\n") {
  std::string s;
  for (const std::string& line : l) s += line + end;
  return s;
}

// DOOR32.SYS as a BBS writes it: every line names what it is.
std::vector<std::string> door32(const std::string& comm, const std::string& baud,
                                const std::string& name, const std::string& minutes) {
  return {comm, "0", baud, "Some BBS 1.0", "7", name, "Handle", "20", minutes, "1", "1"};
}

struct Passed {
  std::string port, baud, first, time;
  bool operator==(const Passed&) const = default;
};

Passed passed(const DropFields& f) {
  return {f.port.passed, f.baud.passed, f.first.passed, f.time.passed};
}

TEST(Door32Sys, FieldsOfTheFourLines) {
  struct Case {
    std::string comm;
    const char* end;
    Passed expected;
  } cases[] = {
      {"0", "\r\n", {"0", "38400", "Ann Lee", "45"}},  // local
      {"1", "\r\n", {"1", "38400", "Ann Lee", "45"}},  // serial
      {"2", "\n", {"1", "38400", "Ann Lee", "45"}},    // telnet, LF line ends
      {"02", "\n", {"0", "38400", "Ann Lee", "45"}},   // only the first character counts
      {"x", "\n", {"1", "38400", "Ann Lee", "45"}},
      {"", "\n", {"1", "38400", "Ann Lee", "45"}},  // an empty line is a line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comm);
    DropFields f = read_bytes(lines(door32(c.comm, "38400", "Ann Lee", "45"), c.end),
                              DropFileKind::door32_sys);
    EXPECT_EQ(passed(f), c.expected);
    EXPECT_STREQ(f.port.read, c.comm.c_str());
  }
}

TEST(Door32Sys, ShortFilesLeaveLaterFieldsEmpty) {
  const std::vector<std::string> full = door32("2", "38400", "Ann Lee", "45");
  struct Case {
    std::size_t lines;
    Passed expected;
  } cases[] = {
      {0, {"", "", "", ""}},
      {1, {"1", "", "", ""}},
      {2, {"1", "", "", ""}},
      {3, {"1", "38400", "", ""}},
      {5, {"1", "38400", "", ""}},
      {6, {"1", "38400", "Ann Lee", ""}},
      {8, {"1", "38400", "Ann Lee", ""}},
      {9, {"1", "38400", "Ann Lee", "45"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::vector<std::string> l(full.begin(), full.begin() + static_cast<long>(c.lines));
    DropFields f = read_bytes(lines(l), DropFileKind::door32_sys);
    EXPECT_EQ(passed(f), c.expected);
    EXPECT_EQ(f.port.complete, c.lines >= 1);
    EXPECT_EQ(f.time.complete, c.lines >= 9);
  }
  // The last line without its line end is taken whole.
  std::string no_end = lines(full);
  no_end = no_end.substr(0, no_end.find("45\r\n") + 2);
  EXPECT_EQ(passed(read_bytes(no_end, DropFileKind::door32_sys)),
            (Passed{"1", "38400", "Ann Lee", "45"}));
}

TEST(Door32Sys, ValuesAreCutToTheirFieldsAndKeptAsRead) {
  const std::string name = std::string(30, 'A') + " " + std::string(40, 'B');
  DropFields f =
      read_bytes(lines(door32("2", "115200", name, "12345678")), DropFileKind::door32_sys);
  EXPECT_EQ(passed(f), (Passed{"1", "11520", name.substr(0, 59), "1234567"}));
  EXPECT_STREQ(f.baud.read, "115200");
  EXPECT_STREQ(f.first.read, name.c_str());
  EXPECT_STREQ(f.time.read, "12345678");
  // At the capacity nothing is cut.
  f = read_bytes(lines(door32("2", "57600", std::string(59, 'N'), "1234567")),
                 DropFileKind::door32_sys);
  EXPECT_EQ(passed(f), (Passed{"1", "57600", std::string(59, 'N'), "1234567"}));
  EXPECT_STREQ(f.first.read, f.first.passed);
}

// Line n reads "Ln" so that a field shows the line it came from; line 1
// keeps its comm type (DOOR32.SYS) or its port (DOOR.SYS).
std::vector<std::string> numbered(std::size_t count, const std::string& line1) {
  std::vector<std::string> l;
  for (std::size_t n = 1; n <= count; ++n) l.push_back(n == 1 ? line1 : "L" + std::to_string(n));
  return l;
}

TEST(Door32Sys, OverlongLinesAreCutInTheirPlace) {
  struct Case {
    std::size_t line, length;
    Passed expected;
  } cases[] = {
      {0, 0, {"1", "L3", "L6", "L9"}},
      {2, 48, {"1", "L3", "L6", "L9"}},  // 48 and the line end fit a read of 50
      {2, 49, {"1", "L3", "L6", "L9"}},  // the rest of the line is skipped
      {2, 60, {"1", "L3", "L6", "L9"}},
      {3, 60, {"1", "xxxxx", "L6", "L9"}},
      {4, 78, {"1", "L3", "L6", "L9"}},  // 78 and the line end fit a read of 80
      {4, 79, {"1", "L3", "L6", "L9"}},
      {6, 200, {"1", "L3", std::string(59, 'x'), "L9"}},
      {1, 60, {"0", "L3", "L6", "L9"}},  // line 1 "0xxx...": local
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + " of " + std::to_string(c.length));
    std::vector<std::string> l = numbered(11, "2");
    if (c.line == 1)
      l[0] = "0" + std::string(c.length - 1, 'x');
    else if (c.line != 0)
      l[c.line - 1] = std::string(c.length, 'x');
    EXPECT_EQ(passed(read_bytes(lines(l), DropFileKind::door32_sys)), c.expected);
  }
}

TEST(DoorSys, TheSameGroupsAsTheCallerIntake) {
  // The DOOR.SYS layout gives what the intake gives: port digit at index 3,
  // rate from line 5, the full name from line 10, minutes from line 19.
  std::vector<std::string> l(52, "0");
  l[0] = "COM0:";
  l[4] = "115200";
  l[9] = "John Smith";
  l[18] = "60";
  DropFields f = read_bytes(lines(l, "\n"), DropFileKind::door_sys);
  EXPECT_EQ(passed(f), (Passed{"0", "11520", "John Smith", "60"}));
  EXPECT_STREQ(f.port.read, "COM0:");
  EXPECT_STREQ(f.baud.read, "115200");
  // Line 1 of three characters: index 3 holds its line end.
  l[0] = "COM";
  EXPECT_EQ(passed(read_bytes(lines(l), DropFileKind::door_sys)).port, "\n");
  l[0] = "CO";
  EXPECT_EQ(passed(read_bytes(lines(l), DropFileKind::door_sys)).port, "");
}

TEST(DoorSys, EachLineIsReadToItsEndAndCutToItsLimit) {
  // A read of 50 keeps 49 characters of a line, one of 80 keeps 79; the rest
  // of the line is skipped, so every later value stays at its line.
  struct Case {
    std::size_t line, length, kept;
  } cases[] = {
      {2, 48, 48}, {2, 49, 49}, {2, 50, 49},  {2, 200, 49}, {5, 78, 78},
      {5, 79, 79}, {5, 80, 79}, {10, 79, 79}, {10, 80, 79}, {10, 4000, 79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + " of " + std::to_string(c.length));
    std::vector<std::string> l = numbered(52, "COM1:");
    l[c.line - 1] = std::string(c.length, 'x');
    const DropFields f = read_bytes(lines(l), DropFileKind::door_sys);
    const std::string kept(c.kept, 'x');
    EXPECT_EQ(f.port.passed, std::string("1"));
    EXPECT_EQ(f.baud.read, c.line == 5 ? kept : "L5");
    EXPECT_EQ(f.first.read, c.line == 10 ? kept : "L10");
    EXPECT_STREQ(f.time.read, "L19");
  }
  // Line 1 of 60 characters: the port from its index 3, the rest skipped.
  std::vector<std::string> l = numbered(52, "COM3:" + std::string(55, 'x'));
  EXPECT_EQ(passed(read_bytes(lines(l), DropFileKind::door_sys)),
            (Passed{"3", "L5", "L10", "L19"}));
}

TEST(DoorSys, ACtrlZEndsTheDataOnlyAtTheStartOfALine) {
  const std::vector<std::string> l = numbered(52, "COM1:");
  struct Case {
    std::size_t line;
    std::string text;
    Passed expected;
  } cases[] = {
      {10, "9999\x1a", {"1", "L5", "9999\x1a", "L19"}},  // a byte of the name
      {10, "\x1a", {"1", "L5", "", ""}},                 // the end of the data
      {10,
       "\x1a"
       "Ann",
       {"1", "L5", "", ""}},
      {19, "\x1a", {"1", "L5", "L10", ""}},
      {5,
       "96\x1a"
       "0000",
       {"1",
        "96\x1a"
        "00",
        "L10", "L19"}},  // cut to 5 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> with = l;
    with[c.line - 1] = c.text;
    EXPECT_EQ(passed(read_bytes(lines(with), DropFileKind::door_sys)), c.expected);
  }
  // A Ctrl-Z past the cut of an overlong line is skipped with the line.
  std::vector<std::string> with = l;
  with[9] = std::string(85, 'n') + "\x1a";
  EXPECT_EQ(passed(read_bytes(lines(with), DropFileKind::door_sys)).time, "L19");
  // A CR alone stays in its line; CR LF and LF end it.
  with = l;
  with[9] = "Ann\rLee";
  EXPECT_EQ(passed(read_bytes(lines(with, "\n"), DropFileKind::door_sys)).first, "Ann\rLee");
}

TEST(Door32Socket, TelnetHandleOnly) {
  struct Case {
    const char* comm_type;
    const char* handle;
    const char* want;
  } cases[] = {
      {"2", "1234", "1234"},
      {"2", "18446744073709551615", "18446744073709551615"},  // 20 digits, 2^64 - 1
      {"2", "18446744073709551616", ""},                      // 2^64: no handle
      {"2", "99999999999999999999", ""},
      {"2", "123456789012345678901", ""},  // 21 digits
      {"2", "0", ""},
      {"2", "000", ""},
      {"2", "", ""},
      {"2", "12 34", ""},
      {"2", "-5", ""},
      {"2", "0x1f", ""},
      {"1", "1234", ""},  // serial: a port handle, not a socket
      {"0", "1234", ""},  // local
      {"22", "1234", ""},
      {"", "1234", ""},
  };
  for (const Case& c : cases) {
    char out[socket_chars + 1];
    door32_socket(c.comm_type, c.handle, out);
    EXPECT_STREQ(out, c.want) << c.comm_type << " " << c.handle;
  }
}

TEST(Door32Socket, ReadFromLineTwoOfADoor32SysOnly) {
  const DropFields f =
      read_bytes("2\r\n756\r\n38400\r\nBoard\r\n1\r\nAnn Lee\r\nAnn\r\n10\r\n60\r\n",
                 DropFileKind::door32_sys);
  EXPECT_STREQ(f.socket, "756");
  EXPECT_STREQ(f.baud.passed, "38400");
  EXPECT_STREQ(f.first.passed, "Ann Lee");
  EXPECT_STREQ(f.time.passed, "60");
  // One line short: no baud, and no socket either.
  EXPECT_STREQ(read_bytes("2\r\n756\r\n", DropFileKind::door32_sys).socket, "");
  EXPECT_FALSE(read_bytes("2\r\n756\r\n", DropFileKind::door32_sys).baud.complete);
  EXPECT_STREQ(read_bytes("COM2:\r\n2\r\n8\r\n1\r\n", DropFileKind::door_sys).socket, "");
}

}  // namespace
}  // namespace zentu
