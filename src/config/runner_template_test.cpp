/*
 * Feeds templates through the split, the putting in of values and the swap of the first word, and
 * compares the resulting words with lists written out by hand. One shared set of values serves
 * most cases; words_of and argv_of turn the fixed buffers into vectors of strings so that whole
 * results compare at once. The capacity tests fill a buffer to its last byte and then go one byte
 * further. After a failure the tests also look for a zero count and, for commands, a null argv[0].
 */
#include "config/runner_template.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zentu {
namespace {

// The values follow the field order of RunnerPlaces. The directory and the tail hold blanks, so a
// word broken up by its value would show in the comparisons.
const RunnerPlaces places{
    "/srv/bbs/my doors/kdv",      "C:\\KDV", "KDV.EXE", " /C 38400 1 60 Ann Lee *M",
    "/tmp/zentu-serial-x/d.conf", "40123",   "1234"};

std::vector<std::string> words_of(const RunnerWords& w) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < w.count; ++k) out.emplace_back(w.text + w.start[k]);
  return out;
}

std::vector<std::string> argv_of(const RunnerCommand& c) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < c.count; ++k) out.emplace_back(c.argv[k]);
  // Checked with every conversion: the vector must be closed by a null right behind its last word.
  EXPECT_EQ(c.argv[c.count], nullptr);
  return out;
}

// The cases pair the template as typed with its words; in the C++ literals each backslash and
// quote is escaped once more, so \\\" here is \" in the template.
TEST(SplitRunnerTemplate, Words) {
  struct Case {
    std::string_view text;
    std::vector<std::string> want;
  } cases[] = {
      {"dosbox", {"dosbox"}},
      {"dosbox -c exit", {"dosbox", "-c", "exit"}},
      {"  dosbox \t -c   exit\t ", {"dosbox", "-c", "exit"}},
      {"run \"a b\"  c", {"run", "a b", "c"}},
      {"run a\"b c\"d", {"run", "ab cd"}},
      {"run \"\" \"\"x", {"run", "", "x"}},
      {"run \"  \"", {"run", "  "}},
      {"\"/opt/my emu/run\" x", {"/opt/my emu/run", "x"}},
      // \" is a quote, inside quotes or out; any other backslash is itself.
      {"run -c \"mount c \\\"{dir}\\\"\"", {"run", "-c", "mount c \"{dir}\""}},
      {"run a\\\"b", {"run", "a\"b"}},
      {"run \\\"", {"run", "\""}},
      {"run C:\\KDV\\ \\x \\\\", {"run", "C:\\KDV\\", "\\x", "\\\\"}},
      {"run \"C:\\KDV\" x", {"run", "C:\\KDV", "x"}},
      // Placeholders are left for the second step.
      {"run {dir}{tail}", {"run", "{dir}{tail}"}},
  };
  for (const Case& c : cases) {
    RunnerWords w;
    EXPECT_EQ(split_runner_template(c.text, w), RunnerProblem::none) << c.text;
    EXPECT_EQ(words_of(w), c.want) << c.text;
  }
}

// Blank text and empty text are different problems: only a template of no bytes at all counts as
// unset.
TEST(SplitRunnerTemplate, Problems) {
  struct Case {
    std::string_view text;
    RunnerProblem want;
  } cases[] = {
      {"", RunnerProblem::unset},
      {" ", RunnerProblem::no_first_word},
      {" \t  ", RunnerProblem::no_first_word},
      {"\"\" -c exit", RunnerProblem::no_first_word},
      {"run \"a b", RunnerProblem::unbalanced_quote},
      {"\"run", RunnerProblem::unbalanced_quote},
      {"run a\"", RunnerProblem::unbalanced_quote},
      {"run \"a\" \"", RunnerProblem::unbalanced_quote},
      // \" closes nothing, so a quoted word cannot end in a backslash.
      {"run \"C:\\\"", RunnerProblem::unbalanced_quote},
      {"run a\\\\\"b\"", RunnerProblem::unbalanced_quote},
  };
  for (const Case& c : cases) {
    RunnerWords w;
    // A stale count, so that the zero expected below must come from the call itself.
    w.count = 7;
    EXPECT_EQ(split_runner_template(c.text, w), c.want) << c.text;
    EXPECT_EQ(w.count, 0u) << c.text;
    EXPECT_STRNE(runner_problem_text(c.want), "");
  }
  EXPECT_STREQ(runner_problem_text(RunnerProblem::none), "");
}

