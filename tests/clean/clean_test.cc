// The clean pass over the bases: the ageing rule, what purgeOld saves, the
// files of dead areas and the sweep of empty base files.
#include "clean/clean.h"

#include <gtest/gtest.h>

#include "base/area.h"
#include "clean_scratch.h"

namespace linktrail {
namespace {

using test::CleanScratch;
using test::textLines;
constexpr uint32_t kToday = CleanScratch::kToday;

void makeReadOnly(const std::filesystem::path& path) {
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
}

TEST(Ageing, RecordsOlderThanKeepDaysAreDroppedOnUnsignedDays) {
  struct Case {
    const char* what;
    int32_t keepDays;
    std::vector<uint32_t> lastSeen;
    std::vector<std::size_t> kept;  // indices into lastSeen, in order
  };
  const std::vector<Case> cases = {
      {"30 days kept, 31 dropped", 30, {kToday, kToday - 30, kToday - 31}, {0, 1}},
      {"keepDays 0 keeps today only", 0, {kToday, kToday - 1}, {0}},
      {"negative keepDays keeps the oldest", -1, {kToday - 31, 0, kToday}, {0, 1, 2}},
      {"a future day is aged", 30, {kToday + 1, kToday, kToday + 1000}, {1}},
      // Taken unsigned, -1 is the one keep time under which tomorrow's
      // record (age 2^32 - 1) is not older than keepDays; -5 drops it.
      {"keepDays -1 keeps tomorrow", -1, {kToday + 1}, {0}},
      {"keepDays -5 drops tomorrow", -5, {kToday + 1, kToday - 100000}, {1}},
      {"survivors keep their order",
       10,
       {kToday, kToday - 40, kToday - 5, kToday - 11, kToday - 10},
       {0, 2, 4}},
      {"all aged leaves an empty base", 30, {kToday - 31, kToday - 365}, {}},
  };
  for (const Case& c : cases) {
    CleanScratch s;
    s.writeBase("ECHO", c.lastSeen);
    Area area(c.keepDays);
    area.tag = "ECHO";
    area.purgeOld(s.run.DataDir, kToday);
    EXPECT_TRUE(area.loaded) << c.what;
    ASSERT_EQ(area.records.size(), c.kept.size()) << c.what;
    const std::vector<link> saved = s.readBase("ECHO");
    ASSERT_EQ(saved.size(), c.kept.size()) << c.what;
    EXPECT_EQ(s.read("ECHO.ptb").size(), c.kept.size() * kRecordSize) << c.what;
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      // writeBase numbers the hops' nodes from 1 in file order.
      const int32_t node = static_cast<int32_t>(c.kept[i] + 1);
      EXPECT_EQ(area.records[i].toNode, node) << c.what << " #" << i;
      EXPECT_EQ(area.records[i].lastSeen, c.lastSeen[c.kept[i]]) << c.what << " #" << i;
      EXPECT_EQ(saved[i].toNode, node) << c.what << " #" << i;
      EXPECT_EQ(saved[i].lastSeen, c.lastSeen[c.kept[i]]) << c.what << " #" << i;
    }
  }
}

TEST(Ageing, BaseWithRecordsIsSavedEvenWhenNothingWasDropped) {
  CleanScratch s;
  s.writeBase("ECHO", {kToday, kToday - 3});
  s.write("ECHO.ptb", s.read("ECHO.ptb") + "trail");  // 45 bytes: a partial record
  Area area(30);
  area.tag = "ECHO";
  area.purgeOld(s.run.DataDir, kToday);
  EXPECT_EQ(area.records.size(), 2u);
  EXPECT_EQ(s.read("ECHO.ptb").size(), 40u);  // rewritten whole, the trail gone
}

TEST(Ageing, EmptyBaseIsNotSaved) {
  CleanScratch s;
  s.write("SHORT.ptb", std::string(19, 'x'));
  for (const char* tag : {"MISSING", "SHORT"}) {
    Area area(30);
    area.tag = tag;
    area.purgeOld(s.run.DataDir, kToday);
    EXPECT_TRUE(area.loaded) << tag;
    EXPECT_TRUE(area.records.empty()) << tag;
  }
  EXPECT_FALSE(s.exists("MISSING.ptb"));
  EXPECT_EQ(s.read("SHORT.ptb"), std::string(19, 'x'));
}

TEST(Ageing, LoadedBaseIsAgedInMemoryAndNotReadAgain) {
  CleanScratch s;
  s.writeBase("ECHO", {kToday, kToday, kToday});
  Area area(30);
  area.tag = "ECHO";
  area.loaded = true;
  area.records = {{1, 2, 3, 4, kToday - 31}, {5, 6, 7, 8, kToday}};
  area.purgeOld(s.run.DataDir, kToday);
  ASSERT_EQ(area.records.size(), 1u);
  EXPECT_EQ(area.records[0].toNet, 5);
  ASSERT_EQ(s.readBase("ECHO").size(), 1u);
  EXPECT_EQ(s.readBase("ECHO")[0].fromNode, 8);
}

Area configured(const char* tag, int32_t keepDays) {
  Area area(keepDays);
  area.tag = tag;
  return area;
}

TEST(CleanBases, DeadAreasLoseTheirFilesAndTheirConfigurationLines) {
  CleanScratch s;
  s.run.AreaTable.insert("LIVE", configured("LIVE", 30));
  s.run.AreaTable.insert("AGED", configured("AGED", 30));
  s.run.AreaTable.insert("NEVER", configured("NEVER", 30));
  s.run.AreaTable.insert("FIDO/ECHO", configured("FIDO.ECHO", 5));
  s.writeBase("LIVE", {kToday - 30});
  s.write("LIVE.pth", "report\n");
  s.writeBase("AGED", {kToday - 31});
  s.write("AGED.pth", "report\n");
  makeReadOnly(s.path("AGED.ptb"));
  makeReadOnly(s.path("AGED.pth"));
  s.writeBase("FIDO.ECHO", {kToday - 6});
  s.write("FIDO.ECHO.pth", "report\n");
  const std::string config =
      "AREA LIVE 30\nAREA AGED 30\nAREA NEVER 30\nAREA FIDO/ECHO 5\nAREA FIDO.ECHO 5\n";
  s.write("t.cfg", config);

  cleanBases(s.run);

  EXPECT_EQ(s.console(), "Clean ptb files: ....\n");
  EXPECT_EQ(s.errors(), "");
  EXPECT_EQ(s.list(), (std::vector<std::string>{"LIVE.ptb", "LIVE.pth", "t.bak", "t.cfg"}));
  EXPECT_EQ(s.readBase("LIVE").size(), 1u);
  EXPECT_EQ(test::maskKillDates(s.read("t.cfg")),
            textLines("AREA LIVE 30\n"
                      "; Autokilled at <now>\n; AREA AGED 30\n"
                      "; Autokilled at <now>\n; AREA NEVER 30\n"
                      "; Autokilled at <now>\n; AREA FIDO/ECHO 5\n"
                      "AREA FIDO.ECHO 5\n"));  // the tag is not the key
  EXPECT_EQ(s.read("t.bak"), config);
  EXPECT_EQ(s.run.killAreaCount, 3);
  // Dead areas stay in the table, with an empty base.
  EXPECT_EQ(s.run.AreaTable.size(), 4u);
  EXPECT_TRUE(s.run.AreaTable.find("AGED")->records.empty());
}

TEST(CleanBases, WithoutDeadAreasTheConfigurationIsLeftAlone) {
  CleanScratch s;
  s.run.AreaTable.insert("LIVE", configured("LIVE", 30));
  s.writeBase("LIVE", {kToday});
  s.write("ORPHAN.ptb", "");
  s.write("t.cfg", "AREA LIVE 30\n");

  cleanBases(s.run);

  EXPECT_EQ(s.console(), "Clean ptb files: .\n");
  EXPECT_EQ(s.list(), (std::vector<std::string>{"LIVE.ptb", "t.cfg"}));
  EXPECT_EQ(s.read("t.cfg"), "AREA LIVE 30\n");
  EXPECT_EQ(s.run.killAreaCount, 0);
}

TEST(CleanBases, EmptyTablePrintsTheFrameOnly) {
  CleanScratch s;
  s.write("t.cfg", "Log x\n");
  cleanBases(s.run);
  EXPECT_EQ(s.console(), "Clean ptb files: \n");
  EXPECT_EQ(s.list(), std::vector<std::string>{"t.cfg"});
}

TEST(SweepEmptyBases, OnlyZeroLengthBaseFilesOfTheDirectoryGo) {
  CleanScratch s;
  s.write("EMPTY.ptb", "");
  s.write("low.PTB", "");
  s.write("RO.ptb", "");
  makeReadOnly(s.path("RO.ptb"));
  s.writeBase("FULL", {kToday});
  s.write("EMPTY.pth", "");
  s.write("EMPTY.ptb.old", "");
  std::filesystem::create_directory(s.path("sub.ptb"));
  s.write("sub.ptb/INNER.ptb", "");

  sweepEmptyBases(s.run.DataDir);

  EXPECT_EQ(s.list(),
            (std::vector<std::string>{"EMPTY.ptb.old", "EMPTY.pth", "FULL.ptb", "sub.ptb"}));
  EXPECT_TRUE(s.exists("sub.ptb/INNER.ptb"));
}

TEST(SweepEmptyBases, MissingDirectoryIsNoError) {
  CleanScratch s;
  sweepEmptyBases(s.name("nowhere\\"));
  EXPECT_EQ(s.list(), std::vector<std::string>{});
}

}  // namespace
}  // namespace linktrail
