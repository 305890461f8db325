// The host contract's cases (host_contract_test.hpp), and the fake host's
// tree; the build's own host instantiates the same cases in its folder.
#include "platform/host_contract_test.hpp"

#include <cstring>
#include <map>
#include <string>

#include "platform/fake/host.hpp"

namespace zentu {
namespace {

// Text of the kind of an error, for a failure's message.
const char* kind_text(HostError::Kind kind) {
  // Indexed by the value of HostError::Kind, so the texts must stand in the order of its
  // enumerators.
  static const char* const kinds[] = {"none",           "missing", "not_a_file", "denied",
                                      "not_executable", "refused", "too_long",   "untrusted",
                                      "not_quotable",   "other"};
  // HostError::other is the last enumerator, so its value plus one is the number of kinds. A kind
  // added before it stops the build until its text is added here. The order is not checked: two
  // texts swapped still compile.
  static_assert(sizeof kinds / sizeof kinds[0] == HostError::other + 1);
  return kinds[kind];
}

// Compares the texts rather than the values, so that a failure prints both kinds by name. More can
// be streamed after it, as after any EXPECT.
#define EXPECT_KIND(error, want) EXPECT_STREQ(kind_text((error).kind), kind_text(want))

// Uses EXPECT because a function that returns a value cannot use ASSERT. When the lookup fails,
// the test goes on with whatever dir then holds, and the failure message shows the DOS text.
HostDirectory directory_of(Host& host, const char* dos_directory) {
  HostDirectory dir;
  EXPECT_TRUE(host.find_directory(dos_directory, dir)) << dos_directory;
  return dir;
}

// The place of name in the DOS directory: the entry found case-blind, else
// the name as given.
Place place_of(Host& host, const char* dos_directory, const char* name) {
  const HostDirectory dir = directory_of(host, dos_directory);
  Place place;
  // EntryKind::any lets a directory be found too: a test that wants the place of "SUB" gets the
  // entry "Sub", not a new name beside it.
  if (!host.find_entry(dir, name, EntryKind::any, place)) {
    EXPECT_TRUE(host.place_as_given(dir, name, place)) << name;
  }
  return place;
}

// The whole file open as file, read through the host.
std::string read_all(Host& host, FileHandle file) {
  std::string bytes;
  char buf[64];
  // The end (0) and an error (-1) both end the loop, so a failed read shows as a text too short in
  // the caller's comparison. The small buffer makes any text over 64 bytes take several reads.
  for (long n; (n = host.read(file, buf, sizeof buf)) > 0;)
    bytes.append(buf, static_cast<std::size_t>(n));
  return bytes;
}

using Names = std::vector<std::string>;

// Lookup.

TEST_P(HostContract, EntriesAreFoundByTheirNameIgnoringAsciiCase) {
  // The names are written in mixed case, so that a lookup handing back the asked spelling instead
  // of the entry's own would be seen.
  tree().add_file("GAMES/Kdv.Cfg", "x");
  tree().add_dir("GAMES/Sub");
  const HostDirectory games = directory_of(host(), "C:\\GAMES");
  EXPECT_EQ(tree().relative(games.path), "GAMES");
  // Besides plain matches, the table holds near misses: a name one character short or long,
  // wildcards that must not be expanded, and a final dot or blank, which Windows itself would drop
  // from a name and so find the file.
  struct Case {
    const char* name;
    EntryKind kind;
    const char* found;  // nullptr: no entry
  } cases[] = {
      {"Kdv.Cfg", EntryKind::file, "Kdv.Cfg"}, {"KDV.CFG", EntryKind::file, "Kdv.Cfg"},
      {"kdv.cfg", EntryKind::any, "Kdv.Cfg"},  {"KDV.CFG", EntryKind::directory, nullptr},
      {"SUB", EntryKind::directory, "Sub"},    {"sub", EntryKind::any, "Sub"},
      {"SUB", EntryKind::file, nullptr},       {"KDV.CF", EntryKind::any, nullptr},
      {"KDV.CFGX", EntryKind::any, nullptr},   {"KDV.CFG.", EntryKind::any, nullptr},
      {"KDV.CFG ", EntryKind::any, nullptr},   {"*.CFG", EntryKind::any, nullptr},
      {"KDV?CFG", EntryKind::any, nullptr},    {"", EntryKind::any, nullptr},
      {".", EntryKind::directory, nullptr},    {"..", EntryKind::directory, nullptr},
      {"Sub/", EntryKind::any, nullptr},       {"GAMES/Kdv.Cfg", EntryKind::any, nullptr},
  };
  for (const Case& c : cases) {
    Place place;
    const bool found = host().find_entry(games, c.name, c.kind, place);
    EXPECT_EQ(found, c.found != nullptr) << '"' << c.name << '"';
    // A wrong answer has been reported by the line before. Going on would compare a place that was
    // not found, or build a string from a null pointer.
    if (!found || c.found == nullptr) continue;
    EXPECT_EQ(place.name(), c.found) << c.name;
    EXPECT_EQ(tree().relative(place.path), std::string("GAMES/") + c.found) << c.name;
  }
  // A name to create is taken as given; one that names no entry anywhere
  // is no place either.
  Place place;
  // The spelling kept is the caller's here, where find_entry above gives the entry's: "New.Ans"
  // stays "New.Ans".
  ASSERT_TRUE(host().place_as_given(games, "New.Ans", place));
  EXPECT_EQ(place.name(), "New.Ans");
  EXPECT_EQ(tree().relative(place.path), "GAMES/New.Ans");
  for (const char* name : {"", ".", "..", "GAMES/New.Ans"})
    EXPECT_FALSE(host().place_as_given(games, name, place)) << '"' << name << '"';
}

TEST_P(HostContract, DirectoriesResolveCaseBlindAndStayInsideTheDrive) {
  tree().add_file("GAMES/Sub/Kdv.Cfg", "x");
  // Each component must exist before the next one is applied. "C:\GAMES\SUB\..\.\sub" goes to
  // GAMES, Sub, back to GAMES, stays, and ends in Sub; "C:\GAMES\NONE\.." fails at NONE although
  // its text would cancel out. ".." at the root fails rather than leaving the drive. "games" and
  // "" count on the root being the current directory.
  struct Case {
    const char* dos_directory;
    const char* found;  // relative to the root; nullptr: none
  } cases[] = {
      {"C:\\GAMES\\SUB", "GAMES/Sub"},
      {"c:/games//sub/", "GAMES/Sub"},
      {"C:\\GAMES\\SUB\\..\\.\\sub", "GAMES/Sub"},
      {"games", "GAMES"},
      {"C:\\", ""},
      {"", ""},
      {"C:\\GAMES\\SUB\\KDV.CFG", nullptr},
      {"C:\\NONE", nullptr},
      {"C:\\GAMES\\NONE\\..", nullptr},
      {"C:\\..", nullptr},
  };
  for (const Case& c : cases) {
    HostDirectory dir;
    const bool found = host().find_directory(c.dos_directory, dir);
    EXPECT_EQ(found, c.found != nullptr) << c.dos_directory;
    if (found && c.found != nullptr) {
      EXPECT_EQ(tree().relative(dir.path), c.found) << c.dos_directory;
    }
  }
  // Entering one moves the current directory there, in the names found.
  ASSERT_TRUE(host().change_directory("games\\SUB"));
  char current[host_path_size];
  ASSERT_TRUE(host().current_directory(current, sizeof current));
  EXPECT_STREQ(current, "C:\\GAMES\\Sub");
  // The empty text now names the directory just entered, where it named the root in the table.
  EXPECT_EQ(tree().relative(directory_of(host(), "").path), "GAMES/Sub");
  // The file does lie in the directory just entered, so the call fails because the entry is no
  // directory, not because it is missing. The current directory must be the same afterwards.
  EXPECT_FALSE(host().change_directory("KDV.CFG"));
  ASSERT_TRUE(host().current_directory(current, sizeof current));
  EXPECT_STREQ(current, "C:\\GAMES\\Sub");
}

TEST_P(HostContract, OfNamesDifferingInCaseAloneTheExactOneElseTheFirstInByteOrder) {
  // On such a host the three directories below would be one entry, and the expected names could
  // not all exist.
  if (!tree().holds_names_differing_in_case())
    GTEST_SKIP() << "this host's directories hold one of names that differ in case alone";
  // In byte order capitals come before small letters ('D' is 0x44, 'd' is 0x64), so the order is
  // DOORS, Doors, doors, whatever the order of creation here.
  for (const char* dir : {"case/Doors", "case/doors", "case/DOORS"}) tree().add_dir(dir);
  tree().add_file("case/file.TXT", "upper");
  tree().add_file("case/file.txt", "lower");
  const HostDirectory dir = directory_of(host(), "C:\\CASE");
  // "doors" and "Doors" exist as spelled and win over the byte order. "dOORS" matches none exactly
  // and gets the first, "DOORS". "FILE.TXT" and "File.Txt" get "file.TXT", as 'T' sorts before
  // 't'.
  struct Case {
    const char* name;
    const char* found;
  } cases[] = {{"doors", "doors"},       {"Doors", "Doors"},       {"dOORS", "DOORS"},
               {"FILE.TXT", "file.TXT"}, {"file.txt", "file.txt"}, {"File.Txt", "file.TXT"}};
  for (const Case& c : cases) {
    Place place;
    ASSERT_TRUE(host().find_entry(dir, c.name, EntryKind::any, place)) << c.name;
    EXPECT_EQ(place.name(), c.found) << c.name;
  }
}

// Files.

// The two checks, answered as an open that made no handle.
Opened check_append(Host& h, const Place& p) { return Opened{no_file, h.may_append(p)}; }
// Giving the checks the signature of the opens lets one table run both. The handle stays no_file
// even when the check succeeds.
Opened check_replace(Host& h, const Place& p) { return Opened{no_file, h.may_replace(p)}; }

// Runs six operations against four kinds of place. open_read differs from the others in one row
// alone: a missing name is an error for it, while the rest may create the name.
TEST_P(HostContract, EachOpenTellsWhyAPlaceDoesNotOpen) {
  tree().add_file("GAMES/Kdv.Cfg", "x");
  tree().add_dir("GAMES/Sub");
  tree().add_dir("GAMES/Gone");
  // Opens and checks, each as the kind of its failure and the handle, if any.
  using Open = Opened (*)(Host&, const Place&);
  // Two things in this table carry meaning for the loop below: open_read must stay first, as index
  // 0 takes the row's read answer, and a name that begins with 'o' is expected to give a handle on
  // success, while the "may_" names are not.
  struct Operation {
    const char* name;
    Open open;
  } operations[] = {
      {"open_read", [](Host& h, const Place& p) { return h.open_read(p); }},
      {"open_append", [](Host& h, const Place& p) { return h.open_append(p); }},
      {"open_log", [](Host& h, const Place& p) { return h.open_log(p); }},
      {"open_replacement", [](Host& h, const Place& p) { return h.open_replacement(p); }},
      {"may_append", check_append},
      {"may_replace", check_replace},
  };
  // These places are resolved while the directory still exists, since place_of needs to find it.
  // Removing it afterwards leaves places whose directory is gone, which could not be made any
  // later.
  Place gone[std::size(operations)];
  for (std::size_t i = 0; i < std::size(operations); ++i)
    gone[i] = place_of(host(), "C:\\GAMES\\GONE", ("NEW" + std::to_string(i)).c_str());
  tree().remove_dir("GAMES/Gone");
  struct Row {
    const char* what;
    HostError::Kind read;    // open_read's answer
    HostError::Kind others;  // every other operation's
  } rows[] = {{"a file", HostError::none, HostError::none},
              {"a missing name", HostError::missing, HostError::none},
              {"a directory", HostError::not_a_file, HostError::not_a_file},
              {"in a directory gone", HostError::missing, HostError::missing}};
  // The row's index also chooses the place in the conditional below, so a row added or moved needs
  // the same change there.
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    const Row& row = rows[r];
    for (std::size_t i = 0; i < std::size(operations); ++i) {
      // Each operation gets a name of its own. With one shared name, the file made by open_append
      // would turn the later operations' "missing name" into an existing file.
      const std::string fresh = "NEW" + std::to_string(i);
      const Place place = r == 0   ? place_of(host(), "C:\\GAMES", "KDV.CFG")
                          : r == 1 ? place_of(host(), "C:\\GAMES", fresh.c_str())
                          : r == 2 ? place_of(host(), "C:\\GAMES", "SUB")
                                   : gone[i];
      const Opened o = operations[i].open(host(), place);
      const HostError::Kind want = i == 0 ? row.read : row.others;
      EXPECT_KIND(o.error, want) << operations[i].name << " on " << row.what;
      // A handle is due only when an open succeeds: may_append on a file answers none and still
      // has no handle, and a failed open must not leave one behind.
      EXPECT_EQ(o.file != no_file, want == HostError::none && operations[i].name[0] == 'o')
          << operations[i].name << " on " << row.what;
      // Closing is what discards the file made by open_replacement, so that no trace of NEW3 is
      // left for the listing at the end.
      if (o.file != no_file) host().close(o.file);
    }
  }
  // Nothing came of the checks nor of a replacement closed uncommitted;
  // the appends created their names.
  EXPECT_EQ(tree().names("GAMES"), (Names{"Kdv.Cfg", "NEW1", "NEW2", "Sub"}));
  EXPECT_EQ(tree().file("GAMES/Kdv.Cfg"), "x");
}

TEST_P(HostContract, ANameOfTheLongestLengthIsAFileAndALongerOneIsTooLong) {
  tree().add_dir("GAMES");
  const HostDirectory games = directory_of(host(), "C:\\GAMES");
  // host_name_size counts the terminator, so the longest name has 256 - 1 = 255 characters.
  const std::string longest(host_name_size - 1, 'n');
  Place place;
  ASSERT_TRUE(host().place_as_given(games, longest.c_str(), place));
  const Opened a = host().open_append(place);
  ASSERT_NE(a.file, no_file) << kind_text(a.error.kind);
  EXPECT_FALSE(host().write(a.file, "one", 3).failed());
  host().close(a.file);
  EXPECT_FALSE(host().may_replace(place).failed());
  // A replacement is first a second file in the same directory. A host that named it by adding to
  // the name of the old one would go beyond the limit here, so this length must work as well as a
  // short one.
  const Opened r = host().open_replacement(place);
  ASSERT_NE(r.file, no_file) << kind_text(r.error.kind);
  EXPECT_FALSE(host().write(r.file, "two", 3).failed());
  ASSERT_TRUE(host().commit_replacement(r.file));
  EXPECT_EQ(tree().file("GAMES/" + longest), "two");
  Place found;
  // The lookup ignoring case must hold at full length too: 255 times 'N' finds 255 times 'n'.
  ASSERT_TRUE(
      host().find_entry(games, std::string(longest.size(), 'N').c_str(), EntryKind::file, found));
  EXPECT_EQ(found.name(), longest);
  // One longer names no file: nothing opens, nothing is made.
  const std::string longer = longest + "n";
  Place beyond;
  // The place itself can still be made, as the whole path is far below host_path_size. The length
  // of the name is told by the calls that use the place, each with too_long rather than missing.
  ASSERT_TRUE(host().place_as_given(games, longer.c_str(), beyond));
  EXPECT_FALSE(host().find_entry(games, longer.c_str(), EntryKind::any, found));
  EXPECT_KIND(host().open_read(beyond).error, HostError::too_long);
  EXPECT_KIND(host().open_append(beyond).error, HostError::too_long);
  EXPECT_KIND(host().open_log(beyond).error, HostError::too_long);
  EXPECT_KIND(host().open_replacement(beyond).error, HostError::too_long);
  EXPECT_KIND(host().may_append(beyond), HostError::too_long);
  EXPECT_KIND(host().may_replace(beyond), HostError::too_long);
  EXPECT_EQ(tree().names("GAMES"), (Names{longest}));
}

TEST_P(HostContract, AppendingAddsToTheFileFoundOrCreatesTheNameAsGiven) {
  tree().add_file("GAMES/Notes.Log", "one\r\n");
  // The place is looked up anew on each turn, and the order counts: "NOTES.LOG" finds the existing
  // file, "New.Log" creates one, and "new.log" then finds that one instead of making a third.
  for (const char* name : {"NOTES.LOG", "New.Log", "new.log"}) {
    const Opened o = host().open_append(place_of(host(), "C:\\GAMES", name));
    ASSERT_NE(o.file, no_file) << name;
    // Two writes on one handle show that the second goes after the first and not over it.
    EXPECT_FALSE(host().write(o.file, "two", 3).failed()) << name;
    EXPECT_FALSE(host().write(o.file, "\r\n", 2).failed()) << name;
    EXPECT_FALSE(host().sync_file(o.file).failed()) << name;
    host().close(o.file);
  }
  // The new file holds the line twice, once from the turn that created it and once from the turn
  // that found it under the other case.
  EXPECT_EQ(tree().file("GAMES/Notes.Log"), "one\r\ntwo\r\n");
  EXPECT_EQ(tree().file("GAMES/New.Log"), "two\r\ntwo\r\n");
  EXPECT_EQ(tree().names("GAMES"), (Names{"New.Log", "Notes.Log"}));
}

TEST_P(HostContract, ALogLineStartsOnALineOfItsOwn) {
  // Only a last byte other than '\n' calls for a line end, and that is a lone '\n'. So "x" becomes
  // "x\n" before the line, while "x\r" becomes "x\r\n", its cut line end completed. An empty or
  // new file gets none, or the log would begin with a blank line.
  struct Case {
    const char* before;  // nullptr: no file yet
    const char* after;
  } cases[] = {{nullptr, "line\r\n"},         {"", "line\r\n"},     {"x\r\n", "x\r\nline\r\n"},
               {"x\n", "x\nline\r\n"},        {"x", "x\nline\r\n"}, {"x\r", "x\r\nline\r\n"},
               {"x\r\ny", "x\r\ny\nline\r\n"}};
  // Each case under both waits for the log's lock, which no one holds here.
  const LogWait waits[] = {LogWait::briefly, LogWait::never};
  // Gives each pair of case and wait its own file, such as LOG4.1 for the fifth case under the
  // second wait, so that no line of one pair is the beginning of another.
  auto name_of = [](std::size_t c, std::size_t w) {
    return "LOG" + std::to_string(c) + "." + std::to_string(w);
  };
  tree().add_dir("GAMES");
  // A null before leaves the file to be created by open_log, whereas "" makes an empty file that
  // exists already. Both must end the same.
  for (std::size_t c = 0; c < std::size(cases); ++c)
    for (std::size_t w = 0; w < std::size(waits); ++w)
      if (cases[c].before != nullptr) tree().add_file("GAMES/" + name_of(c, w), cases[c].before);
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    for (std::size_t w = 0; w < std::size(waits); ++w) {
      const std::string name = name_of(c, w);
      const Opened log = host().open_log(place_of(host(), "C:\\GAMES", name.c_str()));
      ASSERT_NE(log.file, no_file) << name;
      EXPECT_FALSE(host().append_line(log.file, "line\r\n", 6, waits[w]).failed()) << name;
      host().close(log.file);
      EXPECT_EQ(tree().file("GAMES/" + name), cases[c].after) << name;
    }
  }
}