TEST(SplitRunnerTemplate, WordCountLimit) {
  std::string text = "run";
  // Starts at 1 because "run" is already the first word: 31 more make 32.
  for (std::size_t k = 1; k < runner_max_words; ++k) text += " w";
  RunnerWords w;
  EXPECT_EQ(split_runner_template(text, w), RunnerProblem::none);
  EXPECT_EQ(w.count, runner_max_words);
  // A trailing blank starts no 33rd word.
  EXPECT_EQ(split_runner_template(text + " ", w), RunnerProblem::none);
  EXPECT_EQ(split_runner_template(text + " w", w), RunnerProblem::too_many_words);
  EXPECT_EQ(w.count, 0u);
}

TEST(SplitRunnerTemplate, TextLimit) {
  // "run" and a word: the words with their terminators fill the buffer exactly.
  const std::size_t room = runner_template_size - 4 - 1;
  RunnerWords w;
  // "run" takes 4 bytes with its terminator and the long word 1019 + 1, together 1024.
  EXPECT_EQ(split_runner_template("run " + std::string(room, 'x'), w), RunnerProblem::none);
  EXPECT_EQ(words_of(w).back(), std::string(room, 'x'));
  // Quotes and blanks between words take no room.
  EXPECT_EQ(split_runner_template("run   \"" + std::string(room, 'x') + "\"", w),
            RunnerProblem::none);
  // One byte more leaves no place for the last terminator.
  EXPECT_EQ(split_runner_template("run " + std::string(room + 1, 'x'), w),
            RunnerProblem::template_too_long);
  EXPECT_EQ(w.count, 0u);
}

// A whole template as it would be used: the escaped quotes end up around the directory inside one
// word, and {program}{tail} join without a gap because the tail brings its own blank.
TEST(RunnerCommand, DosboxTemplate) {
  RunnerCommand c;
  ASSERT_EQ(
      runner_command(
          "dosbox -noconsole -c \"mount c \\\"{dir}\\\"\" -c c: -c \"{program}{tail}\" -c exit",
          places, c),
      RunnerProblem::none);
  EXPECT_EQ(argv_of(c), (std::vector<std::string>{
                            "dosbox", "-noconsole", "-c", "mount c \"/srv/bbs/my doors/kdv\"", "-c",
                            "c:", "-c", "KDV.EXE /C 38400 1 60 Ann Lee *M", "-c", "exit"}));
}

// Placeholders are found anywhere in a word, several times and next to other text. In {{dir}} the
// first brace is plain and the match starts at the second.
TEST(RunnerCommand, Placeholders) {
  struct Case {
    std::string_view text;
    std::vector<std::string> want;
  } cases[] = {
      {"run {dir}", {"run", "/srv/bbs/my doors/kdv"}},
      {"run {dosdir}", {"run", "C:\\KDV"}},
      {"run {program}", {"run", "KDV.EXE"}},
      {"run {tail}", {"run", " /C 38400 1 60 Ann Lee *M"}},
      {"run -x={dosdir}\\{program}; {dir}/",
       {"run", "-x=C:\\KDV\\KDV.EXE;", "/srv/bbs/my doors/kdv/"}},
      {"run {program}{program}", {"run", "KDV.EXEKDV.EXE"}},
      {"{dir}/run", {"/srv/bbs/my doors/kdv/run"}},
      {"dosbox -userconf -conf {serial}",
       {"dosbox", "-userconf", "-conf", "/tmp/zentu-serial-x/d.conf"}},
      {"emu --com1=tcp:127.0.0.1:{port}", {"emu", "--com1=tcp:127.0.0.1:40123"}},
      // Only the six names are placeholders, written exactly so.
      {"run {} {DIR} {dir {tail {foo} {{dir}}",
       {"run", "{}", "{DIR}", "{dir", "{tail", "{foo}", "{/srv/bbs/my doors/kdv}"}},
  };
  for (const Case& c : cases) {
    RunnerCommand cmd;
    EXPECT_EQ(runner_command(c.text, places, cmd), RunnerProblem::none) << c.text;
    EXPECT_EQ(argv_of(cmd), c.want) << c.text;
  }
}

