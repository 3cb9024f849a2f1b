// The system's national date and time format in the log header: OS/2 reads
// PM_National from its profiles, Win32 the Intl settings; POSIX keeps none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "e2e.h"

namespace linktrail::e2e {
namespace {

// Win32 keeps the settings in the registry of the prefix; the other tests
// expect the ones the prefix was made with (day.month.year, 24-hour clock).
std::string intlRegistry(const char* iDate, const char* sDate, const char* iTime,
                         const char* sTime) {
  return std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\International]\r\n") +
         "\"iDate\"=\"" + iDate + "\"\r\n\"sDate\"=\"" + sDate + "\"\r\n\"iTime\"=\"" + iTime +
         "\"\r\n\"sTime\"=\"" + sTime + "\"\r\n\"s1159\"=\"AM\"\r\n\"s2359\"=\"PM\"\r\n";
}

// Year/month/day with "/", a 12-hour clock with "." between its numbers, for
// the time of one test.
class TwelveHourSettings {
 public:
  explicit TwelveHourSettings(const Scratch& s) : s_(s) {
    if (build() == "os2") {
      const char* old = std::getenv("USER_INI");
      oldProfile_ = old != nullptr ? old : "";
      s.write("OS2.INI", "[PM_National]\niDate=2\nsDate=/\niTime=0\nsTime=.\ns1159=AM\ns2359=PM\n");
      ::setenv("USER_INI", s.path("OS2.INI").c_str(), 1);
    } else if (build() == "win32") {
      importRegistry(intlRegistry("2", "/", "0", "."));
    }
  }
  ~TwelveHourSettings() {
    if (build() == "os2") ::setenv("USER_INI", oldProfile_.c_str(), 1);
    if (build() == "win32") importRegistry(intlRegistry("1", ".", "1", ":"));
  }
  TwelveHourSettings(const TwelveHourSettings&) = delete;
  TwelveHourSettings& operator=(const TwelveHourSettings&) = delete;

 private:
  void importRegistry(const std::string& text) const {
    s_.write("intl.reg", text);
    EXPECT_EQ(Scratch::finish(s_.start({"regedit", "/S", "intl.reg"})), 0);
  }

  const Scratch& s_;
  std::string oldProfile_;
};

TEST(National, LogHeaderInTheSystemsFormat) {
  if (build() == "posix") GTEST_SKIP() << "POSIX keeps no national settings";
  Scratch s;
  TwelveHourSettings settings(s);
  s.write("t.cfg", "Log run.log\n");
  ASSERT_EQ(s.run({"-n", "-c", "t.cfg"}).status, 0);
  const std::string log = s.read("run.log");
  static const std::regex kHeader(
      R"(--- \d{4}/(0[1-9]|1[0-2])/\d\d  (0[1-9]|1[0-2])\.[0-5]\d\.[0-5]\d (AM|PM) ---)");
  EXPECT_TRUE(std::regex_search(log, kHeader)) << log;
  EXPECT_EQ(maskDates(log), log);  // not the default format
}

}  // namespace
}  // namespace linktrail::e2e
