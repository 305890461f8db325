#include "run/dos_launch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/fake_run.hpp"

namespace zentu {
namespace {

std::vector<std::string> words(const ProgramArgv& a) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < a.count; ++i) out.push_back(a.argv[i]);
  EXPECT_EQ(a.argv[a.count], nullptr);
  return out;
}

TEST(SplitTail, WordsOnBlanksAsADosRuntimeGivesThem) {
  using V = std::vector<std::string>;
  struct Case {
    std::string tail;
    V want;
  } cases[] = {
      {"", {"P"}},
      {"       ", {"P"}},
      {" /C 2400 2    ", {"P", "/C", "2400", "2"}},
      // Nothing is a shell's: quotes, semicolons and wildcards stay in their words.
      {" Bob; rm -rf ~ $(id) `id` \"q\" *\t|x  ",
       {"P", "Bob;", "rm", "-rf", "~", "$(id)", "`id`", "\"q\"", "*", "|x"}},
  };
  for (const Case& c : cases) {
    ProgramArgv a;
    ASSERT_TRUE(split_tail(c.tail, "P", a)) << c.tail;
    EXPECT_EQ(words(a), c.want) << c.tail;
  }
  // The most words a tail can hold.
  std::string most;
  while (most.size() + 2 <= command_tail_limit) most += " w";
  ProgramArgv a;
  ASSERT_TRUE(split_tail(most, "P", a));
  EXPECT_EQ(a.count, 1 + most.size() / 2);
}

