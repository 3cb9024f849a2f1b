// The option parser on the program's own option table, with handlers that
// record every event and return, so that the "then the next letter" and
// "parsing ends" rules show in what they record.
#include "lib/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace linktrail {
namespace {

struct Parsed {
  std::optional<std::string> cfg;
  std::optional<std::string> build;
  bool clean = false;
  bool noScan = false;
  int versions = 0;
  std::vector<std::string> events;
};

Parsed parse(const std::vector<std::string>& args) {
  Parsed out;
  std::vector<const char*> argv{"linktrail"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  OptionHandlers handlers{
      [&](char c) { out.events.push_back(std::string("unknown letter ") + c); },
      [&](const std::string& n) { out.events.push_back("unknown name " + n); },
      [&](char c) { out.events.push_back(std::string("letter without argument ") + c); },
      [&](const std::string& n) { out.events.push_back("name without argument " + n); },
      [&](const std::string& w) { out.events.push_back("not an option " + w); },
  };
  auto version = [&] { ++out.versions; };
  // clang-format off
  parseOptions(static_cast<int>(argv.size()), argv.data(),
               letterText('c', &out.cfg,
               nameText("cfg", &out.cfg,
               letterText('b', &out.build,
               nameText("build", &out.build,
               letterFlag('l', &out.clean,
               nameFlag("clean", &out.clean,
               letterFlag('n', &out.noScan,
               nameFlag("noscan", &out.noScan,
               letterAction('v', version,
               nameAction("ver", version)))))))))),
               handlers);
  // clang-format on
  return out;
}

struct Row {
  std::vector<std::string> args;
  std::optional<std::string> cfg;
  std::optional<std::string> build;
  bool clean;
  bool noScan;
  int versions;
  std::vector<std::string> events;
};

std::string show(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += "[" + a + "]";
  return text;
}

TEST(ParseOptions, CommandLineTable) {
  const std::optional<std::string> none;
  const std::vector<Row> rows = {
      {{}, none, none, false, false, 0, {}},
      {{"-nl"}, none, none, true, true, 0, {}},
      {{"-lc", "x.cfg"}, "x.cfg", none, true, false, 0, {}},
      // The argument of a letter is never the rest of its own word.
      {{"-cl", "x.cfg"},
       none,
       none,
       true,
       false,
       0,
       {"letter without argument c", "not an option x.cfg"}},
      {{"-c"}, none, none, false, false, 0, {"letter without argument c"}},
      {{"-cx.cfg"},
       none,
       none,
       false,
       false,
       0,
       {"letter without argument c", "unknown letter x", "unknown letter .",
        "letter without argument c", "unknown letter f", "unknown letter g"}},
      {{"--cfg=x.cfg"}, none, none, false, false, 0, {"unknown name cfg=x.cfg"}},
      {{"--CFG", "x.cfg"},
       none,
       none,
       false,
       false,
       0,
       {"unknown name CFG", "not an option x.cfg"}},
      {{"-C", "x.cfg"}, none, none, false, false, 0, {"unknown letter C", "not an option x.cfg"}},
      {{"/n"}, none, none, false, true, 0, {}},
      {{"//noscan"}, none, none, false, true, 0, {}},
      {{"-/noscan"}, none, none, false, true, 0, {}},
      {{"/-clean"}, none, none, true, false, 0, {}},
      // The next word is the argument, whatever it looks like.
      {{"-b", "-n"}, none, "-n", false, false, 0, {}},
      {{"--build", "--cfg"}, none, "--cfg", false, false, 0, {}},
      {{"-c", "a.cfg", "-c", "b.cfg"}, "b.cfg", none, false, false, 0, {}},
      {{"--cfg", "a.cfg", "-c", "b.cfg", "--cfg", "c.cfg"}, "c.cfg", none, false, false, 0, {}},
      {{"-v"}, none, none, false, false, 1, {}},
      {{"-vv", "--ver"}, none, none, false, false, 3, {}},
      {{"-v", "-x"}, none, none, false, false, 1, {"unknown letter x"}},
      {{"-"}, none, none, false, false, 0, {}},
      {{"/"}, none, none, false, false, 0, {}},
      {{"--"}, none, none, false, false, 0, {"unknown name "}},
      {{"scan"}, none, none, false, false, 0, {"not an option scan"}},
      {{"-c", "my file.cfg"}, "my file.cfg", none, false, false, 0, {}},
      {{"-c", "  two  blanks  "}, "  two  blanks  ", none, false, false, 0, {}},
      // Only a blank makes the joined text quote an argument: a tab splits it.
      {{"-c", "a\tb.cfg"}, "a", none, false, false, 0, {"not an option b.cfg"}},
      // Missing arguments end the parsing; the words before them took effect.
      {{"-n", "--cfg"}, none, none, false, true, 0, {"name without argument cfg"}},
      {{"-nb"}, none, none, false, true, 0, {"letter without argument b"}},
      {{"-lbn", "x"}, none, none, true, true, 0, {"letter without argument b", "not an option x"}},
      {{"--nothing", "-n"}, none, none, false, true, 0, {"unknown name nothing"}},
      {{""}, none, none, false, false, 0, {}},
  };
  for (const Row& row : rows) {
    const Parsed got = parse(row.args);
    SCOPED_TRACE(show(row.args));
    EXPECT_EQ(got.cfg, row.cfg);
    EXPECT_EQ(got.build, row.build);
    EXPECT_EQ(got.clean, row.clean);
    EXPECT_EQ(got.noScan, row.noScan);
    EXPECT_EQ(got.versions, row.versions);
    EXPECT_EQ(got.events, row.events);
  }
}

TEST(ParseOptions, BuildingATextOptionClearsItsTarget) {
  std::optional<std::string> cfg = "left over";
  OptionList list = letterText('c', &cfg);
  EXPECT_FALSE(cfg.has_value());
  bool flag = true;
  list = letterFlag('l', &flag, std::move(list));
  EXPECT_TRUE(flag);  // a flag keeps its value until the option is met
}

TEST(ParseOptions, FirstDescriptorOfANameWins) {
  std::optional<std::string> first;
  std::optional<std::string> second;
  const char* argv[] = {"p", "-c", "x"};
  parseOptions(3, argv, letterText('c', &first, letterText('c', &second)), {});
  EXPECT_EQ(first, "x");
  EXPECT_FALSE(second.has_value());
}

struct StopParsing {};

TEST(ParseOptions, AHandlerThatDoesNotReturnStopsTheParse) {
  bool noScan = false;
  int calls = 0;
  OptionHandlers handlers;
  handlers.unknownLetter = [&](char) {
    ++calls;
    throw StopParsing{};
  };
  const char* argv[] = {"p", "-xn", "-n"};
  EXPECT_THROW(parseOptions(3, argv, letterFlag('n', &noScan), handlers), StopParsing);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(noScan);
}

}  // namespace
}  // namespace linktrail
