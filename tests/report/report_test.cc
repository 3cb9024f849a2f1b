// The .pth writer: trees drawn byte for byte under each Shift and own
// address, the base loaded for a report and left as it was, an old report
// kept when there is nothing to draw, and the areas a build mask chooses.
#include "report/report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/base_file.h"
#include "support/expected_files.h"
#include "support/run_fixture.h"

namespace linktrail {
namespace {

using test::report;

link hop(int32_t toNet, int32_t toNode, int32_t fromNet, int32_t fromNode) {
  return link{toNet, toNode, fromNet, fromNode, 0};
}

// A pass's run state on 2/463, its data directory a scratch directory.
class ReportTest : public testing::Test {
 protected:
  ReportTest() { run_.Address = {2, 463}; }

  // Marks the area as loaded, so a report draws these records and reads no base from disk. The
  // returned reference is to the table's own entry, and callers change flags through it after the
  // insert.
  Area& addArea(const std::string& key, const std::string& tag, std::vector<link> records) {
    Area area;
    area.tag = tag;
    area.records = std::move(records);
    area.loaded = true;
    return run_.AreaTable.insert(key, area);
  }

  std::string read(const std::string& name) const { return fixture_.dir.read(name); }
  void write(const std::string& name, const std::string& bytes) const {
    fixture_.dir.write(name, bytes);
  }
  bool exists(const std::string& name) const { return fixture_.dir.exists(name); }

