/*
 * Checks how leading options are separated from the positional arguments and how a bad option is
 * reported. Most cases go through a helper that puts a program name in front, runs parse_options
 * and copies everything from first_positional on, so flags and leftover arguments can be compared
 * together. The cases with no arguments call the parser directly, and the last test compares the
 * help table with the option names.
 */
#include "config/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentu {
namespace {

struct Parsed {
  Options options;
  std::vector<std::string> positional;
};

// The vector dies on return, but drop_file and problem_argument still point into the argument
// characters, so callers must pass literals or strings that outlive the result.
Parsed parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zentu");
  const int argc = static_cast<int>(args.size());
  Parsed p{parse_options(argc, args.data()), {}};
  for (int i = p.options.first_positional; i < argc; ++i)
    p.positional.emplace_back(args[static_cast<std::size_t>(i)]);
  return p;
}

using Words = std::vector<std::string>;

TEST(Options, EachOptionAndThePositionalArguments) {
  Parsed p = parse({"--check", "--drop-file=/srv/node1", "C:\\KDV\\GAME", "/C"});
  EXPECT_EQ(p.options.problem, OptionProblem::none);
  EXPECT_TRUE(p.options.check);
  EXPECT_FALSE(p.options.help);
  EXPECT_FALSE(p.options.version);
  EXPECT_STREQ(p.options.drop_file, "/srv/node1");
  EXPECT_EQ(p.positional, (Words{"C:\\KDV\\GAME", "/C"}));

  p = parse({"--help", "--version"});
  EXPECT_TRUE(p.options.help);
  EXPECT_TRUE(p.options.version);
  EXPECT_EQ(p.options.drop_file, nullptr);
  EXPECT_EQ(p.positional, Words{});
  // The 3 counts the program name and both options; first_positional is 3 as well, which leaves 0.
  EXPECT_EQ(positional_count(p.options, 3), 0);
}

TEST(Options, ParsingStopsAtTheFirstOtherArgument) {
  // A caller's name that begins with "--" in a later argument is a value.
  Parsed p = parse({"GAME", "/C", "38400", "1", "60", "--Ann", "--check"});
  EXPECT_EQ(p.options.problem, OptionProblem::none);
  EXPECT_FALSE(p.options.check);
  EXPECT_EQ(p.options.first_positional, 1);
  EXPECT_EQ(p.positional, (Words{"GAME", "/C", "38400", "1", "60", "--Ann", "--check"}));
  // A single dash is no option either.
  p = parse({"-", "--check"});
  EXPECT_EQ(p.positional, (Words{"-", "--check"}));
  EXPECT_FALSE(p.options.check);
}

TEST(Options, DoubleDashEndsTheOptions) {
  Parsed p = parse({"--check", "--", "--help", "/C"});
  EXPECT_TRUE(p.options.check);
  EXPECT_FALSE(p.options.help);
  // The "--" at index 2 is itself skipped, so first_positional is 3 and "--help" stays a plain
  // value.
  EXPECT_EQ(p.positional, (Words{"--help", "/C"}));
  p = parse({"--"});
  EXPECT_EQ(p.positional, Words{});
  EXPECT_EQ(p.options.problem, OptionProblem::none);
}

TEST(Options, UnknownFormsAreNamed) {
  // No abbreviations, no short forms, only --drop-file=PATH, case counts.
  const std::vector<const char*> unknown = {
      "--chec", "--checks",       "--CHECK",  "--drop-file", "--Drop-File=/x", "--drop",
      "--h",    "--drop-file:/x", "---check", "--check=yes", "--version2"};
  for (const char* arg : unknown) {
    SCOPED_TRACE(arg);
    // The valid "--check" in front shows that the problem names the argument that failed, not the
    // first one.
    Parsed p = parse({"--check", arg, "GAME", "/C"});
    EXPECT_EQ(p.options.problem, OptionProblem::unknown);
    EXPECT_STREQ(p.options.problem_argument, arg);
  }
  Parsed p = parse({"--drop-file=", "GAME"});
  EXPECT_EQ(p.options.problem, OptionProblem::empty_drop_file);
  EXPECT_STREQ(p.options.problem_argument, "--drop-file=");
}

TEST(Options, LastDropFileWinsAndThePathIsTakenWhole) {
  Parsed p = parse({"--drop-file=/a", "--drop-file=/b/door32.sys=x y"});
  // Only the prefix is removed, so a later "=" or blank remains part of the path.
  EXPECT_STREQ(p.options.drop_file, "/b/door32.sys=x y");
  EXPECT_EQ(p.options.problem, OptionProblem::none);
}

TEST(Options, NoArgumentsAtAll) {
  const char* none[] = {nullptr};
  // Parsing starts at index 1, which is beyond argc 0; without the clamp to argc the count would
  // be -1.
  Options o = parse_options(0, none);
  EXPECT_EQ(positional_count(o, 0), 0);
  o = parse_options(1, none);
  EXPECT_EQ(positional_count(o, 1), 0);
}

TEST(Options, HelpLinesNameEveryOption) {
  const char* names[] = {"--drop-file=PATH ", "--check ", "--help ", "--version "};
  // Must stop the test on a mismatch, because the loop indexes both arrays with the same i.
  ASSERT_EQ(std::size(option_help), std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i) {
    // rfind with position 0 can match only at the start, and the blank ending each name rules out
    // a longer option.
    EXPECT_EQ(option_help[i].line.rfind(names[i], 0), 0u) << option_help[i].line;
    EXPECT_EQ(option_help[i].line.back(), '\n');
    // The first line end is also the last character, so an entry cannot span two lines.
    EXPECT_EQ(option_help[i].line.find('\n'), option_help[i].line.size() - 1);
  }
}

}  // namespace
}  // namespace zentu