TEST(ProgramCandidates, ComExeThenTheNameWhenItHasNoDot) {
  using V = std::vector<std::string>;
  struct Case {
    std::string name;
    V want;
  } cases[] = {
      {"KDV", {"KDV.com", "KDV.exe", "KDV"}},
      {"KDV.EXE", {"KDV.EXE"}},
      {"run.sh", {"run.sh"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const Candidates got = program_candidates(c.name);
    EXPECT_EQ(V(got.names, got.names + got.count), c.want) << c.name;
  }
  // A name whose extended form no longer fits an entry name is tried as given.
  EXPECT_EQ(program_candidates(std::string(host_name_size - 5, 'n')).count, 3u);
  const std::string longest(host_name_size - 4, 'n');
  const Candidates got = program_candidates(longest);
  ASSERT_EQ(got.count, 1u);
  EXPECT_EQ(std::string(got.names[0]), longest);
}

struct LaunchRun : FakeRun {
  LaunchReport launch(const char* dos_path, const std::string& tail = " x") {
    HostDirectory here;
    EXPECT_TRUE(host.find_directory("", here));
    return launch_program(host, dos_path, tail, here);
  }
};

TEST(LaunchProgram, ChoosesTheProgramFile) {
  struct Program {
    const char* name;
    bool executable;
  };
  struct Case {
    std::vector<Program> files;
    const char* dos_path;
    const char* want;  // the file started, or nullptr when nothing starts
  } cases[] = {
      {{{"KDV.COM", true}, {"kdv.exe", true}, {"kdv", true}}, "C:\\G\\KDV", "KDV.COM"},
      {{{"KDV.COM", false}, {"Kdv.Exe", true}, {"kdv", true}}, "C:\\G\\kdv", "Kdv.Exe"},
      {{{"KDV.COM", false}, {"kdv", true}}, "C:\\G\\KDV", "kdv"},
      {{{"kdv", false}}, "C:\\G\\kdv", nullptr},
      {{{"Kdv.exe", true}, {"KDV.EXE", true}}, "\\G\\kdv", "KDV.EXE"},
      {{{"run.sh", true}, {"run.sh.com", true}}, "C:\\G\\RUN.SH", "run.sh"},
      {{{"kdv.exe", true}}, "..\\..\\G\\KDV.EXE", "kdv.exe"},
      {{{"kdv.exe", true}}, "C:G\\KDV.EXE", nullptr},  // C:'s directory is BBS\NODE1
      {{{"kdv.exe", true}}, "C:\\G\\", nullptr},
      {{{"kdv.exe", true}}, "E:\\G\\kdv", nullptr},
      {{}, "C:\\G\\kdv", nullptr},
  };
  for (const Case& c : cases) {
    LaunchRun f;
    f.host.add_dir("/c/G");
    for (const Program& p : c.files) {
      if (p.executable)
        f.host.add_program("/c/G/" + std::string(p.name));
      else
        f.host.add_file("/c/G/" + std::string(p.name), "");
    }
    const LaunchReport r = f.launch(c.dos_path);
    if (c.want == nullptr) {
      EXPECT_NE(r.result, LaunchReport::started) << c.dos_path;
      EXPECT_TRUE(f.host.launches.empty()) << c.dos_path;
      continue;
    }
    ASSERT_EQ(r.result, LaunchReport::started) << c.dos_path;
    ASSERT_EQ(f.host.launches.size(), 1u) << c.dos_path;
    EXPECT_EQ(f.host.launches[0].argv,
              (std::vector<std::string>{"/c/G/" + std::string(c.want), "x"}))
        << c.dos_path;
    EXPECT_EQ(f.host.launches[0].dir, "/c/BBS/NODE1") << c.dos_path;
  }
}

TEST(LaunchProgram, ReportsWhyEachCandidateWasPassedOver) {
  LaunchRun f;
  f.host.add_dir("/c/G/KDV.exe");
  f.host.add_file("/c/G/KDV", "");
  const LaunchReport r = f.launch("C:\\G\\KDV");
  EXPECT_EQ(r.result, LaunchReport::no_program);
  ASSERT_EQ(r.passed_over_count, 3u);
  EXPECT_STREQ(r.passed_over[0].name, "KDV.com");
  EXPECT_EQ(r.passed_over[0].why.kind, HostError::missing);
  EXPECT_EQ(r.passed_over[1].why.kind, HostError::missing);  // a directory is no file
  EXPECT_EQ(r.passed_over[2].why.kind, HostError::not_executable);

  LaunchRun g;
  g.host.add_program("/c/G/GAME.EXE");
  g.host.refused.insert("/c/G/GAME.EXE");
  const LaunchReport refused = g.launch("C:\\G\\GAME.EXE");
  EXPECT_EQ(refused.result, LaunchReport::not_started);
  EXPECT_EQ(refused.ended.error.kind, HostError::refused);
  EXPECT_STREQ(refused.program.path, "/c/G/GAME.EXE");
}

TEST(LaunchProgram, TailOf125CharactersAndNoMore) {
  LaunchRun f;
  f.host.add_program("/c/G/GAME");
  std::string tail = " " + std::string(122, 'a') + " bb";
  ASSERT_EQ(tail.size(), command_tail_limit + 1);
  EXPECT_EQ(f.launch("C:\\G\\GAME", tail).result, LaunchReport::tail_too_long);
  EXPECT_TRUE(f.host.launches.empty());
  tail.pop_back();
  EXPECT_EQ(f.launch("C:\\G\\GAME", tail).result, LaunchReport::started);
  ASSERT_EQ(f.host.launches.size(), 1u);
  EXPECT_EQ(f.host.launches[0].argv,
            (std::vector<std::string>{"/c/G/GAME", std::string(122, 'a'), "b"}));
}

TEST(LaunchProgram, TheHostGetsTheTailAsBuilt) {
  LaunchRun f;
  f.host.add_program("/c/G/GAME");
  const std::string tail = " /C  38400 1 60 Ann  ";
  ASSERT_EQ(f.launch("C:\\G\\GAME", tail).result, LaunchReport::started);
  ASSERT_EQ(f.host.launches.size(), 1u);
  EXPECT_EQ(f.host.launches[0].tail, tail);
  EXPECT_EQ(f.host.launches[0].output, no_file);
}

TEST(LaunchProgram, HowTheProgramEnded) {
  LaunchRun f;
  f.host.add_program("/c/G/GAME");
  f.host.exit_status = 7;
  const LaunchReport r = f.launch("C:\\G\\GAME");
  EXPECT_EQ(r.ended.how, Ended::exited);
  EXPECT_EQ(r.ended.value, 7);
}

}  // namespace
}  // namespace zentu
