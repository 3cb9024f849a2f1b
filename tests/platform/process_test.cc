// A child program started with its arguments as they are: blanks, quotes,
// backslashes and the characters a shell would act on reach it unchanged,
// its standard input and output are the caller's files, its errors come
// back, and its exit status too. The child is this test program again
// (platform_main.cc, "--helper child").
#include "lib/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/file_system.h"
#include "lib/owned.h"
#include "platform/fixture.h"
#include "platform/host.h"

namespace linktrail::platform {
namespace {

using ProcessTest = PlatformTest;

TEST_F(ProcessTest, AChildGetsItsArgumentsAsTheyAreAndTheCallersFiles) {
  const std::vector<std::string> words = {
      "two words", "a\"quote",         "back\\slash\\", "\\\\\"",        "",
      "*.pkt",     "$HOME %PATH% `x`", "; echo no",     "a > b | c & d", "tab\there",
  };
  scratch.write("IN", "the input\n");
  autoPtr<FILE> in(scratch.name("IN").c_str(), "rb");
  autoPtr<FILE> out(createNewFile(scratch.name("OUT").c_str(), "wb"));
  ASSERT_TRUE(in && out);
  std::vector<std::string> args = {programPath(), "--helper", "child", "7"};
  args.insert(args.end(), words.begin(), words.end());
  const Result<ProcessEnd> end = runProcess(args, in.get(), out.get());
  ASSERT_TRUE(end.ok()) << end.status().reason();
  EXPECT_EQ(end.value().status, 7);
  EXPECT_EQ(end.value().errors, "errors\n");
  ASSERT_TRUE(out.closeWritten(scratch.name("OUT")).ok());
  std::string expected = "the input\n";
  for (const std::string& word : words) expected += "[" + word + "]\n";
  EXPECT_EQ(scratch.read("OUT"), expected);
}

TEST_F(ProcessTest, AProgramThatIsNotThereIsNotStarted) {
  scratch.write("IN", "");
  autoPtr<FILE> in(scratch.name("IN").c_str(), "rb");
  autoPtr<FILE> out(createNewFile(scratch.name("OUT").c_str(), "wb"));
  ASSERT_TRUE(in && out);
  const Result<ProcessEnd> end =
      runProcess({"linktrail-no-such-program", "-x"}, in.get(), out.get());
  EXPECT_FALSE(end.ok());
  EXPECT_EQ(end.status().error(), ENOENT);
}

}  // namespace
}  // namespace linktrail::platform
