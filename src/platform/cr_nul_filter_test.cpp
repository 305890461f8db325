/*
 * Sends lists of reads through a CrNulFilter and compares what each read keeps, so that the CR
 * state held between calls is tested along with the shortening of a single buffer. Each case has a
 * filter of its own, since that state would otherwise leak into the next case.
 */
#include "platform/cr_nul_filter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentu {
namespace {

TEST(CrNulFilter, ACrNulBecomesCrAlsoAcrossReads) {
  using std::string_literals::operator""s;
  struct Case {
    const char* label;
    // Texts with a NUL inside carry the s suffix, since a plain literal would end at the NUL.
    std::vector<std::string> reads;  // in order, through one filter
    std::vector<std::string> kept;
  } cases[] = {
      {"Enter", {"ab\r\0cd"s}, {"ab\rcd"}},
      {"split after the CR", {"ab\r", "\0cd"s}, {"ab\r", "cd"}},
      {"the NUL alone in its read", {"\r", "\0"s, "x"}, {"\r", "", "x"}},
      {"a NUL without a CR stays", {"\0a\0"s}, {"\0a\0"s}},
      {"only one NUL after a CR", {"\r\0\0"s}, {"\r\0"s}},
      {"CR CR NUL", {"\r\r\0"s}, {"\r\r"}},
      {"CR LF stays", {"\r\n\0"s}, {"\r\n\0"s}},
      {"a CR then other bytes, then a NUL", {"\r", "a", "\0"s}, {"\r", "a", "\0"s}},
      {"an empty read keeps the CR pending", {"\r", "", "\0"s}, {"\r", "", ""}},
      {"bytes from 0x80 untouched", {"\xff\r\0\xd1"s}, {"\xff\r\xd1"}},
  };
  for (const Case& c : cases) {
    CrNulFilter filter;
    std::vector<std::string> kept;
    // A copy, since apply rewrites the bytes in place.
    for (std::string read : c.reads) {
      const std::size_t n = filter.apply(read.data(), read.size());
      kept.push_back(read.substr(0, n));
    }
    EXPECT_EQ(kept, c.kept) << c.label;
  }
}

}  // namespace
}  // namespace zentu