TEST_P(HostContract, AFileOpenedForReadingTakesNoWrite) {
  tree().add_file("GAMES/Kdv.Cfg", "data");
  const Opened o = host().open_read(place_of(host(), "C:\\GAMES", "KDV.CFG"));
  ASSERT_NE(o.file, no_file);
  // The refused write must also leave the read position alone: the read that follows still gets
  // the text from its first byte.
  EXPECT_TRUE(host().write(o.file, "more", 4).failed());
  EXPECT_EQ(read_all(host(), o.file), "data");
  host().close(o.file);
  EXPECT_EQ(tree().file("GAMES/Kdv.Cfg"), "data");
}

// Replacements.

TEST_P(HostContract, AReplacementTakesThePlaceOfTheFileFoundOnlyOnItsCommit) {
  tree().add_file("GAMES/Bull.Ans", "old");
  const Place place = place_of(host(), "C:\\GAMES", "BULL.ANS");
  // The empty text in the middle checks that a file may be replaced by one of no bytes, and the
  // last turn that an empty file is replaced like any other. The place resolved before the loop
  // serves for all three turns.
  for (const char* bytes : {"new bulletin", "", "newer"}) {
    EXPECT_FALSE(host().may_replace(place).failed()) << bytes;
    const Opened o = host().open_replacement(place);
    ASSERT_NE(o.file, no_file) << bytes;
    const std::string before = tree().file("GAMES/Bull.Ans");
    // Splits the text over two writes: 12 bytes as 6 and 6, and 5 bytes as 2 and 3. The empty text
    // gives two writes of no bytes, which must succeed too.
    const std::size_t half = std::strlen(bytes) / 2;
    EXPECT_FALSE(host().write(o.file, bytes, half).failed()) << bytes;
    EXPECT_FALSE(host().write(o.file, bytes + half, std::strlen(bytes) - half).failed()) << bytes;
    host().start_writeback(o.file);
    EXPECT_FALSE(host().sync_file(o.file).failed()) << bytes;
    EXPECT_EQ(tree().file("GAMES/Bull.Ans"), before) << bytes;  // not before its commit
    ASSERT_TRUE(host().commit_replacement(o.file)) << bytes;
    // The handle is gone with the commit.
    EXPECT_TRUE(host().write(o.file, "late", 4).failed()) << bytes;
    // A second commit must fail without touching the file just put in place, which is read back
    // below.
    EXPECT_FALSE(host().commit_replacement(o.file)) << bytes;
    EXPECT_FALSE(host().sync_directory(place).failed()) << bytes;
    EXPECT_EQ(tree().file("GAMES/Bull.Ans"), bytes);
    // The old name keeps its spelling although the place was asked for as "BULL.ANS", and no
    // temporary file is left beside it.
    EXPECT_EQ(tree().names("GAMES"), (Names{"Bull.Ans"})) << bytes;
    const Opened back = host().open_read(place);
    ASSERT_NE(back.file, no_file) << bytes;
    EXPECT_EQ(read_all(host(), back.file), bytes);
    host().close(back.file);
  }
}

