// Fuzz target: whole standings listings. The first two input bytes are the
// promotion step; the rest is listed as "winners.kdv" into the ranks
// bulletins and once more as "winners.top" into the hall-of-fame bulletins.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bulletins/rank_titles.hpp"
#include "bulletins/standings.hpp"
#include "dos_text_model.hpp"
#include "fuzz_check.hpp"
#include "run/fake_run.hpp"
#include "run/steps.hpp"
#include "run/web_files.hpp"

using namespace zentu;
using namespace zentu::fuzz;

namespace {

// Both fields keep the text as read, without its line end. The number is worked out only when a
// row needs its level.
struct Record {
  std::string points;
  std::string name;
};

// Leading blanks and tabs, a sign, digits; clamped to 16 bits.
long value_of(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // One sign at most is taken, so "+-5" stops at the minus and gives 0, as does text without
  // digits.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  // The cap inside the loop keeps a long run of digits from overflowing, yet lies beyond the
  // 16-bit range, so the final clamp still works: "99999999" stays at 100000 and gives 32767, and
  // with a minus sign -32768.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min(value * 10 + (text[i] - '0'), 100000L);
  if (negative) value = -value;
  return std::max(-32768L, std::min(value, 32767L));
}

std::string without_line_end(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Complete records of a points read (6 characters) and a name read (23),
// up to the first read that holds a NUL byte.
std::vector<Record> records_of(const std::string& bytes, bool& nul) {
  DosTextModel in(bytes);
  std::vector<Record> records;
  std::string points, name;
  auto has_nul = [](const std::string& line) { return line.find('\0') != std::string::npos; };
  nul = false;
  while (in.read(7, points) && !(nul = has_nul(points)) && in.read(24, name) &&
         !(nul = has_nul(name)))
    records.push_back({without_line_end(points), without_line_end(name)});
  return records;
}

// Control bytes 1 to 31 show as "?"; the values use the text as read.
std::string shown(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 31) c = '?';
  return text;
}

// Offsets from 0 into a row template, where row_of overwrites the blanks.
struct Columns {
  std::size_t position, name, points, title;
};

std::string padded(std::string text, std::size_t width) {
  // Widens only; a text already longer than the width is kept whole.
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// A row from the blank template, without its line end.
std::string row_of(std::string_view row_template, const Columns& at, const Record& r,
                   std::size_t position, long step) {
  std::string row(row_template.substr(0, row_template.size() - 1));
  // Step 0 gives level 0 instead of a division by zero. The cap matters for -32768 / -1, which is
  // 32768 and would not fit the 16-bit argument below. Points 250 with step 100 give level 2.
  long level = step == 0 ? 0 : std::min(value_of(r.points) / step, 32767L);
  char title[rank_title_width + 2];
  rank_title(static_cast<std::int16_t>(level), title);
  // Overwrites as many characters as the text has, so the later columns stay where they are.
  auto put = [&](std::size_t column, const std::string& text) {
    row.replace(column, text.size(), text);
  };
  put(at.name, padded(shown(r.name), 23));
  put(at.title, title);
  put(at.points, padded(shown(r.points), 3));
  // The position goes in last because a number above 999 takes more than the three characters it
  // replaces: 1000 moves the rest of the row one place right, and the offsets used above would no
  // longer fit.
  const std::string digits = std::to_string(position);
  if (digits.size() <= 3)
    put(at.position, digits);
  else
    row.replace(at.position, 3, digits);
  return row;
}

// One bulletin: the start text, the header, a row per record, the footer and
// the end text, every line ended by CR LF.
void check_bulletin(const std::string& file, std::size_t header_lines,
                    std::string_view row_template, const Columns& at,
                    const std::vector<Record>& records, long step) {
  // The loop below relies on this: with every line ended, each search for CR LF finds one and
  // at_line moves forward.
  check_dos_lines(file, "every bulletin line ends with CR LF");
  std::size_t at_line = 0, line_number = 0, rows = 0;
  while (at_line < file.size()) {
    const std::size_t end = file.find("\r\n", at_line);
    const std::string line = file.substr(at_line, end - at_line);
    if (line_number == 0) check_equal(line, "start", "the start text comes first");
    const std::size_t first_row = 1 + header_lines;
    if (line_number >= first_row && line_number < first_row + records.size()) {
      const std::size_t i = line_number - first_row;
      check_equal(line, row_of(row_template, at, records[i], i + 1, step), "a standings row");
      ++rows;
    }
    at_line = end + 2;
    ++line_number;
  }
  // The loop compares only lines that exist, so the count is what catches missing rows.
  check(rows == records.size(), "one row per complete record");
  // The footer has 5 lines and the end text 1; two records under 9 header lines make 18 lines.
  // Header and footer are counted here, but their text is not compared.
  check(line_number == 1 + header_lines + records.size() + 5 + 1,
        "header, rows, footer and end text, nothing more");
  check(file.compare(file.size() - 5, 5, "end\r\n") == 0, "the end text comes last");
}

// The file without its line of the given index (from 0).
std::string without_line(const std::string& file, std::size_t index) {
  // Steps over index line ends to reach the line's start. In "a\r\nb\r\nc\r\n" index 1 gives begin
  // 3 and end 4, leaving "a\r\nc\r\n". If there is no such line, the file comes back unchanged.
  std::size_t begin = 0;
  for (std::size_t i = 0; i < index && begin != std::string::npos; ++i) {
    begin = file.find("\r\n", begin);
    if (begin != std::string::npos) begin += 2;
  }
  if (begin == std::string::npos) return file;
  const std::size_t end = file.find("\r\n", begin);
  if (end == std::string::npos) return file;
  return file.substr(0, begin) + file.substr(end + 2);
}

// These offsets must be changed together with the row templates they index.
constexpr Columns ansi_at{15, 32, 69, 89};
constexpr Columns plain_at{4, 9, 36, 46};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t step_size = size < 2 ? size : 2;
  const std::string step_text = bytes.substr(0, step_size);
  const std::string standings = bytes.substr(step_size);

  auto f = std::make_unique<FakeRun>();
  FakeHost& host = f->host;
  InterfaceConfig config;
  GameSettings settings;
  host.map(4, "/d");
  host.add_dir("/d/BULL");
  host.add_file("/c/KDV/winners.kdv", standings, host.clock);
  host.add_file("/c/KDV/WINNERS.TOP", standings, host.clock - 2700);
  std::memcpy(settings.promotion_step, step_text.data(), step_size);
  settings.promotion_step[step_size] = '\0';
  std::strcpy(config.system_name, "A board name of forty-nine characters, all taken");
  std::strcpy(config.sysop_name, "A sysop name of 29 characters");
  std::strcpy(config.bulletin_start_text, "start\n");
  std::strcpy(config.bulletin_end_text, "end\n");

  Location& location = f->location;
  UpdatedStamp stamp;
  const char* game = "C:\\KDV\\KDV.EXE";
  check(save_location(host, location), "the location is saved");
  std::strcpy(config.ranks_ansi_path, "D:\\BULL\\RANKS.ANS");
  std::strcpy(config.ranks_plain_path, "D:\\BULL\\RANKS.TXT");
  std::strcpy(config.fame_ansi_path, "d:\\bull\\fame.ans");
  std::strcpy(config.fame_plain_path, "d:\\bull\\fame.txt");
  OutputReport r[output_count];
  WebOutputs web;  // no web files
  bool written = true;
  for (const StandingsJob& job : standings_jobs)
    written = written && write_standings(host, location, game, config, settings.promotion_step,
                                         stamp, job, r, web) == Stop::none;
  check(written, "the listings are written without ending the run");
  check(host.open_files() == 0, "standings files and bulletins are closed");

  bool nul = false;
  const std::vector<Record> records = records_of(standings, nul);
  for (Output o :
       {Output::ranks_plain, Output::ranks_ansi, Output::fame_plain, Output::fame_ansi}) {
    const OutputReport& report = r[static_cast<int>(o)];
    check(report.cut == (nul ? ListingCut::nul_byte : ListingCut::none), "a NUL byte cuts");
    if (nul) check(report.cut_record == records.size() + 1, "the cut at the record after the rows");
  }
  const long step = value_of(c_text(step_text));
  const std::string& ranks_ansi = host.file("/d/BULL/RANKS.ANS");
  const std::string& ranks_plain = host.file("/d/BULL/RANKS.TXT");
  check_bulletin(ranks_ansi, 9, ansi_row_template, ansi_at, records, step);
  check_bulletin(ranks_plain, 9, plain_row_template, plain_at, records, step);
  // The same records give the same hall-of-fame bulletins but for the title
  // line after the ranks title; its position counter starts again at 1.
  check_equal(without_line(host.file("/d/BULL/fame.ans"), 4), ranks_ansi,
              "the ANSI hall of fame lists as the ranks do");
  check_equal(without_line(host.file("/d/BULL/fame.txt"), 4), ranks_plain,
              "the plain hall of fame lists as the ranks do");
  return 0;
}
