/*
 * Checks the code page table in both directions, first byte by byte and then through the string
 * calls. The round trip shows that no two bytes share a character, but it would also pass with two
 * entries swapped, so a second test pins single bytes to their characters. The rest covers
 * characters without a byte and results that do not fit.
 */
#include "text/cp437.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zentu {
namespace {

TEST(Cp437, EveryByteRoundTrips) {
  std::set<char16_t> seen;
  for (unsigned b = 0; b < 256; ++b) {
    char16_t ch = cp437_to_unicode(static_cast<unsigned char>(b));
    // insert answers false in second for a character already seen; two bytes with one character
    // could not both convert back.
    EXPECT_TRUE(seen.insert(ch).second) << "byte " << b << " shares its character";
    unsigned char back = 0;
    ASSERT_TRUE(unicode_to_cp437(ch, &back)) << b;
    EXPECT_EQ(back, b);
  }
}

// Characters as the code page's printed chart shows them.
TEST(Cp437, WellKnownCharacters) {
  struct Case {
    unsigned char byte;
    char16_t ch;
  } cases[] = {
      {0x41, u'A'}, {0x5C, u'\\'}, {0x7E, u'~'}, {0x80, u'Ç'},      {0x81, u'ü'}, {0x8F, u'Å'},
      {0x9B, u'¢'}, {0x9E, u'₧'},  {0x9F, u'ƒ'}, {0xA5, u'Ñ'},      {0xAB, u'½'}, {0xB0, u'░'},
      {0xB1, u'▒'}, {0xB2, u'▓'},  {0xB3, u'│'}, {0xBA, u'║'},      {0xBB, u'╗'}, {0xC4, u'─'},
      {0xC5, u'┼'}, {0xC9, u'╔'},  {0xCD, u'═'}, {0xD9, u'┘'},      {0xDA, u'┌'}, {0xDB, u'█'},
      {0xDF, u'▀'}, {0xE1, u'ß'},  {0xE3, u'π'}, {0xE6, u'µ'},      {0xEA, u'Ω'}, {0xF8, u'°'},
      {0xFB, u'√'}, {0xFD, u'²'},  {0xFE, u'■'}, {0xFF, u'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_to_unicode(c.byte), c.ch) << static_cast<unsigned>(c.byte);
  }
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
  // The last two lie below 256, so a conversion that took the character's number as its byte would
  // wrongly accept them.
  for (char16_t ch : {u'€', u'Ā', u'ő', u'\u2589', u'\uFFFD', u'\u0080', u'\u00FE'}) {
    unsigned char byte = 0;
    EXPECT_FALSE(unicode_to_cp437(ch, &byte)) << static_cast<unsigned>(ch);
  }
}

TEST(Cp437, StringsBothWays) {
  const std::string bytes = "KDV\x80\xB0\xFF.CFG";
  char16_t wide[16];
  ASSERT_TRUE(cp437_to_utf16(bytes, wide, sizeof wide / sizeof wide[0]));
  EXPECT_EQ(std::u16string(wide), u"KDVÇ░\u00A0.CFG");
  char back[16];
  // One byte makes one code unit, so the byte count, 10, is also the length of wide.
  ASSERT_TRUE(utf16_to_cp437(wide, bytes.size(), back, sizeof back));
  EXPECT_EQ(std::string(back), bytes);
}

// The terminator needs its own place: n characters fit in n + 1, not in n.
TEST(Cp437, CapacityCountsTheTerminator) {
  char16_t wide[4];
  EXPECT_TRUE(cp437_to_utf16("abc", wide, 4));
  EXPECT_FALSE(cp437_to_utf16("abcd", wide, 4));
  EXPECT_EQ(wide[0], 0);
  char narrow[4];
  EXPECT_TRUE(utf16_to_cp437(u"abc", 3, narrow, 4));
  EXPECT_FALSE(utf16_to_cp437(u"abcd", 4, narrow, 4));
  EXPECT_EQ(narrow[0], '\0');
  // Three characters would fit in 4 bytes, so the euro sign alone causes this failure.
  EXPECT_FALSE(utf16_to_cp437(u"a€c", 3, narrow, 4));
  EXPECT_EQ(narrow[0], '\0');
}

}  // namespace
}  // namespace zentu
