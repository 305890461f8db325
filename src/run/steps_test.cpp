// The steps of a run over the in-memory host: where each file is opened,
// what a failure stops, which old files stay.
#include "run/steps.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bulletins/screen_render.hpp"
#include "run/bulletin_file.hpp"
#include "run/fake_run.hpp"
#include "run/web_files.hpp"

namespace zentu {
namespace {

// The start and end texts each end in a newline, so each makes one whole line of a bulletin; the
// line counts in the tests below rely on that.
struct StepRun : FakeRun {
  StepRun() {
    host.add_dir("/c/BULL");
    host.add_dir("/c/BBS/TEXT");
    std::strcpy(config.system_name, "Sample Board");
    std::strcpy(config.sysop_name, "Chris Sample");
    std::strcpy(config.bulletin_start_text, "start\n");
    std::strcpy(config.bulletin_end_text, "end\n");
    // EXPECT rather than ASSERT, since googletest's ASSERT macros return from the function and
    // cannot be used in a constructor.
    EXPECT_TRUE(save_location(host, location));
  }
  InterfaceConfig config;
  UpdatedStamp stamp;
  OutputReport report;
};

// The path differs in case from the file on the host, so the old file must be found case-blind and
// replaced under its own name, x.txt. Its old content has to stay readable through start and
// finish; the commit is what swaps it.
TEST(BulletinFile, OpenedAtItsPathAndPutInPlaceWhole) {
  StepRun f;
  f.host.add_file("/c/BULL/x.txt", "previous");
  {
    BulletinFile file(f.host);
    ASSERT_EQ(start_bulletin(file, f.location, "c:\\bull\\X.TXT", plain_frame_version, kind_ranks,
                             frame_values(f.config, f.stamp)),
              Stop::none);
    EXPECT_EQ(f.host.file("/c/BULL/x.txt"), "previous");  // until it is committed
    finish_bulletin(file, plain_frame_version, frame_values(f.config, f.stamp));
    EXPECT_EQ(f.host.file("/c/BULL/x.txt"), "previous");
    EXPECT_TRUE(commit_bulletin(file));
  }
  const std::vector<std::string> lines = dos_lines(f.host.file("/c/BULL/x.txt"));
  // One line of start text, nine of header, five of footer and one of end text make 16; no rows
  // are written between start and finish.
  ASSERT_EQ(lines.size(), 1u + 9u + 5u + 1u);
  EXPECT_EQ(lines.front(), "start");
  EXPECT_EQ(lines.back(), "end");
  EXPECT_EQ(f.host.open_files(), 0);
}

// A path of "no" switches the output off: the start succeeds without opening a file, and finishing
// such a file must do nothing. The working directory shows that no other directory was entered on
// the way.
TEST(BulletinFile, DisabledPathTouchesNothing) {
  StepRun f;
  BulletinFile file(f.host);
  EXPECT_EQ(start_bulletin(file, f.location, "no", ansi_frame_version, kind_ranks, {}), Stop::none);
  EXPECT_FALSE(file.is_open());
  finish_bulletin(file, ansi_frame_version, {});
  EXPECT_EQ(f.host.working(), "/c/BBS/NODE1");
}

// Two kinds of failure are told apart: a directory that cannot be entered gives bad_path, while a
// file that cannot be opened in an existing directory gives quiet.
TEST(BulletinFile, FailuresStopTheRunAndKeepThePreviousBulletin) {
  StepRun f;
  f.host.add_file("/c/BULL/X.TXT", "previous");
  f.host.add_dir("/c/BULL/X.ANS");  // a directory where the bulletin would be
  {
    // The block ends without a commit, so the destructors must drop the started plain bulletin,
    // leave the previous one in place and give back the handles.
    BulletinFile plain(f.host), ansi(f.host), nowhere(f.host);
    EXPECT_EQ(
        start_bulletin(nowhere, f.location, "C:\\NOPE\\X.TXT", plain_frame_version, kind_ranks, {}),
        Stop::bad_path);
    ASSERT_EQ(
        start_bulletin(plain, f.location, "C:\\BULL\\X.TXT", plain_frame_version, kind_ranks, {}),
        Stop::none);
    EXPECT_EQ(
        start_bulletin(ansi, f.location, "C:\\BULL\\X.ANS", ansi_frame_version, kind_ranks, {}),
        Stop::quiet);
  }
  EXPECT_EQ(f.host.file("/c/BULL/X.TXT"), "previous");
  EXPECT_EQ(f.host.open_files(), 0);
}

TEST(BulletinFile, WriteErrorKeepsThePreviousBulletin) {
  StepRun f;
  f.host.add_file("/c/BULL/X.TXT", "previous");
  BulletinFile file(f.host);
  ASSERT_EQ(
      start_bulletin(file, f.location, "C:\\BULL\\X.TXT", plain_frame_version, kind_ranks, {}),
      Stop::none);
  // Set after the start, so that opening succeeds and the trouble falls on the writing;
  // commit_bulletin is where it is told.
  f.host.fail_writes = true;
  finish_bulletin(file, plain_frame_version, {});
  EXPECT_FALSE(commit_bulletin(file));
  EXPECT_EQ(f.host.file("/c/BULL/X.TXT"), "previous");
  // The BulletinFile is still alive here, so the failed commit itself must have closed the file,
  // not the destructor.
  EXPECT_EQ(f.host.open_files(), 0);
}

// The window includes its last second: an age equal to freshness_window is fresh, one second more
// is not. A negative age is a file dated ahead of the clock, here by 500 seconds, and counts as
// fresh.
TEST(ImportGameSettings, FreshWithinTheWindow) {
  struct Case {
    Seconds age;
    bool fresh;
  } cases[] = {{0, true},
               {freshness_window, true},
               {freshness_window + 1, false},
               {-500, true},
               {100000, false}};
  for (const Case& c : cases) {
    StepRun f;
    f.host.add_file("/c/KDV/Kdv.Cfg", "1\r\n2\r\n100\r\n", f.host.clock - c.age);
    ASSERT_TRUE(enter_location(f.host, f.location, "C:\\KDV\\KDV"));
    GameSettings s;
    const Freshness got = import_game_settings(f.host, f.location, "C:\\KDV\\KDV", s);
    EXPECT_EQ(got.fresh, c.fresh) << c.age;
    if (c.fresh) {
      EXPECT_EQ(got.when, f.host.clock);
    }
    // Checked for the stale cases too: the settings are read whatever the file's age, and the
    // freshness is handed back for the caller to act on.
    EXPECT_STREQ(s.max_games, "100");
    EXPECT_EQ(f.host.open_files(), 0);
  }
  StepRun f;
  ASSERT_TRUE(enter_location(f.host, f.location, "C:\\KDV\\KDV"));
  GameSettings s;
  EXPECT_FALSE(import_game_settings(f.host, f.location, "C:\\KDV\\KDV", s).fresh);  // no kdv.cfg
  EXPECT_STREQ(s.promotion_step, "");
}

// The same report serves both calls, so the second must overwrite what the failed first one left.
// The file's name is found case-blind, and the board's name comes from its second line.
TEST(ReadInterfaceConfig, FromTheCurrentDirectoryOrAQuietStop) {
  StepRun f;
  ASSERT_TRUE(enter_location(f.host, f.location, "C:\\KDV\\KDV"));
  InterfaceConfig c;
  SourceReport report;
  EXPECT_EQ(read_interface_config(f.host, c, report), Stop::quiet);
  EXPECT_FALSE(report.found);
  f.host.add_file("/c/KDV/zentu.CFG", "x\r\nBoard\r\n");
  EXPECT_EQ(read_interface_config(f.host, c, report), Stop::none);
  EXPECT_TRUE(report.opened);
  EXPECT_STREQ(c.system_name, "Board");
  EXPECT_EQ(f.host.open_files(), 0);
}

struct StandingsRun : StepRun {
  explicit StandingsRun(const std::string& standings, Seconds age = 0) {
    host.clock = 3600 * 7 + 60 * 8 + 9;  // the fake shows 07:08:09
    // The file's time is counted back from the clock, so the clock has to be set before this line.
    host.add_file("/c/KDV/winners.kdv", standings, host.clock - age);
  }
  // Runs the step for one job with a promotion step of "10". The ANSI path is fixed, so a case
  // varies the plain path or the source name; the reports are members, so a test can read them
  // after the call.
  Stop write(const char* plain_path = "C:\\BULL\\R.TXT", const char* name = "WINNERS.KDV") {
    std::snprintf(config.ranks_plain_path, sizeof config.ranks_plain_path, "%s", plain_path);
    std::snprintf(config.ranks_ansi_path, sizeof config.ranks_ansi_path, "C:\\BULL\\R.ANS");
    const StandingsJob job{name, kind_ranks, Output::ranks_plain, Output::ranks_ansi};
    WebOutputs web;
    return write_standings(host, location, "C:\\KDV\\KDV", config, "10", stamp, job, reports, web);
  }
  OutputReport reports[output_count];
  OutputReport& plain_report = reports[static_cast<int>(Output::ranks_plain)];
  OutputReport& ansi_report = reports[static_cast<int>(Output::ranks_ansi)];
  // The rows of a bulletin: the lines after the start text and the header's
  // nine, up to the footer's five and the end text.
  std::vector<std::string> rows(const char* path) {
    // Ten lines are skipped in front (1 + 9) and six behind (5 + 1). The bulletin must have been
    // written with at least 16 lines, or the two iterators would cross and give no valid range.
    const std::vector<std::string> lines = dos_lines(host.file(path));
    return {lines.begin() + 10, lines.end() - 6};
  }
};

TEST(WriteStandings, OneRowPerRecordInFileOrderInBothVersions) {
  StandingsRun f("120\r\nAnn Lee\r\n-15\r\nBo\r\nxyz\r\nCy\r\n1234567\r\nDee\r\n");
  ASSERT_EQ(f.write(), Stop::none);
  EXPECT_EQ(f.host.open_files(), 0);
  const std::vector<std::string> plain = f.rows("/c/BULL/R.TXT");
  const std::vector<std::string> ansi = f.rows("/c/BULL/R.ANS");
  ASSERT_EQ(plain.size(), 4u);  // "Dee" is read as points, and has no name
  ASSERT_EQ(ansi.size(), 4u);
  const std::vector<std::vector<std::string>> fields = {
      {" 1 ", " Ann Lee ", " 120 ", " Captian "},
      {" 2 ", " Bo ", " -15 ", " Civilian "},
      {" 3 ", " Cy ", " xyz ", " Civilian "},
      // Six characters of points, then the rest of the line is the name.
      {" 4 ", " 7 ", " 123456", " Five Star General "}};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The ANSI row is rendered first, so both versions are compared as the text a reader would
    // see.
    for (const std::string& row : {plain[i], render(ansi[i])}) {
      std::size_t at = 0;
      for (const std::string& field : fields[i]) {
        // Each search starts where the previous field was found, which checks the order of the
        // columns too. It does not start behind that field, because neighbours may share the space
        // between them.
        at = row.find(field, at);
        ASSERT_NE(at, std::string::npos) << i << field;
      }
    }
  }
  // The stamp of the test is in the header.
  EXPECT_NE(f.host.file("/c/BULL/R.TXT").find("Updated:  Mon Jan 05 07:08:09 2026"),
            std::string::npos);
  EXPECT_STREQ(f.stamp.text, "Mon Jan 05 07:08:09 2026");
}

TEST(WriteStandings, StopsReadingOnceEveryBulletinHasFailed) {
  // Two megabytes of records: read whole while the bulletins take them, but
  // on a full disk the listing ends soon after both writes have failed.
  std::string standings;
  while (standings.size() < (2u << 20)) standings += "120\r\nA player of the game\r\n";
  // A record is 27 bytes, so the loop above stops at 77673 records, or 2097171 bytes. The full
  // disk must end the listing before 524292 of them are read; the wide margin allows for what is
  // read before both failures show. A full disk still returns Stop::none, as it does not stop the
  // run.
  for (bool full : {false, true}) {
    StandingsRun f(standings);
    f.host.fail_writes = full;
    ASSERT_EQ(f.write(), Stop::none);
    EXPECT_EQ(f.host.open_files(), 0);
    if (full)
      EXPECT_LT(f.host.bytes_read, standings.size() / 4);
    else
      EXPECT_EQ(f.host.bytes_read, standings.size());
  }
}

// In the last case the plain bulletin is started first and its directory cannot be entered, so the
// step returns before the ANSI one is opened. A switched-off plain bulletin, by contrast, leaves
// the ANSI one to be written.
TEST(WriteStandings, StaleMissingSwitchedOffOrNotEnteredWritesNoPlainBulletin) {
  struct Case {
    const char* what;
    Seconds age;             // of winners.kdv
    const char* plain_path;  // the ANSI one is C:\BULL\R.ANS
    const char* name;        // the standings file looked for
    Stop stop;
    bool ansi_written;
    OutputReport::What plain;
  } cases[] = {
      {"stale", freshness_window + 1, "C:\\BULL\\R.TXT", "WINNERS.KDV", Stop::none, false,
       OutputReport::not_fresh},
      {"source missing", 0, "C:\\BULL\\R.TXT", "winners.top", Stop::none, false,
       OutputReport::source_missing},
      {"plain switched off", 0, "NO", "WINNERS.KDV", Stop::none, true, OutputReport::switched_off},
      {"plain directory missing", 0, "C:\\NOPE\\R.TXT", "WINNERS.KDV", Stop::bad_path, false,
       OutputReport::no_directory},
  };
  for (const Case& c : cases) {
    StandingsRun f("1\r\nA\r\n", c.age);
    EXPECT_EQ(f.write(c.plain_path, c.name), c.stop) << c.what;
    EXPECT_FALSE(f.host.has_file("/c/BULL/R.TXT")) << c.what;
    EXPECT_EQ(f.host.has_file("/c/BULL/R.ANS"), c.ansi_written) << c.what;
    EXPECT_EQ(f.plain_report.what, c.plain) << c.what;
    EXPECT_EQ(f.host.open_files(), 0) << c.what;
    // The stale case is the one with an age above zero: the step returns before the stamp is
    // taken, so its text stays empty.
    if (c.age > 0) {
      EXPECT_STREQ(f.stamp.text, "") << c.what;
    }
  }
}

TEST(WriteInformation, EachVersionUnlessSwitchedOff) {
  StepRun f;
  f.host.add_file("/c/BULL/INFO.ANS", "old");
  std::strcpy(f.config.info_ansi_path, "NO");
  std::strcpy(f.config.info_plain_path, "C:\\BULL\\INFO.TXT");
  // Left empty on purpose of the count below: the body keeps its 17 lines even without any
  // settings read.
  GameSettings s;
  EXPECT_EQ(write_information_ansi(f.host, f.location, f.config, s, f.stamp, f.report), Stop::none);
  EXPECT_EQ(write_information_plain(f.host, f.location, f.config, s, f.stamp, f.report),
            Stop::none);
  EXPECT_EQ(f.host.file("/c/BULL/INFO.ANS"), "old");
  // Start text, header of seven lines, 17 body lines, footer of five, end text.
  EXPECT_EQ(dos_lines(f.host.file("/c/BULL/INFO.TXT")).size(), 1u + 7u + 17u + 5u + 1u);
  EXPECT_EQ(f.host.open_files(), 0);
}

// Each call appends once and does not look for a note already there, so two calls leave two lines.
// The configured newline is written as a DOS line end, and the existing file is found although its
// case differs from the path's.
TEST(WriteClosingNote, AppendedOncePerRunWhereverItIs) {
  StepRun f;
  std::strcpy(f.config.note_path, "C:\\BBS\\TEXT\\DOOR.TXT");
  std::strcpy(f.config.note_text, "Back.\n");
  f.host.add_file("/c/BBS/TEXT/door.txt", "old\r\n");
  EXPECT_EQ(write_closing_note(f.host, f.location, f.config, f.report), Stop::none);
  EXPECT_EQ(write_closing_note(f.host, f.location, f.config, f.report), Stop::none);
  EXPECT_EQ(f.host.file("/c/BBS/TEXT/door.txt"), "old\r\nBack.\r\nBack.\r\n");
  EXPECT_EQ(f.host.open_files(), 0);

  StepRun g;  // a missing file is created under the name as given
  std::strcpy(g.config.note_path, "C:\\BBS\\TEXT\\New.Txt");
  std::strcpy(g.config.note_text, "hi\n");
  EXPECT_EQ(write_closing_note(g.host, g.location, g.config, g.report), Stop::none);
  EXPECT_EQ(g.host.file("/c/BBS/TEXT/New.Txt"), "hi\r\n");
}

// The outcomes match those of a bulletin: switched off goes on, a directory that cannot be entered
// is bad_path, and a name that cannot be opened as a file is quiet. No case may leave a file open.
TEST(WriteClosingNote, SwitchedOffOrFailing) {
  struct Case {
    const char* path;
    Stop stop;
  } cases[] = {{"No", Stop::none},
               {"C:\\NOPE\\DOOR.TXT", Stop::bad_path},
               {"C:\\BBS\\TEXT", Stop::quiet}};  // the name is a directory
  for (const Case& c : cases) {
    StepRun f;
    std::strcpy(f.config.note_path, c.path);
    std::strcpy(f.config.note_text, "hi\n");
    EXPECT_EQ(write_closing_note(f.host, f.location, f.config, f.report), c.stop) << c.path;
    EXPECT_EQ(f.host.open_files(), 0);
  }
}

}  // namespace
}  // namespace zentu
