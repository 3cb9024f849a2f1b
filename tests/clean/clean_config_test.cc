// The rewrite of the configuration file when areas die: which lines are
// taken for a dead area's, what replaces them, the backup, and that a failed
// step never costs the configuration file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "base/file_names.h"
#include "clean/auto_kill.h"
#include "lib/file_system.h"
#include "support/expected_files.h"
#include "support/run_fixture.h"

namespace linktrail {
namespace {

using test::RunFixture;
using test::textLines;

// The configuration with the dates of its "Autokilled" comments masked.
std::string maskKillDates(const std::string& text) {
  return test::maskDated(text, "; Autokilled at ");
}

// Live, dead, duplicate, lower-case, commented, indented and prefix-key lines
// around the dead areas FIDO.TEST and OTHER/DEAD.
const std::string kHead =
    "; node configuration\n"
    "Log run.log\n"
    "AREA  FIDO.TEST  30\n"
    "AREA  FIDO.TESTING  30\n"
    "area fido.test 14\n"
    ";AREA FIDO.TEST 30\n"
    "# AREA FIDO.TEST 30\n"
    " AREA FIDO.TEST 30\n"
    "AREA\tFIDO.TEST 30\n"
    "Area FIDO.TEST 10 460/12\n"
    "AreaFix  fido.test 5\n";
const std::string kCrLfLine = "AREA  OTHER/DEAD 7\r\n";
const std::string kTail =
    "AREA LIVE 30\n"
    "AREA FIDO.TEST 30";  // the last line has no line end
const std::string kConfig = kHead + kCrLfLine + kTail;
const std::vector<std::string> kDead = {"FIDO.TEST", "OTHER/DEAD"};

// kConfig rewritten: the line read with CR LF keeps it, the others get the
// system's line end.
std::string rewritten() {
  return textLines(
             "; node configuration\n"
             "Log run.log\n"
             "; Autokilled at <now>\n"
             "; AREA  FIDO.TEST  30\n"
             "AREA  FIDO.TESTING  30\n"
             "; Autokilled at <now>\n"
             "; area fido.test 14\n"
             ";AREA FIDO.TEST 30\n"
             "# AREA FIDO.TEST 30\n"
             " AREA FIDO.TEST 30\n"
             "AREA\tFIDO.TEST 30\n"  // its second word is 30
             "; Autokilled at <now>\n"
             "; Area FIDO.TEST 10 460/12\n"
             "; Autokilled at <now>\n"
             "; AreaFix  fido.test 5\n"
             "; Autokilled at <now>\n") +
         "; " + kCrLfLine +
         textLines(
             "AREA LIVE 30\n"
             "; Autokilled at <now>\n"
             "; AREA FIDO.TEST 30");
}

TEST(AutoKill, DeadAreasLinesAreCommentedOutAndTheOldTextKept) {
  RunFixture f;
  f.dir.write("t.cfg", kConfig);
  f.dir.write("t.bak", "an older backup\n");
  autoKill(f.run, kDead);

  EXPECT_EQ(maskKillDates(f.dir.read("t.cfg")), rewritten());
  EXPECT_EQ(f.dir.read("t.bak"), kConfig);
  EXPECT_FALSE(f.dir.exists("t.$$$"));
  EXPECT_EQ(f.run.killAreaCount, 6);
  EXPECT_EQ(f.errors(), "");
  EXPECT_EQ(f.console(), "");
}

TEST(AutoKill, NoCommentDropsTheLines) {
  RunFixture f;
  f.run.NoComment = true;
  f.dir.write("t.cfg", kConfig);
  autoKill(f.run, kDead);
  EXPECT_EQ(f.dir.read("t.cfg"), textLines("; node configuration\n"
                                           "Log run.log\n"
                                           "AREA  FIDO.TESTING  30\n"
                                           ";AREA FIDO.TEST 30\n"
                                           "# AREA FIDO.TEST 30\n"
                                           " AREA FIDO.TEST 30\n"
                                           "AREA\tFIDO.TEST 30\n"
                                           "AREA LIVE 30\n"));
  EXPECT_EQ(f.dir.read("t.bak"), kConfig);
  EXPECT_EQ(f.run.killAreaCount, 6);
}

TEST(AutoKill, RewriteIsMadeEvenWhenNoLineMatches) {
  RunFixture f;
  f.dir.write("t.cfg", kHead);
  f.dir.write("t.bak", "an older backup\n");
  std::filesystem::permissions(f.dir.path("t.bak"), std::filesystem::perms::owner_read);
  autoKill(f.run, {"NOWHERE"});
  EXPECT_EQ(f.dir.read("t.cfg"), textLines(kHead));
  EXPECT_EQ(f.dir.read("t.bak"), kHead);
  EXPECT_EQ(f.run.killAreaCount, 0);
  EXPECT_EQ(f.dir.list(), (std::vector<std::string>{"t.bak", "t.cfg"}));
}

TEST(AutoKill, LinesAreJudgedInThePiecesTheReaderReads) {
  RunFixture f;
  // A 1023-character first piece: the rest of the line is read, and judged,
  // as a line of its own, so its Area statement goes as the reader saw it.
  const std::string longLine = std::string(1023, 'x') + "AREA FIDO.TEST 30\n";
  const std::string longLive = "; " + std::string(1500, 'y') + "\n";
  const std::string withNul = std::string("Log run") + '\0' + "AREA FIDO.TEST 1\n";
  f.dir.write("t.cfg", longLine + longLive + withNul);
  autoKill(f.run, kDead);
  EXPECT_EQ(maskKillDates(f.dir.read("t.cfg")),
            std::string(1023, 'x') +
                textLines("; Autokilled at <now>\n; AREA FIDO.TEST 30\n" + longLive + withNul));
  EXPECT_EQ(f.run.killAreaCount, 1);
}

TEST(AutoKill, CrLfCountsAsOneCharacterOfAPieceAsTheReaderCountsIt) {
  RunFixture f;
  // 1022 characters and CR LF are one piece to the reader, whose key is the
  // whole second word; the line keeps its CR LF in the rewrite.
  const std::string key(1017, 'K');
  const std::string line = "AREA " + key + "\r\n";
  f.dir.write("t.cfg", line + "AREA LIVE 30\r\n");
  autoKill(f.run, {key});
  EXPECT_EQ(maskKillDates(f.dir.read("t.cfg")),
            textLines("; Autokilled at <now>\n") + "; " + line + "AREA LIVE 30\r\n");
  EXPECT_EQ(f.run.killAreaCount, 1);
}

// Stand-ins for the replace step of a system that cannot replace a file in
// one step: one fails at once, one lets go of the old file first.
Status failToReplace(const char* from, const char*) {
  return Status::systemError(from, EACCES);
}
Status dropTargetAndFail(const char* from, const char* to) {
  removeFile(to);
  return Status::systemError(from, EACCES);
}
Status dropTargetAndBackupAndFail(const char* from, const char* to) {
  removeFile(to);
  removeFile(configBackupFileName(to).c_str());
  return Status::systemError(from, EACCES);
}

TEST(AutoKill, AFailedStepNeverCostsTheConfigurationFile) {
  struct Case {
    const char* what;
    std::string blocked;  // a name made unusable by a directory there
    ReplaceOperation replace;
    std::optional<std::string> bak;  // the backup afterwards (none: no file)
    int32_t killed;
    std::string error;  // a piece of the message on the error stream
  };
  const std::string older = "an older backup\n";
  const std::vector<Case> cases = {
      // The copy cannot be opened: nothing moves, the older backup stays.
      {"temporary name taken", "t.$$$", replaceFile, older, 0, "cannot write"},
      {"backup name taken", "t.bak", replaceFile, std::nullopt, 6, "cannot keep the old text"},
      // The reason the replace gave is the one shown.
      {"replace fails", "", failToReplace, kConfig, 6,
       ": " + std::string(std::strerror(EACCES)) + "; it is unchanged"},
      {"replace drops the file", "", dropTargetAndFail, std::nullopt, 6, "moved back"},
  };
  for (const Case& c : cases) {
    RunFixture f;
    f.dir.write("t.cfg", kConfig);
    if (c.blocked != "t.bak") f.dir.write("t.bak", older);
    if (!c.blocked.empty()) {
      std::filesystem::create_directory(f.dir.path(c.blocked));
      f.dir.write(c.blocked + "/keep", "a file that keeps the directory\n");
    }
    autoKill(f.run, kDead, c.replace);
    EXPECT_EQ(f.dir.read("t.cfg"), kConfig) << c.what;
    EXPECT_EQ(f.run.killAreaCount, c.killed) << c.what;
    EXPECT_EQ(f.dir.exists("t.$$$"), c.blocked == "t.$$$") << c.what;
    if (c.blocked == "t.bak")
      EXPECT_TRUE(f.dir.exists("t.bak/keep")) << c.what;
    else if (c.bak)
      EXPECT_EQ(f.dir.read("t.bak"), *c.bak) << c.what;
    else
      EXPECT_FALSE(f.dir.exists("t.bak")) << c.what;
    if (c.error.empty()) {
      EXPECT_EQ(f.errors(), "") << c.what;
    } else {
      EXPECT_NE(f.errors().find(c.error), std::string::npos) << c.what << ": " << f.errors();
      EXPECT_NE(f.errors().find(systemName(f.dir.name("t.cfg").c_str())), std::string::npos)
          << c.what;
    }
    EXPECT_EQ(f.run.fileFailed, !c.error.empty()) << c.what;
  }
}

TEST(AutoKill, WhenNothingCanBeMovedBackTheNewTextIsKept) {
  RunFixture f;
  f.dir.write("t.cfg", kConfig);
  autoKill(f.run, kDead, dropTargetAndBackupAndFail);
  EXPECT_NE(f.errors().find("the new text in " + systemName(f.dir.name("t.$$$").c_str())),
            std::string::npos)
      << f.errors();
  EXPECT_EQ(f.run.killAreaCount, 6);
  EXPECT_EQ(maskKillDates(f.dir.read("t.$$$")), rewritten());
}

TEST(AutoKill, ConfigurationNamedLikeItsBackupIsNotRewritten) {
  for (const char* name : {"node.bak", "node.BAK", "node.$$$"}) {
    RunFixture f;
    f.run.cfgFile = f.dir.name(name);
    f.dir.write(name, kConfig);
    autoKill(f.run, kDead);
    EXPECT_EQ(f.dir.list(), std::vector<std::string>{name}) << name;
    EXPECT_EQ(f.dir.read(name), kConfig) << name;
    EXPECT_NE(f.errors().find("under its own name"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace linktrail