TEST_P(HostContract, ACommitAndAnAppendMakeTheFileModifiedNow) {
  tree().add_file("GAMES/Bull.Ans", "old");
  tree().add_file("GAMES/Note.Ans", "note");
  const Place bulletin = place_of(host(), "C:\\GAMES", "BULL.ANS");
  const Place note = place_of(host(), "C:\\GAMES", "NOTE.ANS");
  const Opened r = host().open_replacement(bulletin);
  ASSERT_NE(r.file, no_file);
  EXPECT_FALSE(host().write(r.file, "new", 3).failed());
  ASSERT_TRUE(host().commit_replacement(r.file));
  const Opened a = host().open_append(note);
  ASSERT_NE(a.file, no_file);
  EXPECT_FALSE(host().write(a.file, "more", 4).failed());
  host().close(a.file);
  // The file's time is asked for before the clock, so it cannot be later than now. Five seconds
  // are left for a slow run: with the clock at 1000, times from 995 to 1000 pass.
  for (const Place& place : {bulletin, note}) {
    Seconds when = 0;
    ASSERT_TRUE(host().modified_time(place, &when)) << place.name();
    EXPECT_LE(when, host().now()) << place.name();
    EXPECT_GE(when, host().now() - 5) << place.name();
  }
  Seconds when = 0;
  // A name that no entry has gives a place as given, and its time must be refused rather than
  // answered as some default.
  EXPECT_FALSE(host().modified_time(place_of(host(), "C:\\GAMES", "NONE.ANS"), &when));
}

