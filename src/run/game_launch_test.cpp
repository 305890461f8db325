#include "run/game_launch.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "run/fake_run.hpp"

namespace zentu {
namespace {

void set(char* field, const std::string& value) { std::strcpy(field, value.c_str()); }

TEST(CommandTail, SevenValuesEachAfterABlank) {
  LaunchArgs a;
  set(a.path, "C:\\KDV\\KDV");
  set(a.option, "/C");
  set(a.baud, "38400");
  set(a.port, "1");
  set(a.time, "60");
  set(a.first, "John Smith");
  char tail[command_tail_limit + 1];
  ASSERT_TRUE(build_command_tail(a, tail));
  // The drop-file form: last and extra empty, so the tail ends in two blanks.
  EXPECT_STREQ(tail, " /C 38400 1 60 John Smith  ");

  LaunchArgs empty;
  ASSERT_TRUE(build_command_tail(empty, tail));
  EXPECT_STREQ(tail, "       ");
}

TEST(CommandTail, At125CharactersAndNoMore) {
  LaunchArgs a;
  // Seven leading blanks plus the values: fill first to reach exactly 125.
  set(a.option, "/C");
  set(a.last, std::string(29, 'l'));
  set(a.extra, std::string(29, 'e'));
  const std::size_t fixed = 7 + 2 + 29 + 29;
  set(a.first, std::string(125 - fixed, 'f'));
  char tail[command_tail_limit + 1];
  ASSERT_TRUE(build_command_tail(a, tail));
  EXPECT_EQ(std::strlen(tail), 125u);
  set(a.first, std::string(126 - fixed, 'f'));
  EXPECT_FALSE(build_command_tail(a, tail));
  EXPECT_STREQ(tail, "");
}

TEST(LaunchGame, StartsThePathWithTheTailOrNothing) {
  FakeRun f;
  set(f.run->args.path, "C:\\KDV\\KDV");
  set(f.run->args.first, "Bob; rm -rf ~ $(id)");
  launch_game(*f.run);
  ASSERT_EQ(f.host.launches.size(), 1u);
  EXPECT_EQ(f.host.launches[0].dos_path, "C:\\KDV\\KDV");
  EXPECT_EQ(f.host.launches[0].tail, "     Bob; rm -rf ~ $(id)  ");

  set(f.run->args.option, "/C");  // 7 blanks + 2 + 59 + 29 + 29 = 126
  set(f.run->args.first, std::string(59, 'x'));
  set(f.run->args.last, std::string(29, 'x'));
  set(f.run->args.extra, std::string(29, 'x'));
  launch_game(*f.run);
  EXPECT_EQ(f.host.launches.size(), 1u);
}

}  // namespace
}  // namespace zentu
