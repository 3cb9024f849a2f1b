// Routes from the node's JAM bases, read by the programs after the packets:
// the records and their days, the areas the bases add, the high-water marks
// that make the next run read only new messages, and the bases left exactly
// as they were. Console, error stream, files and exit status byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/expected_files.h"
#include "support/jam_builder.h"
#include "support/msg_builder.h"

namespace linktrail::e2e {
namespace {

using test::base;
using test::JamImage;
using test::JamMessage;

constexpr uint32_t kDayOf1970 = 2440587;

// Noon of a day, in the seconds JAM keeps (local time read as UTC).
uint32_t noonOf(uint32_t day) {
  return (day - kDayOf1970) * 86400 + 43200;
}

JamMessage echo(const std::string& path, uint32_t processed) {
  JamMessage m;
  m.paths = {path};
  m.dateProcessed = processed;
  return m;
}

void writeBase(const Scratch& s, const std::string& stem, const JamImage& image) {
  s.write(stem + ".jhr", image.jhr);
  s.write(stem + ".jdx", image.jdx);
  s.write(stem + ".jdt", image.jdt);
  s.write(stem + ".jlr", "");
}

const char kConfig[] =
    "Log run.log\nPktPath in\nDataDir data\nAddress 2:5020/100\nArea KNOWN 30\n"
    "MsgBase KNOWN JAM bases/known\nMsgBase new.one JAM bases/new\n"
    "MsgBase EMPTY JAM bases/never\n";

TEST(MsgBase, JamBasesGiveRoutesOnTheDaysTheyCame) {
  Scratch s;
  const uint32_t day = today();
  s.write("t.cfg", lines(kConfig));
  s.makeDir("in");
  s.makeDir("data");
  s.makeDir("bases");
  JamMessage deleted = echo("5020/7", noonOf(day));
  deleted.attribute |= test::kJamRemoved;
  JamMessage netmail = echo("5020/8", noonOf(day));
  netmail.attribute = test::kJamNetmail;
  // crashmail has appended this node to the PATH already; a date after today
  // is a clock that was wrong.
  const std::vector<JamMessage> known = {echo("5020/2 1 100", noonOf(day - 5)), deleted, netmail,
                                         echo("5020/3 100", noonOf(day + 10))};
  writeBase(s, "bases/known", test::jamBase(known));
  writeBase(s, "bases/new", test::jamBase({echo("5030/1 5020/100", noonOf(day - 400))}));
  const std::filesystem::path jhr = std::filesystem::path(s.path()) / "bases" / "known.jhr";
  const auto written = std::filesystem::last_write_time(jhr);

  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, lines("Scan  pkt files: \nScan  msg bases: ...\nSave  ptb files: ..\n"));
  EXPECT_EQ(s.read("data/KNOWN.ptb"), base({{5020, 1, 5020, 2, day - 5},
                                            {5020, 100, 5020, 1, day - 5},
                                            {5020, 100, 5020, 3, day}}));
  EXPECT_EQ(s.read("data/NEW.ONE.ptb"), base({{5020, 100, 5030, 1, day - 400}}));
  EXPECT_EQ(maskDates(s.read("t.cfg")),
            lines(std::string(kConfig) + "; Autoadded at  <now>\n"
                                         "AREA  NEW.ONE                         30\n"));
  // Read only: every byte and the time of the bases as they were.
  EXPECT_EQ(s.read("bases/known.jhr"), test::jamBase(known).jhr);
  EXPECT_EQ(std::filesystem::last_write_time(jhr), written);
  EXPECT_EQ(s.list("bases"),
            (std::vector<std::string>{"known.jdt", "known.jdx", "known.jhr", "known.jlr", "new.jdt",
                                      "new.jdx", "new.jhr", "new.jlr"}));
  const std::string marks = s.read("data/msgbase.hwm");
  EXPECT_EQ(marks.substr(0, 6), "JAM 4 ");
  EXPECT_EQ(s.list("data"), (std::vector<std::string>{"KNOWN.ptb", "LinktrailData.lock",
                                                      "NEW.ONE.ptb", "msgbase.hwm"}));

