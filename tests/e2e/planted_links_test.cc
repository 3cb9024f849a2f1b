// Links planted, from outside the program, under every name a run removes
// or creates: the packets KillPkt deletes, the dead area's files, the empty
// base swept, the temporaries and backups, the views and the page with its
// pictures. Every program removes the name, never what a link points to, and
// writes a new file in the place of a link instead of through it, so the run
// goes exactly as it would without the links, and so does the next one. A
// name the run no longer uses (the file Graphviz's errors once went to) is
// left as it is, link and all. Win32 programs
// under Wine see a link to a file as that file, and deleting the name there
// deletes its target: this is the case the test is for.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/packet_builder.h"

namespace linktrail::e2e {
namespace {

namespace fs = std::filesystem;

// A name the run reads and then removes holds the file's bytes (a link
// points to a file of those bytes); a name the run only writes holds
// nothing (a link points to a file of its own, or nowhere).
enum Use {
  kWritten,
  kRead,
  kDrawn,  // written when Graphviz draws the page's pictures
  kNever,
};

struct Name {
  const char* name;
  const char* what;
  Use use;
  std::string bytes;
  bool read() const { return use == kRead; }
};

std::vector<Name> plantedNames() {
  std::vector<Name> names = {
      {"in/a.pkt", "a packet read whole, deleted by KillPkt", kRead,
       test::packet({test::echoMessage("KNOWN", {"5020/2"}),
                     test::echoMessage("OTHER", {"5020/3", "5020/4"})})},
      {"in/bad.pkt", "a faulty packet, deleted by KillPkt", kRead, "not a packet"},
      {"data/GONE.pth", "the report of an area that dies", kRead, "an old report\n"},
      {"data/ORPHAN.ptb", "an empty base of no area, swept", kRead, ""},
      {"t.bak", "the configuration's backup", kWritten, ""},
      {"t.$$$", "the configuration's new text", kWritten, ""},
      {"data/KNOWN.ptb.tmp", "a new base", kWritten, ""},
      {"data/KNOWN.pth.tmp", "a new report", kWritten, ""},
      {"data/KNOWN.txt", "a text view", kWritten, ""},
      {"data/KNOWN.txt.tmp", "a new text view", kWritten, ""},
      {"data/KNOWN.dot", "a DOT graph", kWritten, ""},
      {"data/OTHER.dot", "a DOT graph", kWritten, ""},
      {"web/index.html", "the page", kWritten, ""},
      {"web/index.html.tmp", "a new page", kWritten, ""},
      {"web/area-2.dot", "a DOT file of the page", kWritten, ""},
      {"web/area-3.dot", "a DOT file of the page", kWritten, ""},
      {"web/area-2.svg", "a picture of the page", kDrawn, ""},
      {"web/area-3.svg.tmp", "a new picture of the page", kDrawn, ""},
      {"web/area-3.svg", "a picture of the page", kDrawn, ""},
      {"web/dot.err", "where Graphviz's errors once went", kNever, ""},
  };
  // The POSIX program refuses a base that is a link (Hostile tests); the
  // others read through it.
  if (build() != "posix")
    names.push_back({"data/GONE.ptb", "the empty base of an area that dies", kRead, ""});
  return names;
}

void node(const Scratch& s) {
  s.write("t.cfg", lines("Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\nKillPkt Yes\n"
                         "Area KNOWN 30\nArea OTHER 30\nArea GONE 30\n"));
  s.makeDir("in");
  s.makeDir("data");
  s.makeDir("web");
  s.makeDir("outside");
}

// Whether Graphviz drew the pictures of the page the run wrote: where dot
// is not found (under Wine), the page has none.
bool drawn(const Scratch& s) {
  return s.read("web/index.html").find("<img src=\"area-2.svg\"") != std::string::npos;
}

// Every file below the scratch directory but the victims and the lock, with
// its bytes (dates masked); a link shows as such.
std::map<std::string, std::string> files(const Scratch& s) {
  std::map<std::string, std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(s.path())) {
    const std::string name = entry.path().lexically_relative(s.path()).generic_string();
    if (name.rfind("outside", 0) == 0 || name == "LinktrailAlreadyRunned.lock") continue;
    // What the run does not write, link or not, is not the run's.
    if (name == "web/dot.err" || (!drawn(s) && name.find(".svg") != std::string::npos)) continue;
    if (entry.is_symlink())
      found[name] = "a link";
    else if (entry.is_regular_file())
      found[name] = maskDates(s.read(name));
  }
  return found;
}

struct Outcome {
  RunResult result;
  std::map<std::string, std::string> files;
};

Outcome run(const Scratch& s) {
  RunResult r = s.run({"-l", "-b", "*", "-g", "*", "-w", "web", "-c", "t.cfg"});
  r.out = maskDates(r.out);
  r.err = maskDates(r.err);
  return {r, files(s)};
}

void expectSame(const Outcome& got, const Outcome& expected) {
  EXPECT_EQ(got.result.status, expected.result.status);
  EXPECT_EQ(got.result.out, expected.result.out);
  EXPECT_EQ(got.result.err, expected.result.err);
  EXPECT_EQ(got.files, expected.files);
}

TEST(PlantedLinks, ARunRemovesAndWritesNamesNeverWhatTheyPointTo) {
  const std::vector<Name> names = plantedNames();
  Scratch plain;
  node(plain);
  for (const Name& n : names)
    if (n.read()) plain.write(n.name, n.bytes);
  // Old enough that no writer can still be at it: KillPkt deletes it.
  plain.setAge("in/bad.pkt", 3600);
  const Outcome first = run(plain);
  ASSERT_EQ(first.result.status, 0) << first.result.err;
  // Where Graphviz is, the pictures are drawn and their names tested too.
  EXPECT_EQ(drawn(plain), graphvizInstalled());
  const Outcome second = run(plain);
  ASSERT_EQ(second.result.status, 0) << second.result.err;

  enum Planted { kLinks, kDangling, kHardLinks };
  for (const Planted planted : {kLinks, kDangling, kHardLinks}) {
    SCOPED_TRACE(planted == kLinks      ? "links to victims"
                 : planted == kDangling ? "dangling links"
                                        : "hard links to victims");
    Scratch s;
    node(s);
    std::map<std::string, std::string> victims;
    std::map<std::string, std::string> victimOf;
    int number = 0;
    for (const Name& n : names) {
      const std::string victim = "outside/victim-" + std::to_string(++number);
      victimOf[n.name] = victim;
      if (n.read() || planted != kDangling) {
        victims[victim] = n.read() ? n.bytes : "precious " + victim;
        s.write(victim, victims[victim]);
      }
      if (planted == kHardLinks)
        fs::create_hard_link(s.path(victim), s.path(n.name));
      else
        fs::create_symlink(s.path(victim), s.path(n.name));
    }
    s.setAge("in/bad.pkt", 3600);  // the packet's bytes are the victim's
    for (const Outcome* expected : {&first, &second}) {
      SCOPED_TRACE(expected == &first ? "first run" : "second run");
      expectSame(run(s), *expected);
      for (const auto& [victim, bytes] : victims) {
        EXPECT_TRUE(s.exists(victim)) << victim;
        EXPECT_EQ(s.read(victim), bytes) << victim;
      }
      for (const Name& n : names) {
        const bool replaced = n.use == kDrawn ? drawn(s) : n.use != kNever;
        const fs::path name = s.path(n.name);
        std::error_code missing;
        const bool stays = planted == kHardLinks
                               ? fs::equivalent(name, s.path(victimOf[n.name]), missing)
                               : fs::is_symlink(name);
        EXPECT_EQ(stays, !replaced) << n.name << ": " << n.what;
      }
    }
  }
}

}  // namespace
}  // namespace linktrail::e2e
