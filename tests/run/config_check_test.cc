// The configuration check (-t): the findings of the reader line by line, and
// the checks of the directories and files a run uses. A run's reading of the
// same lines stays as it is.
#include "run/config_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/config.h"
#include "run/text_failure.h"
#include "support/captured.h"
#include "support/temp_dir.h"

namespace linktrail {
namespace {

using test::Captured;
using test::streamOf;
using test::TempDir;

// Reads the text with a ConfigCheck attached and returns the findings in the order they were made.
// A caller that also wants to see the settings the reading left passes its own run state;
// otherwise a local one is used and dropped.
std::vector<ConfigFinding> judge(const std::string& text, RunState* run = nullptr) {
  RunState own;
  RunState& r = run != nullptr ? *run : own;
  Captured errors;
  r.errors = errors.get();
  ConfigCheck check;
  FILE* file = streamOf(text);
  readConfig(r, file, &check);
  std::fclose(file);
  EXPECT_EQ(errors.text(), "");  // a check writes nothing to the error stream
  // The captured stream ends with this function, but a caller's run state lives on, so its error
  // stream must not be left pointing there.
  r.errors = stderr;
  return check.findings;
}

struct JudgeRow {
  std::string text;
  std::string finding;  // empty: none
};

TEST(CheckConfig, EachMistakeAReadingTakesSilentlyIsAFinding) {
  // Keywords match on their first letters, so "Logger x" is a Log line with the value "ger x" and
  // draws a finding, while a path written straight after its keyword, as in "PktPathC:\\IN", draws
  // none. An unknown keyword close to a known one is reported with a suggestion; "Frobnicate" gets
  // none.
  const std::vector<JudgeRow> rows = {
      {"PktPath in\n", ""},
      {"PktPth in\n", "unknown keyword \"PktPth\" (PktPath?); the line is ignored"},
      {"Frobnicate yes\n", "unknown keyword \"Frobnicate\"; the line is ignored"},
      {"= x\n", "unknown keyword \"=\"; the line is ignored"},
      {"Aera TAG 14\n", "unknown keyword \"Aera\" (Area?); the line is ignored"},
      {"Defualt 5\n", "unknown keyword \"Defualt\" (Default?); the line is ignored"},
      {"SilentDayz 3\n", "unknown keyword \"SilentDayz\" (SilentDays?); the line is ignored"},
      {"Nodlistt x\n", "unknown keyword \"Nodlistt\" (Nodelist?); the line is ignored"},
      {"PkPth in\n", "unknown keyword \"PkPth\" (PktPath?); the line is ignored"},
      {"Logger x\n", "\"Logger\" is read as Log with the value \"ger x\""},
      {std::string(40, 'K') + "\n",
       "unknown keyword \"" + std::string(40, 'K') + "\"; the line is ignored"},
      {" Log x\n", "the line begins with a blank or a tab and is ignored"},
      {"\t\n", ""},
      {"\n", ""},
      {"; Log x\n", ""},
      {"LogFile x\n", "\"LogFile\" is read as Log with the value \"File x\""},
      {"Areafix TAG 14\n", "\"Areafix\" is read as an Area statement"},
      {"PktPathC:\\IN\n", ""},
      {"KillPkt true\n", "KillPkt \"true\" is neither Yes nor No; the setting is unchanged"},
      {"KillPkt No\n", ""},
      {"Shift 0\n", "Shift \"0\" is not a number of 1 or more; the setting is unchanged"},
      {"Default many\n", "Default \"many\" is not a number of 1 or more; the setting is unchanged"},
      {"Area X ninety\n", "keep time \"ninety\" is not a number; the area keeps its routes 0 days"},
      {"Area X 14d\n", "keep time \"14d\" is read as 14"},
      {"Area X -3\n", ""},
      {"Log run.log \n", "Log \"run.log \" ends in blanks, which are part of the name"},
      {"DataDir data\t\n", "DataDir \"data\t\" ends in blanks, which are part of the name"},
      {"Area TAG\n", "Incorrect line: \"Area TAG\""},
      {"Area TAG 14 ; old\n", "Incorrect line: \"Area TAG 14 ; old\""},
      {"Address 2:460\n", "Invalid address 2:460"},
      {"Address 2:460/12.1@fidonet\n", ""},
      {"MsgBase TAG jam\n", "MsgBase needs an echo tag, a format (JAM or MSG) and a path"},
      {"MsgBase TAG Squish x\n",
       "MsgBase TAG: unknown message base format \"Squish\" (JAM or MSG)"},
      {"MsgBases fastecho x\n", "MsgBases: unknown tosser \"fastecho\" (crashmail)"},
  };
  for (const JudgeRow& row : rows) {
    SCOPED_TRACE(row.text);
    const std::vector<ConfigFinding> found = judge(row.text);
    if (row.finding.empty()) {
      // The message is only built when the expectation fails, which means there is a finding, so
      // front() is not called on an empty vector.
      EXPECT_TRUE(found.empty()) << found.front().text;
    } else {
      // Has to be an ASSERT, because found[0] is read next. A failure here leaves the whole test,
      // so the rows after it are not run.
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].line, 1);
      EXPECT_EQ(found[0].text, row.finding);
    }
  }
}

