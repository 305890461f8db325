// The run's outputs, in one table: the six bulletins in the order a run
// writes them, then the note, each with the line of zentu.cfg that gives
// its path (its name in the log and the report, its field, whether it is
// appended to: config/interface_layout.hpp) and the source it is built
// from; and the standings jobs, each a source with its two bulletins.
#pragma once

#include <string_view>

#include "bulletins/frame.hpp"
#include "config/interface_config.hpp"
#include "config/interface_layout.hpp"

namespace zentu {

enum class Output : unsigned char {
  info_ansi,
  info_plain,
  ranks_plain,
  ranks_ansi,
  fame_plain,
  fame_ansi,
  note
};
// One output for each line of zentu.cfg that names a file.
inline constexpr int output_count = config_output_lines();

struct OutputRow {
  Output output;
  const ConfigLine* line;  // of its path in zentu.cfg: its name, its field, appended or not
  const char* source;      // the file it is built from; "" for the note
};

inline constexpr OutputRow output_rows[] = {
    {Output::info_ansi, config_line(9), "kdv.cfg"},
    {Output::info_plain, config_line(8), "kdv.cfg"},
    {Output::ranks_plain, config_line(6), "winners.kdv"},
    {Output::ranks_ansi, config_line(7), "winners.kdv"},
    {Output::fame_plain, config_line(10), "winners.top"},
    {Output::fame_ansi, config_line(11), "winners.top"},
    {Output::note, config_line(4), ""},
};

constexpr const OutputRow& output_row(Output output) {
  return output_rows[static_cast<int>(output)];
}
// Its name in the log and the report: its zentu.cfg line's label.
constexpr const char* output_name(Output output) { return output_row(output).line->label; }
constexpr int output_config_line(Output output) { return output_row(output).line->line; }
// Appended to (the note), not replaced.
constexpr bool output_appended(Output output) {
  return output_row(output).line->kind == ConfigLineKind::appended_path;
}
inline const char* output_path(const InterfaceConfig& config, Output output) {
  return output_row(output).line->field.text(config);
}
// The output whose path zentu.cfg gives on line, or nullptr.
constexpr const OutputRow* output_on_line(int line) {
  for (const OutputRow& row : output_rows)
    if (row.line->line == line) return &row;
  return nullptr;
}

// The sources, each once, in the order of output_rows (the note has none).
constexpr int source_index(std::string_view name) {
  if (name.empty()) return -1;
  int index = -1;
  std::string_view previous;
  for (const OutputRow& row : output_rows) {
    const std::string_view source = row.source;
    if (source.empty() || source == previous) continue;
    ++index;
    previous = source;
    if (source == name) return index;
  }
  return -1;
}
constexpr int count_sources() {
  int n = 0;
  for (const OutputRow& row : output_rows)
    if (const int index = source_index(row.source); index >= n) n = index + 1;
  return n;
}
inline constexpr int source_count = count_sources();
// The first source is read in the game's directory as zentu.cfg left it;
// each later one after the outputs of the one before, which enter their own
// directories: the game's directory is entered again for it.
constexpr bool source_enters_game_directory(std::string_view name) {
  return source_index(name) != 0;
}

// A standings file and the two bulletins a run builds from it.
struct StandingsJob {
  const char* source;
  BulletinKind kind;
  Output plain;
  Output ansi;
};

inline constexpr StandingsJob standings_jobs[] = {
    {"winners.kdv", kind_ranks, Output::ranks_plain, Output::ranks_ansi},
    {"winners.top", kind_hall_of_fame, Output::fame_plain, Output::fame_ansi},
};

namespace outputs_checks {
constexpr bool rows_in_order() {
  for (int i = 0; i < output_count; ++i)
    if (static_cast<int>(output_rows[i].output) != i) return false;
  return true;
}
static_assert(std::size(output_rows) == output_count, "one row for each output line of zentu.cfg");
static_assert(rows_in_order(), "each output's row stands at its own place");
// Each output line of zentu.cfg is one output's.
constexpr bool one_output_per_line() {
  for (const ConfigLine& line : config_lines) {
    int n = 0;
    for (const OutputRow& row : output_rows) n += row.line == &line ? 1 : 0;
    if (n != (is_output_line(line.kind) ? 1 : 0)) return false;
  }
  return true;
}
static_assert(one_output_per_line(), "each output on a path line of its own");
// A source's outputs stand together, and a standings job's two are its
// source's rows.
constexpr bool sources_together() {
  for (const OutputRow& row : output_rows) {
    if (row.source[0] == '\0') continue;
    int runs = 0;
    bool inside = false;
    for (const OutputRow& other : output_rows) {
      const bool same = std::string_view(other.source) == row.source;
      runs += same && !inside ? 1 : 0;
      inside = same;
    }
    if (runs != 1) return false;
  }
  for (const StandingsJob& job : standings_jobs)
    if (std::string_view(output_row(job.plain).source) != job.source ||
        std::string_view(output_row(job.ansi).source) != job.source)
      return false;
  return true;
}
static_assert(sources_together(), "each source's outputs in one run of rows");
}  // namespace outputs_checks

}  // namespace zentu
