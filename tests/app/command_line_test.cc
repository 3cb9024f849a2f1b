// The program's command line: which run-state member each option sets, that
// the usage text shows exactly the options there are, the usage text on
// every error and the version line that lets the run go on.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_fixture.h"

namespace linktrail {
namespace {

using test::RunFixture;

// The command line parsed from the run state's initial values.
struct Outcome {
  explicit Outcome(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"linktrail"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    try {
      parseCommandLine(run, static_cast<int>(argv.size()), argv.data());
    } catch (const UsageExit& done) {
      usage = true;
      status = done.status;
    }
    console = fixture.console();
  }

  // What the command line chose, for comparing two of them.
  std::string chosen() const {
    auto text = [](const char* what, const std::optional<std::string>& value) {
      return value ? std::string(", ") + what + " " + *value : std::string();
    };
    return "cfg " + run.cfgFile.value_or("-") + ", build " + run.buildMask.value_or("-") +
           (run.doClean ? ", clean" : "") + (run.noScan ? ", no scan" : "") +
           (run.testConfig ? ", test" : "") + text("show", run.showMask) +
           text("views", run.viewMask) + text("web", run.webDir) +
           (run.healthSummary ? ", health" : "") + (run.asciiViews ? ", ascii" : "") +
           ", console [" + console + "]" + (usage ? ", usage" : "");
  }

  RunFixture fixture{RunFixture::kInitialValues};
  RunState& run = fixture.run;
  std::string console;
  bool usage = false;
  int status = 0;
};

TEST(CommandLine, VersionLineNamesProductAndVersion) {
  const std::string line = kVersionLine;
  EXPECT_EQ(line.rfind("Linktrail v2.01.01 ", 0), 0u);
  EXPECT_EQ(line.find('\n'), line.size() - 1);
}

TEST(CommandLine, EachOptionInBothForms) {
  const std::string version = kVersionLine;
  const struct {
    std::vector<std::string> args;
    std::string chosen;
  } rows[] = {
      {{}, "cfg -, build -, console []"},
      {{"-c", "my file.cfg"}, "cfg my file.cfg, build -, console []"},
      {{"--cfg", "my file.cfg"}, "cfg my file.cfg, build -, console []"},
      {{"-b", "FIDO/*"}, "cfg -, build FIDO/*, console []"},
      {{"--build", "FIDO/*"}, "cfg -, build FIDO/*, console []"},
      {{"-l"}, "cfg -, build -, clean, console []"},
      {{"--clean"}, "cfg -, build -, clean, console []"},
      {{"-n"}, "cfg -, build -, no scan, console []"},
      {{"--noscan"}, "cfg -, build -, no scan, console []"},
      {{"-v"}, "cfg -, build -, console [" + version + "]"},
      {{"--ver"}, "cfg -, build -, console [" + version + "]"},
      {{"-l", "--build", "FIDO/*", "-c", "x.cfg", "--noscan"},
       "cfg x.cfg, build FIDO/*, clean, no scan, console []"},
  };
  for (const auto& row : rows) EXPECT_EQ(Outcome(row.args).chosen(), row.chosen) << row.chosen;
}

TEST(CommandLine, VersionGoesOnWithTheRun) {
  const Outcome o({"-v", "-n", "--ver"});
  EXPECT_FALSE(o.usage);
  EXPECT_TRUE(o.run.noScan);
  EXPECT_EQ(o.console, std::string(kVersionLine) + kVersionLine);
}

TEST(CommandLine, EveryErrorEventPrintsTheUsageOnce) {
  const std::vector<std::vector<std::string>> bad = {
      {"-x"}, {"--x"}, {"-c"}, {"--cfg"}, {"scan"}, {"-cl", "x.cfg"}, {"--"}, {"-C", "x"}};
  for (const auto& args : bad) {
    const Outcome o(args);
    EXPECT_TRUE(o.usage) << args[0];
    EXPECT_EQ(o.status, 1) << args[0];
    EXPECT_EQ(o.console, kUsageText) << args[0];
  }
  const Outcome o({"-v", "-x", "-v"});
  EXPECT_TRUE(o.usage);
  EXPECT_EQ(o.console, std::string(kVersionLine) + kUsageText);
}

// An option as a line of the usage text shows it: " -c filename    --cfg
// filename      use alternate config file".
struct ShownOption {
  std::string letter;    // "-c"
  std::string name;      // "--cfg"
  std::string argument;  // "filename", or empty
};

std::vector<ShownOption> shownOptions() {
  std::istringstream text(kUsageText);
  std::string line;
  std::getline(text, line);
  EXPECT_EQ(line, "Valid options are:");
  std::vector<ShownOption> shown;
  while (std::getline(text, line)) {
    std::istringstream words(line);
    ShownOption option;
    std::string word;
    words >> option.letter >> word;
    if (word.rfind("--", 0) == 0) {
      option.name = word;
    } else {
      option.argument = word;
      words >> option.name >> word;
      EXPECT_EQ(word, option.argument) << line;
    }
    shown.push_back(option);
  }
  return shown;
}

TEST(CommandLine, UsageTextShowsEveryOptionThereIs) {
  const std::vector<ShownOption> shown = shownOptions();
  ASSERT_FALSE(shown.empty());
  std::string letters;
  for (const ShownOption& option : shown) {
    SCOPED_TRACE(option.letter + " " + option.name);
    ASSERT_EQ(option.letter.size(), 2u);
    letters += option.letter[1];
    // Both forms are taken, with the argument shown, and choose the same.
    std::vector<std::string> byLetter{option.letter};
    std::vector<std::string> byName{option.name};
    if (!option.argument.empty()) {
      byLetter.push_back("x");
      byName.push_back("x");
    }
    const Outcome letter(byLetter);
    EXPECT_FALSE(letter.usage);
    EXPECT_NE(letter.chosen(), Outcome({}).chosen());
    EXPECT_EQ(Outcome(byName).chosen(), letter.chosen());
    // An argument shown is an argument needed.
    if (!option.argument.empty()) {
      EXPECT_TRUE(Outcome({option.letter}).usage);
      EXPECT_TRUE(Outcome({option.name}).usage);
    }
  }
  // No other letter or digit is an option.
  for (char c = '0'; c <= 'z'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 || letters.find(c) != std::string::npos)
      continue;
    EXPECT_TRUE(Outcome({std::string("-") + c}).usage) << c;
  }
}

// --help and --version answer and end the parse with status 0, whatever
// follows them; the short -v still lets the run go on.
TEST(CommandLine, HelpAndVersionEndTheRunWithStatusZero) {
  struct Case {
    std::vector<std::string> args;
    std::string console;
  };
  const std::vector<Case> cases = {
      {{"--help"}, kUsageText},
      {{"//help", "-x"}, kUsageText},
      {{"--version"}, kVersionLine},
      {{"-n", "--version", "--help"}, kVersionLine},
      {{"-v", "--version"}, std::string(kVersionLine) + kVersionLine},
  };
  for (const Case& c : cases) {
    const Outcome o(c.args);
    EXPECT_TRUE(o.usage) << c.args[0];
    EXPECT_EQ(o.status, 0) << c.args[0];
    EXPECT_EQ(o.console, c.console) << c.args[0];
  }
}

}  // namespace
}  // namespace linktrail