TEST(CheckConfig, FindingsCarryTheirLineAndTheReadingGoesOn) {
  RunState run;
  // Line 4 is long: its rest is a piece of its own on the same line.
  const std::string text =
      "Area GOOD 10\nArea BAD\n;x\nLog " + std::string(1019, 'a') + "Shft 2\nShift 7\r\nPktPth x\n";
  const std::vector<ConfigFinding> found = judge(text, &run);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].line, 2);
  EXPECT_EQ(found[0].text, "Incorrect line: \"Area BAD\"");
  EXPECT_EQ(found[1].line, 4);
  EXPECT_EQ(found[1].text, "unknown keyword \"Shft\" (Shift?); the line is ignored");
  EXPECT_EQ(found[2].line, 6);
  // The lines after a malformed statement are read: a check sees them all.
  EXPECT_EQ(run.Shift, 7);
  EXPECT_NE(run.AreaTable.find("GOOD"), nullptr);
  EXPECT_FALSE(run.configWrong);
}

// A file of garbage would give a finding for every line: only the first
// ones are kept, the rest counted, and every line is still read.
TEST(CheckConfig, PastTheFirstHundredFindingsOnlyTheirCountIsKept) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "Shft 2\nKillPkt maybe\n";
  text += "Shift 9\n";
  RunState run;
  ConfigCheck check;
  FILE* file = streamOf(text);
  readConfig(run, file, &check);
  std::fclose(file);
  ASSERT_EQ(check.findings.size(), kListedFindings);
  EXPECT_EQ(check.unlisted, 200u);
  EXPECT_EQ(check.findings.back().line, 100);
  EXPECT_EQ(check.findings.back().text,
            "KillPkt \"maybe\" is neither Yes nor No; the setting is unchanged");
  EXPECT_EQ(run.Shift, 9);
}

TEST(CheckConfig, ARunStillStopsAtAMalformedAreaStatement) {
  RunState run;
  FILE* file = streamOf("Area BAD\nShift 7\n");
  // Without a ConfigCheck the same malformed statement raises a TextFailure instead of becoming a
  // finding.
  EXPECT_THROW(readConfig(run, file), TextFailure);
  // The stream belongs to the caller, also when the reading ends in an exception.
  std::fclose(file);
  // 3 is the initial value: the Shift line after the malformed statement was not reached.
  EXPECT_EQ(run.Shift, 3);
}

