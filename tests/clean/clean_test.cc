// The clean pass over the bases: every base aged, the files of dead areas,
// the sweep of empty base files.
#include "clean/clean.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/area.h"
#include "support/expected_files.h"
#include "support/run_fixture.h"

namespace linktrail {
namespace {

using test::RunFixture;
using test::textLines;
constexpr uint32_t kToday = RunFixture::kToday;

// A base of one hop, last seen on `day`.
std::string baseSeenOn(uint32_t day) {
  return test::base({{100, 1, 200, 1, day}});
}

void makeReadOnly(const std::filesystem::path& path) {
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
}

Area configured(const char* tag, int32_t keepDays) {
  Area area(keepDays);
  area.tag = tag;
  return area;
}

TEST(CleanBases, DeadAreasLoseTheirFilesAndTheirConfigurationLines) {
  RunFixture f;
  f.run.AreaTable.insert("LIVE", configured("LIVE", 30));
  f.run.AreaTable.insert("AGED", configured("AGED", 30));
  f.run.AreaTable.insert("NEVER", configured("NEVER", 30));
  f.run.AreaTable.insert("FIDO/ECHO", configured("FIDO.ECHO", 5));
  f.dir.write("LIVE.ptb", baseSeenOn(kToday - 30));
  f.dir.write("LIVE.pth", "report\n");
  f.dir.write("AGED.ptb", baseSeenOn(kToday - 31));
  f.dir.write("AGED.pth", "report\n");
  makeReadOnly(f.dir.path("AGED.ptb"));
  makeReadOnly(f.dir.path("AGED.pth"));
  f.dir.write("FIDO.ECHO.ptb", baseSeenOn(kToday - 6));
  f.dir.write("FIDO.ECHO.pth", "report\n");
  const std::string config =
      "AREA LIVE 30\nAREA AGED 30\nAREA NEVER 30\nAREA FIDO/ECHO 5\nAREA FIDO.ECHO 5\n";
  f.dir.write("t.cfg", config);

  cleanBases(f.run);

  EXPECT_EQ(f.console(), "Clean ptb files: ....\n");
  // NEVER never had a base: a sysop who just configured it hears of its end.
  EXPECT_EQ(f.errors(),
            "Linktrail: area NEVER has had no mail yet and is killed; its AREA line in " +
                systemName(f.run.cfgFile->c_str()) +
                " is commented out and comes back with its first mail\n");
  EXPECT_EQ(f.dir.list(), (std::vector<std::string>{"LIVE.ptb", "LIVE.pth", "t.bak", "t.cfg"}));
  EXPECT_EQ(f.dir.read("LIVE.ptb"), baseSeenOn(kToday - 30));
  EXPECT_EQ(test::maskDated(f.dir.read("t.cfg"), "; Autokilled at "),
            textLines("AREA LIVE 30\n"
                      "; Autokilled at <now>\n; AREA AGED 30\n"
                      "; Autokilled at <now>\n; AREA NEVER 30\n"
                      "; Autokilled at <now>\n; AREA FIDO/ECHO 5\n"
                      "AREA FIDO.ECHO 5\n"));  // the tag is not the key
  EXPECT_EQ(f.dir.read("t.bak"), config);
  EXPECT_EQ(f.run.killAreaCount, 3);
  // Dead areas stay in the table, with an empty base.
  EXPECT_EQ(f.run.AreaTable.size(), 4u);
  EXPECT_TRUE(f.run.AreaTable.find("AGED")->records.empty());
}

TEST(CleanBases, WithoutDeadAreasTheConfigurationIsLeftAlone) {
  RunFixture f;
  f.run.AreaTable.insert("LIVE", configured("LIVE", 30));
  f.dir.write("LIVE.ptb", baseSeenOn(kToday));
  f.dir.write("ORPHAN.ptb", "");
  f.dir.write("t.cfg", "AREA LIVE 30\n");

  cleanBases(f.run);

  EXPECT_EQ(f.console(), "Clean ptb files: .\n");
  EXPECT_EQ(f.dir.list(), (std::vector<std::string>{"LIVE.ptb", "t.cfg"}));
  EXPECT_EQ(f.dir.read("t.cfg"), "AREA LIVE 30\n");
  EXPECT_EQ(f.run.killAreaCount, 0);
}

// Only a base that changes is written: one that loses no record keeps its
// file and its time; one that loses a record, holds a piece of a record past
// its last or has hops of this run not yet saved is written again.
TEST(CleanBases, OnlyABaseThatChangesIsWritten) {
  struct Case {
    const char* name;
    std::string stored;  // the base file before the clean
    bool scanned;        // the scan added a hop and its save failed
    std::string after;
  };
  const std::string twoDays = test::base({{100, 1, 200, 1, kToday}, {100, 1, 200, 2, kToday - 5}});
  const std::string oneOld = test::base({{100, 1, 200, 1, kToday}, {100, 1, 200, 2, kToday - 31}});
  const std::vector<Case> cases = {
      {"nothing to drop", twoDays, false, twoDays},
      {"a record dropped", oneOld, false, baseSeenOn(kToday)},
      {"a piece of a record", baseSeenOn(kToday) + "1234567", false, baseSeenOn(kToday)},
      {"hops not yet saved", baseSeenOn(kToday), true, twoDays},
  };
  // Whole seconds, which every system's file times hold exactly.
  const auto longAgo = std::chrono::floor<std::chrono::seconds>(
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(240));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    f.run.AreaTable.insert("ECHO", configured("ECHO", 30));
    f.dir.write("ECHO.ptb", c.stored);
    std::filesystem::last_write_time(f.dir.path("ECHO.ptb"), longAgo);
    Area& area = *f.run.AreaTable.find("ECHO");
    if (c.scanned) {
      area.loadBase(f.run.DataDir);
      area.records.push_back({100, 1, 200, 2, kToday - 5});
      area.changed = true;
    }

    cleanBases(f.run);

    EXPECT_EQ(f.console(), "Clean ptb files: .\n");
    EXPECT_EQ(f.errors(), "");
    EXPECT_EQ(f.dir.read("ECHO.ptb"), c.after);
    EXPECT_EQ(std::filesystem::last_write_time(f.dir.path("ECHO.ptb")) == longAgo,
              c.stored == c.after && !c.scanned);
  }
}

TEST(CleanBases, EmptyTablePrintsTheFrameOnly) {
  RunFixture f;
  f.dir.write("t.cfg", "Log x\n");
  cleanBases(f.run);
  EXPECT_EQ(f.console(), "Clean ptb files: \n");
  EXPECT_EQ(f.dir.list(), std::vector<std::string>{"t.cfg"});
}

TEST(SweepEmptyBases, OnlyZeroLengthBaseFilesOfTheDirectoryGo) {
  RunFixture f;
  f.dir.write("EMPTY.ptb", "");
  f.dir.write("low.PTB", "");
  f.dir.write("RO.ptb", "");
  makeReadOnly(f.dir.path("RO.ptb"));
  f.dir.write("FULL.ptb", baseSeenOn(kToday));
  f.dir.write("EMPTY.pth", "");
  f.dir.write("EMPTY.ptb.old", "");
  std::filesystem::create_directory(f.dir.path("sub.ptb"));
  f.dir.write("sub.ptb/INNER.ptb", "");

  sweepEmptyBases(f.run.DataDir);

  EXPECT_EQ(f.dir.list(),
            (std::vector<std::string>{"EMPTY.ptb.old", "EMPTY.pth", "FULL.ptb", "sub.ptb"}));
  EXPECT_TRUE(f.dir.exists("sub.ptb/INNER.ptb"));
}

TEST(SweepEmptyBases, MissingDirectoryIsNoError) {
  RunFixture f;
  sweepEmptyBases(f.dir.name("nowhere\\"));
  EXPECT_EQ(f.dir.list(), std::vector<std::string>{});
}

}  // namespace
}  // namespace linktrail
