// The Area statement: its faults, its words and fields, and the three ways
// the program meets it (read, recognised by the rewrite, composed by the
// auto-creation), which must agree on the area a line names.
#include "run/area_statement.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/file_names.h"
#include "run/text_failure.h"
#include "support/captured.h"

namespace linktrail {
namespace {

// parseAreaStatement on its own.
struct Statement {
  RunState run;
  Area area;
  std::string key;
  std::string failure;
};

// Each call starts from a fresh RunState, so nothing carries over between statements. A raised
// TextFailure ends up as the failure text, and the area then keeps its initial values; an empty
// failure means the statement was read.
Statement parse(const char* line, NodeAddress address = {}, int32_t defaultDays = 30) {
  Statement s;
  s.run.Address = address;
  s.run.Default = defaultDays;
  try {
    s.area = parseAreaStatement(s.run, line, &s.key);
  } catch (const TextFailure& failure) {
    s.failure = failure.text;
    EXPECT_STREQ(failure.what(), failure.text.c_str());  // a std::exception of the same text
  }
  return s;
}

TEST(AreaStatement, FaultsAllRaiseIncorrectLine) {
  // Each row holds a line and the exact text it raises. The message quotes the line without its LF
  // or CR LF but with its blanks: "Area TAG   \r\n" is quoted as "Area TAG   ".
  const char* bad[][2] = {
      {"", "Incorrect line: \"\""},
      {"   \n", "Incorrect line: \"   \""},
      {"Area", "Incorrect line: \"Area\""},
      {"Area TAG\n", "Incorrect line: \"Area TAG\""},
      {"Area TAG   \r\n", "Incorrect line: \"Area TAG   \""},
      {"Area TAG 14 ; old", "Incorrect line: \"Area TAG 14 ; old\""},
      {"Area TAG 14 460", "Incorrect line: \"Area TAG 14 460\""},
      {"Area TAG 14 460/", "Incorrect line: \"Area TAG 14 460/\""},
      {"Area TAG 14 2:460", "Incorrect line: \"Area TAG 14 2:460\""},
      {"Area TAG 14 2:/12", "Incorrect line: \"Area TAG 14 2:/12\""},
      {"Area\tTAG\t14", "Incorrect line: \"Area\tTAG\t14\""},
  };
  for (const auto& row : bad) EXPECT_EQ(parse(row[0]).failure, row[1]) << row[0];
}

TEST(AreaStatement, WordsAndTheirFields) {
  // The fourth word, 460/12.5, wins over the setting 5020/1 and loses its point; the words after
  // it are ignored. The key keeps the slash, while the tag has a dot in its place.
  Statement s = parse("AREA  fido/test   -3   460/12.5 anything else\n", {5020, 1});
  EXPECT_EQ(s.failure, "");
  EXPECT_EQ(s.key, "FIDO/TEST");
  EXPECT_EQ(s.area.tag, "FIDO.TEST");
  EXPECT_EQ(s.area.keepDays, -3);  // taken as converted, no range check
  EXPECT_EQ(s.area.ownNet, 460);
  EXPECT_EQ(s.area.ownNode, 12);
  EXPECT_TRUE(s.area.records.empty());
  EXPECT_FALSE(s.area.loaded);
  EXPECT_FALSE(s.area.changed);
}

TEST(AreaStatement, WithoutAddressTakesTheSetting) {
  Statement s = parse("Area R50.SYSOP x7", {5020, 1});
  EXPECT_EQ(s.area.keepDays, 0);  // a non-number gives 0
  EXPECT_EQ(s.area.ownNet, 5020);
  EXPECT_EQ(s.area.ownNode, 1);
}

TEST(AreaStatement, TabIsPartOfAWord) {
  // A tab does not separate words, so "A\tB" is the second word and 9 the third. For the same
  // reason "Area\tTAG\t14" in the fault table is a single word.
  Statement s = parse("Area A\tB 9");
  EXPECT_EQ(s.key, "A\tB");
  EXPECT_EQ(s.area.keepDays, 9);
}

TEST(AreaKey, CapitalsOfAToZOnly) {
  // The hex escape ends before the z, which is no hex digit, so this is byte e0 followed by a
  // letter. The byte stays and the z becomes Z.
  EXPECT_EQ(areaKey("fido/Net.chat-\xe0z"), "FIDO/NET.CHAT-\xe0Z");
  EXPECT_EQ(fileTag("FIDO/NET/CHAT"), "FIDO.NET.CHAT");
}

TEST(AreaStatement, ReadRecognisedAndComposedAlike) {
  for (const std::string tag : {"fido.test", "R50/SYSOP", "A-B_C", "\xe0z"}) {
    SCOPED_TRACE(tag);
    std::string composed;
    ASSERT_TRUE(composeAreaStatement(tag, 14, &composed));
    const Statement read = parse(composed.c_str());
    EXPECT_EQ(read.failure, "");
    EXPECT_EQ(read.key, areaKey(tag));
    EXPECT_EQ(read.area.keepDays, 14);
    EXPECT_EQ(statementAreaKey(composed.c_str()), read.key);

    // The AREA line appended to the configuration names the same area.
    FILE* file = test::scratchStream();
    ASSERT_NE(file, nullptr);
    writeAreaLine(file, read.key, 30);
    // A stream that was just written has to be repositioned before it is read, and the line is
    // read back from the start.
    std::rewind(file);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
    std::fclose(file);
    EXPECT_TRUE(isAreaStatement(line));
    EXPECT_EQ(statementAreaKey(line), read.key);
    // The 30 passed to writeAreaLine comes back, not the 14 of the composed statement.
    EXPECT_EQ(parse(line).area.keepDays, 30);
  }
}

TEST(AreaStatement, ATagTooLongForTheStatementIsRefused) {
  std::string statement;
  // "Area " takes 5 characters and " 30" takes 3, so 119 + 8 = 127 still fits. One more character
  // in the tag makes 128, which is refused.
  EXPECT_TRUE(composeAreaStatement(std::string(119, 'A'), 30, &statement));  // 127 characters
  EXPECT_EQ(statement.size(), 127u);
  EXPECT_FALSE(composeAreaStatement(std::string(120, 'A'), 30, &statement));
}

}  // namespace
}  // namespace linktrail
