// Areas and their base files on disk: defaults and copies, loading files of
// every size, the byte layout written, a save that never costs the old base
// when it cannot be completed, and the ageing of a base.
#include "base/area.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "base/base_file.h"
#include "base/file_names.h"
#include "support/expected_files.h"
#include "support/temp_dir.h"

namespace linktrail {
namespace {

using test::TempDir;

// Gives the exact content of a base file holding these records, both to put files on disk and to
// compare with what a save wrote.
std::string image(const std::vector<link>& records) {
  const std::vector<unsigned char> bytes = encodeBase(records);
  return std::string(bytes.begin(), bytes.end());
}

Area areaTagged(const char* tag) {
  Area area;
  area.tag = tag;
  return area;
}

const link kHopA{5020, 1, 5020, 52, 2461000};
// The limits of the field types: the largest and smallest int32_t and the largest uint32_t. The
// smallest is written as a subtraction because 2147483648 does not fit an int before the minus is
// applied.
const link kHopB{-1, 2147483647, 2, -2147483647 - 1, 4294967295u};

TEST(Area, Defaults) {
  const Area area;
  EXPECT_EQ(area.tag, "");
  EXPECT_EQ(area.keepDays, 30);
  EXPECT_TRUE(area.records.empty());
  EXPECT_FALSE(area.loaded);
  EXPECT_FALSE(area.changed);
  EXPECT_EQ(area.ownNet, 0);
  EXPECT_EQ(area.ownNode, 0);
  EXPECT_EQ(Area(14).keepDays, 14);
}

TEST(Area, CopyIsDeep) {
  Area area = areaTagged("FIDO.TEST");
  area.records = {kHopA};
  area.changed = true;
  area.ownNet = 460;
  Area copy(area);
  // The source is changed after the copy, so a copy sharing its records or its tag would show the
  // new values.
  area.records[0].lastSeen = 1;
  area.tag += "X";
  EXPECT_EQ(copy.tag, "FIDO.TEST");
  EXPECT_EQ(copy.records[0].lastSeen, kHopA.lastSeen);
  EXPECT_TRUE(copy.changed);
  EXPECT_EQ(copy.ownNet, 460);
}

TEST(LoadBase, MissingFileIsAnEmptyLoadedBase) {
  TempDir dir;
  Area area = areaTagged("NONE");
  // A record left from before must go: loading replaces the records even when there is no file to
  // read.
  area.records = {kHopA};
  area.loadBase(dir.dir());
  EXPECT_TRUE(area.loaded);
  EXPECT_TRUE(area.records.empty());
  EXPECT_TRUE(area.readStatus.ok());  // not written yet: truly empty
  EXPECT_FALSE(dir.exists("NONE.ptb"));
}

TEST(LoadBase, SizesRoundDownToWholeRecords) {
  TempDir dir;
  const std::string two = image({kHopA, kHopB});
  const struct {
    std::size_t size;
    std::size_t records;
  } rows[] = {{0, 0}, {19, 0}, {20, 1}, {39, 1}, {40, 2}, {45, 2}};
  for (const auto& row : rows) {
    // 40 bytes of records and 5 of filler make 45, the largest size in the rows; resize then cuts
    // the image down to the row's size. With 20 bytes a record, 39 gives one record and 45 gives
    // two.
    std::string bytes = two + std::string(5, '\x7f');
    bytes.resize(row.size);
    dir.write("AREA.ptb", bytes);
    Area area = areaTagged("AREA");
    area.loadBase(dir.dir());
    EXPECT_TRUE(area.loaded) << row.size;
    ASSERT_EQ(area.records.size(), row.records) << row.size;
    if (row.records >= 1) {
      EXPECT_EQ(area.records[0].fromNode, 52);
    }
    if (row.records == 2) {
      EXPECT_EQ(area.records[1].lastSeen, 4294967295u);
    }
  }
}

TEST(LoadBase, ADirectoryInPlaceOfTheFileIsABaseThatCannotBeRead) {
  TempDir dir;
  // The name exists but cannot be read as a file. Unlike a missing base, which counts as empty
  // with a good status, this must be reported, or a later save could replace a base whose content
  // nobody has seen.
  std::filesystem::create_directory(dir.path("ODD.ptb"));
  Area area = areaTagged("ODD");
  area.records = {kHopA};
  area.loadBase(dir.dir());
  EXPECT_TRUE(area.loaded);
  EXPECT_TRUE(area.records.empty());
  EXPECT_FALSE(area.readStatus.ok());
  EXPECT_EQ(area.readStatus.file(), dir.name("ODD.ptb"));
  EXPECT_NE(area.readStatus.reason(), "");
  // Nothing is written over it, and aging does not touch it either.
  area.records = {kHopB};
  area.changed = true;
  // The failed load is remembered in readStatus, and the save refuses although there are records
  // to write and the area is marked changed.
  EXPECT_FALSE(area.saveBase(dir.dir()).ok());
  EXPECT_TRUE(area.changed);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path("ODD.ptb")));
  // The refusal leaves no temporary file behind either.
  EXPECT_EQ(dir.list(), std::vector<std::string>{"ODD.ptb"});
}