// A run state whose configuration file and directories lie in `dir`.
RunState runIn(const TempDir& dir) {
  // Sets up the least that passes both kinds of check: an empty configuration file and the two
  // directories. The settings end in a backslash, the form in which the reader leaves a directory
  // value. Each test then breaks the part it is about.
  RunState run;
  dir.write("t.cfg", "");
  run.cfgFile = dir.name("t.cfg");
  std::filesystem::create_directory(dir.path("in"));
  std::filesystem::create_directory(dir.path("data"));
  run.PktPath = dir.name("in\\");
  run.DataDir = dir.name("data\\");
  return run;
}

// Drops the line numbers, so that a test can compare or search the wording alone.
std::vector<std::string> texts(const std::vector<ConfigFinding>& found) {
  std::vector<std::string> out;
  for (const ConfigFinding& f : found) out.push_back(f.text);
  return out;
}

TEST(CheckPaths, ASoundNodeHasNoProblem) {
  TempDir dir;
  RunState run = runIn(dir);
  // The log file does not exist yet, and that is no problem as long as its directory does. The
  // listing below also shows that neither check creates it.
  run.Log = dir.name("run.log");
  EXPECT_EQ(texts(checkPaths(run, PathCheck::kBeforeRun)), std::vector<std::string>{});
  EXPECT_EQ(texts(checkPaths(run, PathCheck::kThorough)), std::vector<std::string>{});
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"data", "in", "t.cfg"}));  // nothing made
}

TEST(CheckPaths, MissingDirectoriesAndNotAFile) {
  TempDir dir;
  RunState run = runIn(dir);
  run.PktPath = dir.name("nowhere\\");
  // Three different faults at once: a directory that is missing, a file given as a directory, and
  // a directory given as the configuration file. The findings come in a fixed order, configuration
  // file, PktPath, DataDir, and the indexes below rely on it.
  run.DataDir = dir.name("t.cfg\\");
  run.cfgFile = dir.name("in");
  const std::vector<std::string> found = texts(checkPaths(run, PathCheck::kBeforeRun));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].rfind("the configuration file \"", 0), 0u) << found[0];
  EXPECT_NE(found[0].find("\" is not a regular file"), std::string::npos) << found[0];
  EXPECT_EQ(found[1].rfind("PktPath \"", 0), 0u) << found[1];
  EXPECT_NE(found[1].find("nowhere"), std::string::npos);
  EXPECT_NE(found[1].find("\" does not exist"), std::string::npos) << found[1];
  EXPECT_EQ(found[2].rfind("DataDir \"", 0), 0u) << found[2];
}

TEST(CheckPaths, ARunChecksOnlyWhatItsPassesUse) {
  TempDir dir;
  RunState run = runIn(dir);
  run.PktPath = dir.name("nowhere\\");
  run.DataDir = dir.name("nodata\\");
  // Both directories are missing, yet with the scan switched off and no other pass chosen neither
  // is looked at. Turning on the clean pass then brings in DataDir alone.
  run.noScan = true;
  EXPECT_TRUE(checkPaths(run, PathCheck::kBeforeRun).empty());
  run.doClean = true;  // the clean pass needs DataDir, not PktPath
  const std::vector<std::string> found = texts(checkPaths(run, PathCheck::kBeforeRun));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].rfind("DataDir \"", 0), 0u) << found[0];
}

TEST(CheckPaths, TheCheckNamesTheLineOfTheSetting) {
  TempDir dir;
  RunState run = runIn(dir);
  run.DataDir = dir.name("nodata\\");
  // Here the directory "logs" is missing, not just the file, which is what makes the log setting a
  // finding.
  run.Log = dir.name("logs\\run.log");
  ConfigCheck lines;
  // These stand in for what reading the configuration would have recorded. checkPaths takes the
  // line of a finding from them: 3 for DataDir and 5 for Log.
  lines.dataDirLine = 3;
  lines.logLine = 5;
  const std::vector<ConfigFinding> found = checkPaths(run, PathCheck::kThorough, &lines);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].line, 3);
  EXPECT_EQ(found[1].line, 5);
  EXPECT_NE(found[1].text.find("does not exist"), std::string::npos) << found[1].text;
}

}  // namespace
}  // namespace linktrail
