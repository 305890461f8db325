#include "config/standings_file.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "text/memory_streams.hpp"

namespace zentu {
namespace {

using Records = std::vector<std::pair<std::string, std::string>>;

Records records_of(const std::string& bytes) {
  StringSource source(bytes);
  auto reader = std::make_unique<TextReader>();
  reader->attach(source);
  Records out;
  StandingsRecord r;
  while (read_standings_record(*reader, r))
    out.emplace_back(std::string(r.points_text()), std::string(r.name_text()));
  return out;
}

TEST(StandingsFile, RecordsOfAPointsLineAndANameLine) {
  struct Case {
    std::string file;
    Records want;
  } cases[] = {
      {"", {}},
      {"120\r\nAnn Lee\r\n-15\r\nBo\r\n", {{"120", "Ann Lee"}, {"-15", "Bo"}}},
      {"10\r\nAl\r\n\r\n", {{"10", "Al"}}},  // a points line without its name
      {"10\r\nAl", {{"10", "Al"}}},          // the last line without its end
      {"10\r\n", {}},
      {"10\nAl\n", {{"10", "Al"}}},
      {std::string("1\0x\r\nA\0b\r\n", 10), {{"1", "A"}}},  // up to a NUL byte
  };
  for (const Case& c : cases) EXPECT_EQ(records_of(c.file), c.want) << c.file;
}

TEST(StandingsFile, ReadsAroundTheirLimitsShiftTheRecords) {
  // points_read_chars and name_read_chars characters are one read each with
  // their line end only when shorter; the rest of a longer line is read as
  // the next line.
  struct Case {
    std::string file;
    Records want;
  } cases[] = {
      {std::string(points_read_chars - 1, '1') + "\r\nA\r\n",
       {{std::string(points_read_chars - 1, '1'), "A"}}},
      {std::string(points_read_chars, '1') + "\r\nA\r\n",
       {{std::string(points_read_chars, '1'), ""}}},  // the line end alone is the name
      {std::string(points_read_chars + 1, '1') + "\r\nA\r\n",
       {{std::string(points_read_chars, '1'), "1"}}},
      {"5\r\n" + std::string(name_read_chars + 2, 'n') + "\r\n7\r\nZed\r\n",
       {{"5", std::string(name_read_chars, 'n')}, {"nn", "7"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(records_of(c.file), c.want) << c.file;
}

}  // namespace
}  // namespace zentu
