// The frame shared by every bulletin: opening it at its configured path, the
// header of each kind, the footer, and the two writable template lines of
// each version.
#pragma once

#include <string_view>

#include "platform/text_writer.hpp"

namespace zentu {

struct RunState;

enum BulletinKind : int { kind_ranks = 1, kind_information = 2, kind_hall_of_fame = 3 };

struct Frame {
  Frame();
  // The System/SysOp and Updated lines, as the run has filled them.
  char ansi_system[128];
  char plain_system[80];
  char ansi_updated[96];
  char plain_updated[80];
  // The bulletin being written in each version; closed when not open.
  TextWriter ansi;
  TextWriter plain;
};

void write_ansi_header(RunState& run, const char* path, BulletinKind kind);
void write_plain_header(RunState& run, const char* path, BulletinKind kind);
void write_ansi_footer(RunState& run);
void write_plain_footer(RunState& run);

}  // namespace zentu
