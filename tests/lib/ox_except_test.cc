// The library's exceptions: message texts, the cut at the buffer size, the
// message kept by its object, and copies that build their own.
#include "lib/ox_except.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace linktrail {
namespace {

// A null text shows as "?". An object built from texts has error code -1, and the "code N : " part
// appears for codes of zero and above, so the default object prints "code 0".
TEST(OxExcept, MessagesOfSingleObjects) {
  oxExcept texts("read", nullptr, "x.cfg");
  EXPECT_STREQ(texts.message(), "oxExcept: read - ? - x.cfg");
  oxExcept coded(7);
  EXPECT_STREQ(coded.message(), "oxExcept: code 7 : ? - ? - ?");
  oxExcept plain;
  EXPECT_STREQ(plain.message(), "oxExcept: code 0 : ? - ? - ?");
  // A negative code drops the code part, so -5 reads exactly like three null texts.
  oxExcept negative(-5);
  EXPECT_STREQ(negative.message(), "oxExcept: ? - ? - ?");
  oxExcept none(nullptr, nullptr, nullptr);
  EXPECT_EQ(none.errorCode(), -1);
  EXPECT_STREQ(none.message(), "oxExcept: ? - ? - ?");
}

TEST(OxExcStr, FixedTextOfEachCode) {
  const struct {
    int32_t code;
    const char* text;
  } rows[] = {
      {0, "oxExcStr: Out of range error"},  {1, "oxExcStr: Null pointer"},
      {2, "oxExcStr: Wrong data"},          {3, "oxExcStr: Not enough memory"},
      {9, "oxExcStr: ??? Undefined error"}, {-1, "oxExcStr: ??? Undefined error"},
  };
  for (const auto& row : rows) {
    oxExcStr failure(row.code);
    EXPECT_STREQ(failure.message(), row.text) << row.code;
    // Through the base class, as a handler of oxExcept sees it.
    oxExcept& base = failure;
    EXPECT_STREQ(base.message(), row.text) << row.code;
  }
}

// The prefix "oxExcept: " takes 10 characters, which leaves 1023 - 10 = 1013 for the first text.
// The second and third texts fall wholly beyond the cut.
TEST(OxExcept, LongTextsAreCutTo1023Characters) {
  const std::string text(2000, 'x');
  oxExcept failure(text.c_str(), "b", "c");
  const std::string message = failure.message();
  EXPECT_EQ(message.size(), 1023u);
  EXPECT_EQ(message, "oxExcept: " + std::string(1013, 'x'));
  oxExcept coded(5);
  // The temporary ends with this statement, so the message read next has to come from texts that
  // the target copied.
  coded = oxExcept(text.c_str(), nullptr, nullptr);
  EXPECT_EQ(std::string(coded.message()).size(), 1023u);
}

TEST(OxExcept, MessageIsBuiltOnceAndKept) {
  oxExcept failure("a", "b", "c");
  const char* first = failure.message();
  // EXPECT_EQ on two char pointers compares addresses, which proves that the second call returned
  // the same buffer. EXPECT_STREQ below compares the characters.
  EXPECT_EQ(failure.message(), first);
  EXPECT_STREQ(first, "oxExcept: a - b - c");
}

TEST(OxExcept, CopiesOwnTheirTextsAndMessage) {
  std::string text = "original";
  oxExcept* source = new oxExcept(text.c_str(), "b", nullptr);
  text = "changed!";  // the object holds its own copy
  const char* sourceMessage = source->message();
  oxExcept copy(*source);
  EXPECT_NE(copy.message(), sourceMessage);
  EXPECT_STREQ(copy.message(), "oxExcept: original - b - ?");
  // If the copy pointed into the source's texts or message, the check after this would read freed
  // memory.
  delete source;  // the copy shares nothing with it
  EXPECT_STREQ(copy.message(), "oxExcept: original - b - ?");

  oxExcept assigned(3);
  // Building the message before the assignment matters: a buffer kept from code 3 would show up
  // below as stale text. The old pointer is not read again after the assignment.
  const char* old = assigned.message();
  EXPECT_STREQ(old, "oxExcept: code 3 : ? - ? - ?");
  assigned = copy;
  EXPECT_EQ(assigned.errorCode(), -1);
  EXPECT_STREQ(assigned.message(), "oxExcept: original - b - ?");
  EXPECT_NE(assigned.message(), copy.message());
  oxExcept& self = assigned;
  const char* kept = assigned.message();
  // Self-assignment has to keep the message already built, so the pointer handed out earlier stays
  // the current one.
  assigned = self;
  EXPECT_EQ(assigned.message(), kept);
}

// A handler of std::exception sees the same message.
TEST(OxExcept, WhatIsTheMessage) {
  try {
    throw oxExcStr(noMemory);
  } catch (const std::exception& failure) {
    EXPECT_STREQ(failure.what(), "oxExcStr: Not enough memory");
  }
  const oxExcept texts("read", nullptr, "x.cfg");
  const std::exception& base = texts;
  EXPECT_STREQ(base.what(), "oxExcept: read - ? - x.cfg");
  EXPECT_EQ(base.what(), texts.message());  // the one message buffer
}

TEST(OxExcStr, CopyKeepsTheCode) {
  try {
    throw oxExcStr(nullPointer);
  } catch (oxExcept& failure) {
    // Catching by reference keeps the thrown object whole, which makes this downcast valid. The
    // copy must then give the fixed text of code 1, not the three-text form of the base class.
    oxExcStr copy(static_cast<oxExcStr&>(failure));
    EXPECT_EQ(copy.errorCode(), 1);
    EXPECT_STREQ(copy.message(), "oxExcStr: Null pointer");
  }
}

}  // namespace
}  // namespace linktrail
