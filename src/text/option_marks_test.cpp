#include "text/option_marks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zentu {
namespace {

TEST(OptionMarks, EachWordStartingWithAMarkStartsWithAnUnderscore) {
  struct Case {
    std::string value, want;
    std::vector<std::pair<std::size_t, char>> masked;
  } cases[] = {
      {"", "", {}},
      {"Ann Lee", "Ann Lee", {}},
      {"Ann -conf /x/E.CFG", "Ann _conf _x/E.CFG", {{4, '-'}, {10, '/'}}},
      {"Bob /X", "Bob _X", {{4, '/'}}},
      {"-", "_", {{0, '-'}}},
      {"/", "_", {{0, '/'}}},
      {"--", "_-", {{0, '-'}}},        // only the word's first byte
      {"a-b c/d", "a-b c/d", {}},      // a mark inside a word stays
      {"x\t-y", "x\t_y", {{2, '-'}}},  // a tab separates words too
      {"  -a  /b ", "  _a  _b ", {{2, '-'}, {6, '/'}}},
      {"\\x _y +z", "\\x _y +z", {}},  // no other byte is a mark
      {"\x1a-q", "\x1a-q", {}},        // a control byte is no blank
  };
  for (const Case& c : cases) {
    std::string text = c.value;
    std::vector<std::pair<std::size_t, char>> masked;
    mask_option_marks(text.data(), [&](std::size_t at, char was) { masked.emplace_back(at, was); });
    EXPECT_EQ(text, c.want) << c.value;
    EXPECT_EQ(masked, c.masked) << c.value;
  }
}

}  // namespace
}  // namespace zentu
