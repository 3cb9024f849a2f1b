// File removal with its second try, renaming that never replaces, and the
// full path as each system gives it.
#include "lib/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/str.h"
#include "platform/fixture.h"
#include "platform/host.h"

namespace linktrail::platform {
namespace {

using FileServicesTest = PlatformTest;
namespace fs = std::filesystem;

TEST_F(FileServicesTest, RemoveFile) {
  scratch.write("PLAIN.PTB", "x");
  scratch.write("RO.PTB", "x");
  fs::permissions(scratch.path("RO.PTB"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  fs::create_directory(scratch.path("DIR.PTB"));
  EXPECT_EQ(removeFile(nullptr), 1);
  EXPECT_NE(removeFile(scratch.name("MISSING.PTB").c_str()), 0);
  EXPECT_EQ(removeFile(scratch.name("PLAIN.PTB").c_str()), 0);
  EXPECT_FALSE(scratch.exists("PLAIN.PTB"));
  EXPECT_EQ(removeFile(scratch.name("RO.PTB").c_str()), 0);  // on the second try
  EXPECT_FALSE(scratch.exists("RO.PTB"));
  EXPECT_NE(removeFile(scratch.name("DIR.PTB").c_str()), 0);  // a directory is no file
  EXPECT_TRUE(scratch.exists("DIR.PTB"));
}

// The scan measures a packet this way and then reads it from the start.
TEST_F(FileServicesTest, OpenFileSizeLeavesTheStreamAtItsStart) {
  for (const std::string& bytes : {std::string(), std::string("x"), std::string(70000, '\1')}) {
    scratch.write("A.PKT", bytes);
    FILE* file = openFile(scratch.name("A.PKT").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(openFileSize(file), static_cast<long>(bytes.size()));
    std::string read(bytes.size() + 1, '\0');
    EXPECT_EQ(std::fread(read.data(), 1, read.size(), file), bytes.size());
    EXPECT_EQ(read.substr(0, bytes.size()), bytes);
    std::fclose(file);
  }
}

TEST_F(FileServicesTest, RenameNeverReplaces) {
  scratch.write("OLD.CFG", "old");
  scratch.write("TAKEN.CFG", "taken");
  EXPECT_NE(renameFile(scratch.name("OLD.CFG").c_str(), scratch.name("TAKEN.CFG").c_str()), 0);
  EXPECT_EQ(scratch.read("OLD.CFG"), "old");
  EXPECT_EQ(scratch.read("TAKEN.CFG"), "taken");
  EXPECT_NE(renameFile(scratch.name("GONE.CFG").c_str(), scratch.name("NEW.CFG").c_str()), 0);
  EXPECT_FALSE(scratch.exists("NEW.CFG"));
  EXPECT_EQ(renameFile(scratch.name("OLD.CFG").c_str(), scratch.name("NEW.CFG").c_str()), 0);
  EXPECT_FALSE(scratch.exists("OLD.CFG"));
  EXPECT_EQ(scratch.read("NEW.CFG"), "old");
}

TEST_F(FileServicesTest, ReplaceTakesThePlaceOfTheTarget) {
  scratch.write("A.TMP", "new");
  scratch.write("A.PTB", "old");
  EXPECT_EQ(replaceFile(scratch.name("A.TMP").c_str(), scratch.name("A.PTB").c_str()), 0);
  EXPECT_FALSE(scratch.exists("A.TMP"));
  EXPECT_EQ(scratch.read("A.PTB"), "new");
  EXPECT_NE(replaceFile(scratch.name("A.TMP").c_str(), scratch.name("A.PTB").c_str()), 0);
  EXPECT_EQ(scratch.read("A.PTB"), "new");
}

TEST_F(FileServicesTest, FullPathFromTheCurrentDirectory) {
  fs::create_directory(scratch.path("SUB"));
  scratch.write("A.PTB", "");
  const fs::path before = fs::current_path();
  fs::current_path(scratch.path());
  const struct {
    const char* path;
    std::string full;
  } cases[] = {
      {"A.PTB", full("A.PTB")},
      {".\\A.PTB", full("A.PTB")},
      {"SUB\\..\\A.PTB", full("A.PTB")},
      {"SUB\\NEW.PTB", full("SUB\\NEW.PTB")},  // a name yet to be made
  };
  for (const auto& c : cases) {
    DosStr path(c.path);
    EXPECT_EQ(std::string(path.fullPath().c_str()), c.full) << c.path;
  }
  DosStr absolute(full("A.PTB").c_str());
  EXPECT_EQ(std::string(absolute.fullPath().c_str()), full("A.PTB"));
  DosStr empty;
  EXPECT_TRUE(empty.fullPath().empty());
  fs::current_path(before);
}

TEST_F(FileServicesTest, FindFilesTakesOrdinaryFilesOnly) {
  scratch.write("A.PKT", "");
  scratch.write("b.pkt", "");
  scratch.write("C.TXT", "");
  scratch.write(".H.PKT", "");
  makeHidden(native(".H.PKT"));
  fs::create_directory(scratch.path("D.PKT"));
  std::vector<std::string> names = findFiles(scratch.dir().c_str(), "*.pkt");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.PKT", "b.pkt"}));
  EXPECT_TRUE(findFiles(scratch.name("missing\\").c_str(), "*").empty());
}

}  // namespace
}  // namespace linktrail::platform
