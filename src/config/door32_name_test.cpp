/*
 * Checks how the setting's text becomes a name choice and a bad flag, and how that choice then
 * picks the layout that read_drop_fields follows. The second test takes the whole path in memory,
 * from the text of a DOOR32.SYS to its values.
 */
#include "config/door32_name.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "text/memory_streams.hpp"

namespace zentu {
namespace {

// The whole text is compared and nothing is trimmed, so "alias " with its trailing space is bad
// and falls back to the real name.
TEST(Door32Name, RealUnlessAliasIsAsked) {
  struct Case {
    const char* value;
    Door32Name name;
    bool bad;
  } cases[] = {
      {nullptr, Door32Name::real, false},  {"", Door32Name::real, false},
      {"real", Door32Name::real, false},   {"REAL", Door32Name::real, false},
      {"alias", Door32Name::alias, false}, {"Alias", Door32Name::alias, false},
      {"handle", Door32Name::real, true},  {"alias ", Door32Name::real, true},
      {"7", Door32Name::real, true},
  };
  for (const Case& c : cases) {
    const Door32NameSetting s = door32_name_of(c.value);
    EXPECT_EQ(s.name, c.name) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(s.bad, c.bad) << (c.value ? c.value : "(unset)");
  }
}

TEST(Door32Name, TheAliasIsLineSevenTheMinutesStayLineNine) {
  const std::string door32 = "2\n7\n115200\nSynchronet\n1\nMaren Ostby\nMaren\n1\n253\n";
  for (const auto& [name, first] :
       {std::pair{Door32Name::real, "Maren Ostby"}, std::pair{Door32Name::alias, "Maren"}}) {
    StringSource source(door32);
    auto reader = std::make_unique<TextReader>();
    reader->attach(source);
    const DropFields f = read_drop_fields(*reader, caller_layout(DropFileKind::door32_sys, name));
    EXPECT_STREQ(f.first.read, first);
    EXPECT_STREQ(f.time.read, "253");
    EXPECT_STREQ(f.baud.read, "115200");
    EXPECT_STREQ(f.socket, "7");
  }
  EXPECT_EQ(&caller_layout(DropFileKind::door_sys, Door32Name::alias), &door_sys_layout);
}

}  // namespace
}  // namespace zentu