TEST_P(HostContract, ANewReplacementTakesTheNameAsGiven) {
  tree().add_dir("GAMES");
  const Place place = place_of(host(), "C:\\GAMES", "New.Ans");
  EXPECT_FALSE(host().may_replace(place).failed());
  // There is no old file here, so the replacement has nothing to take over: the name, spelling
  // included, comes from the place alone.
  const Opened o = host().open_replacement(place);
  ASSERT_NE(o.file, no_file);
  EXPECT_FALSE(host().write(o.file, "new", 3).failed());
  ASSERT_TRUE(host().commit_replacement(o.file));
  EXPECT_EQ(tree().names("GAMES"), (Names{"New.Ans"}));
  EXPECT_EQ(tree().file("GAMES/New.Ans"), "new");
}

TEST_P(HostContract, AReplacementNotCommittedLeavesTheOldFileAndNoOther) {
  tree().add_file("GAMES/Bull.Ans", "old");
  tree().add_file("GAMES/Note.Ans", "note\r\n");
  enum End { discarded, closed, all_closed };
  for (const End end : {discarded, closed, all_closed}) {
    // One name has an old file that must survive, the other has none and must not appear.
    // "New.Ans" is missing again on each turn because no turn commits it.
    for (const char* name : {"BULL.ANS", "New.Ans"}) {
      const Opened o = host().open_replacement(place_of(host(), "C:\\GAMES", name));
      ASSERT_NE(o.file, no_file) << name;
      EXPECT_FALSE(host().write(o.file, "new", 3).failed()) << name;
      // An append open beside it keeps what it wrote, whichever way it ends.
      const Opened note = host().open_append(place_of(host(), "C:\\GAMES", "NOTE.ANS"));
      ASSERT_NE(note.file, no_file) << name;
      EXPECT_FALSE(host().write(note.file, "more\r\n", 6).failed()) << name;
      if (end == discarded) host().discard_replacement(o.file);
      if (end == closed) host().close(o.file);
      // After close_all the append's handle is gone as well, so it is closed by itself only in the
      // other two cases.
      if (end != all_closed) host().close(note.file);
      if (end == all_closed) host().close_all();
      // Whichever way the replacement ended, its handle must be dead, or a late commit could still
      // put the new bytes in place.
      EXPECT_FALSE(host().commit_replacement(o.file)) << name << end;
      EXPECT_EQ(tree().file("GAMES/Bull.Ans"), "old") << name << end;
      EXPECT_EQ(tree().names("GAMES"), (Names{"Bull.Ans", "Note.Ans"})) << name << end;
    }
  }
  std::string note = "note\r\n";
  // Three ways to end times two names make six appended lines.
  for (int i = 0; i < 6; ++i) note += "more\r\n";
  EXPECT_EQ(tree().file("GAMES/Note.Ans"), note);
}

