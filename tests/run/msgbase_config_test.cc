// Which bases the run reads: the AREA lines of a crashmail configuration that
// store echomail in a base, the MsgBase statements before them, an area named
// twice, and the checks of -t on the bases' files.
#include "run/msgbase_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace linktrail {
namespace {

std::vector<MsgBaseSetting> areasOf(const std::string& text, std::vector<PrefsFinding>* found) {
  std::vector<MsgBaseSetting> areas;
  crashmailAreas(text, 7, &areas, found);
  return areas;
}

TEST(CrashmailAreas, OnlyEchomailAreasWithABase) {
  // The text mixes the shapes a line can take: quoted and bare words, keywords and formats in
  // either case, an indented line ended by CR LF, and a last line with no line end at all.
  const std::string prefs =
      "; crashmail.prefs\n"
      "NETMAIL \"NETMAIL\" 2:5020/100 JAM \"/var/ftn/netmail\"\n"
      "AREA \"BAD\" 2:5020/100 JAM \"/var/ftn/bad\"\n"
      "AREA \"DEFAULT\" 2:5020/100 JAM \"/var/ftn/%a\"\n"
      "AREA \"DEFAULT_R50\" 2:5020/100 MSG \"/var/ftn/%8\"\n"
      "AREA \"R50.SYSOP\" 2:5020/100 JAM \"/var/ftn/r50sysop\"\n"
      "  EXPORT 2:5020/2\n"
      "AREA \"PASS.THRU\" 2:5020/100\n"
      "AREA \"AUTO.ADDED\" 2:5020/100.0\n"
      "UNCONFIRMED\n"
      "  area su.general 2:5020/100 msg /var/ftn/su general\r\n"
      "LOCALAREA \"LOCAL\" 2:5020/100 JAM \"/var/ftn/local\"\n"
      "AREA \"SQ\" 2:5020/100 SQUISH \"/var/ftn/sq\"\n"
      "AREA \"NOPATH\" 2:5020/100 JAM\n"
      "AREA \"LAST\" 2:5020/100 Jam \"/var/ftn/last base\"";
  std::vector<PrefsFinding> found;
  const std::vector<MsgBaseSetting> areas = areasOf(prefs, &found);
  // R50.SYSOP, su.general and LAST remain. BAD and the two DEFAULT areas drop out although they
  // have a base, PASS.THRU and AUTO.ADDED because they have none, and none of these leaves a
  // finding; only SQ and NOPATH do.
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_EQ(areas[0].tag, "R50.SYSOP");
  EXPECT_EQ(areas[0].format, MsgBaseSetting::Format::kJam);
  EXPECT_EQ(areas[0].path, "/var/ftn/r50sysop");
  EXPECT_EQ(areas[0].line, 7);
  EXPECT_EQ(areas[1].tag, "su.general");
  EXPECT_EQ(areas[1].format, MsgBaseSetting::Format::kMsg);
  EXPECT_EQ(areas[1].path, "/var/ftn/su");  // crashmail's words end at a blank too
  EXPECT_EQ(areas[2].path, "/var/ftn/last base");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].line, 13);
  EXPECT_EQ(found[0].text, "area SQ: unknown message base format \"SQUISH\" (JAM or MSG are read)");
  EXPECT_EQ(found[1].line, 14);
  EXPECT_EQ(found[1].text, "area NOPATH: the JAM base has no path");
}

TEST(MessageBases, StatementsFirstAnAreaOnceAndEveryBaseChecked) {
  test::TempDir dir;
  const std::string root = dir.path().string() + "/";
  dir.write("prefs", "AREA \"ONE\" 2:5020/100 JAM \"" + root +
                         "one\"\n"
                         "AREA \"two\" 2:5020/100 MSG \"" +
                         root +
                         "two\"\n"
                         "AREA \"THREE\" 2:5020/100 MSG \"" +
                         root + "three\"\n");
  // Empty files suffice: ONE must bring no finding from the check at the end.
  for (const char* ext : {".jhr", ".jdx", ".jdt"}) dir.write(std::string("one") + ext, "");
  // The directory exists, so area two can be left out only for its tag, which matches the
  // statement's TWO in another case.
  dir.makeDir("two");
  dir.write("three", "a file");
  RunState run;
  run.MsgBase.push_back({"TWO", MsgBaseSetting::Format::kJam, root + "gone", 2});
  run.MsgBases.push_back({"crashmail", root + "prefs", 3});
  run.MsgBases.push_back({"crashmail", root + "missing.prefs", 4});
  std::vector<ConfigFinding> found;
  bool unreadable = false;
  const std::vector<MsgBaseSetting> bases = messageBases(run, &found, &unreadable);
  ASSERT_EQ(bases.size(), 3u);
  EXPECT_EQ(bases[0].path, root + "gone");
  EXPECT_EQ(bases[1].tag, "ONE");
  EXPECT_EQ(bases[2].tag, "THREE");
  EXPECT_TRUE(unreadable);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].line, 4);
  EXPECT_EQ(found[0].text, "MsgBases crashmail \"" + root +
                               "missing.prefs\" cannot be read: No such file or directory");
  EXPECT_EQ(found[1].line, 3);
  EXPECT_EQ(found[1].text, "area two has a message base already; \"" + root + "two\" is not read");

  found.clear();
  checkMessageBases(run, &found);
  std::vector<std::string> texts;
  for (const ConfigFinding& f : found) texts.push_back(f.text);
  const std::string gone = "MsgBase TWO JAM \"" + root + "gone";
  // The first two entries are taken from the result itself; the comparison pins that exactly four
  // follow: one for each missing file of TWO's JAM base, and one for THREE, a file where a MSG
  // base needs a directory.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       found[0].text, found[1].text, gone + ".jhr\" does not exist",
                       gone + ".jdx\" does not exist", gone + ".jdt\" does not exist",
                       "MsgBase THREE MSG \"" + root + "three\" is not a directory"}));
}

}  // namespace
}  // namespace linktrail
