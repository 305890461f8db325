/*
 * Runs resolve_output on a fake host as a run and as a check, and compares what each leaves in
 * OutputPlace. A resolve enters the output's directory, so each case and mode gets a new FakeRun
 * with its location saved first. The first test holds both modes to the same Stop and place, and
 * the check to its further findings; the second covers a directory that refuses writing.
 */
#include "run/output_place.hpp"

#include <gtest/gtest.h>

#include <string>

#include "run/fake_run.hpp"

namespace zentu {
namespace {

// A run's resolve asks the host only what the open needs; a check's finds
// what that open would meet. Both place the file alike.
TEST(ResolveOutput, TheRunAndTheCheckPlaceTheFileAlike) {
  // check and exists are compared in check mode only, since a run leaves refused and exists at
  // their defaults.
  struct Case {
    const char* label;
    const char* path;
    bool appended;
    Stop stop;
    std::string place;      // "" when it is not placed
    HostError::Kind check;  // the check's refusal
    bool exists;
  } cases[] = {
      {"switched off", "NO", false, Stop::none, "", HostError::none, false},
      {"no file yet", "C:\\BULL\\R.TXT", false, Stop::none, "/c/BULL/R.TXT", HostError::none,
       false},
      {"found case-blind", "C:\\BULL\\old.txt", false, Stop::none, "/c/BULL/OLD.TXT",
       HostError::none, true},
      {"a directory in its place", "C:\\BULL\\SUB", false, Stop::none, "/c/BULL/SUB",
       HostError::not_a_file, true},
      {"the note to a directory", "C:\\BULL\\SUB", true, Stop::none, "/c/BULL/SUB",
       HostError::not_a_file, true},
      {"no directory", "C:\\GONE\\R.TXT", false, Stop::bad_path, "", HostError::none, false},
      {"unmapped drive", "E:\\R.TXT", false, Stop::bad_path, "", HostError::none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const ResolveMode mode : {ResolveMode::run, ResolveMode::check}) {
      FakeRun f;
      f.host.add_dir("/c/BULL/SUB");
      f.host.add_file("/c/BULL/OLD.TXT", "old");
      ASSERT_TRUE(save_location(f.host, f.location));
      OutputPlace out;
      EXPECT_EQ(resolve_output(f.host, f.location, c.path, c.appended, mode, out), c.stop);
      EXPECT_EQ(out.off, std::string(c.path) == "NO");
      EXPECT_EQ(out.entered, c.stop == Stop::none && !out.off);
      if (c.stop == Stop::none && !out.off) {
        EXPECT_EQ(std::string(out.place.path), c.place);
      }
      EXPECT_EQ(out.trouble.kind != EnterTrouble::none, c.stop == Stop::bad_path);
      EXPECT_EQ(out.checked, mode == ResolveMode::check && out.entered);
      // The SUB rows need this: a run returns before check_place, so refused stays unset where the
      // check expects not_a_file.
      if (mode == ResolveMode::run) continue;
      EXPECT_EQ(out.refused.kind, c.check);
      EXPECT_EQ(out.exists, c.exists);
      EXPECT_EQ(out.refused_text[0] != '\0', c.check != HostError::none);
      // Nothing was opened for writing, nothing created.
      EXPECT_TRUE(f.host.created_as.empty());
      // A check may open an existing note for reading, and must have closed it again by now.
      EXPECT_EQ(f.host.open_files(), 0);
    }
  }
}

TEST(ResolveOutput, ACheckTellsADirectoryThatMayNotBeWritten) {
  FakeRun f;
  f.host.add_dir("/c/BULL");
  f.host.read_only_dirs.insert("/c/BULL");
  ASSERT_TRUE(save_location(f.host, f.location));
  OutputPlace out;
  EXPECT_EQ(resolve_output(f.host, f.location, "C:\\BULL\\R.TXT", false, ResolveMode::check, out),
            Stop::none);
  // An unwritable directory is a finding, not a stop: the call still returned Stop::none and
  // filled in the directory.
  EXPECT_TRUE(out.writable.failed());
  EXPECT_EQ(std::string(out.directory.path), "/c/BULL");
  // The run's resolve does not ask: its open finds out.
  OutputPlace run;
  EXPECT_EQ(resolve_output(f.host, f.location, "C:\\BULL\\R.TXT", false, ResolveMode::run, run),
            Stop::none);
  // Not failed means not asked here: writable still holds its default.
  EXPECT_FALSE(run.writable.failed());
  EXPECT_FALSE(run.checked);
}

}  // namespace
}  // namespace zentu
