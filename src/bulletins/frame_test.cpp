#include "bulletins/frame.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bulletins/frame_templates.hpp"
#include "run/fake_run.hpp"

namespace zentu {
namespace {

std::string dos(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

struct FrameRun : FakeRun {
  FrameRun() {
    host.add_dir("/c/BULL");
    std::strcpy(run->config.system_name, "Sample Board");
    std::strcpy(run->config.sysop_name, "Chris Sample");
    std::strcpy(run->config.bulletin_start_text, "start\n");
    std::strcpy(run->config.bulletin_end_text, "end\n");
    save_location(*run);
  }
};

std::string with_names(std::string_view line, int system_column, int sysop_column,
                       const char* system, const char* sysop) {
  std::string s(line);
  s.replace(static_cast<std::size_t>(system_column), std::strlen(system), system);
  s.replace(static_cast<std::size_t>(sysop_column), std::strlen(sysop), sysop);
  return s;
}

TEST(Frame, HeaderOfEachKindAndFooter) {
  using L = FrameLine;
  struct Case {
    BulletinKind kind;
    std::vector<L> lines;
  } cases[] = {
      {kind_ranks,
       {frame_top_border, frame_title_rule, frame_ranks_title, frame_separator,
        frame_system_line, frame_updated_line, frame_table_top_rule, frame_column_captions,
        frame_table_rule}},
      {kind_information,
       {frame_top_border, frame_title_rule, frame_information_title, frame_separator,
        frame_system_line, frame_updated_line, frame_empty_line}},
      {kind_hall_of_fame,
       {frame_top_border, frame_title_rule, frame_ranks_title, frame_hall_of_fame_title,
        frame_separator, frame_system_line, frame_updated_line, frame_table_top_rule,
        frame_column_captions, frame_table_rule}},
  };
  const std::vector<L> footer = {frame_separator, frame_footer_title, frame_notice_line,
                                 frame_footer_rule, frame_bottom_border};
  for (const Case& c : cases) {
    FrameRun f;
    write_ansi_header(*f.run, "C:\\BULL\\X.ANS", c.kind);
    write_plain_header(*f.run, "c:\\bull\\x.txt", c.kind);
    write_ansi_footer(*f.run);
    write_plain_footer(*f.run);
    for (bool ansi : {true, false}) {
      const std::string_view* t = ansi ? ansi_frame : plain_frame;
      std::string want = "start\n";
      for (L l : c.lines)
        want += l == frame_system_line
                    ? (ansi ? with_names(t[l], 32, 81, "Sample Board", "Chris Sample")
                            : with_names(t[l], 14, 49, "Sample Board", "Chris Sample"))
                    : std::string(t[l]);
      for (L l : footer) want += t[l];
      want += "end\n";
      EXPECT_EQ(f.host.file(ansi ? "/c/BULL/X.ANS" : "/c/BULL/x.txt"), dos(want)) << c.kind;
    }
    EXPECT_EQ(f.host.open_files(), 0);
  }
}

TEST(Frame, LongNamesNeverBreakTheLine) {
  FrameRun f;
  std::memset(f.run->config.system_name, 's', 49);
  std::memset(f.run->config.sysop_name, 'o', 29);
  write_plain_header(*f.run, "C:\\BULL\\X.TXT", kind_ranks);
  write_ansi_header(*f.run, "C:\\BULL\\X.ANS", kind_ranks);
  std::string plain = f.run->frame.plain_system;
  std::string ansi = f.run->frame.ansi_system;
  ASSERT_EQ(plain.size(), plain_frame[frame_system_line].size());
  ASSERT_EQ(ansi.size(), ansi_frame[frame_system_line].size());
  EXPECT_EQ(plain.substr(49), std::string(26, 'o') + "\n");
  EXPECT_EQ(plain.substr(14, 35), std::string(35, 's'));
  EXPECT_EQ(ansi.substr(81, 29), std::string(29, 'o'));
  EXPECT_EQ(ansi.back(), '\n');
}

TEST(Frame, DisabledPathTouchesNothingAndFooterOfClosedDoesNothing) {
  FrameRun f;
  f.host.add_file("/c/BULL/X.ANS", "old");
  write_ansi_header(*f.run, "no", kind_ranks);
  EXPECT_FALSE(f.run->frame.ansi.is_open());
  write_ansi_footer(*f.run);
  EXPECT_EQ(f.host.file("/c/BULL/X.ANS"), "old");
  EXPECT_EQ(f.host.working(), "/c/BBS/NODE1");
}

TEST(Frame, EmptyStartAndEndTextsWriteNothing) {
  FrameRun f;
  f.run->config.bulletin_start_text[0] = '\0';
  f.run->config.bulletin_end_text[0] = '\0';
  write_plain_header(*f.run, "C:\\BULL\\X.TXT", kind_information);
  write_plain_footer(*f.run);
  const std::string& file = f.host.file("/c/BULL/X.TXT");
  EXPECT_EQ(file.substr(0, plain_frame[frame_top_border].size() + 1),
            dos(std::string(plain_frame[frame_top_border])));
  EXPECT_EQ(file.substr(file.size() - 77), dos(std::string(plain_frame[frame_bottom_border])));
}

TEST(Frame, FailuresEndTheRunAndKeepThePreviousBulletin) {
  FrameRun f;
  f.host.add_file("/c/BULL/X.TXT", "previous");
  // A directory that cannot be entered: message and restore.
  EXPECT_EQ(f.exit_code([&] { write_plain_header(*f.run, "C:\\NOPE\\X.TXT", kind_ranks); }), 0);
  EXPECT_EQ(f.host.console, "ERROR!  Incorrect path specified in ZENTU.CFG.\n");

  // The plain bulletin is open when the ANSI one cannot be opened (its name
  // is a directory): the run ends, the plain one's previous file stays.
  FrameRun g;
  g.host.add_file("/c/BULL/X.TXT", "previous");
  g.host.add_dir("/c/BULL/X.ANS");
  write_plain_header(*g.run, "C:\\BULL\\X.TXT", kind_ranks);
  EXPECT_EQ(g.exit_code([&] { write_ansi_header(*g.run, "C:\\BULL\\X.ANS", kind_ranks); }), 0);
  EXPECT_EQ(g.host.console, "");
  EXPECT_EQ(g.host.file("/c/BULL/X.TXT"), "previous");
  EXPECT_EQ(g.host.open_files(), 0);
  EXPECT_EQ(g.host.working(), "/c/BBS/NODE1");
}

TEST(Frame, WriteErrorKeepsThePreviousBulletin) {
  FrameRun f;
  f.host.add_file("/c/BULL/X.TXT", "previous");
  write_plain_header(*f.run, "C:\\BULL\\X.TXT", kind_ranks);
  f.host.fail_writes = true;
  write_plain_footer(*f.run);
  EXPECT_EQ(f.host.file("/c/BULL/X.TXT"), "previous");
  EXPECT_EQ(f.host.open_files(), 0);
}

}  // namespace
}  // namespace zentu
