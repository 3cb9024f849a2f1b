// The rewrite of the configuration file when areas die: which lines are
// taken for a dead area's, what replaces them, the backup, and that a failed
// step never costs the configuration file.
#include <gtest/gtest.h>

#include <optional>

#include "clean/auto_kill.h"
#include "clean_scratch.h"
#include "lib/path.h"

namespace linktrail {
namespace {

using test::CleanScratch;
using test::maskKillDates;
using test::textLines;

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
  CleanScratch s;
  s.write("t.cfg", kConfig);
  s.write("t.bak", "an older backup\n");
  autoKill(s.run, kDead);

  EXPECT_EQ(maskKillDates(s.read("t.cfg")), rewritten());
  EXPECT_EQ(s.read("t.bak"), kConfig);
  EXPECT_FALSE(s.exists("t.$$$"));
  EXPECT_EQ(s.run.killAreaCount, 6);
  EXPECT_EQ(s.errors(), "");
  EXPECT_EQ(s.console(), "");
}

TEST(AutoKill, NoCommentDropsTheLines) {
  CleanScratch s;
  s.run.NoComment = true;
  s.write("t.cfg", kConfig);
  autoKill(s.run, kDead);
  EXPECT_EQ(s.read("t.cfg"), textLines("; node configuration\n"
                                       "Log run.log\n"
                                       "AREA  FIDO.TESTING  30\n"
                                       ";AREA FIDO.TEST 30\n"
                                       "# AREA FIDO.TEST 30\n"
                                       " AREA FIDO.TEST 30\n"
                                       "AREA\tFIDO.TEST 30\n"
                                       "AREA LIVE 30\n"));
  EXPECT_EQ(s.read("t.bak"), kConfig);
  EXPECT_EQ(s.run.killAreaCount, 6);
}

TEST(AutoKill, RewriteIsMadeEvenWhenNoLineMatches) {
  CleanScratch s;
  s.write("t.cfg", kHead);
  s.write("t.bak", "an older backup\n");
  std::filesystem::permissions(s.path("t.bak"), std::filesystem::perms::owner_read);
  autoKill(s.run, {"NOWHERE"});
  EXPECT_EQ(s.read("t.cfg"), textLines(kHead));
  EXPECT_EQ(s.read("t.bak"), kHead);
  EXPECT_EQ(s.run.killAreaCount, 0);
  EXPECT_EQ(s.list(), (std::vector<std::string>{"t.bak", "t.cfg"}));
}

TEST(AutoKill, LinesAreJudgedInThePiecesTheReaderReads) {
  CleanScratch s;
  // A 1023-character first piece: the rest of the line is read, and judged,
  // as a line of its own, so its Area statement goes as the reader saw it.
  const std::string longLine = std::string(1023, 'x') + "AREA FIDO.TEST 30\n";
  const std::string longLive = "; " + std::string(1500, 'y') + "\n";
  const std::string withNul = std::string("Log run") + '\0' + "AREA FIDO.TEST 1\n";
  s.write("t.cfg", longLine + longLive + withNul);
  autoKill(s.run, kDead);
  EXPECT_EQ(maskKillDates(s.read("t.cfg")),
            std::string(1023, 'x') +
                textLines("; Autokilled at <now>\n; AREA FIDO.TEST 30\n" + longLive + withNul));
  EXPECT_EQ(s.run.killAreaCount, 1);
}

TEST(AutoKill, CrLfCountsAsOneCharacterOfAPieceAsTheReaderCountsIt) {
  CleanScratch s;
  // 1022 characters and CR LF are one piece to the reader, whose key is the
  // whole second word; the line keeps its CR LF in the rewrite.
  const std::string key(1017, 'K');
  const std::string line = "AREA " + key + "\r\n";
  s.write("t.cfg", line + "AREA LIVE 30\r\n");
  autoKill(s.run, {key});
  EXPECT_EQ(maskKillDates(s.read("t.cfg")),
            textLines("; Autokilled at <now>\n") + "; " + line + "AREA LIVE 30\r\n");
  EXPECT_EQ(s.run.killAreaCount, 1);
}

// Stand-ins for the replace step of a system that cannot replace a file in
// one step: one fails at once, one lets go of the old file first.
int failToReplace(const char*, const char*) {
  return 1;
}
int dropTargetAndFail(const char*, const char* to) {
  removeFile(to);
  return 1;
}
int dropTargetAndBackupAndFail(const char*, const char* to) {
  removeFile(to);
  removeFile(replaceExtension(to, "bak").c_str());
  return 1;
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
      {"replace fails", "", failToReplace, kConfig, 6, "; it is unchanged"},
      {"replace drops the file", "", dropTargetAndFail, std::nullopt, 6, "moved back"},
  };
  for (const Case& c : cases) {
    CleanScratch s;
    s.write("t.cfg", kConfig);
    if (c.blocked != "t.bak") s.write("t.bak", older);
    if (!c.blocked.empty()) {
      std::filesystem::create_directory(s.path(c.blocked));
      s.write(c.blocked + "/keep", "a file that keeps the directory\n");
    }
    autoKill(s.run, kDead, c.replace);
    EXPECT_EQ(s.read("t.cfg"), kConfig) << c.what;
    EXPECT_EQ(s.run.killAreaCount, c.killed) << c.what;
    EXPECT_EQ(s.exists("t.$$$"), c.blocked == "t.$$$") << c.what;
    if (c.blocked == "t.bak")
      EXPECT_TRUE(s.exists("t.bak/keep")) << c.what;
    else if (c.bak)
      EXPECT_EQ(s.read("t.bak"), *c.bak) << c.what;
    else
      EXPECT_FALSE(s.exists("t.bak")) << c.what;
    if (c.error.empty()) {
      EXPECT_EQ(s.errors(), "") << c.what;
    } else {
      EXPECT_NE(s.errors().find(c.error), std::string::npos) << c.what << ": " << s.errors();
      EXPECT_NE(s.errors().find(s.name("t.cfg")), std::string::npos) << c.what;
    }
    EXPECT_EQ(s.run.fileFailed, !c.error.empty()) << c.what;
  }
}

TEST(AutoKill, WhenNothingCanBeMovedBackTheNewTextIsKept) {
  CleanScratch s;
  s.write("t.cfg", kConfig);
  autoKill(s.run, kDead, dropTargetAndBackupAndFail);
  EXPECT_NE(s.errors().find("the new text in " + s.name("t.$$$")), std::string::npos) << s.errors();
  EXPECT_EQ(s.run.killAreaCount, 6);
  EXPECT_EQ(maskKillDates(s.read("t.$$$")), rewritten());
}

TEST(AutoKill, ConfigurationNamedLikeItsBackupIsNotRewritten) {
  for (const char* name : {"node.bak", "node.BAK", "node.$$$"}) {
    CleanScratch s;
    s.run.cfgFile = s.name(name);
    s.write(name, kConfig);
    autoKill(s.run, kDead);
    EXPECT_EQ(s.list(), std::vector<std::string>{name}) << name;
    EXPECT_EQ(s.read(name), kConfig) << name;
    EXPECT_NE(s.errors().find("under its own name"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace linktrail
