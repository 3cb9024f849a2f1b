// The area table: the first entry of a key stays, keys sort as unsigned bytes
// with a prefix first, and the save pass writes exactly the changed bases.
#include "base/area_table.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "base/base_file.h"
#include "support/captured.h"
#include "support/temp_dir.h"

namespace linktrail {
namespace {

using test::Captured;
using test::TempDir;

Area areaTagged(const std::string& tag, int32_t keepDays = 30) {
  Area area(keepDays);
  area.tag = tag;
  return area;
}

TEST(AreaTable, InsertKeepsTheFirstEntryOfAKey) {
  AreaTable table;
  // The second insert must hand back the area already stored under "TAG" and throw the new one
  // away, so keepDays stays 14 and 30 is never seen.
  Area& first = table.insert("TAG", areaTagged("TAG", 14));
  Area& again = table.insert("TAG", areaTagged("TAG", 30));
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(again.keepDays, 14);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.find("TAG"), &first);
  EXPECT_EQ(table.find("tag"), nullptr);  // exact, byte-wise
  EXPECT_EQ(table.find("TA"), nullptr);
}

TEST(AreaTable, InsertStoresACopy) {
  AreaTable table;
  Area area = areaTagged("A");
  area.records.push_back(link{1, 2, 3, 4, 5});
  // Clearing the caller's records afterwards must not reach the table, which therefore still holds
  // the one record.
  table.insert("A", area);
  area.records.clear();
  EXPECT_EQ(table.find("A")->records.size(), 1u);
}

TEST(AreaTable, CopiesAndMovesFindTheirOwnAreas) {
  AreaTable table;
  table.insert("A", areaTagged("A"));
  AreaTable copy = table;
  copy.insert("B", areaTagged("B"));
  ASSERT_NE(copy.find("A"), nullptr);
  // Different addresses show that the copy's lookup leads to its own areas; a lookup structure
  // copied as plain pointers would still lead into the source table.
  EXPECT_NE(copy.find("A"), table.find("A"));
  EXPECT_EQ(table.find("B"), nullptr);
  AreaTable assigned;
  assigned.insert("C", areaTagged("C"));
  assigned = copy;
  EXPECT_EQ(assigned.find("C"), nullptr);
  // With keys "A" and "B" in order, the second entry of the walk is B. Comparing its address shows
  // that find and the walk reach the same object after an assignment.
  EXPECT_EQ(assigned.find("B"), &std::next(assigned.begin())->second);
  // The pointer is taken before the move, and the moved table must still return it: a move hands
  // over the areas themselves, so references to them stay valid.
  Area* const b = copy.find("B");
  AreaTable moved = std::move(copy);
  EXPECT_EQ(moved.find("B"), b);
  EXPECT_EQ(moved.size(), 2u);
}

TEST(AreaTable, WalkIsInUnsignedByteOrderPrefixFirst) {
  AreaTable table;
  // Compared as signed chars, "\x80" and "\xe0RU.CHAT" would come first instead of last.
  // "FIDO.TEST" goes before "FIDO/TEST" because '.' is 0x2E and '/' is 0x2F.
  for (const char* key :
       {"\xe0RU.CHAT", "R50", "FIDO/TEST", "R50.SYSOP", "a", "FIDO", "Z", "~", "FIDO.TEST", "\x80"})
    table.insert(key, areaTagged(key));
  std::vector<std::string> keys;
  for (const auto& [key, area] : table) keys.push_back(key);
  const std::vector<std::string> expected = {
      "FIDO", "FIDO.TEST", "FIDO/TEST", "R50", "R50.SYSOP", "Z", "a", "~", "\x80", "\xe0RU.CHAT"};
  EXPECT_EQ(keys, expected);
}

TEST(SaveChanged, OneDotPerChangedAreaAndOnlyThoseWritten) {
  TempDir dir;
  AreaTable table;
  for (int i = 0; i < 10; ++i) {
    const std::string tag = "AREA" + std::to_string(i);
    Area& area = table.insert(tag, areaTagged(tag));
    area.records.push_back(link{1, i, 2, i, 100});
    // Areas 2, 5 and 7 are marked, hence three dots and three files written out of ten.
    area.changed = i == 2 || i == 5 || i == 7;
  }
  // AREA3 has a record in memory but is not marked, so this content survives only if the save pass
  // passes it by.
  dir.write("AREA3.ptb", "old");
  Captured console;
  table.saveChanged(dir.dir(), console.get());
  EXPECT_EQ(console.text(), "Save  ptb files: ...\n");
  EXPECT_EQ(dir.list(),
            (std::vector<std::string>{"AREA2.ptb", "AREA3.ptb", "AREA5.ptb", "AREA7.ptb"}));
  EXPECT_EQ(dir.read("AREA3.ptb"), "old");
  EXPECT_EQ(dir.read("AREA5.ptb").size(), kRecordSize);
  for (const auto& [key, area] : table) EXPECT_FALSE(area.changed) << key;
}

TEST(SaveChanged, NothingChangedPrintsTheFrameAlone) {
  TempDir dir;
  AreaTable table;
  table.insert("A", areaTagged("A"));
  Captured console;
  table.saveChanged(dir.dir(), console.get());
  EXPECT_EQ(console.text(), "Save  ptb files: \n");
  EXPECT_EQ(dir.list(), std::vector<std::string>{});
  EXPECT_FALSE(table.find("A")->loaded);  // not loaded either
}

TEST(SaveChanged, KeyWithSlashIsSavedUnderItsTag) {
  TempDir dir;
  AreaTable table;
  // The key has a slash and the tag a dot. A file named after the key would lie in a subdirectory
  // FIDO, which does not exist.
  Area& area = table.insert("FIDO/TEST", areaTagged("FIDO.TEST"));
  area.changed = true;
  Captured console;
  table.saveChanged(dir.dir(), console.get());
  EXPECT_TRUE(dir.exists("FIDO.TEST.ptb"));
}

TEST(SaveChanged, AFailedSaveStillGetsItsDotAndStaysChanged) {
  TempDir dir;
  AreaTable table;
  Area& area = table.insert("A", areaTagged("A"));
  area.changed = true;
  Captured console;
  // This directory is never created, so the save fails. The dot counts the attempt, and the flag
  // that stays set lets a later pass try again.
  table.saveChanged(dir.dir() + "missing\\", console.get());
  EXPECT_EQ(console.text(), "Save  ptb files: .\n");
  EXPECT_TRUE(area.changed);
}

}  // namespace
}  // namespace linktrail
