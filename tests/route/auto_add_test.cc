// Area auto-creation: the lines appended to the configuration file, the log
// line and the counter, and the tags that are reported and skipped instead.
#include "route/auto_add.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/file_system.h"
#include "support/expected_files.h"
#include "support/run_fixture.h"

namespace linktrail {
namespace {

using test::RunFixture;
using test::textLines;

// The configuration file with its dated comments masked.
std::string masked(const std::string& cfg) {
  // The time in the comment changes from run to run; it is replaced by a fixed word so that the
  // rest can be compared exactly. The prefix must match the written one, blanks included.
  return test::maskDated(cfg, "; Autoadded at  ");
}

TEST(AutoAddArea, AppendsCommentAndAreaLineAndLogs) {
  RunFixture f;
  f.openLog();
  f.dir.write("t.cfg", "Log run.log\n");
  Area* area = autoAddArea(f.run, "FIDO.NEW", "a.pkt");
  ASSERT_NE(area, nullptr);
  // The result points at the table's entry, not at a copy, so changes made through it stay in the
  // run.
  EXPECT_EQ(area, f.run.AreaTable.find("FIDO.NEW"));
  EXPECT_EQ(area->tag, "FIDO.NEW");
  // The days and the own address are in neither the call nor t.cfg: they come from the run state.
  EXPECT_EQ(area->keepDays, 30);
  EXPECT_EQ(area->ownNet, 5020);
  EXPECT_EQ(area->ownNode, 1);
  EXPECT_FALSE(area->loaded);
  EXPECT_EQ(masked(f.dir.read("t.cfg")),
            "Log run.log\n" +
                textLines("; Autoadded at  <now>\nAREA  FIDO.NEW                        30\n"));
  EXPECT_EQ(f.run.newAreaCount, 1);
  EXPECT_EQ(f.log(), textLines("Create new area                       FIDO.NEW\n"));
  EXPECT_EQ(f.console(), "");
  EXPECT_EQ(f.errors(), "");
}

TEST(AutoAddArea, AppendedLines) {
  struct Case {
    const char* what;
    std::string before;
    bool noComment;
    int32_t days;
    std::vector<std::string> tags;
    std::string appended;  // after the text before, in this system's line ends
    int32_t counted;
  };
  // 35 characters, more than the padded key column holds, so the days follow after two blanks
  // instead of lining up.
  const std::string longKey = "VERY.LONG.AREA.TAG.WELL.OVER.THIRTY";
  const std::vector<Case> cases = {
      {"NoComment", "", true, 30, {"FIDO.NEW"}, "AREA  FIDO.NEW                        30\n", 1},
      {"Default 14", "", true, 14, {"A/B"}, "AREA  A/B                             14\n", 1},
      {"a long key is written in full", "", true, 30, {longKey}, "AREA  " + longKey + "  30\n", 1},
      {"a last line without a line end is ended first",
       "Address 5020/1",
       true,
       30,
       {"FIDO.NEW"},
       "\nAREA  FIDO.NEW                        30\n",
       1},
      {"the same area twice is appended once",
       "",
       true,
       30,
       {"ONE", "ONE"},
       "AREA  ONE                             30\n",
       1},
      {"trailing blanks: stored and appended once under the trimmed key",
       "",
       true,
       30,
       {"ONE ", "ONE  ", "ONE"},
       "AREA  ONE                             30\n",
       1},
      {"two areas, each with its comment",
       "",
       false,
       30,
       {"ONE", "TWO"},
       "; Autoadded at  <now>\nAREA  ONE                             30\n"
       "; Autoadded at  <now>\nAREA  TWO                             30\n",
       2},
  };
  for (const Case& c : cases) {
    RunFixture f;
    f.run.NoComment = c.noComment;
    f.run.Default = c.days;
    f.dir.write("t.cfg", c.before);
    for (const std::string& tag : c.tags) {
      // A tag seen before still yields its area, just without a second line: after "ONE ", the
      // tags "ONE  " and "ONE" find the key ONE, and the count stays 1.
      Area* area = autoAddArea(f.run, tag, "a.pkt");
      ASSERT_NE(area, nullptr) << c.what;
      EXPECT_EQ(area->keepDays, c.days) << c.what;
    }
    // The old text must come back as it was written. Without the leading line end, "Address
    // 5020/1" and the AREA line would run together.
    EXPECT_EQ(masked(f.dir.read("t.cfg")), c.before + textLines(c.appended)) << c.what;
    EXPECT_EQ(f.run.newAreaCount, c.counted) << c.what;
    EXPECT_EQ(f.errors(), "") << c.what;
  }
}

TEST(AutoAddArea, AConfiguredKeyBehindBlanksIsNotAddedAgain) {
  RunFixture f;
  f.openLog();
  f.dir.write("t.cfg", "Area ONE 10\n");
  Area configured(10);
  configured.tag = "ONE";
  f.run.AreaTable.insert("ONE", configured);
  // The blanks are cut off before the table is searched; otherwise the key would miss ONE and a
  // second AREA line would be appended.
  Area* area = autoAddArea(f.run, " ONE ", "a.pkt");
  ASSERT_NE(area, nullptr);
  // 10 rather than the default 30, so this is the configured area and not a new one.
  EXPECT_EQ(area->keepDays, 10);
  EXPECT_EQ(f.dir.read("t.cfg"), "Area ONE 10\n");
  EXPECT_EQ(f.run.newAreaCount, 0);
  EXPECT_EQ(f.log(), "");
}

TEST(AutoAddArea, ConfigurationThatCannotBeOpenedIsReportedAndStillGivesTheArea) {
  RunFixture f;
  f.openLog();
  // The directory does not exist, so opening the file to append fails.
  f.run.cfgFile = f.dir.name("no such dir\\t.cfg");
  Area* area = autoAddArea(f.run, "FIDO.NEW", "a.pkt");
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(f.run.AreaTable.find("FIDO.NEW"), area);
  // Counts lines written, not areas created: the area is in the table for this run, but the file
  // has no line for it.
  EXPECT_EQ(f.run.newAreaCount, 0);
  // No "Create new area" for a line that was not written. The file is
  // named as the system writes it.
  const std::string report = "Linktrail: cannot add the AREA line of FIDO.NEW to " +
                             systemName(f.run.cfgFile->c_str()) + ": No such file or directory\n";
  EXPECT_EQ(f.log(), textLines(report));
  EXPECT_EQ(f.errors(), report);
  EXPECT_TRUE(f.run.fileFailed);
}

TEST(AutoAddArea, TagsThatCannotNameAnAreaAreReportedAndSkipped) {
  struct Bad {
    // The second string is the tag as reported: a control character becomes \x and two hex digits,
    // and 121 letters are cut to 60 and "..."; a high byte such as \xB9 stays as it is.
    std::string tag, shown;
    const char* problem;
  };
  // A device name counts when it stands before the first dot or slash, as in NUL.FIDO and CON/X,
  // since Windows can take such a file name for the device. A tag of blanks is empty after
  // trimming but is reported with its blanks.
  const std::vector<Bad> bad = {
      {"", "", "empty"},
      {"   ", "   ", "empty"},
      {"FOO BAR", "FOO BAR", "a blank inside"},
      {"FOO 5 1/2", "FOO 5 1/2", "a blank inside"},  // the parser would take 5 days and 1/2
      {"A\tB", "A\\x09B", "a control character"},
      {"A\nB", "A\\x0AB", "a control character"},
      {"A\x01", "A\\x01", "a control character"},
      {"A\x7F", "A\\x7F", "a control character"},
      {"..\\..\\EVIL", "..\\..\\EVIL", "a path character \\ or :"},
      {"C:EVIL", "C:EVIL", "a path character \\ or :"},
      {"A*", "A*", "a character * ? < > \" or | that Win32 names cannot have"},
      {"WHY?", "WHY?", "a character * ? < > \" or | that Win32 names cannot have"},
      {"<A>", "<A>", "a character * ? < > \" or | that Win32 names cannot have"},
      {"\"Q\"", "\"Q\"", "a character * ? < > \" or | that Win32 names cannot have"},
      {"A|B", "A|B", "a character * ? < > \" or | that Win32 names cannot have"},
      {"CON", "CON", "a DOS device name"},
      {"PRN", "PRN", "a DOS device name"},
      {"AUX", "AUX", "a DOS device name"},
      {"NUL", "NUL", "a DOS device name"},
      {"NUL.FIDO", "NUL.FIDO", "a DOS device name"},
      {"CON/X", "CON/X", "a DOS device name"},
      {"COM1", "COM1", "a DOS device name"},
      {"COM0", "COM0", "a DOS device name"},
      {"LPT9", "LPT9", "a DOS device name"},
      {"LPT\xB9", "LPT\xB9", "a DOS device name"},
      {"CONIN$", "CONIN$", "a DOS device name"},
      {std::string(121, 'A'), std::string(60, 'A') + "...", "too long"},
  };
  for (const auto& [tag, shown, problem] : bad) {
    RunFixture f;
    f.openLog();
    f.dir.write("t.cfg", "");
    EXPECT_EQ(autoAddArea(f.run, tag, "in\\a.pkt"), nullptr) << shown;
    const std::string report = "Incorrect area tag \"" + shown + "\" (" + problem +
                               ") in packet file: " + systemName("in\\a.pkt") + "\n";
    EXPECT_EQ(f.errors(), report);
    EXPECT_EQ(f.log(), textLines(report));
    // A refused tag must leave no trace beyond the two reports: no area, no line, no count.
    EXPECT_EQ(f.run.AreaTable.size(), 0u) << shown;
    EXPECT_EQ(f.dir.read("t.cfg"), "") << shown;
    EXPECT_EQ(f.run.newAreaCount, 0) << shown;
  }
}

TEST(AutoAddArea, NamesCloseToDevicesAreFine) {
  // A device name has to be the whole first part: COM10 has a digit too many, LPT has none, XCON
  // and CONSOLE hold more letters, and in A.CON the name comes after the dot. 118 letters are
  // still short enough, 121 are not.
  for (const std::string& tag : std::vector<std::string>{"CONSOLE", "COM10", "LPT", "NULL", "COM1X",
                                                         "XCON", "A.CON", std::string(118, 'A')}) {
    RunFixture f;
    EXPECT_NE(autoAddArea(f.run, tag, "a.pkt"), nullptr) << tag;
    EXPECT_EQ(f.errors(), "") << tag;
  }
}

}  // namespace
}  // namespace linktrail
