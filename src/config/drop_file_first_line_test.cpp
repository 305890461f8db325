/*
 * Runs first_line_fits over lines on both sides of each kind's rule, as plain strings without
 * their line ends.
 */
#include "config/drop_file_first_line.hpp"

#include <gtest/gtest.h>

namespace zentu {
namespace {

// "COM" and "COM:" fail for different reasons: the first has no index 3, the second has a colon
// there. "1" fails as a DOOR.SYS line and "COM1:" as a DOOR32.SYS line, so a line that suits one
// kind is refused by the other.
TEST(DropFileFirstLine, ComAndADigitForDoorSysOneDigitForDoor32Sys) {
  struct Case {
    DropFileKind kind;
    const char* line;
    bool fits;
  } cases[] = {
      {DropFileKind::door_sys, "COM1:", true},  {DropFileKind::door_sys, "COM0:", true},
      {DropFileKind::door_sys, "com2", true},   {DropFileKind::door_sys, "COM9", true},
      {DropFileKind::door_sys, "COM", false},   {DropFileKind::door_sys, "COM:", false},
      {DropFileKind::door_sys, "COMX:", false}, {DropFileKind::door_sys, "CO1:", false},
      {DropFileKind::door_sys, "1", false},  // a TRIBBS.SYS: its node number
      {DropFileKind::door_sys, "", false},      {DropFileKind::door32_sys, "0", true},
      {DropFileKind::door32_sys, "2", true},    {DropFileKind::door32_sys, "9", true},
      {DropFileKind::door32_sys, "", false},    {DropFileKind::door32_sys, "22", false},
      {DropFileKind::door32_sys, "x", false},   {DropFileKind::door32_sys, "COM1:", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(first_line_fits(c.kind, c.line), c.fits)
        << kind_name(c.kind) << " \"" << c.line << "\"";
}

}  // namespace
}  // namespace zentu
