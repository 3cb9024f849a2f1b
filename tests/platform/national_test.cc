// The national date and time settings as each system keeps them (OS/2: the
// PM_National application of the profiles; Win32: the Intl section; POSIX
// has none), and the date-and-time text made from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/date_time.h"
#include "platform/host.h"
#include "support/temp_dir.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace linktrail::platform {
namespace {

// National clears these six keys at the start of a test, so a key that a test sets has to be
// listed here to be put back on Win32.
const char* const kKeys[] = {"iDate", "sDate", "iTime", "sTime", "s1159", "s2359"};

// Sets the system's national settings for one test and puts back what was
// there before. A missing value leaves the key out.
class National {
 public:
  National() {
#if defined(_WIN32)
    for (const char* key : kKeys) {
      char value[64];
      ::GetProfileStringA("Intl", key, "\x01", value, sizeof value);
      // The default "\x01" tells a missing key from one set to empty text. A missing key stays out
      // of before_, and the destructor then deletes it.
      if (std::string(value) != "\x01") before_[key] = value;
    }
#else
    ::setenv("USER_INI", scratch_.name("OS2.INI").c_str(), 1);
    ::setenv("SYSTEM_INI", scratch_.name("OS2SYS.INI").c_str(), 1);
#endif
    // Every test starts from the defaults, whatever the machine has set; outside Win32 these calls
    // also write both profile files.
    for (const char* key : kKeys) set(key, std::nullopt);
  }
  // On Win32 a null value deletes the key, which restores a key that was missing before.
  ~National() {
#if defined(_WIN32)
    for (const char* key : kKeys) {
      const auto old = before_.find(key);
      ::WriteProfileStringA("Intl", key, old != before_.end() ? old->second.c_str() : nullptr);
    }
#else
    ::unsetenv("USER_INI");
    ::unsetenv("SYSTEM_INI");
#endif
  }
  // A copy would restore the same system-wide settings a second time, perhaps in the middle of
  // another test.
  National(const National&) = delete;
  National& operator=(const National&) = delete;

  // An empty value keeps the key with nothing after "=", while nullopt removes it. The
  // systemProfile flag matters only for the profile files.
  void set(const std::string& key, std::optional<std::string> value, bool systemProfile = false) {
#if defined(_WIN32)
    static_cast<void>(systemProfile);
    ::WriteProfileStringA("Intl", key.c_str(), value ? value->c_str() : nullptr);
#else
    auto& profile = systemProfile ? system_ : user_;
    if (value)
      profile[key] = *value;
    else
      profile.erase(key);
    // Both files are written whole from the maps, so earlier settings survive each call.
    write("OS2.INI", user_);
    write("OS2SYS.INI", system_);
#endif
  }