// Tasks.

// A task that copies a file open for reading into a replacement, by
// offset, in pieces, after dropping what the system keeps of the old file.
struct CopyTask {
  Host* host;
  FileHandle from;
  FileHandle to;
  // The file whose cached data is to be dropped, or no_file when there is none; the task calls
  // drop_cached either way.
  FileHandle old;
  // Set by a failed write and not cleared again; the copy goes on to the end of its source all the
  // same.
  bool failed = false;
  // Tells that the task has ended, not that it succeeded. Both flags are plain bools without a
  // lock, so the run may read them only after wait_task.
  bool done = false;
};

void copy_task(void* context) {
  CopyTask& t = *static_cast<CopyTask*>(context);
  t.host->drop_cached(t.old);
  char buf[1000];
  std::uint64_t at = 0;
  // The offset is kept here and not in the file, which lets two tasks and the run share one
  // handle. A read error ends the loop like the end of the file and sets no flag; the caller sees
  // it when it compares the copy.
  for (long n; (n = t.host->read_at(t.from, at, buf, sizeof buf)) > 0;) {
    at += static_cast<std::uint64_t>(n);
    if (t.host->write(t.to, buf, static_cast<std::size_t>(n)).failed()) t.failed = true;
  }
  t.done = true;
}

TEST_P(HostContract, TasksReadAndWriteBesideTheRunAndHaveEndedOnceWaitedFor) {
  std::string bytes;
  // Over 300 pieces of 1000 bytes for each task, long enough for the copies and the run's reading
  // to overlap. The numbered records make a piece written at the wrong offset show in the
  // comparison.
  for (int i = 0; bytes.size() < 300000; ++i) bytes += "record " + std::to_string(i) + "\r\n";
  tree().add_file("GAMES/Source.Kdv", bytes);
  tree().add_file("GAMES/One.Ans", "old");
  const Opened source = host().open_read(place_of(host(), "C:\\GAMES", "SOURCE.KDV"));
  ASSERT_NE(source.file, no_file);
  // Both places are resolved once. TWO.ANS does not exist in the first round and is created by its
  // commit; in the second round the same place replaces it.
  const Place one = place_of(host(), "C:\\GAMES", "ONE.ANS");
  const Place two = place_of(host(), "C:\\GAMES", "TWO.ANS");
  for (int round = 0; round < 2; ++round) {  // a slot waited for takes the next task
    SCOPED_TRACE(round);
    const Opened old = host().open_read(one);
    ASSERT_NE(old.file, no_file);
    // Everything the tasks use is opened before they start, as they may not open files themselves.
    // Each replacement has one writer.
    const Opened a = host().open_replacement(one);
    const Opened b = host().open_replacement(two);
    ASSERT_NE(a.file, no_file);
    ASSERT_NE(b.file, no_file);
    // The tasks hold pointers to these two objects, so the objects must outlive them. That is why
    // nothing between start_task and wait_task uses ASSERT, which would leave the function with
    // the tasks still running.
    CopyTask first{&host(), source.file, a.file, old.file};
    CopyTask second{&host(), source.file, b.file, no_file};
    host().start_task(0, copy_task, &first);
    host().start_task(1, copy_task, &second);
    // The run reads the same file by offset meanwhile.
    std::string read;
    // A size other than the tasks' 1000 keeps the run's offsets from falling in step with theirs.
    char buf[777];
    for (long n; (n = host().read_at(source.file, read.size(), buf, sizeof buf)) > 0;)
      read.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(read, bytes);
    // The waits must come before the flags are read and before the files are synced and committed,
    // since the tasks may be writing until then.
    host().wait_task(0);
    host().wait_task(1);
    host().wait_task(1);  // none runs there: at once
    EXPECT_TRUE(first.done && second.done);
    EXPECT_FALSE(first.failed || second.failed);
    // Closed before its replacement takes its place, as a host may not
    // replace a file that is open.
    host().close(old.file);
    EXPECT_FALSE(host().sync_file(a.file).failed());
    ASSERT_TRUE(host().commit_replacement(a.file));
    ASSERT_TRUE(host().commit_replacement(b.file));
    EXPECT_EQ(tree().file("GAMES/One.Ans"), bytes);
    EXPECT_EQ(tree().file("GAMES/TWO.ANS"), bytes);
  }
  // A slot no host has runs the task before start_task answers.
  CopyTask inline_task{&host(), source.file, no_file, no_file};
  // The slots are 0 and 1, so task_slots is the first number beyond them. No wait_task follows:
  // done must be set when the call returns.
  host().start_task(task_slots, copy_task, &inline_task);
  EXPECT_TRUE(inline_task.done);
  EXPECT_TRUE(inline_task.failed);  // no file to write to
  host().close(source.file);
}