// The last case holds near misses only: wrong case, a missing closing brace and a longer name.
TEST(RunnerCommand, SerialBridgeAskedForBySerialOrPort) {
  struct Case {
    std::string_view text;
    bool bridge;
  } cases[] = {
      {"dosbox -conf {serial}", true},
      {"emu x{port}y", true},
      {"{serial}", true},
      {"dosbox {program}{tail}", false},
      {"dosbox {SERIAL} {serial {port {ports}", false},
  };
  for (const Case& c : cases) {
    RunnerWords w;
    ASSERT_EQ(split_runner_template(c.text, w), RunnerProblem::none) << c.text;
    EXPECT_EQ(uses_serial_bridge(w), c.bridge) << c.text;
  }
}

// Values that look like placeholders or hold quotes come out byte for byte, in the word they were
// put into.
TEST(RunnerCommand, ValuesAreNotLookedAtAgain) {
  const RunnerPlaces tricky{"/d/{tail}", "C:\\{dir}", "\"A B\".EXE", " {program} \"x\" {dir}",
                            "{port}",    "{serial}",  "{dir}"};
  RunnerCommand c;
  ASSERT_EQ(runner_command("run {dir} {dosdir} {program} {program}{tail} {serial}{port}{socket}",
                           tricky, c),
            RunnerProblem::none);
  EXPECT_EQ(argv_of(c),
            (std::vector<std::string>{"run", "/d/{tail}", "C:\\{dir}", "\"A B\".EXE",
                                      "\"A B\".EXE {program} \"x\" {dir}", "{port}{serial}{dir}"}));
}

// An empty value leaves its word in place, here as an empty string, so the word count stays that
// of the template.
TEST(RunnerCommand, EmptyValues) {
  const RunnerPlaces empty{"", "", "", "", "", "", ""};
  RunnerCommand c;
  ASSERT_EQ(runner_command("run {dir} x{tail}", empty, c), RunnerProblem::none);
  EXPECT_EQ(argv_of(c), (std::vector<std::string>{"run", "", "x"}));
}

TEST(RunnerCommand, ASocketGoesInAndItsAbsenceStartsNothing) {
  RunnerCommand c;
  ASSERT_EQ(runner_command("dosbox -socket {socket} -c x{socket}y", places, c),
            RunnerProblem::none);
  EXPECT_EQ(argv_of(c), (std::vector<std::string>{"dosbox", "-socket", "1234", "-c", "x1234y"}));
  const RunnerPlaces local{"/d", "C:\\KDV", "KDV.EXE", " /C", "", "", ""};
  // The command still holds the words of the successful call above, so this also shows that a
  // failure clears old contents.
  EXPECT_EQ(runner_command("dosbox -socket {socket}", local, c), RunnerProblem::no_socket);
  EXPECT_EQ(c.count, 0u);
  EXPECT_EQ(c.argv[0], nullptr);
  // Without {socket}, no socket is needed.
  EXPECT_EQ(runner_command("dosbox {dir} {sock}", local, c), RunnerProblem::none);
  EXPECT_STRNE(runner_problem_text(RunnerProblem::no_socket), "");
}

