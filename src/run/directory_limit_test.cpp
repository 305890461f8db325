/*
 * Tests the 129-character limit on a directory part right at its edge, with and without a final
 * separator.
 */
#include "run/directory_limit.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zentu {
namespace {

// The leading separator counts, so 128 letters make 129. Of two final separators one is dropped:
// 131 becomes 130, still too long. An empty part is within the limit.
TEST(DirectoryLimit, OneHundredTwentyNineBeforeTheFinalSeparator) {
  struct Case {
    std::string directory;
    bool too_long;
  } cases[] = {
      {"\\" + std::string(128, 'A'), false},              // 129
      {"\\" + std::string(127, 'A') + "\\", false},       // 129 with its separator
      {"\\" + std::string(128, 'A') + "\\", false},       // 130, 129 before the separator
      {"/" + std::string(128, 'A') + "/", false},
      {"\\" + std::string(129, 'A'), true},               // 130
      {"\\" + std::string(129, 'A') + "\\", true},        // 131, 130 before it
      {"\\" + std::string(128, 'A') + "\\\\", true},      // only one separator is not counted
      {"", false},
      {"\\", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(directory_part_too_long(c.directory.c_str(), c.directory.size()), c.too_long)
        << c.directory.size();
}

}  // namespace
}  // namespace zentu