TEST(LoadBase, AReadableBaseClearsAnEarlierFailure) {
  TempDir dir;
  dir.write("A.ptb", image({kHopA}));
  Area area = areaTagged("A");
  // A failure kept from an earlier load would go on blocking saves, so a load that succeeds has to
  // reset it.
  area.readStatus = Status::failure(dir.name("A.ptb"), "earlier");
  area.loadBase(dir.dir());
  EXPECT_TRUE(area.readStatus.ok());
  EXPECT_EQ(area.records.size(), 1u);
}

TEST(LoadBase, BaseLargerThanOneReadPieceLoadsWhole) {
  TempDir dir;
  std::vector<link> records(60000);
  // Each record gets its own toNode and lastSeen, so a piece that is lost, repeated or shifted
  // shows up in the values and not only in the count.
  for (std::size_t i = 0; i < records.size(); ++i)
    records[i] = link{1, static_cast<int32_t>(i), 2, 3, static_cast<uint32_t>(i * 7)};
  // 60000 records are 1,200,000 bytes, and the three bytes after them are a partial record to be
  // dropped at the end of the last piece.
  dir.write("BIG.ptb", image(records) + "abc");
  Area area = areaTagged("BIG");
  area.loadBase(dir.dir());
  ASSERT_EQ(area.records.size(), records.size());
  EXPECT_EQ(area.records.back().toNode, 59999);
  EXPECT_EQ(area.records.back().lastSeen, 59999u * 7);
  // 52428 records take 1,048,560 bytes, the most whole records that fit in 1 MiB, so this one
  // shows whether the pieces join without a gap.
  EXPECT_EQ(area.records[52428].toNode, 52428);  // first record of the second piece
}

TEST(SaveBase, WritesTheRecordsByteForByte) {
  TempDir dir;
  Area area = areaTagged("FIDO.TEST");
  area.records = {kHopA, kHopB};
  area.changed = true;
  EXPECT_TRUE(area.saveBase(dir.dir()).ok());
  EXPECT_FALSE(area.changed);
  // Fields follow in the order toNet, toNode, fromNet, fromNode, lastSeen, lowest byte first: 5020
  // is 0x139C and gives 9c 13 00 00, and 2461000 is 0x258D48 and gives 48 8d 25 00. The length 20
  // is passed because the string would otherwise end at the first zero byte.
  const std::string expected =
      std::string("\x9c\x13\0\0\x01\0\0\0\x9c\x13\0\0\x34\0\0\0\x48\x8d\x25\0", 20) +
      std::string("\xff\xff\xff\xff\xff\xff\xff\x7f\x02\0\0\0\0\0\0\x80\xff\xff\xff\xff", 20);
  EXPECT_EQ(dir.read("FIDO.TEST.ptb"), expected);
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "FIDO.TEST.ptb");
}

TEST(SaveBase, FortyFiveBytesLoadAsTwoRecordsAndSaveAsForty) {
  TempDir dir;
  dir.write("A.ptb", image({kHopA, kHopB}) + "12345");
  Area area = areaTagged("A");
  area.loadBase(dir.dir());
  ASSERT_EQ(area.records.size(), 2u);
  EXPECT_TRUE(area.saveBase(dir.dir()).ok());
  EXPECT_EQ(dir.read("A.ptb"), image({kHopA, kHopB}));
}

