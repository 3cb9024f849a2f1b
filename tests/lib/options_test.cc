// The option parser on a table of every kind of option, with handlers that
// record every event and return, so that the "then the next letter" and
// "parsing ends" rules show in what they record.
#include "lib/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace linktrail {
namespace {

// A table of every kind of option in both forms: -o/--out takes a text, -r/
// --recurse and -q/--quiet are flags, each -v/--verbose makes it louder.
struct Parsed {
  std::optional<std::string> out;
  bool recurse = false;
  bool quiet = false;
  int loudness = 0;
  std::vector<std::string> events;
};

Parsed parse(const std::vector<std::string>& args) {
  Parsed got;
  std::vector<const char*> argv{"tool"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  OptionHandlers handlers{
      [&](char c) { got.events.push_back(std::string("unknown letter ") + c); },
      [&](const std::string& n) { got.events.push_back("unknown name " + n); },
      [&](char c) { got.events.push_back(std::string("letter without argument ") + c); },
      [&](const std::string& n) { got.events.push_back("name without argument " + n); },
      [&](const std::string& w) { got.events.push_back("not an option " + w); },
  };
  auto louder = [&] { ++got.loudness; };
  // clang-format off
  parseOptions(static_cast<int>(argv.size()), argv.data(),
               letterFlag('r', &got.recurse,
               nameFlag("recurse", &got.recurse,
               letterFlag('q', &got.quiet,
               nameFlag("quiet", &got.quiet,
               letterText('o', &got.out,
               nameText("out", &got.out,
               letterAction('v', louder,
               nameAction("verbose", louder)))))))),
               handlers);
  // clang-format on
  return got;
}

struct Row {
  std::vector<std::string> args;
  std::optional<std::string> out;
  bool recurse;
  bool quiet;
  int loudness;
  std::vector<std::string> events;
};

std::string show(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += "[" + a + "]";
  return text;
}

TEST(ParseOptions, EveryFormOfEveryKind) {
  const std::optional<std::string> none;
  const std::vector<Row> rows = {
      {{}, none, false, false, 0, {}},
      {{"-qr"}, none, true, true, 0, {}},
      {{"-ro", "x.txt"}, "x.txt", true, false, 0, {}},
      // The argument of a letter is never the rest of its own word.
      {{"-or", "x.txt"},
       none,
       true,
       false,
       0,
       {"letter without argument o", "not an option x.txt"}},
      {{"-o"}, none, false, false, 0, {"letter without argument o"}},
      {{"-ox.o"},
       none,
       false,
       false,
       0,
       {"letter without argument o", "unknown letter x", "unknown letter .",
        "letter without argument o"}},
      {{"--out=x.txt"}, none, false, false, 0, {"unknown name out=x.txt"}},
      {{"--OUT", "x.txt"}, none, false, false, 0, {"unknown name OUT", "not an option x.txt"}},
      {{"-O", "x.txt"}, none, false, false, 0, {"unknown letter O", "not an option x.txt"}},
      {{"/q"}, none, false, true, 0, {}},
      {{"//quiet"}, none, false, true, 0, {}},
      {{"-/quiet"}, none, false, true, 0, {}},
      {{"/-recurse"}, none, true, false, 0, {}},
      // The next word is the argument, whatever it looks like.
      {{"-o", "-q"}, "-q", false, false, 0, {}},
      {{"--out", "--recurse"}, "--recurse", false, false, 0, {}},
      {{"-o", "a.txt", "-o", "b.txt"}, "b.txt", false, false, 0, {}},
      {{"--out", "a.txt", "-o", "b.txt", "--out", "c.txt"}, "c.txt", false, false, 0, {}},
      {{"-v"}, none, false, false, 1, {}},
      {{"-vv", "--verbose"}, none, false, false, 3, {}},
      {{"-v", "-x"}, none, false, false, 1, {"unknown letter x"}},
      {{"-"}, none, false, false, 0, {}},
      {{"/"}, none, false, false, 0, {}},
      {{"--"}, none, false, false, 0, {"unknown name "}},
      {{"scan"}, none, false, false, 0, {"not an option scan"}},
      {{"-o", "my file.txt"}, "my file.txt", false, false, 0, {}},
      {{"-o", "  two  blanks  "}, "  two  blanks  ", false, false, 0, {}},
      // Only a blank makes the joined text quote an argument: a tab splits it.
      {{"-o", "a\tb.txt"}, "a", false, false, 0, {"not an option b.txt"}},
      // Missing arguments end the parsing; the words before them took effect.
      {{"-q", "--out"}, none, false, true, 0, {"name without argument out"}},
      {{"-qo"}, none, false, true, 0, {"letter without argument o"}},
      {{"-roq", "x"}, none, true, true, 0, {"letter without argument o", "not an option x"}},
      {{"--nothing", "-q"}, none, false, true, 0, {"unknown name nothing"}},
      {{""}, none, false, false, 0, {}},
  };
  for (const Row& row : rows) {
    const Parsed got = parse(row.args);
    SCOPED_TRACE(show(row.args));
    EXPECT_EQ(got.out, row.out);
    EXPECT_EQ(got.recurse, row.recurse);
    EXPECT_EQ(got.quiet, row.quiet);
    EXPECT_EQ(got.loudness, row.loudness);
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