// Commands and starts.

TEST_P(HostContract, ACommandIsTheFirstProgramOfItsNameOnTheSearchPath) {
  const std::string program = tree().program_name("REC");
  tree().add_recorder("BIN1", "REC", 0);                              // named by a relative entry
  tree().add_dir("BIN2/" + program);                                  // a directory of its name
  tree().add_recorder("BIN3", "REC", 0);                              // the one
  tree().add_recorder("BIN4", "REC", 0);                              // after it
  const std::string data = tree().add_not_a_program("BIN4", "DATA");  // may be executed
  // In order: a relative entry and an empty one, both skipped although BIN1 holds a program of the
  // name; a directory whose REC is itself a directory; a directory that does not exist; then BIN3,
  // which wins over BIN4.
  const std::vector<std::string> entries = {"BIN1", "", "@BIN2", "@NONE", "@BIN3/", "@BIN4"};
  tree().set_search_path(&entries);
  Place found;
  ASSERT_TRUE(host().find_command("REC", found));
  // The entry for BIN3 was given with a separator at its end, which must not be doubled in the
  // path found.
  EXPECT_EQ(tree().relative(found.path), "BIN3/" + program);
  EXPECT_EQ(found.name(), program);
  EXPECT_FALSE(host().may_execute(found).failed());
  // The search asks whether a file may be executed, not whether its contents are a program, so
  // DATA is found. It lies in the last entry, which shows that the search goes through to the end.
  ASSERT_TRUE(host().find_command("DATA", found));
  EXPECT_EQ(tree().relative(found.path), "BIN4/" + data);
  EXPECT_FALSE(host().find_command("NONE", found));
  // A word holding a separator is an absolute host path, taken as it is.
  const std::string absolute = tree().host_path("NONE/" + program);
  ASSERT_TRUE(host().find_command(absolute.c_str(), found));
  EXPECT_EQ(tree().relative(found.path), "NONE/" + program);
  EXPECT_EQ(found.name(), program);
  EXPECT_FALSE(host().find_command(("BIN3/" + program).c_str(), found));
  // Without a search path, no bare name is a command.
  tree().set_search_path(nullptr);
  EXPECT_FALSE(host().find_command("REC", found));
}

