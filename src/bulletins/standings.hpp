// The ranks and hall-of-fame bulletins, made from the game's standings files.
#pragma once

#include <cstdint>
#include <string_view>

#include "bulletins/frame.hpp"

namespace zentu {

struct RunState;

void write_standings(RunState& run, const char* standings_name, const char* ansi_path,
                     const char* plain_path, BulletinKind kind);

// One row of each version, written to its open bulletin: the title padded
// to 24, the name to 23, the points to 3 characters.
void write_ansi_row(RunState& run, std::string_view title, std::string_view name,
                    std::string_view points, std::uint32_t position);
void write_plain_row(RunState& run, std::string_view title, std::string_view name,
                     std::string_view points, std::uint32_t position);

}  // namespace zentu
