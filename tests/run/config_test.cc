// The configuration reader: keyword rules, values, comments, long lines and
// line ends, and the Area statement with its key, tag, keep time and address.
#include "run/config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/file_names.h"
#include "run/area_statement.h"
#include "run/text_failure.h"
#include "support/captured.h"
#include "support/run_fixture.h"

namespace linktrail {
namespace {

using test::RunFixture;
using test::streamOf;

// The configuration reader over a text, from the run state's initial values.
struct Read {
  // Reads the whole text at once and keeps all that a test may ask for. When a TextFailure stops
  // the reading, its text is stored and the run state keeps what the lines before it had set, so a
  // test can look at both. The stream is closed after the catch, which covers both outcomes.
  explicit Read(const std::string& text) {
    FILE* file = streamOf(text);
    try {
      readConfig(run, file);
    } catch (const TextFailure& raised) {
      failure = raised.text;
    }
    std::fclose(file);
    errors = fixture.errors();
  }

  // Has to be declared before run: members are initialised in this order, and run is a reference
  // into the fixture.
  RunFixture fixture{RunFixture::kInitialValues};
  RunState& run = fixture.run;
  std::string errors;
  std::string failure;  // the text of a raised text failure
};

// The key must be given as the table stores it, with a to z already in capitals. A key that is not
// there gives null, so tests check the pointer before using it where the area might be missing.
const Area* area(Read& r, const std::string& key) {
  return r.run.AreaTable.find(key);
}

TEST(ReadConfig, EmptyFileKeepsEveryDefault) {
  // These values are the baseline for the other tests: a row that expects Shift 3, Default 30 or
  // SilentDays 7 after a refused value is expecting the initial value to have stayed.
  Read r("");
  EXPECT_FALSE(r.run.KillPkt);
  EXPECT_FALSE(r.run.NoComment);
  EXPECT_EQ(r.run.PktPath, ".\\");
  EXPECT_EQ(r.run.DataDir, ".\\");
  EXPECT_EQ(r.run.Log, "");
  EXPECT_EQ(r.run.Shift, 3);
  EXPECT_EQ(r.run.Default, 30);
  EXPECT_EQ(r.run.Address, (NodeAddress{0, 0}));
  EXPECT_EQ(r.run.Nodelist, "");
  EXPECT_EQ(r.run.SilentDays, 7);
  EXPECT_TRUE(r.run.MsgBase.empty());
  EXPECT_TRUE(r.run.MsgBases.empty());
  EXPECT_EQ(r.run.AreaTable.size(), 0u);
  EXPECT_EQ(r.errors, "");
}

// One setting per row: the file, and a check of the run state it leaves.
struct SettingRow {
  std::string text;
  // Receives the run state after the whole text was read, so a row of several lines sees their
  // combined effect.
  std::function<void(const RunState&)> check;
};

TEST(ReadConfig, SettingLines) {
  // Several rows set a value first and then give a second line, so that "left unchanged" can be
  // told from "reset". KillPkt shows it: after "yes", the values "1" and none at all leave it on,
  // while "Nope" turns it off. Only the first letters of the value count, so "Yesterday" is a yes,
  // but "ye" is too short.
  const std::vector<SettingRow> rows = {
      {"KillPkt yes\n", [](const RunState& r) { EXPECT_TRUE(r.KillPkt); }},
      {"KILLPKT YES\n", [](const RunState& r) { EXPECT_TRUE(r.KillPkt); }},
      {"killpkt\tYesterday\n", [](const RunState& r) { EXPECT_TRUE(r.KillPkt); }},
      {"KillPkt yes\nKillPkt Nope\n", [](const RunState& r) { EXPECT_FALSE(r.KillPkt); }},
      {"KillPkt yes\nKillPkt 1\n", [](const RunState& r) { EXPECT_TRUE(r.KillPkt); }},
      {"KillPkt yes\nKillPkt\n", [](const RunState& r) { EXPECT_TRUE(r.KillPkt); }},
      {"KillPkt ye\n", [](const RunState& r) { EXPECT_FALSE(r.KillPkt); }},
      {"Shift 0\nDefault -5\n",
       [](const RunState& r) {
         // Both settings need a number of 1 or more, so 0 and -5 are passed over and the initial
         // values stay.
         EXPECT_EQ(r.Shift, 3);
         EXPECT_EQ(r.Default, 30);
       }},
      {"Shift 5\nDefault 14\n",
       [](const RunState& r) {
         EXPECT_EQ(r.Shift, 5);
         EXPECT_EQ(r.Default, 14);
       }},
      // Lenient integers: a sign, digits up to the first non-digit.
      {"Shift +7x\nDefault 12.9\n",
       [](const RunState& r) {
         // The plus sign is taken and the conversion stops at the x, which gives 7; in "12.9" it
         // stops at the dot, which gives 12, with no rounding.
         EXPECT_EQ(r.Shift, 7);
         EXPECT_EQ(r.Default, 12);
       }},
      {"Shift 4\nShift abc\n", [](const RunState& r) { EXPECT_EQ(r.Shift, 4); }},
      {"Shift 4\nShift 6\n", [](const RunState& r) { EXPECT_EQ(r.Shift, 6); }},
      {"PktPath C:\\IN\n", [](const RunState& r) { EXPECT_EQ(r.PktPath, "C:\\IN\\"); }},
      {"PktPath C:\\IN\\\n", [](const RunState& r) { EXPECT_EQ(r.PktPath, "C:\\IN\\"); }},
      {"PktPath C:/IN/\n", [](const RunState& r) { EXPECT_EQ(r.PktPath, "C:/IN/"); }},
      {"PktPath C:\\IN  \n", [](const RunState& r) { EXPECT_EQ(r.PktPath, "C:\\IN  \\"); }},
      {"PktPath\n", [](const RunState& r) { EXPECT_EQ(r.PktPath, "\\"); }},
      {"PktPathC:\\IN\n", [](const RunState& r) { EXPECT_EQ(r.PktPath, "C:\\IN\\"); }},
      {"pktpath \t in\n", [](const RunState& r) { EXPECT_EQ(r.PktPath, "in\\"); }},
      {"DataDir data\n", [](const RunState& r) { EXPECT_EQ(r.DataDir, "data\\"); }},
      {"DataDir /var/lib/ftn/\n", [](const RunState& r) { EXPECT_EQ(r.DataDir, "/var/lib/ftn/"); }},
      {"Log x ; text\n", [](const RunState& r) { EXPECT_EQ(r.Log, "x ; text"); }},
      {"Log  run.log \n", [](const RunState& r) { EXPECT_EQ(r.Log, "run.log "); }},
      {"Log a\\b\n", [](const RunState& r) { EXPECT_EQ(r.Log, "a\\b"); }},
      {"NoComment\n", [](const RunState& r) { EXPECT_TRUE(r.NoComment); }},
      {"nocomment no\n", [](const RunState& r) { EXPECT_TRUE(r.NoComment); }},
      {"Address 460/12.3\n",
       [](const RunState& r) {
         // The point, .3, is accepted but not kept: a NodeAddress holds net and node only.
         EXPECT_EQ(r.Address, (NodeAddress{460, 12}));
       }},
      {"Address\t-1/ +2\n",
       [](const RunState& r) {
         // The numbers of an address are as lenient as the others: a sign is taken, and so is a
         // blank after the slash. There is no range check, so net -1 is stored.
         EXPECT_EQ(r.Address, (NodeAddress{-1, 2}));
       }},
      // The settings of the route views.
      {"SilentDays 14\n", [](const RunState& r) { EXPECT_EQ(r.SilentDays, 14); }},
      {"SilentDays 0\n", [](const RunState& r) { EXPECT_EQ(r.SilentDays, 0); }},
      {"SilentDays -3\nsilentdays x\n", [](const RunState& r) { EXPECT_EQ(r.SilentDays, 7); }},
      {"Nodelist /var/nl/NODELIST.*\n",
       [](const RunState& r) {
         // Without a second word the zone stays 0.
         EXPECT_EQ(r.Nodelist, "/var/nl/NODELIST.*");
         EXPECT_EQ(r.NodelistZone, 0);
       }},
      {"NODELIST\tnl\\nodelist.* 2 more\n",
       [](const RunState& r) {
         // The file name ends at the first blank and the second word is the zone; "more" is
         // ignored. Log differs, as its value is the whole rest of the line, blanks included.
         EXPECT_EQ(r.Nodelist, "nl\\nodelist.*");
         EXPECT_EQ(r.NodelistZone, 2);
       }},
      {"Nodelist\n", [](const RunState& r) { EXPECT_EQ(r.Nodelist, ""); }},
      // Message bases: the path is the rest of the line, quotes taken off.
      {"MsgBase FIDO.TALK JAM /var/spool/ftn/fido talk\nmsgbase x msg \"C:\\MSG\\X\"\n",
       [](const RunState& r) {
         // An ASSERT inside a lambda leaves the lambda only, so the loop still goes on to the next
         // row. It guards the indexing below.
         ASSERT_EQ(r.MsgBase.size(), 2u);
         EXPECT_EQ(r.MsgBase[0].tag, "FIDO.TALK");
         EXPECT_EQ(r.MsgBase[0].format, MsgBaseSetting::Format::kJam);
         EXPECT_EQ(r.MsgBase[0].path, "/var/spool/ftn/fido talk");
         // Each setting remembers the line it came from, counted from 1.
         EXPECT_EQ(r.MsgBase[0].line, 1);
         EXPECT_EQ(r.MsgBase[1].format, MsgBaseSetting::Format::kMsg);
         EXPECT_EQ(r.MsgBase[1].path, "C:\\MSG\\X");
         EXPECT_EQ(r.MsgBase[1].line, 2);
       }},
      {"MsgBases CrashMail /etc/crashmail/crashmail.prefs\n",
       [](const RunState& r) {
         ASSERT_EQ(r.MsgBases.size(), 1u);
         EXPECT_EQ(r.MsgBases[0].tosser, "crashmail");
         EXPECT_EQ(r.MsgBases[0].file, "/etc/crashmail/crashmail.prefs");
         // A MsgBases line also begins with the shorter keyword MsgBase. With keywords matched by
         // their first letters, it must not be taken for one.
         EXPECT_TRUE(r.MsgBase.empty());
       }},
      // Comments only in the first column; lines that match no keyword.
      {"; Log a\n# Log b\n", [](const RunState& r) { EXPECT_EQ(r.Log, ""); }},
      {" ; Log a\n", [](const RunState& r) { EXPECT_EQ(r.Log, ""); }},
      {" Log a\n\tShift 9\n",
       [](const RunState& r) {
         // A keyword has to start in the first column, so neither the blank nor the tab is skipped
         // and both lines are ignored.
         EXPECT_EQ(r.Log, "");
         EXPECT_EQ(r.Shift, 3);
       }},
      {"Logfile x\n", [](const RunState& r) { EXPECT_EQ(r.Log, "file x"); }},
      {"Lo x\nfoo bar\n\n", [](const RunState& r) { EXPECT_EQ(r.Log, ""); }},
      // Line ends: none at the end of the file, CR LF.
      {"Shift 3\nLog last", [](const RunState& r) { EXPECT_EQ(r.Log, "last"); }},
      {"Log run.log\r\nDataDir data\r\n",
       [](const RunState& r) {
         // Only CR LF together is a line end. The CR is taken off before the value is stored;
         // otherwise it would end up in the log name and before the backslash added to DataDir.
         EXPECT_EQ(r.Log, "run.log");
         EXPECT_EQ(r.DataDir, "data\\");
       }},
      // A CR that is not part of a line end belongs to the value.
      {"Log a\rb\n", [](const RunState& r) { EXPECT_EQ(r.Log, "a\rb"); }},
      {std::string("Log x\0y\nShift 8\n", 16),  // a zero byte ends the text of its line
       [](const RunState& r) {
         // The row gives its length, 16, because a string built from the literal alone would end
         // at the zero byte. The "y" after that byte is lost, but the next line is read as usual.
         EXPECT_EQ(r.Log, "x");
         EXPECT_EQ(r.Shift, 8);
       }},
  };
  for (const SettingRow& row : rows) {
    SCOPED_TRACE(row.text);
    // A new reader for each row, so no setting carries over. Every row must also be free of error
    // text and raised failures, including those whose value is refused or whose line is ignored.
    Read r(row.text);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(r.errors, "");
    row.check(r.run);
  }
}

TEST(ReadConfig, AMessageBaseThatDoesNotReadStopsTheRun) {
  // All three lines are reported, so a bad message base does not end the reading at once. The run
  // is stopped through configWrong instead, unlike a malformed Area statement, which raises a
  // failure on the spot.
  Read r("MsgBase TAG SQUISH /x\nMsgBase TAG\nMsgBases hpt /etc/hpt\n");
  EXPECT_TRUE(r.run.MsgBase.empty());
  EXPECT_TRUE(r.run.MsgBases.empty());
  EXPECT_EQ(r.errors,
            "Linktrail: line 1: MsgBase TAG: unknown message base format \"SQUISH\" (JAM or MSG); "
            "nothing was done\n"
            "Linktrail: line 2: MsgBase needs an echo tag, a format (JAM or MSG) and a path; "
            "nothing was done\n"
            "Linktrail: line 3: MsgBases: unknown tosser \"hpt\" (crashmail); nothing was done\n");
  EXPECT_TRUE(r.run.configWrong);
}

TEST(ReadConfig, InvalidAddressIsReportedKeepsTheSettingAndMakesTheConfigurationWrong) {
  // The first address is good and has to survive the three bad ones. The message repeats the value
  // as read: blanks before it are dropped, the one after "bad one" is kept.
  Read r("Address 460/12\nAddress 2:460\nAddress   bad one \nAddress 5020\n");
  EXPECT_EQ(r.run.Address, (NodeAddress{460, 12}));
  EXPECT_EQ(r.errors, "Invalid address 2:460\nInvalid address bad one \nInvalid address 5020\n");
  EXPECT_TRUE(r.run.configWrong);
}

TEST(ReadConfig, AddressesAsTheNetworkWritesThem) {
  // Zone, point and domain may each be present or not, and none of them is kept:
  // "21:1/100.0@fsxnet" gives net 1 and node 100.
  const std::pair<const char*, NodeAddress> rows[] = {
      {"5020/1", {5020, 1}},           {"2:5020/1", {5020, 1}},
      {"2:5020/1.7", {5020, 1}},       {"2:5020/1.7@fidonet", {5020, 1}},
      {"2:5020/1@fidonet", {5020, 1}}, {"5020/1@fidonet", {5020, 1}},
      {"21:1/100.0@fsxnet", {1, 100}},
  };
  for (const auto& [text, address] : rows) {
    SCOPED_TRACE(text);
    // The same text is used as the Address setting and as the fourth word of an Area statement,
    // since both places have to accept the same forms.
    Read r(std::string("Address ") + text + "\nArea TAG 14 " + text + "\n");
    EXPECT_EQ(r.errors, "");
    EXPECT_FALSE(r.run.configWrong);
    EXPECT_EQ(r.run.Address, address);
    ASSERT_NE(area(r, "TAG"), nullptr);
    EXPECT_EQ((NodeAddress{area(r, "TAG")->ownNet, area(r, "TAG")->ownNode}), address);
  }
}

TEST(ReadConfig, AnInvalidAddressDoesNotEndTheReading) {
  // "1/" has a net but no node. The whole value is refused, so the address stays 0/0 and does not
  // become 1/0.
  Read r("Address 1/\nShift 9\n");
  EXPECT_EQ(r.errors, "Invalid address 1/\n");
  EXPECT_EQ(r.run.Shift, 9);
  EXPECT_EQ(r.run.Address, (NodeAddress{0, 0}));
}

TEST(ReadConfig, FirstAreaStatementForAKeyWins) {
  // The three tags differ only in case and share the key TAG. The later lines are dropped whole:
  // neither the 30 nor the address 1/2 reaches the area made by the first line.
  Read r("Area tag 14\nAREA TAG 30 1/2\narea Tag 40\n");
  ASSERT_EQ(r.run.AreaTable.size(), 1u);
  const Area* a = area(r, "TAG");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->keepDays, 14);
  EXPECT_EQ(a->ownNet, 0);
}

TEST(ReadConfig, AreaTakesTheAddressSettingOfItsLine) {
  // An area takes its address while its own line is being read, and a later Address line does not
  // reach back to it. EARLY therefore stays at 0/0, LATE gets 460/12, and OWN names its own
  // address, which comes before the setting. The order of lines in a configuration matters.
  Read r("Area EARLY 14\nAddress 460/12\nArea LATE 14\nArea OWN 14 5020/1\n");
  EXPECT_EQ(area(r, "EARLY")->ownNet, 0);
  EXPECT_EQ(area(r, "EARLY")->ownNode, 0);
  EXPECT_EQ(area(r, "LATE")->ownNet, 460);
  EXPECT_EQ(area(r, "LATE")->ownNode, 12);
  EXPECT_EQ(area(r, "OWN")->ownNet, 5020);
  EXPECT_EQ(area(r, "OWN")->ownNode, 1);
}

TEST(ReadConfig, AreaKeyAndFileTag) {
  // "Areafix-like" counts as Area because only its first letters are compared, and the whole word
  // is then passed over. The tag is the second word, here a lowercase x between two bytes outside
  // a to z.
  Read r("Area fido/net.chat 10\nAreafix-like \xe0x\xfc 5\n");
  const Area* chat = area(r, "FIDO/NET.CHAT");
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->tag, "FIDO.NET.CHAT");
  EXPECT_EQ(chat->keepDays, 10);
  // Only a to z are turned into capitals; other bytes stay.
  const Area* other = area(r, "\xe0X\xfc");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->tag, "\xe0X\xfc");
}

