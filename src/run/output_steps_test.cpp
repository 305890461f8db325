/*
 * Runs check_output_steps on a fake host that lacks one source and one output directory, then
 * checks the index the output table gives each source name. CheckedSteps sets up files and paths
 * and enters the game's directory, which must be current when the check starts. The main test runs
 * with and without a configuration: the source findings must stay the same, while the outputs keep
 * their defaults without one.
 */
#include "run/output_steps.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "run/fake_run.hpp"

namespace zentu {
namespace {

struct CheckedSteps : FakeRun {
  CheckedSteps() {
    host.add_dir("/c/BULL");
    host.add_file("/c/KDV/KDV.CFG", "1\r\n", host.clock - 100);
    // Dated 3000 before the host's clock, the age expected back below. No winners.top is created,
    // so that source must come out as not found.
    host.add_file("/c/KDV/WINNERS.KDV", "15\r\nAnn\r\n", host.clock - 3000);
    std::strcpy(config.info_ansi_path, "NO");
    std::strcpy(config.info_plain_path, "C:\\BULL\\I.TXT");
    std::strcpy(config.ranks_plain_path, "C:\\BULL\\R.TXT");
    std::strcpy(config.ranks_ansi_path, "C:\\BULL\\R.ANS");
    std::strcpy(config.fame_plain_path, "C:\\NOWHERE\\F.TXT");
    std::strcpy(config.fame_ansi_path, "C:\\BULL\\F.ANS");
    std::strcpy(config.note_path, "C:\\BBS\\NOTE.TXT");
    // EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(save_location(host, location));
    EXPECT_TRUE(enter_location(host, location, "C:\\KDV\\KDV"));
  }
  InterfaceConfig config;
};

// Each source is resolved in the game's directory, as its step reads it,
// although the outputs before it entered their own directories.
TEST(CheckOutputSteps, EachSourceInTheGamesDirectoryThenItsOutputs) {
  for (const bool with_config : {true, false}) {
    CheckedSteps f;
    OutputStepsReport report;
    check_output_steps(f.host, f.location, "C:\\KDV\\KDV", with_config ? &f.config : nullptr,
                       report);
    ASSERT_EQ(source_count, 3);
    // resolved says that the step's directory was entered, not that the file exists: it is true
    // for the absent winners.top as well.
    for (bool resolved : report.resolved) EXPECT_TRUE(resolved);
    EXPECT_TRUE(report.sources[source_index("kdv.cfg")].opened);
    EXPECT_STREQ(report.sources[source_index("kdv.cfg")].place.path, "/c/KDV/KDV.CFG");
    // With a configuration, info_plain has entered /c/BULL by now, so this file is found only if
    // the game's directory was entered again.
    const SourceReport& ranks = report.sources[source_index("winners.kdv")];
    EXPECT_TRUE(ranks.opened) << with_config;
    EXPECT_STREQ(ranks.place.path, "/c/KDV/WINNERS.KDV");
    EXPECT_EQ(ranks.freshness.age, 3000);
    EXPECT_FALSE(report.sources[source_index("winners.top")].found);
    const auto out = [&](Output o) -> const OutputPlace& {
      return report.outputs[static_cast<int>(o)];
    };
    EXPECT_EQ(out(Output::info_ansi).off, with_config);
    EXPECT_EQ(out(Output::info_plain).entered, with_config);
    EXPECT_STREQ(out(Output::info_plain).place.path, with_config ? "/c/BULL/I.TXT" : "");
    EXPECT_FALSE(out(Output::fame_plain).entered);
    EXPECT_EQ(out(Output::fame_plain).trouble.kind,
              with_config ? EnterTrouble::directory : EnterTrouble::none);
    EXPECT_STREQ(out(Output::note).place.path, with_config ? "/c/BBS/NOTE.TXT" : "");
    EXPECT_TRUE(f.host.created_as.empty());
    EXPECT_EQ(f.host.open_files(), 0);
  }
}

TEST(OutputSources, TheRunsOrderOfSources) {
  EXPECT_EQ(source_index("kdv.cfg"), 0);
  EXPECT_EQ(source_index("winners.kdv"), 1);
  EXPECT_EQ(source_index("winners.top"), 2);
  // The note's empty source has no index, just like an unknown name.
  EXPECT_EQ(source_index(""), -1);
  EXPECT_EQ(source_index("door.sys"), -1);
  // Only the first is read where zentu.cfg left the run.
  EXPECT_FALSE(source_enters_game_directory("kdv.cfg"));
  EXPECT_TRUE(source_enters_game_directory("winners.kdv"));
  EXPECT_TRUE(source_enters_game_directory("winners.top"));
}

}  // namespace
}  // namespace zentu
