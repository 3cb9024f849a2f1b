#include "views/nodelist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "views/nodelist_for_test.h"

namespace linktrail {
namespace {

// Net 5020 exists in zones 2 and 3 here; this node 5020/1 is listed in zone 2.
const char kNodelist[] =
    ";A FidoNet Nodelist for Friday, December 18, 2026 -- Day number 352 : 12345\r\n"
    ";\r\n"
    "Zone,1,North_America,Somewhere,Z_One,-Unpublished-,300,CM\r\n"
    "Host,100,Net_100,Town,H_Hundred,-Unpublished-,300,\r\n"
    ",5,Five_BBS,Town,Sys_Op,-Unpublished-,300,CM\r\n"
    "Zone,2,Europe,Europe,Z_Two,-Unpublished-,300,CM\r\n"
    "Region,50,Russia,Moscow,R_Fifty,-Unpublished-,300,\r\n"
    "Host,5020,Moscow_Net,Moscow,H_Moscow,-Unpublished-,300,CM\r\n"
    "Hub,1,Moscow_Hub,Moscow,Hub_Op,-Unpublished-,300,CM\r\n"
    "Pvt,2,Quiet_Point,Khimki,P_Op,-Unpublished-,300,\r\n"
    "Hold,3,Held,Moscow,X,-Unpublished-,300,\r\n"
    "Down,4,Broken,Moscow,Y,-Unpublished-,300,\r\n"
    "Zone,3,Australia,Sydney,Z_Three,-Unpublished-,300,\r\n"
    "Host,5020,Other_5020,Perth,H_Other,-Unpublished-,300,\r\n"
    ",2,Perth_Two,Perth,Q,-Unpublished-,300,\r\n"
    ",7,Only_Here,Perth,Q,-Unpublished-,300,\r\n"
    "\x1A";

TEST(Nodelist, NamesByNetAndNodeWithTheOwnZonePreferred) {
  struct Case {
    NodeAddress own;
    int32_t zone;
    int32_t chosen;
    NodeAddress asked;
    const char* name;  // null: not listed
    const char* location;
  };
  const std::vector<Case> cases = {
      {{5020, 1}, 0, 2, {5020, 2}, "Quiet Point", "Khimki"},
      {{5020, 1}, 0, 2, {5020, 7}, "Only Here", "Perth"},
      {{5020, 1}, 0, 2, {5020, 0}, "Moscow Net", "Moscow"},
      {{5020, 1}, 0, 2, {50, 0}, "Russia", "Moscow"},
      {{5020, 1}, 0, 2, {2, 0}, "Europe", "Europe"},
      {{5020, 1}, 0, 2, {100, 5}, "Five BBS", "Town"},
      {{5020, 1}, 0, 2, {5020, 4}, "Broken", "Moscow"},
      {{5020, 1}, 0, 2, {5020, 9}, nullptr, nullptr},
      {{5020, 7}, 0, 3, {5020, 2}, "Perth Two", "Perth"},
      {{5020, 1}, 3, 3, {5020, 2}, "Perth Two", "Perth"},
      {{9, 9}, 0, 0, {5020, 2}, "Quiet Point", "Khimki"},
  };
  for (const Case& c : cases) {
    Nodelist list;
    const Status read = test::readNodelistText(list, kNodelist, {c.asked}, c.own, c.zone);
    ASSERT_TRUE(read.ok()) << read.reason();
    EXPECT_EQ(list.zone(), c.chosen);
    const NodelistEntry* entry = list.find(c.asked);
    if (c.name == nullptr) {
      EXPECT_EQ(entry, nullptr) << c.asked.net << "/" << c.asked.node;
      continue;
    }
    ASSERT_NE(entry, nullptr) << c.asked.net << "/" << c.asked.node;
    EXPECT_EQ(entry->name, c.name);
    EXPECT_EQ(entry->location, c.location);
  }
}

TEST(Nodelist, MalformedTextGivesNoNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Zone,2,Europe,Here,Z,-,300,\nHost,5020,Net,Town,H,-,300,\nBoss,1,X,Y,Z,-,300,\n",
       "line 3 is not a nodelist entry"},
      {"Zone,2,Europe,Here,Z,-,300,\n,abc,Name,Place,S,-,300,\n", "line 2 is not a nodelist entry"},
      {"\x7F\x45LF binary\n", "line 1 is not a nodelist entry"},
      {"Zone,2\n", "line 1 is not a nodelist entry"},
  };
  for (const auto& [text, message] : cases) {
    Nodelist list;
    const Status read = test::readNodelistText(list, text, {{5020, 0}, {2, 0}}, {5020, 1});
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.error(), 0);  // the program's own reason, not the system's
    EXPECT_EQ(read.reason(), message);
    EXPECT_TRUE(list.empty());
  }
}

