// The run's outputs, in one table: the six bulletins in the order a run
// writes them, then the note, each with its name in the log and the report,
// the line of zentu.cfg that gives its path, the source it is built from and
// its field of InterfaceConfig; and the standings jobs, each a source with
// its two bulletins.
#pragma once

#include "bulletins/frame.hpp"
#include "config/interface_config.hpp"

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
inline constexpr int output_count = 7;

// Where an output's path is kept in zentu.cfg's values.
using ConfigPath = FieldText<config_path_chars> InterfaceConfig::*;

struct OutputRow {
  Output output;
  const char* name;    // in the log and the report
  int config_line;     // of its path in zentu.cfg
  const char* source;  // the file it is built from; "" for the note
  ConfigPath path;
};

inline constexpr OutputRow output_rows[output_count] = {
    {Output::info_ansi, "info-ansi", 9, "kdv.cfg", &InterfaceConfig::info_ansi_path},
    {Output::info_plain, "info-plain", 8, "kdv.cfg", &InterfaceConfig::info_plain_path},
    {Output::ranks_plain, "ranks-plain", 6, "winners.kdv", &InterfaceConfig::ranks_plain_path},
    {Output::ranks_ansi, "ranks-ansi", 7, "winners.kdv", &InterfaceConfig::ranks_ansi_path},
    {Output::fame_plain, "fame-plain", 10, "winners.top", &InterfaceConfig::fame_plain_path},
    {Output::fame_ansi, "fame-ansi", 11, "winners.top", &InterfaceConfig::fame_ansi_path},
    {Output::note, "note", 4, "", &InterfaceConfig::note_path},
};

constexpr const OutputRow& output_row(Output output) {
  return output_rows[static_cast<int>(output)];
}
constexpr const char* output_name(Output output) { return output_row(output).name; }
inline const char* output_path(const InterfaceConfig& config, Output output) {
  return config.*output_row(output).path;
}
// The output whose path zentu.cfg gives on line, or nullptr.
constexpr const OutputRow* output_on_line(int line) {
  for (const OutputRow& row : output_rows)
    if (row.config_line == line) return &row;
  return nullptr;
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
static_assert(rows_in_order(), "each output's row stands at its own place");
}  // namespace outputs_checks

}  // namespace zentu