// runner_command has to clear the command itself here, because the build step that otherwise does
// so is not reached.
TEST(RunnerCommand, SplitProblemsStartNothing) {
  RunnerCommand c;
  for (std::string_view text : {"", "   ", "run \"{dir}"}) {
    EXPECT_NE(runner_command(text, places, c), RunnerProblem::none) << text;
    EXPECT_EQ(c.count, 0u);
    EXPECT_EQ(c.argv[0], nullptr);
  }
}

TEST(RunnerCommand, TextLimit) {
  // "run" and the directory fill the buffer exactly, terminators counted.
  const std::string dir(runner_command_size - 4 - 1, 'd');
  RunnerPlaces p = places;
  p.dir = dir;
  RunnerCommand c;
  ASSERT_EQ(runner_command("run {dir}", p, c), RunnerProblem::none);
  EXPECT_EQ(argv_of(c), (std::vector<std::string>{"run", dir}));
  // Kept in a named string because p.dir is only a view; a temporary would be gone before the
  // call.
  const std::string longer = dir + "d";
  p.dir = longer;
  EXPECT_EQ(runner_command("run {dir}", p, c), RunnerProblem::command_too_long);
  EXPECT_EQ(c.count, 0u);
  EXPECT_EQ(c.argv[0], nullptr);
}

// Calls the two steps separately, as runner_command does in one go. The quotes keep nothing but
// the joined path together and are gone after the split.
TEST(RunnerCommand, BuiltFromSplitWords) {
  RunnerWords w;
  ASSERT_EQ(split_runner_template("emu \"{dosdir}\\{program}\" {tail}", w), RunnerProblem::none);
  RunnerCommand c;
  ASSERT_EQ(build_runner_command(w, places, c), RunnerProblem::none);
  EXPECT_EQ(argv_of(c),
            (std::vector<std::string>{"emu", "C:\\KDV\\KDV.EXE", " /C 38400 1 60 Ann Lee *M"}));
  // Fresh words have a count of zero, as after a failed split.
  RunnerWords none;
  EXPECT_EQ(build_runner_command(none, places, c), RunnerProblem::no_first_word);
}

// The source is changed after the copy; if the copy still pointed into it, its first word would
// read "Run".
TEST(RunnerCommand, CopyPointsIntoItsOwnText) {
  RunnerCommand a;
  ASSERT_EQ(runner_command("run {program} x", places, a), RunnerProblem::none);
  const RunnerCommand b = a;
  a.text[0] = 'R';
  EXPECT_EQ(argv_of(b), (std::vector<std::string>{"run", "KDV.EXE", "x"}));
  EXPECT_GE(b.argv[0], b.text);
  EXPECT_LT(b.argv[b.count - 1], b.text + sizeof b.text);
}

TEST(RunnerCommand, FirstWordReplacedByTheProgramFound) {
  RunnerCommand words;
  ASSERT_EQ(runner_command("emu -c \"{program}{tail}\"", places, words), RunnerProblem::none);
  RunnerCommand c;
  ASSERT_EQ(with_program(words, "/usr/bin/emu", c), RunnerProblem::none);
  EXPECT_EQ(argv_of(c),
            (std::vector<std::string>{"/usr/bin/emu", "-c", "KDV.EXE /C 38400 1 60 Ann Lee *M"}));
  // The longest program that fits, and one byte more.
  const std::size_t rest = std::strlen(words.argv[1]) + 1 + std::strlen(words.argv[2]) + 1;
  // What is left after the other words and the program's own terminator: 16384 - 36 - 1 = 16347.
  const std::string longest(runner_command_size - rest - 1, 'p');
  ASSERT_EQ(with_program(words, longest, c), RunnerProblem::none);
  EXPECT_EQ(std::string(c.argv[0]), longest);
  EXPECT_EQ(with_program(words, longest + "p", c), RunnerProblem::command_too_long);
  EXPECT_EQ(c.count, 0u);
  EXPECT_EQ(c.argv[0], nullptr);
  // A default command has no first word that could be replaced.
  EXPECT_EQ(with_program(RunnerCommand{}, "/usr/bin/emu", c), RunnerProblem::no_first_word);
}

}  // namespace
}  // namespace zentu