// The nodelist is read as a stream and keeps only the systems wanted: a
// world nodelist costs the memory of the systems the views show. Lines
// cross the reader's blocks, the last one may lack its line end, and this
// node's zone is found after the entries it decides between.
TEST(Nodelist, OnlyTheWantedSystemsAreKept) {
  std::string text = "Zone,3,Far,Away,Z,-,300,\r\nHost,5020,Net,Far,H,-,300,\r\n";
  auto entries = [&text](const char* name, const char* place) {
    for (int node = 1; node <= 30000; ++node) {
      const std::string number = std::to_string(node);
      text.append(",").append(number).append(",").append(name).append(number);
      text.append(",").append(place).append(",S,-,300,CM\r\n");
    }
  };
  entries("Far_", "There");
  text += "Zone,2,Europe,Here,Z,-,300,\r\nHost,5020,Net,Here,H,-,300,\r\n";
  entries("Near_", "Here");
  text += ",30001,Last,Place,S,-,300,";
  Nodelist list;
  const Status read =
      test::readNodelistText(list, text, {{5020, 7}, {5020, 29999}, {5020, 30001}}, {5020, 29999});
  ASSERT_TRUE(read.ok()) << read.reason();
  EXPECT_EQ(list.zone(), 3);  // the first zone that lists this node
  ASSERT_NE(list.find({5020, 7}), nullptr);
  EXPECT_EQ(list.find({5020, 7})->name, "Far 7");
  ASSERT_NE(list.find({5020, 29999}), nullptr);
  EXPECT_EQ(list.find({5020, 29999})->name, "Far 29999");
  ASSERT_NE(list.find({5020, 30001}), nullptr);
  EXPECT_EQ(list.find({5020, 30001})->location, "Place");
  EXPECT_EQ(list.find({5020, 8}), nullptr);  // listed, not wanted
  EXPECT_EQ(list.find({5020, 0}), nullptr);
}

// A line is some two hundred characters; one longer than any real entry
// ends the reading, whatever follows, and is never held whole.
TEST(Nodelist, ALineLongerThanTheCapIsNoEntry) {
  const std::string head = "Zone,2,Europe,Here,Z,-,300,\n";
  const std::string entry = ",1,Name,Place,S,-,300,";
  const std::string fits = entry + std::string(kMaxNodelistLine - entry.size(), 'F');
  struct Row {
    std::string text;
    std::string failure;  // empty: read
  };
  const std::vector<Row> rows = {
      {head + fits + "\n", ""},
      {head + fits + "\r\n", ""},
      {head + fits, ""},
      {head + fits + "X\n", "line 2 is longer than 16384 characters"},
      {head + fits + "X\r\n", "line 2 is longer than 16384 characters"},
      {head + std::string(std::size_t{3} << 20, ',') + "\n",
       "line 2 is longer than 16384 characters"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.size());
    Nodelist list;
    const Status read = test::readNodelistText(list, row.text, {{2, 1}}, {2, 1});
    EXPECT_EQ(read.reason(), row.failure);
    EXPECT_EQ(list.find({2, 1}) != nullptr, row.failure.empty());
  }
}

#if !defined(_WIN32)
// A read that fails is the system's failure, not a text that is no nodelist.
TEST(Nodelist, AReadThatFailsIsTheSystemsFailure) {
  test::TempDir dir;
  FILE* directory = std::fopen(dir.path().c_str(), "rb");
  ASSERT_NE(directory, nullptr);
  Nodelist list;
  list.want({2, 1});
  const Status read = list.read(directory, "NODELIST", {2, 1}, 0);
  std::fclose(directory);
  EXPECT_FALSE(read.ok());
  EXPECT_NE(read.error(), 0);
  EXPECT_TRUE(list.empty());
}
#endif

}  // namespace
}  // namespace linktrail