TEST(SaveBase, EmptyBaseIsAZeroLengthFile) {
  TempDir dir;
  // The old file has 20 bytes, so a save that skipped an area without records would leave them in
  // place.
  dir.write("E.ptb", image({kHopA}));
  Area area = areaTagged("E");
  area.changed = true;
  EXPECT_TRUE(area.saveBase(dir.dir()).ok());
  EXPECT_TRUE(dir.exists("E.ptb"));
  EXPECT_EQ(std::filesystem::file_size(dir.path("E.ptb")), 0u);
}

TEST(SaveBase, ARefreshedHopChangesOnlyItsLastFourBytes) {
  TempDir dir;
  Area area = areaTagged("R");
  area.records = {kHopA, kHopB};
  // The area was never marked changed, and saveBase has to write all the same: picking the changed
  // areas is the work of saveChanged.
  ASSERT_TRUE(area.saveBase(dir.dir()).ok());
  const std::string before = dir.read("R.ptb");
  // lastSeen of the first record lies in bytes 16 to 19. Going from 2461000 to 2461001 turns 0x48
  // into 0x49 without a carry, so byte 16 alone differs.
  area.records[0].lastSeen += 1;
  ASSERT_TRUE(area.saveBase(dir.dir()).ok());
  const std::string after = dir.read("R.ptb");
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(after[i] != before[i], i == 16) << "byte " << i;
}

// The new base goes to a file beside the old one and is renamed over it:
// when that cannot be done the old base stays and the area stays changed.
TEST(SaveBase, BlockedTemporaryFileKeepsTheOldBase) {
  TempDir dir;
  dir.write("KEEP.ptb", image({kHopA}));
  // A directory under the temporary name keeps the new base from being written at all, so the save
  // has to stop before it touches KEEP.ptb.
  std::filesystem::create_directory(dir.path("KEEP.ptb.tmp"));
  Area area = areaTagged("KEEP");
  area.records = {kHopA, kHopB};
  area.changed = true;
  EXPECT_FALSE(area.saveBase(dir.dir()).ok());
  EXPECT_TRUE(area.changed);
  EXPECT_EQ(dir.read("KEEP.ptb"), image({kHopA}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path("KEEP.ptb.tmp")));
}

TEST(SaveBase, BaseThatCannotBeReplacedStaysAndLeavesNoTemporaryFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.path("DIR.ptb"));
  // The file inside keeps the directory from being replaced by a rename. No load came before, so
  // no read failure stops the save early: it fails at the last step and must then remove its
  // temporary file.
  dir.write("DIR.ptb/inside", "x");
  Area area = areaTagged("DIR");
  area.records = {kHopA};
  area.changed = true;
  EXPECT_FALSE(area.saveBase(dir.dir()).ok());
  EXPECT_TRUE(area.changed);
  EXPECT_EQ(dir.read("DIR.ptb/inside"), "x");
  EXPECT_FALSE(dir.exists("DIR.ptb.tmp"));
}

TEST(SaveBase, MissingDataDirectoryIsSkipped) {
  TempDir dir;
  Area area = areaTagged("LOST");
  area.records = {kHopA};
  area.changed = true;
  const Status lost = area.saveBase(dir.dir() + "missing\\");
  EXPECT_EQ(lost.error(), ENOENT);
  // The status names the temporary file, since that is the one that could not be created; the base
  // itself was not reached.
  EXPECT_EQ(lost.file(), dir.dir() + "missing\\LOST.ptb.tmp");
  EXPECT_TRUE(area.changed);
  EXPECT_FALSE(dir.exists("missing"));
  // Once the directory is there the same area saves.
  std::filesystem::create_directory(dir.path("missing"));
  // Records and flag outlived the failed attempt, so nothing needs to be set again before the
  // retry.
  EXPECT_TRUE(area.saveBase(dir.dir() + "missing\\").ok());
  EXPECT_FALSE(area.changed);
  EXPECT_EQ(dir.read("missing/LOST.ptb"), image({kHopA}));
}

// Hops 100/n -> 200/n, n from 1, each seen on its day.
std::vector<test::Hop> hopsSeenOn(const std::vector<uint32_t>& days) {
  std::vector<test::Hop> hops;
  for (std::size_t i = 0; i < days.size(); ++i)
    hops.push_back({100, static_cast<int32_t>(i + 1), 200, static_cast<int32_t>(i + 1), days[i]});
  return hops;
}

