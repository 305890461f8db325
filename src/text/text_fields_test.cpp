/*
 * Checks the fixed-column text routines, mostly through tables of inputs and wanted results. The
 * routines write into the caller's memory, so each row gets a local buffer of its own, and the
 * outcome is compared as a zero-terminated string. Separate tests cover a destination with old
 * contents, the search limit of strip_trailing and copying a buffer onto itself.
 */
#include "text/text_fields.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zentu {
namespace {

TEST(CopySpan, Cases) {
  struct Case {
    const char* source;
    std::uint16_t start, count;
    const char* want;
  } cases[] = {
      {"abcdef", 2, 10, "cdef"}, {"abcdef", 5, 1, "f"}, {"abcdef", 6, 1, ""},
      {"abcdef", 0, 0, ""},      {"", 0, 5, ""},        {"COM1:\n", 3, 1, "1"},
      {"CO\n", 3, 1, ""},        {"COM\n", 3, 1, "\n"},
  };
  for (const Case& c : cases) {
    char out[32];
    // Leaves no zero byte behind, so the terminator found must be one that copy_span wrote.
    std::memset(out, 'x', sizeof out);
    copy_span(c.source, out, c.start, c.count);
    EXPECT_STREQ(out, c.want) << c.source << " " << c.start << " " << c.count;
  }
}

TEST(CopySpan, EmptiesDestinationEvenWhenNothingIsCopied) {
  char out[8] = "old";
  // Start 7 lies past the source's 2 characters, so the routine returns early, but only after it
  // has emptied the destination.
  copy_span("ab", out, 7, 3);
  EXPECT_STREQ(out, "");
}

TEST(StripTrailing, Cases) {
  struct Case {
    const char* text;
    char mark;
    const char* want;
  } cases[] = {
      {"a,b,c", ',', "a,b"}, {"abc", '\n', "abc"},     {"\\", '\\', ""},
      {"", '\\', ""},        {"a\\b\\", '\\', "a\\b"}, {"\\KDV\\x/", '\\', "\\KDV"},
      {"12\n", '\n', "12"},  {"a\nb", '\n', "a"},
  };
  for (const Case& c : cases) {
    char buf[32];
    std::strcpy(buf, c.text);
    // The cut is at the last mark wherever it stands, not just at the end: "\KDV\x/" ends in '/'
    // and still loses "\x/".
    strip_trailing(buf, c.mark);
    EXPECT_STREQ(buf, c.want) << c.text;
  }
}

TEST(StripTrailing, LooksAtTheFirst255BytesOnly) {
  std::string line(253, 'x');
  line += '\n';  // 254 characters: the line end is found
  std::string buf = line;
  // The mark sits at index 253, the last one searched.
  strip_trailing(buf.data(), '\n');
  EXPECT_EQ(std::strlen(buf.c_str()), 253u);

  // With 254 characters before the mark, the count stops at 255 and is set back to 254, so the
  // search begins at index 253 and misses it.
  for (std::size_t at : {254u, 255u, 300u}) {
    std::string text(at, 'x');
    text += '\n';
    std::string copy = text;
    strip_trailing(copy.data(), '\n');
    // Comparing whole strings, not just up to a terminator, shows a zero written at any index.
    EXPECT_EQ(copy, text) << at;
  }
  // A mark before index 254 is still found in a long text.
  std::string long_text(300, 'x');
  long_text[100] = '\n';
  strip_trailing(long_text.data(), '\n');
  EXPECT_EQ(std::strlen(long_text.c_str()), 100u);
}

TEST(CopyUntil, Cases) {
  struct Case {
    const char* source;
    int stop;
    const char* want;
  } cases[] = {
      {"line\n", '\n', "line"}, {"line\n", 0, "line\n"}, {"no end", '\n', "no end"},
      {"\n", '\n', ""},         {"a\nb\n", '\n', "a"},   {"", '\n', ""},
  };
  for (const Case& c : cases) {
    char out[32];
    std::memset(out, 'x', sizeof out);
    // A stop of 0 matches the terminator itself, so the whole source is copied.
    copy_until(c.source, out, c.stop);
    EXPECT_STREQ(out, c.want);
  }
}

TEST(CopyUntil, SameBufferCutsAtTheStop) {
  char buf[16] = "Back\nrest";
  // Reading and writing share one index, so each byte is written back onto itself until the stop
  // becomes the terminator.
  copy_until(buf, buf, '\n');
  EXPECT_STREQ(buf, "Back");
}

TEST(OverlayText, Cases) {
  struct Case {
    const char* target;
    const char* text;
    std::uint16_t column;
    const char* want;
  } cases[] = {
      {"abc", "", 1, "abc"},     {"abc", "XY", 1, "aXY"}, {"abcdef", "XY", 0, "XYcdef"},
      {"abc", "XYZW", 1, "aXY"}, {"abc", "XY", 3, "abc"},
  };
  for (const Case& c : cases) {
    char buf[32];
    std::strcpy(buf, c.target);
    // Column 3 of "abc" is its terminator, so nothing is written there; "XYZW" at column 1 has
    // room for two characters.
    overlay_text(buf, c.text, c.column);
    EXPECT_STREQ(buf, c.want) << c.target << " " << c.text;
  }
}

TEST(PadRight, Cases) {
  struct Case {
    const char* text;
    char fill;
    int width;
    const char* want;
  } cases[] = {
      {"Bob", ' ', 3, "Bob"},
      {"Bob", ' ', 2, "Bob"},
      {"", ' ', 3, "   "},
      {"Bob", '.', 5, "Bob.."},
      {"Bob", ' ', 0, "Bob"},
      {"Bob", '.', 256 + 5, "Bob.."},
      {"abcdefghijklmnopqrstuvwxyz0123", ' ', 24, "abcdefghijklmnopqrstuvwxyz0123"},
  };
  for (const Case& c : cases) {
    char buf[300];
    std::strcpy(buf, c.text);
    // Only the low byte of the width counts: 256 + 5 pads to 5. The widest result, 255 characters
    // and a terminator, fits the buffer.
    pad_right(buf, c.fill, c.width);
    EXPECT_STREQ(buf, c.want);
  }
}

TEST(ReplaceSpan, Cases) {
  struct Case {
    const char* target;
    const char* replacement;
    std::uint16_t position, length;
    const char* want;
  } cases[] = {
      {"abcdef", "XY", 4, 2, "abcdXY"},
      {"abcdef", "X", 4, 2, "abcdX"},
      {"abcdef", "XYZ", 4, 2, "abcdXYZ"},
      {"abcdef", "XY", 5, 2, "abcdef"},
      {"abcdef", "XY", 6, 1, "abcdef"},
      {"abcdef", "XY", 1, 0, "abcdef"},
      {"abcdef", "", 1, 2, "abcdef"},
      {"abcdef", "XY", 3, 3, "abcXY"},
      {"", "XY", 0, 1, ""},
      {"a  b", "7\n", 1, 2, "a7\nb"},
      {"a   b", "X", 1, 3, "aXb"},
      {"ab", "XYZ", 0, 1, "XYZb"},
  };
  for (const Case& c : cases) {
    char buf[32];
    std::strcpy(buf, c.target);
    // The buffer needs spare room because the text can grow: in "ab", replacing 1 character by
    // "XYZ" moves the tail from index 1 to 3. A span past the end (5 + 2 > 6) leaves the target as
    // it was.
    replace_span(buf, c.replacement, c.position, c.length);
    EXPECT_STREQ(buf, c.want) << c.target << " " << c.replacement;
  }
}

}  // namespace
}  // namespace zentu
