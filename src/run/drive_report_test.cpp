/*
 * Runs resolve_drives over a fake host and checks that mapped letters come out packed and in
 * letter order whatever the order of mapping, with count telling how many slots hold a drive.
 */
#include "run/drive_report.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/host.hpp"

namespace zentu {
namespace {

TEST(DriveReport, EachMappedDriveInLetterOrderWithItsRoot) {
  FakeHost host;
  host.map(5, "/e");
  host.map(3, "/c");
  DriveReport report;
  resolve_drives(host, report);
  ASSERT_EQ(report.count, 2);
  EXPECT_EQ(report.drives[0].letter, 'C');
  EXPECT_STREQ(report.drives[0].root.path, "/c");
  EXPECT_EQ(report.drives[1].letter, 'E');
  EXPECT_STREQ(report.drives[1].root.path, "/e");
  EXPECT_FALSE(report.drives[0].bare_drive);
}

// With each letter mapped, the last slot, drive_count - 1, is filled too, so the array has no room
// to spare.
TEST(DriveReport, NoneOrEveryLetter) {
  FakeHost none;
  DriveReport report;
  resolve_drives(none, report);
  EXPECT_EQ(report.count, 0);
  FakeHost every;
  for (int d = 1; d <= drive_count; ++d) every.map(d, "/" + std::string(1, drive_letter(d)));
  resolve_drives(every, report);
  ASSERT_EQ(report.count, drive_count);
  EXPECT_EQ(report.drives[0].letter, 'A');
  EXPECT_STREQ(report.drives[drive_count - 1].root.path, "/Z");
}

}  // namespace
}  // namespace zentu