// Keeps the order of the records, so comparing the result also checks that ageing did not reorder
// them.
std::vector<test::Hop> hopsOf(const Area& area) {
  std::vector<test::Hop> hops;
  for (const link& r : area.records)
    hops.push_back({r.toNet, r.toNode, r.fromNet, r.fromNode, r.lastSeen});
  return hops;
}

constexpr uint32_t kToday = 2461000;

TEST(Ageing, RecordsOlderThanKeepDaysAreDroppedOnUnsignedDays) {
  struct Case {
    const char* what;
    int32_t keepDays;
    std::vector<uint32_t> lastSeen;
    std::vector<std::size_t> kept;  // indices into lastSeen, in order
  };
  // The age is today minus lastSeen in 32 unsigned bits, and a record goes when its age is greater
  // than keepDays taken unsigned. Tomorrow's record has age 4294967295 and is dropped at 30. A
  // keepDays of -1 is that same number, so nothing exceeds it; -5 is 4294967291, which drops
  // tomorrow but keeps a record 100000 days old.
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
    TempDir dir;
    const std::vector<test::Hop> hops = hopsSeenOn(c.lastSeen);
    dir.write("ECHO.ptb", test::base(hops));
    Area area(c.keepDays);
    area.tag = "ECHO";
    // The area is not loaded yet, so this one call reads the base, drops the old records and
    // writes the rest back.
    EXPECT_TRUE(area.purgeOld(dir.dir(), kToday).ok());
    std::vector<test::Hop> kept;
    for (std::size_t i : c.kept) kept.push_back(hops[i]);
    EXPECT_TRUE(area.loaded) << c.what;
    EXPECT_EQ(hopsOf(area), kept) << c.what;
    EXPECT_EQ(dir.read("ECHO.ptb"), test::base(kept)) << c.what;
  }
}

TEST(Ageing, BaseWithRecordsIsSavedEvenWhenNothingWasDropped) {
  TempDir dir;
  const std::string two = test::base(hopsSeenOn({kToday, kToday - 3}));
  dir.write("ECHO.ptb", two + "trail");  // 45 bytes: a partial record
  Area area(30);
  area.tag = "ECHO";
  EXPECT_TRUE(area.purgeOld(dir.dir(), kToday).ok());
  EXPECT_EQ(area.records.size(), 2u);
  EXPECT_EQ(dir.read("ECHO.ptb"), two);  // rewritten whole, the trail gone
}

TEST(Ageing, EmptyBaseIsNotSaved) {
  TempDir dir;
  // 19 bytes hold no whole record, so the base loads empty and the file must stay as it is, not be
  // cut to zero. That differs from a base whose records all age out: it had records when loaded
  // and is written back empty.
  dir.write("SHORT.ptb", std::string(19, 'x'));
  for (const char* tag : {"MISSING", "SHORT"}) {
    Area area(30);
    area.tag = tag;
    EXPECT_TRUE(area.purgeOld(dir.dir(), kToday).ok());
    EXPECT_TRUE(area.loaded) << tag;
    EXPECT_TRUE(area.records.empty()) << tag;
  }
  EXPECT_FALSE(dir.exists("MISSING.ptb"));
  EXPECT_EQ(dir.read("SHORT.ptb"), std::string(19, 'x'));
}

TEST(Ageing, LoadedBaseIsAgedInMemoryAndNotReadAgain) {
  TempDir dir;
  dir.write("ECHO.ptb", test::base(hopsSeenOn({kToday, kToday, kToday})));
  Area area(30);
  area.tag = "ECHO";
  // Setting the flag by hand makes purgeOld work on the two records below. Had it read the file,
  // three records of today would have survived; instead the file is overwritten with the one that
  // does.
  area.loaded = true;
  area.records = {{1, 2, 3, 4, kToday - 31}, {5, 6, 7, 8, kToday}};
  EXPECT_TRUE(area.purgeOld(dir.dir(), kToday).ok());
  EXPECT_EQ(hopsOf(area), (std::vector<test::Hop>{{5, 6, 7, 8, kToday}}));
  EXPECT_EQ(dir.read("ECHO.ptb"), test::base({{5, 6, 7, 8, kToday}}));
}

}  // namespace
}  // namespace linktrail
