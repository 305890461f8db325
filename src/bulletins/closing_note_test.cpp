#include "bulletins/closing_note.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "run/fake_run.hpp"

namespace zentu {
namespace {

struct NoteRun : FakeRun {
  NoteRun(const char* path, const char* text) {
    host.add_dir("/c/BBS/TEXT");
    std::strcpy(run->config.note_path, path);
    std::strcpy(run->config.note_text, text);
    save_location(*run);
  }
};

TEST(ClosingNote, AppendsTheTextOnceAsItStands) {
  struct Case {
    const char* text;
    std::string after_two_runs;
  } cases[] = {
      {"Back from the game.\n", "old\r\nBack from the game.\r\nBack from the game.\r\n"},
      {"no end", "old\r\nno endno end"},
      {"\n", "old\r\n\r\n\r\n"},
      {"", "old\r\n"},
  };
  for (const Case& c : cases) {
    NoteRun f("C:\\BBS\\TEXT\\DOOR.TXT", c.text);
    f.host.add_file("/c/BBS/TEXT/door.txt", "old\r\n");
    write_closing_note(*f.run);
    write_closing_note(*f.run);
    EXPECT_EQ(f.host.file("/c/BBS/TEXT/door.txt"), c.after_two_runs);
    EXPECT_EQ(f.host.open_files(), 0);
  }
}

TEST(ClosingNote, MissingFileIsCreatedAndNoSwitchesItOff) {
  NoteRun f("C:\\BBS\\TEXT\\DOOR.TXT", "hi\n");
  write_closing_note(*f.run);
  EXPECT_EQ(f.host.file("/c/BBS/TEXT/DOOR.TXT"), "hi\r\n");
  NoteRun g("No", "hi\n");
  write_closing_note(*g.run);
  EXPECT_EQ(g.host.working(), "/c/BBS/NODE1");
}

TEST(ClosingNote, FailuresEndTheRun) {
  NoteRun f("C:\\NOPE\\DOOR.TXT", "hi\n");
  EXPECT_EQ(f.exit_code([&] { write_closing_note(*f.run); }), 0);
  EXPECT_EQ(f.host.console, "ERROR!  Incorrect path specified in ZENTU.CFG.\n");
  NoteRun g("C:\\BBS\\TEXT", "hi\n");  // the name is a directory
  EXPECT_EQ(g.exit_code([&] { write_closing_note(*g.run); }), 0);
  EXPECT_EQ(g.host.console, "");
}

}  // namespace
}  // namespace zentu
