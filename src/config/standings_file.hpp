// The game's standings files ("winners.kdv", "winners.top"): records of a
// points line and a name line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/dos_text_reader.hpp"
#include "text/field_limits.hpp"

namespace zentu {

struct StandingsRecord {
  char points[points_read_chars + 1] = {};
  std::size_t points_length = 0;
  char name[name_read_chars + 1] = {};
  std::size_t name_length = 0;
  std::string_view points_text() const { return {points, points_length}; }
  std::string_view name_text() const { return {name, name_length}; }
};

// The most rows a listing takes: a standings file the game writes holds far
// fewer; a larger one (a sparse file's hole, a file of junk) is cut there.
inline constexpr std::uint32_t max_listing_rows = 1u << 20;

enum class StandingsRead : unsigned char {
  record,    // record holds the next one
  end,       // the data ended; a points line without its name is no record
  nul_byte,  // a line of the record holds a NUL byte: the listing ends there
};

// The next record: a read of points_read_chars, then one of name_read_chars,
// each without its line end. No text standings file holds a NUL byte (a
// hole of a sparse file reads as NULs): a line holding one ends the
// listing, and its name line is not read. Inline: it runs for every record.
inline StandingsRead read_standings_record(TextReader& in, StandingsRecord& record) {
  // Each line as text: its line end cut off (a read line holds one only at
  // its end); text_length stops short of it at a NUL byte.
  auto holds_nul = [&](const char* line, std::size_t n) {
    return in.text_length() != (n > 0 && line[n - 1] == '\n' ? n - 1 : n);
  };
  std::size_t n = in.read_line(record.points, sizeof record.points);
  if (n == 0) return StandingsRead::end;
  if (holds_nul(record.points, n)) return StandingsRead::nul_byte;
  record.points_length = in.text_length();
  n = in.read_line(record.name, sizeof record.name);
  if (n == 0) return StandingsRead::end;
  if (holds_nul(record.name, n)) return StandingsRead::nul_byte;
  record.name_length = in.text_length();
  return StandingsRead::record;
}

// Why a listing ended before its standings file did.
enum class ListingCut : unsigned char {
  none,
  nul_byte,   // the record at ListingEnd::record holds a NUL byte
  row_limit,  // max_listing_rows were listed and a record follows them
};

struct ListingEnd {
  ListingCut cut = ListingCut::none;
  std::uint32_t record = 0;  // the record the listing was cut at, counted from 1
};

// Lists in's records: row(record, position) for each, position counted from
// 1, while row answers true, up to max_listing_rows. Reads nothing past the
// cut: at the limit, the one record after the last row, to tell whether
// there is one.
template <class Row>
ListingEnd list_standings(TextReader& in, Row&& row) {
  StandingsRecord record;
  for (std::uint32_t position = 1;; ++position) {
    const StandingsRead read = read_standings_record(in, record);
    if (read == StandingsRead::nul_byte) return {ListingCut::nul_byte, position};
    if (read == StandingsRead::end) return {};
    if (position > max_listing_rows) return {ListingCut::row_limit, position};
    if (!row(record, position)) return {};
  }
}

}  // namespace zentu
