// Str and DosStr: the raising rules of concatenation and assignment, and the
// path operations addSlash, fullPath and replaceExtension.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/ox_except.h"
#include "lib/path.h"
#include "lib/str.h"

namespace linktrail {
namespace {

// Runs the operation and returns the code of the oxExcStr it raises, or -100 when it raises
// nothing, a value that matches no code expected here. The parameter is a plain function pointer,
// so a lambda passed in cannot capture anything. Exceptions of other types pass through to the
// test.
int32_t codeOf(void (*operation)()) {
  try {
    operation();
  } catch (oxExcStr& failure) {
    return failure.errorCode();
  }
  return -100;
}

TEST(Str, NullConcatenationRaisesCodeOneAndKeepsTheTarget) {
  Str s("abc");
  try {
    s += nullptr;
    FAIL() << "no failure raised";
  } catch (oxExcStr& failure) {
    EXPECT_EQ(failure.errorCode(), nullPointer);
    EXPECT_STREQ(failure.message(), "oxExcStr: Null pointer");
  }
  EXPECT_STREQ(s.c_str(), "abc");

  // A default Str holds a null pointer rather than an empty text, and appending to it raises even
  // when the added text is valid. The failed append must leave it null.
  Str empty;
  EXPECT_EQ(empty.data(), nullptr);
  EXPECT_THROW(empty += "x", oxExcStr);
  EXPECT_EQ(empty.data(), nullptr);

  // The operators are checked with null on either side. The cast discards the result, since what
  // counts is the code raised.
  EXPECT_EQ(codeOf([] { static_cast<void>(Str("a") + nullptr); }), 1);
  EXPECT_EQ(codeOf([] { static_cast<void>(Str() + "a"); }), 1);
}

TEST(Str, ConcatenationAndAssignment) {
  Str s("ab");
  s += "cd";
  EXPECT_STREQ(s.c_str(), "abcd");
  const Str joined = s + "ef";
  EXPECT_STREQ(joined.c_str(), "abcdef");
  EXPECT_STREQ(s.c_str(), "abcd");
  Str fromEmpty("");
  fromEmpty += "x";  // an empty text is not a null one
  EXPECT_STREQ(fromEmpty.c_str(), "x");

  // After this, data() tells a null string from an empty one, while c_str() still gives a readable
  // "".
  s = nullptr;  // a null text makes the string empty
  EXPECT_EQ(s.data(), nullptr);
  EXPECT_TRUE(s.empty());
  EXPECT_STREQ(s.c_str(), "");

  Str a("one");
  Str b(a);
  b += "two";
  EXPECT_STREQ(a.c_str(), "one");
  const Str& same = a;
  a = same;
  EXPECT_STREQ(a.c_str(), "one");
  // The argument points into the buffer being replaced, so the assignment must not release or
  // overwrite that buffer before the text is taken from it.
  a = a.data();  // assigning its own text
  EXPECT_STREQ(a.c_str(), "one");
  EXPECT_EQ(b.length(), 6u);
}

// A separator is added unless the path is empty or already ends in a backslash, a slash or a
// colon. "C:" stays as it is because "C:\" would mean the root of the drive instead of its current
// directory.
TEST(DosStr, AddSlash) {
  const char* rows[][2] = {
      {"C:", "C:"}, {"data\\", "data\\"}, {"data", "data\\"},         {"", ""},
      {"a/", "a/"}, {"\\", "\\"},         {"C:\\FIDO", "C:\\FIDO\\"},
  };
  for (const auto& row : rows) {
    DosStr path(row[0]);
    EXPECT_STREQ(path.addSlash().c_str(), row[1]) << row[0];
  }
  DosStr null;
  EXPECT_EQ(null.addSlash().data(), nullptr);
}

TEST(DosStr, FullPathIsAbsoluteFromTheCurrentDirectory) {
  DosStr relative("a\\b");
  relative.fullPath();
  // On POSIX, std::filesystem takes a backslash for an ordinary character, so this equality also
  // needs the backslash of "a\b" to have become a slash there.
  EXPECT_EQ(std::filesystem::path(relative.c_str()), std::filesystem::current_path() / "a" / "b");
  DosStr again(relative.c_str());
  EXPECT_STREQ(again.fullPath().c_str(), relative.c_str());  // absolute already
  DosStr empty;
  EXPECT_EQ(empty.fullPath().data(), nullptr);
}

// The extension starts at the last dot after the last backslash, slash or colon, so in
// "LOG.DIR\TOOL" the dot belongs to the directory and ".cfg" is appended. A new extension may
// bring its own dot, which is not doubled. ".profile" counts as all extension and becomes ".cfg",
// and an empty extension still leaves the dot, as in "TOOL.".
TEST(ReplaceExtension, Cases) {
  const char* rows[][3] = {
      {"D:\\FIDO\\TOOL.EXE", "cfg", "D:\\FIDO\\TOOL.cfg"},
      {"TOOL", "cfg", "TOOL.cfg"},
      {"A.B.EXE", "cfg", "A.B.cfg"},
      {"LOG.DIR\\TOOL", "cfg", "LOG.DIR\\TOOL.cfg"},
      {"/usr/local/bin/linktrail", "cfg", "/usr/local/bin/linktrail.cfg"},
      {"./build.d/linktrail", "cfg", "./build.d/linktrail.cfg"},
      {"dir.x/a.b\\c", "cfg", "dir.x/a.b\\c.cfg"},
      {"C:\\NODE\\TOOL.EXE", ".bak", "C:\\NODE\\TOOL.bak"},
      {"links.cfg", "$$$", "links.$$$"},
      {"D:TOOL.EXE", "cfg", "D:TOOL.cfg"},
      {"D:", "cfg", "D:.cfg"},
      {"dir\\", "cfg", "dir\\.cfg"},
      {".profile", "cfg", ".cfg"},
      {"TOOL.", "cfg", "TOOL.cfg"},
      {"TOOL.EXE", "", "TOOL."},
      {"", "cfg", ".cfg"},
  };
  for (const auto& row : rows) {
    // The free function and the DosStr method must agree on each row.
    EXPECT_EQ(replaceExtension(row[0], row[1]), row[2]) << row[0] << " + " << row[1];
    DosStr path(row[0]);
    EXPECT_STREQ(path.replaceExtension(row[1]).c_str(), row[2]) << row[0] << " + " << row[1];
  }
}

// Null means no change at all, unlike the empty extension, which removes the old one and keeps the
// dot.
TEST(ReplaceExtension, NullExtensionLeavesThePath) {
  EXPECT_EQ(replaceExtension("A.EXE", nullptr), "A.EXE");
  DosStr path("A.EXE");
  EXPECT_STREQ(path.replaceExtension(nullptr).c_str(), "A.EXE");
}

TEST(ReplaceExtension, LongPathsAreNotCut) {
  // The path has 300 + 1 + 300 + 4 = 605 characters, and the result must be just as long.
  const std::string longName = std::string(300, 'd') + "\\" + std::string(300, 'n') + ".exe";
  EXPECT_EQ(replaceExtension(longName, "cfg"),
            std::string(300, 'd') + "\\" + std::string(300, 'n') + ".cfg");
}

// One separator of either kind is removed, except where it is the root itself: "C:\" and "\" keep
// theirs because without it they would name another place.
TEST(PathStrings, WithoutTrailingSeparator) {
  const char* rows[][2] = {
      {"DATA\\", "DATA"}, {"C:\\FIDO/", "C:\\FIDO"}, {"C:\\", "C:\\"}, {"\\", "\\"}, {"in", "in"},
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(withoutTrailingSeparator(row[0]), row[1]) << row[0];
}

// The result ends in a separator, so a file name can be appended directly. A bare name or an empty
// path gives the current directory as ".\", and a path that already ends in a separator comes back
// whole.
TEST(PathStrings, DirectoryOf) {
  const char* rows[][2] = {
      {"t.cfg", ".\\"},
      {"etc\\t.cfg", "etc\\"},
      {"/etc/linktrail/t.cfg", "/etc/linktrail/"},
      {"C:\\FIDO\\", "C:\\FIDO\\"},
      {"", ".\\"},
  };
  for (const auto& row : rows) EXPECT_EQ(directoryOf(row[0]), row[1]) << row[0];
}

}  // namespace
}  // namespace linktrail
