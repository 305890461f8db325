/*
 * Checks the conversion to code page 437 against known bytes, and the size limits at their edges.
 * The variable test sets a variable in the test process itself, reads it back through buffers of
 * several sizes, and removes it at the end.
 */
#include "platform/win32/arguments.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace zentu {
namespace {

TEST(Win32Arguments, WideArgumentsBecomeCodePage437) {
  // Static because the object is large: its text alone takes 65536 bytes.
  static Cp437Arguments args;
  const wchar_t* wargv[] = {L"zentu.exe", L"C:\\KDV\\GAME.EXE", L"Jos\u00E9", L"\u2591\u20AC", L""};
  ASSERT_TRUE(cp437_arguments(5, wargv, args));
  ASSERT_EQ(args.argc, 5);
  EXPECT_EQ(std::string(args.argv[1]), "C:\\KDV\\GAME.EXE");
  // U+00E9 is byte 0x82 and U+2591 is 0xB0; the euro sign has no place in the code page and gives
  // '?'.
  EXPECT_EQ(std::string(args.argv[2]), "Jos\x82");
  EXPECT_EQ(std::string(args.argv[3]), "\xB0?");
  EXPECT_EQ(std::string(args.argv[4]), "");
  EXPECT_EQ(args.argv[5], nullptr);
}

// The longest command line Windows takes, as one argument, fits.
TEST(Win32Arguments, TheLongestCommandLineFits) {
  static Cp437Arguments args;
  // Uses 32768 of the 65536 text bytes, terminator included; the other half leaves room for
  // terminators when a line is split into many arguments.
  std::wstring one(windows_command_line_limit, L'x');
  const wchar_t* wargv[] = {one.c_str()};
  ASSERT_TRUE(cp437_arguments(1, wargv, args));
  EXPECT_EQ(std::string(args.argv[0]).size(), windows_command_line_limit);
}

TEST(Win32Arguments, VariablesInCodePage437) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"ZENTU_TEST_VALUE", L"D=C:\\B\u00C7\u20AC"));
  char out[16];
  ASSERT_TRUE(cp437_variable(L"ZENTU_TEST_VALUE", out, sizeof out));
  EXPECT_EQ(std::string(out), "D=C:\\B\x80?");
  char small[8];  // 7 characters and the terminator fit, 8 do not
  EXPECT_FALSE(cp437_variable(L"ZENTU_TEST_VALUE", small, sizeof small));
  // The value has 8 characters, so 9 bytes are the least that will do.
  char exact[9];
  EXPECT_TRUE(cp437_variable(L"ZENTU_TEST_VALUE", exact, sizeof exact));
  // Set but empty counts as found, unlike the removed variable below.
  SetEnvironmentVariableW(L"ZENTU_TEST_VALUE", L"");
  EXPECT_TRUE(cp437_variable(L"ZENTU_TEST_VALUE", out, sizeof out));
  EXPECT_EQ(std::string(out), "");
  SetEnvironmentVariableW(L"ZENTU_TEST_VALUE", nullptr);
  EXPECT_FALSE(cp437_variable(L"ZENTU_TEST_VALUE", out, sizeof out));
}

}  // namespace
}  // namespace zentu
