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

Records records_of(const std::string& bytes, ListingEnd* end = nullptr) {
  StringSource source(bytes);
  auto reader = std::make_unique<TextReader>();
  reader->attach(source);
  Records out;
  const ListingEnd e = list_standings(*reader, [&](const StandingsRecord& r, std::uint32_t at) {
    EXPECT_EQ(at, out.size() + 1);
    out.emplace_back(std::string(r.points_text()), std::string(r.name_text()));
    return true;
  });
  if (end) *end = e;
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
  };
  for (const Case& c : cases) {
    ListingEnd end;
    EXPECT_EQ(records_of(c.file, &end), c.want) << c.file;
    EXPECT_EQ(end.cut, ListingCut::none) << c.file;
  }
}

TEST(StandingsFile, ALineHoldingANulByteEndsTheListing) {
  using namespace std::string_literals;
  struct Case {
    std::string file;
    Records want;
    std::uint32_t record;  // the record cut at
  } cases[] = {
      {"1\0x\r\nA\r\n"s, {}, 1},                                  // in the points line
      {"5\r\nBo\r\n1\r\nA\0b\r\n7\r\nC\r\n"s, {{"5", "Bo"}}, 2},  // in a name line
      {"5\r\nBo\r\n\0"s, {{"5", "Bo"}}, 2},                       // a hole after the records
      {std::string(4096, '\0'), {}, 1},                           // all hole: a sparse file
      {"5\r\nBo\0"s, {}, 1},                                      // the last line, no line end
  };
  for (const Case& c : cases) {
    ListingEnd end;
    EXPECT_EQ(records_of(c.file, &end), c.want);
    EXPECT_EQ(end.cut, ListingCut::nul_byte);
    EXPECT_EQ(end.record, c.record);
  }
}

// A file of one pattern repeated, size bytes long, that counts what it served.
class RepeatSource : public ByteSource {
 public:
  RepeatSource(std::string pattern, std::size_t size) : pattern_(std::move(pattern)), left_(size) {}
  long read(char* buf, std::size_t size) override {
    std::size_t n = 0;
    for (; n < size && left_ > 0; ++n, --left_) buf[n] = pattern_[served_++ % pattern_.size()];
    return static_cast<long>(n);
  }
  std::size_t served() const { return served_; }

 private:
  std::string pattern_;
  std::size_t left_;
  std::size_t served_ = 0;
};

TEST(StandingsFile, NothingPastTheCutIsRead) {
  // A sparse file of 200 MiB: one buffer of its hole is read.
  RepeatSource hole(std::string(1, '\0'), std::size_t{200} << 20);
  auto reader = std::make_unique<TextReader>();
  reader->attach(hole);
  const auto any = [](const StandingsRecord&, std::uint32_t) { return true; };
  EXPECT_EQ(list_standings(*reader, any).cut, ListingCut::nul_byte);
  EXPECT_LE(hole.served(), text_reader_buffer_size);
  // Endless records: the rows, the one record after them and the rest of
  // that buffer.
  RepeatSource endless("1\nA\n", std::size_t{4} * 3 * max_listing_rows);
  reader->attach(endless);
  EXPECT_EQ(list_standings(*reader, any).cut, ListingCut::row_limit);
  EXPECT_LE(endless.served(), 4 * (max_listing_rows + 1) + text_reader_buffer_size);
}

TEST(StandingsFile, AListingEndsAfterItsLastRow) {
  // max_listing_rows records are listed whole; one more is cut, and nothing
  // after it is read.
  std::string rows;
  rows.reserve(4 * (max_listing_rows + 2));
  for (std::uint32_t i = 0; i < max_listing_rows; ++i) rows += "1\nA\n";
  for (std::uint32_t extra : {0u, 1u, 2u}) {
    std::string file = rows;
    for (std::uint32_t i = 0; i < extra; ++i) file += "2\nB\n";
    StringSource source(file);
    auto reader = std::make_unique<TextReader>();
    reader->attach(source);
    std::uint32_t listed = 0;
    const ListingEnd end = list_standings(*reader, [&](const StandingsRecord&, std::uint32_t at) {
      listed = at;
      return true;
    });
    EXPECT_EQ(listed, max_listing_rows) << extra;
    EXPECT_EQ(end.cut, extra == 0 ? ListingCut::none : ListingCut::row_limit) << extra;
    if (extra > 0) {
      EXPECT_EQ(end.record, max_listing_rows + 1);
    }
  }
  // A points line without its name after the last row is no record: no cut.
  std::string file = rows + "2\n";
  StringSource source(file);
  auto reader = std::make_unique<TextReader>();
  reader->attach(source);
  EXPECT_EQ(list_standings(*reader, [](const StandingsRecord&, std::uint32_t) { return true; }).cut,
            ListingCut::none);
}

TEST(StandingsFile, RowAnsweringFalseEndsTheListingUncut) {
  std::uint32_t calls = 0;
  StringSource source("1\nA\n2\nB\n3\nC\n");
  auto reader = std::make_unique<TextReader>();
  reader->attach(source);
  const ListingEnd end =
      list_standings(*reader, [&](const StandingsRecord&, std::uint32_t) { return ++calls < 2; });
  EXPECT_EQ(calls, 2u);
  EXPECT_EQ(end.cut, ListingCut::none);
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