TEST(ReadConfig, MalformedAreaStopsTheReading) {
  // The tabs make the second line a single word, which raises the failure. GOOD was stored before
  // it and stays, while the Log line after it is not reached.
  Read r("Area GOOD 10\nArea\tTAG\t14\nLog never\n");
  EXPECT_EQ(r.failure, "Incorrect line: \"Area\tTAG\t14\"");
  EXPECT_NE(area(r, "GOOD"), nullptr);
  EXPECT_EQ(r.run.Log, "");
}

TEST(ReadConfig, FourthWordMustBeAnAddress) {
  // A semicolon starts a comment in the first column only. Here it is the fourth word, and as it
  // is no address the line is refused.
  Read r("Area TAG 14 ; old\r\n");
  EXPECT_EQ(r.failure, "Incorrect line: \"Area TAG 14 ; old\"");
}

TEST(ReadConfig, BlankBeforeACommentMarkMatchesNoKeyword) {
  // Not a comment: the line is ignored because it begins with a blank, so
  // an Area statement after the blank is not read either.
  Read r(" ;x\n Area TAG 14 bad\n");
  // "bad" is no address, so reading the second line as a statement would have raised a failure.
  // The empty text shows that it was skipped.
  EXPECT_EQ(r.failure, "");
  EXPECT_EQ(r.run.AreaTable.size(), 0u);
}

