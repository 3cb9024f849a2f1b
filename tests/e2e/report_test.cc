// The build pass run by the programs: which areas a mask chooses, the dots on
// the console, and the report files byte for byte (CR LF on every build).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/expected_files.h"

namespace linktrail::e2e {
namespace {

using test::base;
using test::Hop;
using test::report;

// Gives the names of the report files in data, in the order the listing has them, so a test can
// compare them with a fixed list. The length is tested before the compare: for a name under four
// characters size() - 4 would wrap round and compare would throw.
std::vector<std::string> reports(const Scratch& s) {
  std::vector<std::string> names;
  for (const std::string& name : s.list("data"))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pth") == 0) names.push_back(name);
  return names;
}

TEST(Report, ExampleTreeByteForByte) {
  Scratch s;
  s.write("t.cfg", "DataDir data\nAddress 2/463\nArea fido/test 30\n");
  s.makeDir("data");
  // Each hop is the receiving net and node, the sending net and node, and the day. The last one,
  // 6/6 to 5/5, shares no system with the other three.
  const std::string image =
      base({{2, 463, 3, 7, 1}, {2, 100, 1, 5, 2}, {2, 463, 2, 100, 3}, {5, 5, 6, 6, 4}});
  s.write("data/FIDO.TEST.ptb", image);
  const RunResult r = s.run({"-n", "-b", "FIDO/TEST", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines("Build pth files: .\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.read("data/FIDO.TEST.pth"), test::kExampleReport);
  // Building only reads the base: its bytes must be the same after the run.
  EXPECT_EQ(s.read("data/FIDO.TEST.ptb"), image);
  EXPECT_EQ(s.list("data"), besideDataLock({"FIDO.TEST.ptb", "FIDO.TEST.pth"}));
}

TEST(Report, MaskChoosesAreasByKeyIgnoringCase) {
  const std::vector<std::string> keys = {
      "FIDO/TEST", "FIDO/X", "FIDONET.A", "R50.TECH", "R50.SYSOP", "R50", "SU", "A1", "A", "ABC"};
  struct Case {
    const char* mask;
    std::vector<std::string> written;
  };
  // The names stand in listing order, as the comparison is of whole vectors. The masks match the
  // key with its slash, although the file name has a dot there.
  const std::vector<Case> cases = {
      {"fido/*", {"FIDO.TEST.pth", "FIDO.X.pth"}},
      {"r50.[!s]*", {"R50.TECH.pth"}},
      {"??", {"A1.pth", "SU.pth"}},
      {"*",
       {"A.pth", "A1.pth", "ABC.pth", "FIDO.TEST.pth", "FIDO.X.pth", "FIDONET.A.pth",
        "R50.SYSOP.pth", "R50.TECH.pth", "R50.pth", "SU.pth"}},
      {"nothing*here", {}},
  };
  for (const Case& c : cases) {
    Scratch s;
    std::string cfg = "DataDir data\nAddress 2/463\n";
    s.makeDir("data");
    for (const std::string& key : keys) {
      cfg += "Area " + key + " 30\n";
      std::string tag = key;
      for (char& ch : tag)
        if (ch == '/') ch = '.';
      // Every area gets a record, so each one chosen must write a report, and the dots equal the
      // number of files. A mask that matches nothing still prints the heading, with no dots.
      s.write("data/" + tag + ".ptb", base({{2, 463, 1, 1}}));
    }
    s.write("t.cfg", cfg);
    const RunResult r = s.run({"-n", "-b", c.mask, "-c", "t.cfg"});
    EXPECT_EQ(r.status, 0) << c.mask;
    EXPECT_EQ(r.out, lines("Build pth files: " + std::string(c.written.size(), '.') + "\n"))
        << c.mask;
    EXPECT_EQ(reports(s), c.written) << c.mask;
  }
}

TEST(Report, AreasWithoutRecordsGetADotButNoReport) {
  Scratch s;
  s.write("t.cfg",
          "DataDir data\nAddress 2/463\n"
          "Area R50.TECH 30\nArea R50.TALK 30\nArea R50.TOOL 30\nArea R50.SYSOP 30\n");
  s.makeDir("data");
  s.write("data/R50.TECH.ptb", base({{2, 463, 1, 1}}));
  s.write("data/R50.TALK.ptb", "");  // an empty base
  s.write("data/R50.TALK.pth", "left from an earlier run\r\n");
  // This base has a record, so only the mask's [!s] can keep its report from being written. The
  // three dots belong to TECH, TALK and TOOL.
  s.write("data/R50.SYSOP.ptb", base({{2, 463, 1, 1}}));
  // R50.TOOL has no base file at all.
  const RunResult r = s.run({"-n", "-b", "r50.[!s]*", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines("Build pth files: ...\n"));
  EXPECT_EQ(s.read("data/R50.TALK.pth"), "left from an earlier run\r\n");
  EXPECT_EQ(s.read("data/R50.TECH.pth"),
            report("/*{\n  Path for R50.TECH:\n`===2/463\n    `===1/1\n"));
  EXPECT_EQ(s.list("data"), besideDataLock({"R50.SYSOP.ptb", "R50.TALK.ptb", "R50.TALK.pth",
                                            "R50.TECH.ptb", "R50.TECH.pth"}));
}

TEST(Report, ShiftAndRootAddresses) {
  Scratch s;
  // Areas before the Address line take 0/0 and so the setting's parts later.
  s.write("t.cfg",
          "DataDir data\nShift 1\nArea LATE 30\nArea NET3 30 3/0\nAddress -1/5\n"
          "Area NEG 30\nArea OWN 30 1/100\n");
  s.makeDir("data");
  // All four bases hold the same hop, -7/-3 to -1/5, so the trees differ only by their root.
  // LATE's 0/0 becomes -1/5; NET3's 3/0 keeps its net and takes the node, giving 3/5. No hop leads
  // to 3/5 or 1/100, so those reports show the root alone.
  for (const char* tag : {"LATE", "NET3", "NEG", "OWN"})
    s.write(std::string("data/") + tag + ".ptb", base({{-1, 5, -7, -3}}));
  const RunResult r = s.run({"-n", "--build", "*", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines("Build pth files: ....\n"));
  EXPECT_EQ(s.read("data/NEG.pth"), report("/*{\n  Path for NEG:\n`=-1/5\n  `=-7/-3\n"));
  EXPECT_EQ(s.read("data/LATE.pth"), report("/*{\n  Path for LATE:\n`=-1/5\n  `=-7/-3\n"));
  EXPECT_EQ(s.read("data/OWN.pth"), report("/*{\n  Path for OWN:\n`=1/100\n"));
  EXPECT_EQ(s.read("data/NET3.pth"), report("/*{\n  Path for NET3:\n`=3/5\n"));
}

TEST(Report, RouteDeeperThanTheLevelMarks) {
  // 300 systems in a row, each feeding the next: every element is a last
  // child, so every column is blank.
  constexpr int kLevels = 300;
  std::vector<Hop> hops;
  // 299 hops link the 300 systems, each received by the lower number, so the tree runs from 1/1
  // down to 1/300.
  for (int level = 1; level < kLevels; ++level) hops.push_back({1, level, 1, level + 1});
  Scratch s;
  s.write("t.cfg", "DataDir data\nAddress 1/1\nShift 2\nArea DEEP 30\n");
  s.makeDir("data");
  s.write("data/DEEP.ptb", base(hops));
  const RunResult r = s.run({"-n", "-b", "deep", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  std::string expected = "/*{\r\n  Path for DEEP:\r\n";
  // Shift 2 makes a column three characters wide: level 1 starts at the margin, level 300 after
  // 897 blanks.
  for (int level = 1; level <= kLevels; ++level)
    expected += std::string(static_cast<std::size_t>(3 * (level - 1)), ' ') + "\xC0\xC4\xC4" +
                "1/" + std::to_string(level) + "\r\n";
  EXPECT_EQ(s.read("data/DEEP.pth"), expected);
}

TEST(Report, DrawsTheBaseAsTheCleanPassLeftIt) {
  Scratch s;
  s.write("t.cfg", "DataDir data\nAddress 2/463\nArea KEEP 30\nArea DEAD 30\n");
  s.makeDir("data");
  const uint32_t now = today();
  // With 30 days to keep, the hop 100 days old goes and today's stays. Both ages are far from the
  // limit, so a change of day during the run does not matter.
  s.write("data/KEEP.ptb", base({{2, 463, 1, 1, now - 100}, {2, 463, 3, 3, now}}));
  s.write("data/DEAD.ptb", base({{2, 463, 1, 1, now - 100}}));
  s.write("data/DEAD.pth", "old report\r\n");
  const RunResult r = s.run({"-n", "-l", "-b", "*", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  // DEAD loses its only record in the clean pass, yet the build pass still prints a dot for it.
  EXPECT_EQ(r.out, lines("Clean ptb files: ..\nBuild pth files: ..\n"));
  EXPECT_EQ(s.read("data/KEEP.pth"), report("/*{\n  Path for KEEP:\n`===2/463\n    `===3/3\n"));
  EXPECT_FALSE(s.exists("data/DEAD.pth"));
}

TEST(Report, WithoutTheBuildOptionNoReport) {
  Scratch s;
  s.write("t.cfg", "DataDir data\nAddress 2/463\nArea A 30\n");
  s.makeDir("data");
  s.write("data/A.ptb", base({{2, 463, 1, 1}}));
  const RunResult r = s.run({"-n", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // The list is exact, so a report or any other file left in data would fail the test.
  EXPECT_EQ(s.list("data"), std::vector<std::string>{"A.ptb"});
}

}  // namespace
}  // namespace linktrail::e2e
