// The program's option table: which run-state members each option sets, the
// usage text on every error and the version line that lets the run go on.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_files.h"

namespace linktrail {
namespace {

using test::Captured;

const char kUsage[] =
    "Valid options are:\n"
    " -c filename    --cfg filename      use alternate config file\n"
    " -b mask        --build mask        build path files   [default   NO]\n"
    " -l             --clean             delete old pathes  [default   NO]\n"
    " -n             --noscan            not scan pkt-files [default SCAN]\n"
    " -v             --ver               current version\n"
    " -s mask        --show mask         print route views  [default   NO]\n"
    " -g mask        --views mask        write view files   [default   NO]\n"
    " -w directory   --web directory     write route page   [default   NO]\n"
    " -r             --health            print route health [default   NO]\n"
    " -a             --ascii             views in ASCII     [default UTF-8]\n";

struct Outcome {
  RunState run;
  std::string console;
  bool usage = false;
};

Outcome parse(const std::vector<std::string>& args) {
  Outcome out;
  Captured console;
  out.run.console = console.get();
  std::vector<const char*> argv{"linktrail"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  try {
    parseCommandLine(out.run, static_cast<int>(argv.size()), argv.data());
  } catch (const UsageExit&) {
    out.usage = true;
  }
  out.console = console.text();
  out.run.console = stdout;
  return out;
}

TEST(CommandLine, UsageTextIsExact) {
  EXPECT_STREQ(kUsageText, kUsage);
}

TEST(CommandLine, VersionLineNamesProductAndVersion) {
  const std::string line = kVersionLine;
  EXPECT_EQ(line.rfind("Linktrail v2.01.01 ", 0), 0u);
  EXPECT_EQ(line.find('\n'), line.size() - 1);
}

TEST(CommandLine, OptionsSetTheRunState) {
  const Outcome o = parse({"-l", "--build", "FIDO/*", "-c", "my file.cfg", "--noscan"});
  EXPECT_FALSE(o.usage);
  EXPECT_EQ(o.run.cfgFile, "my file.cfg");
  EXPECT_EQ(o.run.buildMask, "FIDO/*");
  EXPECT_TRUE(o.run.doClean);
  EXPECT_TRUE(o.run.noScan);
  EXPECT_EQ(o.console, "");
}

TEST(CommandLine, NothingGivenLeavesTheDefaults) {
  const Outcome o = parse({});
  EXPECT_FALSE(o.usage);
  EXPECT_FALSE(o.run.cfgFile.has_value());
  EXPECT_FALSE(o.run.buildMask.has_value());
  EXPECT_FALSE(o.run.doClean);
  EXPECT_FALSE(o.run.noScan);
}

TEST(CommandLine, VersionGoesOnWithTheRun) {
  const Outcome o = parse({"-v", "-n", "--ver"});
  EXPECT_FALSE(o.usage);
  EXPECT_TRUE(o.run.noScan);
  EXPECT_EQ(o.console, std::string(kVersionLine) + kVersionLine);
}

TEST(CommandLine, EveryErrorEventPrintsTheUsageOnce) {
  const std::vector<std::vector<std::string>> bad = {
      {"-x"}, {"--x"}, {"-c"}, {"--cfg"}, {"scan"}, {"-cl", "x.cfg"}, {"--"}, {"-C", "x"}};
  for (const auto& args : bad) {
    const Outcome o = parse(args);
    EXPECT_TRUE(o.usage) << args[0];
    EXPECT_EQ(o.console, kUsage) << args[0];
  }
  const Outcome o = parse({"-v", "-x", "-v"});
  EXPECT_TRUE(o.usage);
  EXPECT_EQ(o.console, std::string(kVersionLine) + kUsage);
}

}  // namespace
}  // namespace linktrail
