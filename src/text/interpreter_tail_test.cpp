/*
 * Checks the two ways of masking a command tail and the test for words on a batch command line.
 * For each of the three, a loop over the byte values 1 to 255 compares the result with a rule
 * written out in the test, and whole strings then show the bytes in context. The runner's form can
 * grow, so its output size is tested to the exact byte; the batch form works in place and is
 * tested for stopping at the terminator.
 */
#include "text/interpreter_tail.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zentu {
namespace {

// Every byte but the terminator, each alone in a tail.
std::string one_byte(int c) { return std::string(1, static_cast<char>(c)); }

TEST(RunnerTail, EveryByte) {
  // The bytes a batch line acts on, written out: control bytes, DEL and
  // the three redirections become '_'; '%' doubles; nothing else changes.
  for (int c = 1; c < 256; ++c) {
    const std::string in = one_byte(c);
    const bool masked = c <= 31 || c == 127 || c == '<' || c == '>' || c == '|';
    const std::string want = masked ? "_" : c == '%' ? "%%" : in;
    char out[8];
    ASSERT_TRUE(mask_runner_tail(in, out, sizeof out)) << c;
    EXPECT_EQ(std::string(out), want) << "byte " << c;
    // The predicate is held to the same list as the conversion, so the two cannot drift apart
    // unnoticed.
    EXPECT_EQ(runner_masks(static_cast<unsigned char>(c)), masked) << c;
  }
}

TEST(RunnerTail, Tails) {
  // The line feeds in the third case become '_', so text after them stays on the same batch line
  // instead of starting a command.
  struct Case {
    const char* tail;
    const char* want;
  } cases[] = {
      {"", ""},
      {" /C 38400 1 60 Ann Lee *M", " /C 38400 1 60 Ann Lee *M"},
      {" /C 38400 1 60 Bob\nmount d /x\ncopy d:\\S.TXT c:\\LEAK.TXT  ",
       " /C 38400 1 60 Bob_mount d /x_copy d:\\S.TXT c:\\LEAK.TXT  "},
      {" %PATH% 100% %%", " %%PATH%% 100%% %%%%"},
      {" <in >>out |more\r\t\x1b\x7f", " _in __out _more____"},
      // What a batch file would care about, a runner's batch line does not.
      {" & ^ ( ) ! \" ; , = ' \\ ` $", " & ^ ( ) ! \" ; , = ' \\ ` $"},
      {" J\x94rg \x80\xfe\xff", " J\x94rg \x80\xfe\xff"},
  };
  for (const Case& c : cases) {
    char out[256];
    ASSERT_TRUE(mask_runner_tail(c.tail, out, sizeof out)) << c.tail;
    EXPECT_STREQ(out, c.want) << c.tail;
  }
}

TEST(RunnerTail, FitsOrNothing) {
  // " a%": 4 bytes masked, 5 with the terminator.
  char out[8] = "xxxxxxx";
  EXPECT_TRUE(mask_runner_tail(" a%", out, 5));
  EXPECT_STREQ(out, " a%%");
  // Filled again, so that the empty string below can only come from the failed call.
  std::memcpy(out, "xxxxxxx", 8);
  EXPECT_FALSE(mask_runner_tail(" a%", out, 4));
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(mask_runner_tail(" ab", out, 4));
  EXPECT_STREQ(out, " ab");
  EXPECT_FALSE(mask_runner_tail(" ab", out, 3));
  EXPECT_TRUE(mask_runner_tail("", out, 1));
  EXPECT_STREQ(out, "");
  // With size 0 even an empty tail fails, since its terminator needs one byte.
  EXPECT_FALSE(mask_runner_tail("", out, 0));
  // The longest tail, every byte a '%', fits in twice its length and one.
  const std::string all(125, '%');
  // 125 bytes doubled make 250, and the terminator makes 251; one byte less must fail.
  char big[251];
  EXPECT_TRUE(mask_runner_tail(all, big, sizeof big));
  EXPECT_EQ(std::string(big), std::string(250, '%'));
  EXPECT_FALSE(mask_runner_tail(all, big, sizeof big - 1));
}

TEST(BatchTail, EveryByte) {
  const std::string special = "%\"&^|<>()!";
  for (int c = 1; c < 256; ++c) {
    const bool masked =
        c <= 31 || c == 127 || special.find(static_cast<char>(c)) != std::string::npos;
    std::string tail = one_byte(c);
    // The masking is in place and one byte for one, so the string's own size stays right.
    mask_batch_tail(tail.data());
    EXPECT_EQ(tail, masked ? "_" : one_byte(c)) << "byte " << c;
    EXPECT_EQ(batch_masks(static_cast<unsigned char>(c)), masked) << c;
  }
}

TEST(BatchTail, Tails) {
  struct Case {
    const char* tail;
    const char* want;
  } cases[] = {
      {"", ""},
      {" /C 38400 1 60 Ann Lee *M", " /C 38400 1 60 Ann Lee *M"},
      {" /C 38400 1 60 John & echo PWNED > C:\\pwned.txt",
       " /C 38400 1 60 John _ echo PWNED _ C:\\pwned.txt"},
      {" \"a b\" & \"", " _a b_ _ _"},
      {" %PATH% 100% !x! ^& (x) |y <z", " _PATH_ 100_ _x_ __ _x_ _y _z"},
      {" a\r\nb\x1a\x7f", " a__b__"},
      // These still split a batch file's words, and are left as they are.
      {" a,b;c=d ' ` $ ~ * ? / \\ [ ] { }", " a,b;c=d ' ` $ ~ * ? / \\ [ ] { }"},
      {" J\x94rg \x80\xfe\xff", " J\x94rg \x80\xfe\xff"},
  };
  for (const Case& c : cases) {
    char tail[128];
    // The masking writes to its argument, so each literal is copied to a writable array first; a
    // new case must fit in 128 bytes with its terminator.
    std::strcpy(tail, c.tail);
    mask_batch_tail(tail);
    EXPECT_STREQ(tail, c.want) << c.tail;
  }
}

TEST(BatchTail, StopsAtTheTerminator) {
  char tail[] = {' ', '&', '\0', '&', '|', '\0'};
  mask_batch_tail(tail);
  // Compares all 6 bytes, since a string comparison would stop at the first zero and miss a change
  // to the '&' or '|' behind it.
  EXPECT_EQ(std::memcmp(tail, " _\0&|", 6), 0);
}

TEST(BatchWord, QuotesPercentAndBangAreNotPassed) {
  for (int c = 1; c < 256; ++c) {
    // The byte stands in the middle of a path, so it must be found at a place other than the ends.
    const std::string word = "C:/KDV" + one_byte(c) + "/KDV.BAT";
    const bool refused = c == '"' || c == '%' || c == '!';
    EXPECT_EQ(batch_passes_word(word), !refused) << "byte " << c;
  }
  EXPECT_TRUE(batch_passes_word(""));
  // Blanks, parentheses and '&' pass here, although batch_masks would mask the last two kinds in a
  // tail: a word is refused only for a quote, '%' or '!'.
  EXPECT_TRUE(batch_passes_word("C:/Program Files (x86)/A&B/dosbox.bat"));
  EXPECT_FALSE(batch_passes_word("C:/100%/dosbox.bat"));
  EXPECT_FALSE(batch_passes_word("!"));
}

}  // namespace
}  // namespace zentu
