// The directory walk: which entries reach the callback with both flags and
// on each build (hidden files and directories take part only on OS/2), the
// full paths and entries it hands over, and a failure that ends the walk.
#include "lib/dir_walk.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/ox_except.h"
#include "platform/fixture.h"
#include "platform/host.h"

namespace linktrail::platform {
namespace {

struct Seen {
  std::string path;
  DirEntry entry;
};

std::vector<Seen>* seen = nullptr;

void collect(const char* path, const DirEntry& entry, int32_t user) {
  EXPECT_EQ(user, 42);
  seen->push_back({path, entry});
}

void failAtOnce(const char* path, const DirEntry& entry, int32_t user) {
  collect(path, entry, user);
  throw oxExcStr(wrongData);
}

class WalkDirTest : public PlatformTest {
 protected:
  WalkDirTest() { seen = &found; }
  ~WalkDirTest() override { seen = nullptr; }

  void file(const std::string& relative, const std::string& bytes = "") {
    scratch.write(relative, bytes);
  }
  void directory(const std::string& relative) {
    std::filesystem::create_directories(scratch.path(relative));
  }

  // The callback's paths below the scratch directory, sorted, with "\".
  std::vector<std::string> relative() const {
    std::vector<std::string> names;
    const std::string root = full("");
    for (const Seen& s : found) {
      EXPECT_EQ(s.path.compare(0, root.size(), root), 0) << s.path;
      std::string name = s.path.substr(std::min(root.size(), s.path.size()));
      for (char& c : name)
        if (c == '/') c = '\\';
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<Seen> found;
};

TEST_F(WalkDirTest, OnlyTheMatchingFileWithBothFlagsOff) {
  file("A.PTB");
  file("B.TXT");
  directory("C.PTB");
  walkDir("*.ptb", scratch.dir().c_str(), collect, 42, kThisDirectoryOnly, kFilesOnly);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, full("A.PTB"));
  EXPECT_STREQ(found[0].entry.name, "A.PTB");
}

TEST_F(WalkDirTest, FlagsAndHiddenEntries) {
  file("A.PTB", "12345");
  file("B.TXT");
  file("e.ptb");
  file(".H.PTB");
  makeHidden(native(".H.PTB"));
  directory("C.PTB");
  file("C.PTB/D.PTB");
  file("C.PTB/F.TXT");
  directory("G");
  file("G/I.PTB");
  directory(".J.PTB");
  file(".J.PTB/K.PTB");
  makeHidden(native(".J.PTB"));
  const bool os2 = std::string(build()) == "os2";
  using Names = std::vector<std::string>;
  const struct {
    bool recurse;
    bool directories;
    Names everywhere;
    Names os2Only;  // hidden entries: the OS/2 walk takes them too
  } cases[] = {
      {false, false, {"A.PTB", "e.ptb"}, {".H.PTB"}},
      {false, true, {"A.PTB", "C.PTB", "e.ptb"}, {".H.PTB", ".J.PTB"}},
      {true, false, {"A.PTB", "C.PTB\\D.PTB", "G\\I.PTB", "e.ptb"}, {".H.PTB", ".J.PTB\\K.PTB"}},
      {true,
       true,
       {"A.PTB", "C.PTB", "C.PTB\\D.PTB", "G\\I.PTB", "e.ptb"},
       {".H.PTB", ".J.PTB", ".J.PTB\\K.PTB"}},
  };
  for (const auto& c : cases) {
    found.clear();
    walkDir("*.ptb", scratch.dir().c_str(), collect, 42, c.recurse, c.directories);
    Names want = c.everywhere;
    if (os2) want.insert(want.end(), c.os2Only.begin(), c.os2Only.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(relative(), want) << c.recurse << c.directories;
  }
}

TEST_F(WalkDirTest, EntryDescribesTheFile) {
  file("A.PTB", "12345");
  file("R.PTB");
  directory("C.PTB");
  std::filesystem::permissions(scratch.path("R.PTB"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  walkDir("*.PTB", scratch.dir().c_str(), collect, 42, kThisDirectoryOnly, kFilesAndDirectories);
  std::filesystem::permissions(scratch.path("R.PTB"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  ASSERT_EQ(found.size(), 3u);
  std::sort(found.begin(), found.end(),
            [](const Seen& x, const Seen& y) { return x.path < y.path; });
  const DirEntry& a = found[0].entry;
  const DirEntry& c = found[1].entry;
  const DirEntry& r = found[2].entry;
  EXPECT_STREQ(a.name, "A.PTB");
  EXPECT_EQ(a.size, 5u);
  EXPECT_EQ(a.attrib & (kAttrDirectory | kAttrReadOnly | kAttrHidden), 0);
  EXPECT_GE((a.date >> 5) & 15, 1);  // a DOS date word: month 1 to 12
  EXPECT_LE((a.date >> 5) & 15, 12);
  EXPECT_STREQ(c.name, "C.PTB");
  EXPECT_NE(c.attrib & kAttrDirectory, 0);
  EXPECT_STREQ(r.name, "R.PTB");
  EXPECT_NE(r.attrib & kAttrReadOnly, 0);
}

TEST_F(WalkDirTest, RelativeDirectoryGivesFullPaths) {
  directory("DATA");
  file("DATA/A.PTB");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(scratch.path());
  walkDir("*.ptb", "DATA\\", collect, 42, kThisDirectoryOnly, kFilesOnly);
  walkDir("*.ptb", ".\\DATA", collect, 42, kThisDirectoryOnly, kFilesOnly);
  std::filesystem::current_path(before);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].path, full("DATA\\A.PTB"));
  EXPECT_EQ(found[1].path, full("DATA\\A.PTB"));
}

TEST_F(WalkDirTest, FailureInsideEndsTheWholeWalkQuietly) {
  for (const char* name : {"A.PTB", "B.PTB", "S/C.PTB", "S/D.PTB", "S/T/E.PTB", "U/F.PTB"}) {
    directory(std::filesystem::path(name).parent_path().string());
    file(name);
  }
  walkDir("*.ptb", scratch.dir().c_str(), failAtOnce, 42, kWithSubdirectories,
          kFilesAndDirectories);
  EXPECT_EQ(found.size(), 1u);
  // Every search was ended: the walk can run again at once.
  found.clear();
  walkDir("*.ptb", scratch.dir().c_str(), collect, 42, kWithSubdirectories, kFilesOnly);
  EXPECT_EQ(found.size(), 6u);
}

// What the walk passes over: on POSIX a FIFO, a device and links that lead
// round in a loop are there by name; a link that leads nowhere is gone. The
// searches of OS/2 and Win32 hand out files and directories only.
TEST_F(WalkDirTest, OtherEntriesAreTheOnesNeitherFileNorDirectory) {
  file("A.NL");
  directory("D.NL");
  std::vector<std::string> want;
#if !defined(_WIN32)
  ASSERT_EQ(::mkfifo(native("FIFO.NL").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(native(".HIDDEN.NL").c_str(), 0600), 0);
  std::filesystem::create_symlink(scratch.path("LOOP.NL"), scratch.path("LOOP.NL"));
  std::filesystem::create_symlink(scratch.path("NOWHERE"), scratch.path("GONE.NL"));
  std::filesystem::create_symlink("/dev/null", scratch.path("NULL.NL"));
  if (std::string(build()) == "posix") want = {"FIFO.NL", "LOOP.NL", "NULL.NL"};
#endif
  std::vector<std::string> names;
  for (const std::string& path : otherEntries("*.nl", scratch.dir().c_str())) {
    EXPECT_EQ(path.compare(0, full("").size(), full("")), 0) << path;
    names.push_back(std::filesystem::path(path).filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, want);
  EXPECT_TRUE(otherEntries("*", scratch.name("missing\\").c_str()).empty());
}

TEST_F(WalkDirTest, MissingOrEmptyDirectory) {
  walkDir("*", scratch.name("missing\\").c_str(), collect, 42, kWithSubdirectories,
          kFilesAndDirectories);
  walkDir("*", scratch.dir().c_str(), collect, 42, kWithSubdirectories, kFilesOnly);
  EXPECT_TRUE(found.empty());
  // The OS/2 and Win32 searches return "." and ".." like any other
  // directory; the walk only does not descend into them. On POSIX they are
  // hidden names.
  walkDir("*", scratch.dir().c_str(), collect, 42, kThisDirectoryOnly, kFilesAndDirectories);
  std::vector<std::string> names;
  for (const Seen& s : found) names.push_back(s.entry.name);
  std::sort(names.begin(), names.end());
  const std::vector<std::string> dots = {".", ".."};
  EXPECT_EQ(names, std::string(build()) != "posix" ? dots : std::vector<std::string>());
}

}  // namespace
}  // namespace linktrail::platform
