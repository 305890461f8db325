/*
 * Runs mask_shell_redirection over writable copies of sample tails and checks which bytes become
 * '_' and where the masking ends.
 */
#include "config/runner_tail.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace zentu {
namespace {

TEST(MaskShellRedirection, Cases) {
  struct Case {
    const char* tail;
    const char* want;
  } cases[] = {
      {"", ""},
      {" /C 38400 1 60 Ann Lee *M", " /C 38400 1 60 Ann Lee *M"},
      {" /C 38400 1 60 Bob >X.TXT  ", " /C 38400 1 60 Bob _X.TXT  "},
      {" <in >>out |more", " _in __out _more"},
      {"<>|", "___"},
      // Everything else a shell might care about stays.
      {" %PATH% & ^ ; , = \" ' \\ ` $", " %PATH% & ^ ; , = \" ' \\ ` $"},
      {" J\x94rg \xfe", " J\x94rg \xfe"},
  };
  for (const Case& c : cases) {
    char tail[128];
    // The masking works in place, so the literal is copied first.
    std::strcpy(tail, c.tail);
    mask_shell_redirection(tail);
    EXPECT_STREQ(tail, c.want) << c.tail;
  }
}

TEST(MaskShellRedirection, StopsAtTheTerminator) {
  char tail[] = {' ', '>', '\0', '>', '|', '\0'};
  mask_shell_redirection(tail);
  // A string comparison would end at the first NUL; all six bytes are compared instead.
  EXPECT_EQ(std::memcmp(tail, " _\0>|", 6), 0);
}

}  // namespace
}  // namespace zentu