struct Started {
  int calls = 0;
  // Static, so that it fits the plain function pointer in StartRequest; the object to count in
  // comes through started_context.
  static void note(void* context) { ++static_cast<Started*>(context)->calls; }
};

TEST_P(HostContract, AProgramRunsInTheDirectoryGivenWithItsWordsAndTellsItsStatus) {
  tree().add_file("Games/Run.Log", "first\r\n");
  // 255 is the highest status that a POSIX exit code of eight bits can carry, so a host that cuts
  // or signs the value is found out.
  const int statuses[] = {0, 7, 255};
  for (const int status : statuses)
    tree().add_recorder("BIN", "REC" + std::to_string(status), status);
  char before[host_path_size];
  ASSERT_TRUE(host().current_directory(before, sizeof before));
  // Its output goes to the file given, after what is there.
  const Opened output = host().open_append(place_of(host(), "C:\\GAMES", "RUN.LOG"));
  ASSERT_NE(output.file, no_file);
  for (const int status : statuses) {
    const std::string base = "REC" + std::to_string(status);
    const Place program = place_of(host(), "C:\\BIN", tree().program_name(base).c_str());
    EXPECT_KIND(host().may_execute(program), HostError::none);
    EXPECT_KIND(host().may_start(program), HostError::none);
    const HostDirectory games = directory_of(host(), "C:\\GAMES");
    // The argument vector and the tail below spell the same words, so the record is the same
    // whichever of the two the host hands to the program.
    const char* argv[] = {program.path, "ONE", "TWO", nullptr};
    Started started;
    StartRequest request;
    // The request only points at argv, the directory and the counter. They must stay alive until
    // start_and_wait has returned.
    request.argv = argv;
    request.directory = &games;
    request.tail = " ONE TWO";
    request.output = output.file;
    request.started = Started::note;
    request.started_context = &started;
    const Ended ended = host().start_and_wait(request);
    EXPECT_EQ(ended.how, Ended::exited) << status;
    EXPECT_EQ(ended.value, status);
    EXPECT_KIND(ended.error, HostError::none);
    EXPECT_EQ(started.calls, 1) << status;
    // The recorder writes its working directory on the first line and its words on the second. It
    // does so in the directory it runs in, so the absence of a record in BIN below shows that the
    // program's own folder was not used.
    EXPECT_EQ(tree().record("Games"), "Games\nONE TWO\n") << status;
    EXPECT_EQ(tree().record("BIN"), "<missing>") << status;
    char after[host_path_size];
    ASSERT_TRUE(host().current_directory(after, sizeof after));
    EXPECT_STREQ(after, before);  // this process stays where it was
  }
  host().close(output.file);
  std::string log;
  for (const char c : tree().file("Games/Run.Log"))
    if (c != '\r') log += c;  // the program's own line ends
  // One handle served all three starts, so each program's "out" follows the one before it, after
  // the line that was there at first.
  EXPECT_EQ(log, "first\nout\nout\nout\n");
}

TEST_P(HostContract, WhatIsNoProgramIsNotStarted) {
  tree().add_dir("GAMES/Sub");
  const std::string junk = tree().add_not_a_program("GAMES", "JUNK");
  // In the ended column none means that any failure will do. JUNK separates the two checks: it may
  // be executed, so may_execute passes it, but its first bytes are no program's, so may_start
  // refuses it.
  struct Case {
    const char* name;
    HostError::Kind execute;  // may_execute's answer
    HostError::Kind start;    // may_start's
    // start_and_wait's; none: any failure (the system's own word for a
    // directory differs from the checks', which the run asks first)
    HostError::Kind ended;
  } cases[] = {{"NONE", HostError::missing, HostError::missing, HostError::missing},
               {"SUB", HostError::not_a_file, HostError::not_a_file, HostError::none},
               {"JUNK", HostError::none, HostError::refused, HostError::refused}};
  const HostDirectory games = directory_of(host(), "C:\\GAMES");
  for (const Case& c : cases) {
    // The tree may give the junk file another name on its host, so the table's "JUNK" stands for
    // the name returned above.
    const std::string name = c.name[0] == 'J' ? junk : c.name;
    const Place program = place_of(host(), "C:\\GAMES", name.c_str());
    EXPECT_KIND(host().may_execute(program), c.execute) << c.name;
    EXPECT_KIND(host().may_start(program), c.start) << c.name;
    const char* argv[] = {program.path, nullptr};
    Started started;
    StartRequest request;
    request.argv = argv;
    request.directory = &games;
    request.started = Started::note;
    request.started_context = &started;
    const Ended ended = host().start_and_wait(request);
    EXPECT_EQ(ended.how, Ended::not_started) << c.name;
    EXPECT_TRUE(ended.error.failed()) << c.name;
    if (c.ended != HostError::none) {
      EXPECT_KIND(ended.error, c.ended) << c.name;
    }
    // The callback is for a program that runs, so a failed start must not reach it.
    EXPECT_EQ(started.calls, 0) << c.name;
  }
  EXPECT_EQ(tree().record("GAMES"), "<missing>");
}