 private:
#if defined(_WIN32)
  std::map<std::string, std::string> before_;
#else
  void write(const std::string& file, const std::map<std::string, std::string>& values) {
    // The sections around PM_National are decoys. A reader that ignored section names could take
    // iDate=3, and one that matched only the start of a name could take iTime=0 from PM_NationalX.
    std::string text = "[Other]\niDate=3\n[PM_National]\n";
    for (const auto& [key, value] : values) text += key + "=" + value + "\n";
    scratch_.write(file, text + "[PM_NationalX]\niTime=0\n");
  }
  test::TempDir scratch_;
  std::map<std::string, std::string> user_;
  std::map<std::string, std::string> system_;
#endif
};

bool settable() {
  return std::string(build()) != "posix";
}

std::string fields(const NationalFormat& f) {
  return std::to_string(f.iDate) + "|" + f.sDate + "|" + std::to_string(f.iTime) + "|" + f.sTime +
         "|" + f.s1159 + "|" + f.s2359;
}

// Hour 14 tells the two clocks apart, day 21 cannot pass for a month, and minute 5 and second 9
// show the leading zeros.
const LocalTime kMoment{2003, 12, 21, 14, 5, 9};

TEST(NationalFormat, DefaultsWhenTheSystemHasNone) {
  National national;
  EXPECT_EQ(fields(nationalFormat()), "1|.|1|:|am|pm");
  EXPECT_EQ(formatDateTime(kMoment, nationalFormat()), "21.12.2003  14:05:09");
}

TEST(NationalFormat, TwelveHourClockFromTheSystem) {
  if (!settable()) GTEST_SKIP() << "this system keeps no national settings";
  National national;
  national.set("iDate", "0");
  national.set("sDate", "/");
  national.set("iTime", "0");
  national.set("s1159", "AM");
  national.set("s2359", "PM");
  const NationalFormat format = nationalFormat();
  EXPECT_EQ(fields(format), "0|/|0|:|AM|PM");
  EXPECT_EQ(formatDateTime(kMoment, format), "12/21/2003  02:05:09 PM");
  // The two ends of the twelve-hour clock: hours 0 and 12 both read 12, and only the AM or PM text
  // differs.
  EXPECT_EQ(formatDateTime({2003, 12, 21, 0, 30, 0}, format), "12/21/2003  12:30:00 AM");
  EXPECT_EQ(formatDateTime({2003, 12, 21, 12, 30, 0}, format), "12/21/2003  12:30:00 PM");
}

TEST(NationalFormat, EachDateOrderFromTheSystem) {
  if (!settable()) GTEST_SKIP() << "this system keeps no national settings";
  National national;
  national.set("sDate", "-");
  // The value 3 puts the day before the month after the year; 7, which names no order, falls back
  // to the day-first order of 1.
  const struct {
    const char* iDate;
    const char* text;
  } cases[] = {
      {"0", "12-21-2003  14:05:09"}, {"1", "21-12-2003  14:05:09"}, {"2", "2003-12-21  14:05:09"},
      {"3", "2003-21-12  14:05:09"}, {"7", "21-12-2003  14:05:09"},
  };
  for (const auto& c : cases) {
    national.set("iDate", c.iDate);
    EXPECT_EQ(formatDateTime(kMoment, nationalFormat()), c.text) << c.iDate;
  }
}

TEST(NationalFormat, EmptySeparators) {
  if (!settable()) GTEST_SKIP() << "this system keeps no national settings";
  National national;
  national.set("sDate", "");
  national.set("sTime", "");
  // Win32 puts the defaults in place of empty separators; OS/2 takes them as set.
  EXPECT_EQ(formatDateTime(kMoment, nationalFormat()),
            std::string(build()) == "win32" ? "21.12.2003  14:05:09" : "21122003  140509");
}

TEST(NationalFormat, LongTextsAreCutToTheirBuffers) {
  if (!settable()) GTEST_SKIP() << "this system keeps no national settings";
  National national;
  national.set("sDate", "-.-.");
  national.set("sTime", "::::");
  national.set("iTime", "0");
  national.set("s1159", "morning");
  national.set("s2359", "evening");
  // Separators keep two characters and the half-day texts three, so "-.-." becomes "-." and
  // "morning" becomes "mor".
  EXPECT_EQ(fields(nationalFormat()), "1|-.|0|::|mor|eve");
}

TEST(NationalFormat, UserProfileComesBeforeTheSystemProfile) {
  if (std::string(build()) != "os2") GTEST_SKIP() << "OS/2 keeps two profiles";
  National national;
  // iDate is set only in the system profile and still counts; sDate is in both, and the user's "-"
  // wins over "/".
  national.set("iDate", "2", true);
  national.set("sDate", "/", true);
  national.set("sDate", "-");
  EXPECT_EQ(formatDateTime(kMoment, nationalFormat()), "2003-12-21  14:05:09");
}

TEST(DateTimeText, IsTheClockInTheNationalFormat) {
  National national;
  if (settable()) {
    national.set("iDate", "2");
    national.set("sDate", "/");
  }
  for (int attempt = 0; attempt < 10; ++attempt) {
    const LocalTime before = localTime();
    const std::string text = dateTimeText();
    const LocalTime after = localTime();
    // The text is compared only if the clock reads the same before and after it was made. The
    // minute is checked too, because 14:05:09 and 14:06:09 share their second.
    if (before.second != after.second || before.minute != after.minute) continue;
    EXPECT_EQ(text, formatDateTime(before, nationalFormat()));
    // Ten characters of date, two blanks and eight of time, as the iTime key stays unset and no
    // half-day text follows.
    EXPECT_EQ(text.size(), 20u) << text;
    // With the year first the separator is at index 4, as in "2003/"; with the default day first
    // it is at index 2, as in "21.".
    EXPECT_EQ(text[settable() ? 4 : 2], settable() ? '/' : '.') << text;
    return;
  }
  FAIL() << "the clock moved on every attempt";
}

}  // namespace
}  // namespace linktrail::platform