  // No new mail: nothing read again, nothing written.
  s.write("data/KNOWN.ptb", "");
  const RunResult same = s.run({"-c", "t.cfg"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, lines("Scan  pkt files: \nScan  msg bases: ...\nSave  ptb files: \n"));
  EXPECT_EQ(s.read("data/KNOWN.ptb"), "");
  EXPECT_EQ(s.read("data/msgbase.hwm"), marks);

  // New mail: only the new message is read.
  std::vector<JamMessage> more = known;
  more.push_back(echo("5040/1 5020/100", noonOf(day - 1)));
  writeBase(s, "bases/known", test::jamBase(more));
  const RunResult next = s.run({"-c", "t.cfg"});
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(s.read("data/KNOWN.ptb"), base({{5020, 100, 5040, 1, day - 1}}));
  EXPECT_EQ(s.read("data/msgbase.hwm").substr(0, 6), "JAM 5 ");

  // Removing the marks reads every base from the start again.
  s.write("data/KNOWN.ptb", "");
  std::filesystem::remove(std::filesystem::path(s.path()) / "data" / "msgbase.hwm");
  EXPECT_EQ(s.run({"-c", "t.cfg"}).status, 0);
  EXPECT_EQ(s.read("data/KNOWN.ptb"), base({{5020, 1, 5020, 2, day - 5},
                                            {5020, 100, 5020, 1, day - 5},
                                            {5020, 100, 5020, 3, day},
                                            {5020, 100, 5040, 1, day - 1}}));
}

// crashmail locks byte 0 of the .jhr for each message it stores and gives up
// after ten seconds, losing the message with DUPEMODE KILL: the reader takes
// no lock, so it reads a base whose lock a tosser holds, and never holds one.
TEST(MsgBase, ABaseIsReadWhileTheTosserHoldsItsLock) {
  Scratch s;
  const uint32_t day = today();
  s.write("t.cfg", lines("PktPath in\nDataDir data\nAddress 2:5020/100\n"
                         "MsgBase KNOWN JAM bases/known\n"));
  s.makeDir("in");
  s.makeDir("data");
  s.makeDir("bases");
  writeBase(s, "bases/known", test::jamBase({echo("5020/2 100", noonOf(day))}));
  const std::string jhr = (s.path() / "bases" / "known.jhr").string();
  const int fd = ::open(jhr.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
  const RunResult r = s.run({"-c", "t.cfg"});
  ::close(fd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.read("data/KNOWN.ptb"), base({{5020, 100, 5020, 2, day}}));
}

TEST(MsgBase, AHostileBaseIsNamedWithItsReasonAndTheOthersAreRead) {
  Scratch s;
  const uint32_t day = today();
  s.write("t.cfg", lines(kConfig));
  s.makeDir("in");
  s.makeDir("data");
  s.makeDir("bases");
  JamImage damaged = test::jamBase({echo("5020/2", noonOf(day)), echo("5020/3", noonOf(day))});
  test::setWord32(damaged.jdx, 12, damaged.headerAt[1] + 4);  // into the middle of a header
  writeBase(s, "bases/known", damaged);
  JamImage other = test::jamBase({echo("5030/1", noonOf(day))});
  other.jhr[1] = 'X';
  writeBase(s, "bases/new", other);
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  // The path as the configuration gives it.
  const std::string known = "bases/known";
  const std::string reports =
      "Linktrail: message base " + known +
      ": damaged messages passed over: 1 (message 2: no message header where the index points)\n"
      "Linktrail: cannot read the message base " +
      std::string("bases/new") + ": the .jhr file has no JAM base header\n";
  EXPECT_EQ(r.err, lines(reports));
  EXPECT_EQ(s.read("data/KNOWN.ptb"), base({{5020, 100, 5020, 2, day}}));
  EXPECT_EQ(maskDates(s.read("run.log")),
            lines("--- <now> ---\n" + reports + "    Packets:     0  Messages:     0\n"));
}

TEST(MsgBase, TheCheckNamesEveryBaseItCannotRead) {
  Scratch s;
  s.makeDir("in");
  s.makeDir("data");
  s.makeDir("bases");
  s.makeDir("bases/echo");
  s.write("bases/one.jhr", "");
  s.write("bases/one.jdx", "");
  s.makeDir("bases/one.jdt");
  s.write("prefs",
          "AREA \"ONE\" 2:5020/100 MSG \"bases/echo\"\n"
          "AREA \"SQ\" 2:5020/100 SQUISH \"bases/sq\"\n"
          "AREA \"TWO\" 2:5020/100 MSG \"bases/none\"\n");
  s.write("t.cfg",
          "PktPath in\nDataDir data\nMsgBase ONE JAM bases/one\n"
          "MsgBases crashmail prefs\nMsgBases crashmail nowhere.prefs\n"
          "MsgBase X ZIP y\nAddress 2:5020/1\n");
  const RunResult r = s.run({"-t", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out,
            lines("t.cfg:3: MsgBase ONE JAM \"bases/one.jdt\" is not a regular file\n"
                  "t.cfg:4: prefs:2: area SQ: unknown message base format \"SQUISH\" "
                  "(JAM or MSG are read)\n"
                  "t.cfg:4: area ONE has a message base already; \"bases/echo\" is not read\n"
                  "t.cfg:4: MsgBase TWO MSG \"bases/none\" does not exist\n"
                  "t.cfg:5: MsgBases crashmail \"nowhere.prefs\" cannot be read: " +
                  reason("No such file or directory") +
                  "\n"
                  "t.cfg:6: MsgBase X: unknown message base format \"ZIP\" (JAM or MSG)\n"));
  EXPECT_EQ(r.err, "");
}

std::string msgText(const std::string& path) {
  return "\x01MSGID: 2:5020/9 1\rHi.\r * Origin: x (2:5020/9)\rSEEN-BY: 5020/1 2\r\x01PATH: " +
         path + "\r";
}

// Sets a file's last write to noon of `day`, local time.
void writtenOn(const Scratch& s, const std::string& name, uint32_t day) {
  // Noon of the local day: the offset of the local zone from UTC taken off.
  std::time_t t = static_cast<std::time_t>(noonOf(day));
  std::tm local{};
  localtime_r(&t, &local);
  t -= local.tm_gmtoff;
  const std::filesystem::file_time_type when =
      std::filesystem::file_time_type::clock::now() + std::chrono::seconds(t - std::time(nullptr));
  std::filesystem::last_write_time(s.path() / name, when);
}

TEST(MsgBase, MsgDirectoriesGiveRoutesOnTheDaysTheFilesWereWritten) {
  Scratch s;
  const uint32_t day = today();
  s.write("t.cfg", lines("Log run.log\nPktPath in\nDataDir data\nAddress 2:5020/100\n"
                         "Area ECHO 30\nMsgBase ECHO MSG msg/echo\n"));
  s.makeDir("in");
  s.makeDir("data");
  s.makeDir("msg");
  s.makeDir("msg/echo");
  // crashmail's high-water mark: no PATH, no hop.
  s.write("msg/echo/1.msg", test::msgFile(""));
  s.write("msg/echo/2.msg", test::msgFile(msgText("5020/2 100")));
  s.write("msg/echo/3.msg", test::msgFile(msgText("5030/3 5020/100")));
  s.write("msg/echo/4.msg", test::msgFile(msgText("5040/4 5020/100"), false));  // being written
  s.write("msg/echo/notes.txt", msgText("5050/5"));
  writtenOn(s, "msg/echo/1.msg", day - 20);
  writtenOn(s, "msg/echo/2.msg", day - 20);
  writtenOn(s, "msg/echo/3.msg", day - 10);
  writtenOn(s, "msg/echo/4.msg", day - 5);
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, lines("Scan  pkt files: \nScan  msg bases: .\nSave  ptb files: .\n"));
  EXPECT_EQ(s.read("data/ECHO.ptb"),
            base({{5020, 100, 5020, 2, day - 20}, {5020, 100, 5030, 3, day - 10}}));

  // The file written whole since, and a number used again for a new message:
  // both read; the others not again.
  s.write("data/ECHO.ptb", "");
  s.write("msg/echo/4.msg", test::msgFile(msgText("5040/4 5020/100")));
  std::filesystem::remove(s.path() / "msg/echo/3.msg");
  s.write("msg/echo/3.msg", test::msgFile(msgText("5060/6 5020/100")));
  writtenOn(s, "msg/echo/4.msg", day - 5);
  const RunResult next = s.run({"-c", "t.cfg"});
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(s.read("data/ECHO.ptb"),
            base({{5020, 100, 5040, 4, day - 5}, {5020, 100, 5060, 6, day}}));
}

}  // namespace
}  // namespace linktrail::e2e
