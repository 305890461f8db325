// A drop file's line 1 against its kind.
#include "config/drop_file_first_line.hpp"

#include "config/drop_file_kinds.hpp"

namespace zentu {

bool first_line_fits(DropFileKind kind, std::string_view line) {
  const DropFileKindRow* row = drop_file_kind(kind);
  return row == nullptr || row->line_1_fits(line);
}

std::string_view first_line_rule(DropFileKind kind) {
  const DropFileKindRow* row = drop_file_kind(kind);
  return row == nullptr ? std::string_view() : row->line_1_rule;
}

}  // namespace zentu