TEST(ReadConfig, LongLinesAreReadInPiecesOf1023Characters) {
  // A statement line of 1100 characters: its last 77 characters are read as
  // a line of their own, here a Shift statement.
  const std::string first = "Log " + std::string(1019, 'a');
  const std::string second = "Shift 7" + std::string(70, ' ');
  ASSERT_EQ((first + second).size(), 1100u);
  Read r(first + second + "\n");
  EXPECT_EQ(r.run.Log, std::string(1019, 'a'));
  EXPECT_EQ(r.run.Shift, 7);
}

TEST(ReadConfig, LongCommentContinuesAsALine) {
  // 1 + 1022 = 1023 characters fill the first piece. The comment mark covers that piece alone, so
  // what follows it on the same line takes effect as a setting.
  Read r(";" + std::string(1022, 'x') + "Shift 6\n");
  EXPECT_EQ(r.run.Shift, 6);
}

TEST(ReadConfig, CrLfCountsAsOneCharacterOfAPiece) {
  // 1022 characters and CR LF fit one piece, as text mode reads them, so no
  // CR is left on the value and no empty piece follows.
  const std::string log = "Log " + std::string(1018, 'b');
  // 4 + 1018 = 1022 characters, and the CR LF counts as one more, which makes 1023. Counted as two
  // it would come to 1024 and be split between two pieces.
  Read r(log + "\r\nShift 5\r\n");
  EXPECT_EQ(r.run.Log, std::string(1018, 'b'));
  EXPECT_EQ(r.run.Shift, 5);
}

}  // namespace
}  // namespace linktrail