// The fake host's tree: drive C: mapped onto /tree. A recorder is played
// by the host's on_launch, as a test's game is.
class FakeTree final : public ContractTree {
 public:
  // Starts in the root of drive C: (number 3), which the contract's relative names count on.
  FakeTree() {
    current_ = this;
    host_.add_dir(root);
    host_.map(3, root);
    host_.start(3, "");
    // The callback is handed the host alone, so it reaches its tree through current_. The launch
    // just made is the last one in the list.
    host_.on_launch = [](FakeHost& h) { current_->play(h.launches.back()); };
  }
  ~FakeTree() override { current_ = nullptr; }
  bool made() const { return true; }
  Host& host() override { return host_; }
  void add_dir(const std::string& rel) override { host_.add_dir(host_path(rel)); }
  void add_file(const std::string& rel, const std::string& bytes) override {
    host_.add_file(host_path(rel), bytes);
  }
  void remove_dir(const std::string& rel) override { host_.remove_dir(host_path(rel)); }
  // Tells a missing file from an empty one, which a plain "" could not.
  std::string file(const std::string& rel) override {
    return host_.has_file(host_path(rel)) ? host_.file(host_path(rel)) : "<missing>";
  }
  std::vector<std::string> names(const std::string& rel) override {
    return host_.names_in(host_path(rel));
  }
  std::string host_path(const std::string& rel) override {
    return rel.empty() ? root : std::string(root) + "/" + rel;
  }
  // The inverse of host_path. The prefix compared includes the separator, so a path such as
  // "/treetop/x" counts as outside although it begins with the root's text.
  std::string relative(const std::string& path) override {
    if (path == root) return "";
    const std::string prefix = std::string(root) + "/";
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : "<outside>";
  }
  bool holds_names_differing_in_case() override { return true; }
  std::string program_name(const std::string& base) override { return base; }
  // The status is kept under the full host path, so play finds it only when argv[0] is exactly
  // that path.
  void add_recorder(const std::string& rel, const std::string& base, int status) override {
    const std::string path = host_path(rel + "/" + base);
    host_.add_program(path);
    recorders_[path] = status;
  }
  // Added as a program so that it may be executed, and entered in refused so that starting it
  // fails.
  std::string add_not_a_program(const std::string& rel, const std::string& base) override {
    const std::string path = host_path(rel + "/" + base);
    host_.add_program(path, "not a program\n");
    host_.refused.insert(path);
    return base;
  }
  std::string record(const std::string& rel) override { return file(rel + "/RECORD.TXT"); }
  void set_search_path(const std::vector<std::string>* entries) override {
    // Erased first in both cases: a null list must leave PATH unset, which is not the same as a
    // PATH set to an empty text.
    host_.environment_values.erase("PATH");
    if (entries == nullptr) return;
    const std::string path = search_path_text(*entries, ':');
    host_.environment_values["PATH"] = path;
  }

  static constexpr const char* root = "/tree";

 private:
  // What a recorder does once started.
  void play(const FakeHost::Launch& launch) {
    // A launch of anything but a recorder leaves no record, no output and no change of the exit
    // status.
    const auto it = recorders_.find(launch.argv[0]);
    if (it == recorders_.end()) return;
    std::string words;
    // Begins at 1 to leave out the program itself, and puts one blank between words only: ONE and
    // TWO give "ONE TWO".
    for (std::size_t i = 1; i < launch.argv.size(); ++i)
      words += (i > 1 ? " " : "") + launch.argv[i];
    host_.add_file(launch.dir + "/RECORD.TXT", relative(launch.dir) + "\n" + words + "\n");
    // Goes through the host's own write, so the text is added after what the append handle already
    // holds. A failure here would show in the test's comparison of the log.
    if (launch.output != no_file) go_on_without(host_.write(launch.output, "out\n", 4));
    host_.exit_status = it->second;
  }

  // The tree that launches are played on. There is one such pointer for the class, so only one
  // FakeTree may be in use at a time; its destructor clears it.
  static inline FakeTree* current_ = nullptr;
  FakeHost host_;
  std::map<std::string, int> recorders_;
};

// A TEST_P case runs only for the suites instantiated, so this is what makes all the cases above
// run against the fake host.
INSTANTIATE_TEST_SUITE_P(Fake, HostContract,
                         ::testing::Values(ContractHost{"fake", make_contract_tree<FakeTree>}),
                         contract_host_name);

}  // namespace
}  // namespace zentu
