#include "views/nodelist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    std::string error;
    ASSERT_TRUE(list.parse(kNodelist, c.own, c.zone, &error)) << error;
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
    std::string error;
    EXPECT_FALSE(list.parse(text, {5020, 1}, 0, &error));
    EXPECT_EQ(error, message);
    EXPECT_TRUE(list.empty());
  }
}

}  // namespace
}  // namespace linktrail