  test::RunFixture fixture_;
  // Refers into fixture_, which has to be declared first so that it exists when this is bound.
  RunState& run_ = fixture_.run;
};

TEST_F(ReportTest, ExampleTreeByteForByte) {
  addArea("FIDO/TEST", "FIDO.TEST", {hop(2, 463, 3, 7), hop(2, 100, 1, 5), hop(2, 463, 2, 100)});
  // The report file takes its name from the tag, not from the key, whose slash would name a
  // directory.
  writeReport(run_, "FIDO/TEST", *run_.AreaTable.find("FIDO/TEST"));
  EXPECT_EQ(read("FIDO.TEST.pth"), test::kExampleReport);
}

TEST_F(ReportTest, TreesAndSettings) {
  struct Case {
    const char* name;
    int32_t shift;
    NodeAddress address;
    std::vector<link> records;
    std::string expected;
  };
  // A column is one character plus Shift blanks. In the last case, with Shift 2, 6/6 has two blank
  // columns for the root and 3/3, both last children, then a bar for 4/4, because 5/5 follows it:
  // 6 blanks, the bar, 2 blanks.
  const std::vector<Case> cases = {
      {"root alone", 3, {2, 463}, {hop(9, 9, 8, 8)}, "/*{\n  Path for A:\n`===2/463\n"},
      {"shift 1", 1, {1, 100}, {hop(9, 9, 8, 8)}, "/*{\n  Path for A:\n`=1/100\n"},
      {"shift 1 tree",
       1,
       {1, 100},
       {hop(1, 100, 2, 2), hop(1, 100, 3, 3), hop(2, 2, 4, 4), hop(2, 2, 5, 5)},
       "/*{\n  Path for A:\n`=1/100\n  +=2/2\n  | +=4/4\n  | `=5/5\n  `=3/3\n"},
      {"negative net",
       3,
       {-1, 5},
       {hop(-1, 5, -7, -3)},
       "/*{\n  Path for A:\n`===-1/5\n    `===-7/-3\n"},
      {"last child's subtree has blank columns",
       2,
       {1, 1},
       {hop(1, 1, 2, 2), hop(1, 1, 3, 3), hop(3, 3, 4, 4), hop(3, 3, 5, 5), hop(4, 4, 6, 6)},
       "/*{\n  Path for A:\n`==1/1\n   +==2/2\n   `==3/3\n      +==4/4\n      |  `==6/6\n"
       "      `==5/5\n"},
  };
  for (const Case& c : cases) {
    run_.Shift = c.shift;
    run_.Address = c.address;
    Area area;
    area.tag = "A";
    area.records = c.records;
    area.loaded = true;
    writeReport(run_, "A", area);
    EXPECT_EQ(read("A.pth"), report(c.expected)) << c.name;
  }
}

TEST_F(ReportTest, RootAddressTakesEachZeroPartFromTheAddressSetting) {
  struct Case {
    NodeAddress setting;
    // Net and node are filled in separately: 3/0 under the setting 2/463 gives 3/463, and 0/7
    // gives 2/7.
    int32_t ownNet, ownNode;
    const char* rootLine;
  };
  const std::vector<Case> cases = {
      {{2, 463}, 0, 0, "2/463"}, {{2, 463}, 1, 100, "1/100"}, {{2, 463}, 3, 0, "3/463"},
      {{2, 463}, 0, 7, "2/7"},   {{0, 0}, 0, 0, "0/0"},
  };
  for (const Case& c : cases) {
    run_.Address = c.setting;
    Area area;
    area.tag = "A";
    area.ownNet = c.ownNet;
    area.ownNode = c.ownNode;
    // Unconnected to the root, but needed: an area without records gets no report at all.
    area.records = {hop(9, 9, 8, 8)};
    area.loaded = true;
    writeReport(run_, "A", area);
    EXPECT_EQ(read("A.pth"), report(std::string("/*{\n  Path for A:\n`===") + c.rootLine + "\n"))
        << c.rootLine;
  }
}

TEST_F(ReportTest, LoadsTheBaseAndLeavesAreaAndBaseAsTheyWere) {
  // The two links form a loop. The tree ends at the second 2/463, since its link was used by the
  // root.
  const std::vector<unsigned char> image = encodeBase({hop(2, 463, 1, 1), hop(1, 1, 2, 463)});
  write("L.ptb", std::string(image.begin(), image.end()));
  Area area;
  area.tag = "L";
  writeReport(run_, "L", area);
  EXPECT_TRUE(area.loaded);
  EXPECT_FALSE(area.changed);
  // Drawing must not use up the area's own records, though buildChain takes links out of the list
  // it is given.
  ASSERT_EQ(area.records.size(), 2u);
  EXPECT_EQ(area.records[1].toNet, 1);
  EXPECT_EQ(read("L.ptb"), std::string(image.begin(), image.end()));
  EXPECT_EQ(read("L.pth"),
            report("/*{\n  Path for L:\n`===2/463\n    `===1/1\n        `===2/463\n"));
  // A loaded base is not read again: the records in memory are what counts.
  fixture_.dir.remove("L.ptb");
  // Set by hand: a report neither clears the flag nor writes the base because of it.
  area.changed = true;
  writeReport(run_, "L", area);
  EXPECT_TRUE(area.changed);
  EXPECT_EQ(area.records.size(), 2u);
  EXPECT_FALSE(exists("L.ptb"));
}

TEST_F(ReportTest, AreaWithoutRecordsKeepsItsOldReport) {
  write("OLD.pth", "old report");
  write("OLD.ptb", std::string(19, '\x01'));  // shorter than one record
  Area area;
  area.tag = "OLD";
  writeReport(run_, "OLD", area);
  // A base too short for one record still counts as loaded, with no records, as does the absent
  // base below.
  EXPECT_TRUE(area.loaded);
  EXPECT_EQ(read("OLD.pth"), "old report");
  Area none;
  none.tag = "NONE";
  writeReport(run_, "NONE", none);
  EXPECT_TRUE(none.loaded);
  EXPECT_FALSE(exists("NONE.pth"));
}

TEST_F(ReportTest, ReportThatCannotBeOpenedIsSkipped) {
  fixture_.dir.makeDir("D.pth");  // a directory in the report's place
  Area area;
  area.tag = "D";
  area.records = {hop(2, 463, 1, 1)};
  area.loaded = true;
  writeReport(run_, "D", area);
  EXPECT_TRUE(std::filesystem::is_directory(fixture_.dir.path("D.pth")));
}

TEST_F(ReportTest, BuildPassDotsAndLoadsOnlyMatchingAreas) {
  addArea("FIDO/TEST", "FIDO.TEST", {hop(2, 463, 1, 1)});
  addArea("FIDONET.A", "FIDONET.A", {hop(2, 463, 1, 1)});
  Area& empty = addArea("FIDO/EMPTY", "FIDO.EMPTY", {});
  // Cleared so that the pass has to load the area itself; no base exists for it.
  empty.loaded = false;
  Area& other = addArea("OTHER", "OTHER", {});
  other.loaded = false;
  // Compared with the key without regard to case. FIDONET.A fails at the slash, and the tag
  // FIDO.TEST would too.
  run_.buildMask = "fido/*";
  buildReports(run_);
  // One dot for FIDO/TEST and one for FIDO/EMPTY, which is visited although it yields no report.
  EXPECT_EQ(fixture_.console(), "Build pth files: ..\n");
  EXPECT_TRUE(exists("FIDO.TEST.pth"));
  EXPECT_FALSE(exists("FIDONET.A.pth"));
  EXPECT_FALSE(exists("FIDO.EMPTY.pth"));
  EXPECT_TRUE(empty.loaded);
  EXPECT_FALSE(other.loaded);
}

}  // namespace
}  // namespace linktrail
