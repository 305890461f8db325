/*
 * Checks how settings are written into the bulletin's body lines and how those lines go out as DOS
 * text. A helper builds settings that fill their places exactly, so nothing shifts and lengths can
 * be compared. The ANSI lines are held against the plain ones through render, and both against
 * their templates. The last test sends the lines through a TextWriter into a memory sink.
 */
#include "bulletins/information.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "bulletins/screen_render.hpp"
#include "text/memory_streams.hpp"

namespace zentu {
namespace {

// Every setting holds text of its field's full width: its first character
// tells the setting's place in the record.
GameSettings full_settings() {
  GameSettings s;
  char letter = 'A';
  for (const InformationFill& f : information_fills) {
    // The value function gives a pointer into s, which is not const itself, so the field may be
    // written through the cast. It takes f.width characters and a NUL.
    char* field = const_cast<char*>(f.value(s));
    // The 23 places get 'A' to 'W', so no two values are alike.
    std::memset(field, letter++, f.width);
    field[f.width] = '\0';
  }
  return s;
}

TEST(Information, EmptySettingsLeaveTheStoredLines) {
  const GameSettings empty;
  for (const InformationVersion* v : {&ansi_information_version, &plain_information_version}) {
    auto lines = std::make_unique<InformationLines>();
    fill_information(*v, empty, *lines);
    // An empty value must not count as a short one, which would pull the rest of the line left
    // over the whole place.
    for (int i = 0; i < information_line_count; ++i) EXPECT_EQ(lines->lines[i], v->lines[i]);
  }
}

TEST(Information, EveryAnsiLineShowsItsPlainLine) {
  // Filled with the same settings, an ANSI line shows what its plain line
  // is (the default digits stored in three ANSI lines are filled over).
  const GameSettings s = full_settings();
  auto ansi = std::make_unique<InformationLines>();
  auto plain = std::make_unique<InformationLines>();
  fill_information_ansi(s, *ansi);
  fill_information_plain(s, *plain);
  for (int i = 0; i < information_line_count; ++i) {
    EXPECT_EQ(std::strlen(ansi->lines[i]), ansi_information_body[i].size()) << i + 1;
    EXPECT_EQ(std::strlen(plain->lines[i]), plain_information_body[i].size()) << i + 1;
    const std::string want = plain->lines[i];
    const std::string shown = render(ansi->lines[i]);
    EXPECT_EQ(shown, want) << "line " << i + 1;
  }
}

TEST(Information, EveryValueShowsOnce) {
  const GameSettings s = full_settings();
  auto plain = std::make_unique<InformationLines>();
  fill_information_plain(s, *plain);
  std::string body;
  for (const char* line : plain->lines) body += line;
  for (const InformationFill& f : information_fills) {
    const std::string value = f.value(s);
    const std::size_t at = body.find(value);
    ASSERT_NE(at, std::string::npos) << value;
    EXPECT_EQ(body.find(value, at + 1), std::string::npos) << value;
  }
}

TEST(Information, ShortValuesShiftTheRestOfTheLine) {
  GameSettings s;
  std::strcpy(s.max_games, "7\n");
  std::strcpy(s.points_3_players, "5");
  auto plain = std::make_unique<InformationLines>();
  fill_information_plain(s, *plain);
  const std::string line13 = plain->lines[12];
  EXPECT_EQ(line13.size(), plain_information_body[12].size() - 1);
  const std::size_t place = information_fills[0].plain_column;  // max_games
  EXPECT_EQ(line13.substr(place - 1, 4), " 7\n ");
  const std::string line2 = plain->lines[1];
  std::string want(plain_information_body[1]);
  const std::size_t blanks = want.find(":    point") + 2;  // the value place
  // Two blanks give way to one digit, so ":    point(s)" becomes ": 5 point(s)".
  want.erase(blanks, 2).insert(blanks, "5");
  EXPECT_EQ(line2, want);
}

TEST(Information, BodyIsWrittenLineByLine) {
  auto lines = std::make_unique<InformationLines>();
  fill_information_plain(GameSettings{}, *lines);
  StringSink sink;
  auto out = std::make_unique<TextWriter>();
  out->attach(sink);
  write_information_body(*out, *lines);
  ASSERT_TRUE(out->flush());
  std::string want;
  // Each template's final "\n" must reach the sink as CR LF.
  for (std::string_view l : plain_information_body)
    want += std::string(l.substr(0, l.size() - 1)) + "\r\n";
  EXPECT_EQ(sink.bytes, want);
}

}  // namespace
}  // namespace zentu
