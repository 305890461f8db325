// Whether a drop file's line 1 fits the kind it is read as: a DOOR.SYS line
// 1 starts with COM and a digit ("COM1:", "COM0:" for a local logon), a
// DOOR32.SYS line 1 is one digit (the comm type). Another file read by
// mistake (a TRIBBS.SYS as DOOR.SYS) fails it.
#pragma once

#include <string_view>

#include "config/drop_file_name.hpp"

namespace zentu {

// line: line 1 without its line end.
bool first_line_fits(DropFileKind kind, std::string_view line);

// What line 1 of kind must be, as the log and --check say it: "does not
// start with COM and a digit", "is not one digit".
std::string_view first_line_rule(DropFileKind kind);

}  // namespace zentu
