// File removal with its second try, renaming that never replaces, the
// commit of new files in place of old ones, and the full path as each system
// gives it.
#include "lib/file_system.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/new_file.h"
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
    FILE* file = openFile(scratch.name("A.PKT").c_str(), "rb").value();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(openFileSize(file), static_cast<long>(bytes.size()));
    std::string read(bytes.size() + 1, '\0');
    EXPECT_EQ(std::fread(read.data(), 1, read.size(), file), bytes.size());
    EXPECT_EQ(read.substr(0, bytes.size()), bytes);
    std::fclose(file);
  }
}

// A packet still being written tells itself by its age and by a size that
// changes while it is read.
TEST_F(FileServicesTest, OpenFileStateGivesTheSizeNowAndTheAgeOfTheLastWrite) {
  for (const long ago : {0L, 45L, 600L, -600L}) {
    scratch.write("A.PKT", std::string(100, '\1'));
    scratch.setAge("A.PKT", ago);
    FILE* file = openFile(scratch.name("A.PKT").c_str(), "rb").value();
    ASSERT_NE(file, nullptr) << ago;
    const OpenFileState state = openFileState(file, scratch.name("A.PKT").c_str());
    EXPECT_EQ(state.size, 100) << ago;
    ASSERT_TRUE(state.writtenAgo.has_value()) << ago;
    // The clock moves on while the test runs, and OS/2 keeps a time to two
    // seconds.
    EXPECT_GE(*state.writtenAgo, ago - 1) << ago;
    EXPECT_LE(*state.writtenAgo, ago + 5) << ago;
    // Another writer appends: the open stream sees the size of now.
    FILE* writer = std::fopen(native("A.PKT").c_str(), "ab");
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(std::fwrite("more", 1, 4, writer), 4u);
    EXPECT_EQ(std::fclose(writer), 0);
    EXPECT_EQ(openFileState(file, scratch.name("A.PKT").c_str()).size, 104) << ago;
    std::fclose(file);
  }
}

// What a planted name stood for is never written: a file or a link left
// under the name goes, and the bytes land in a new file of that name.
TEST_F(FileServicesTest, CreateNewFileNeverWritesThroughWhatWasThere) {
  scratch.write("VICTIM", "precious");
  scratch.write("STALE.TMP", "left by a killed run");
  std::vector<std::string> names = {"NEW.TMP", "STALE.TMP"};
  if (std::string(build()) != "win32") {
    fs::create_symlink(scratch.path("VICTIM"), scratch.path("LINK.TMP"));
    fs::create_symlink(scratch.path("NOWHERE"), scratch.path("DANGLING.TMP"));
    names.insert(names.end(), {"LINK.TMP", "DANGLING.TMP"});
  }
  for (const std::string& name : names) {
    FILE* file = createNewFile(scratch.name(name).c_str(), "wb").value();
    ASSERT_NE(file, nullptr) << name;
    EXPECT_GE(std::fputs("new", file), 0) << name;
    EXPECT_EQ(std::fclose(file), 0) << name;
    EXPECT_FALSE(fs::is_symlink(scratch.path(name))) << name;
    EXPECT_EQ(scratch.read(name), "new") << name;
  }
  EXPECT_EQ(scratch.read("VICTIM"), "precious");
  EXPECT_FALSE(scratch.exists("NOWHERE"));
  // A directory of the name stays, and the create fails on it.
  fs::create_directory(scratch.path("DIR.TMP"));
  EXPECT_FALSE(createNewFile(scratch.name("DIR.TMP").c_str(), "wb").ok());
  EXPECT_TRUE(fs::is_directory(scratch.path("DIR.TMP")));
}

TEST_F(FileServicesTest, OpenRegularFileTakesOrdinaryFilesOnly) {
  scratch.write("A.PTB", "base");
  bool notRegular = true;
  FILE* file = openRegularFile(scratch.name("A.PTB").c_str(), false, &notRegular).value();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(notRegular);
  char read[8] = {};
  EXPECT_EQ(std::fread(read, 1, sizeof read, file), 4U);
  std::fclose(file);
  // The failed open answers why, and about which file.
  const Result<FILE*> missing =
      openRegularFile(scratch.name("MISSING.PTB").c_str(), false, &notRegular);
  EXPECT_EQ(missing.value(), nullptr);
  EXPECT_FALSE(notRegular);
  EXPECT_EQ(missing.status().error(), ENOENT);
  EXPECT_EQ(missing.status().file(), scratch.name("MISSING.PTB"));
  fs::create_directory(scratch.path("DIR.PTB"));
  const Result<FILE*> directory =
      openRegularFile(scratch.name("DIR.PTB").c_str(), true, &notRegular);
  EXPECT_EQ(directory.value(), nullptr);
  EXPECT_FALSE(directory.ok());
}

#if !defined(_WIN32)
// A FIFO in a packet's place answers at once; a link is followed only when
// asked (the OS/2 system has no links, and its services follow the host's).
TEST_F(FileServicesTest, OpenRegularFileNeverWaitsOnAPipeNorFollowsALinkUnasked) {
  ASSERT_EQ(::mkfifo(native("PIPE.PKT").c_str(), 0600), 0);
  ::alarm(30);  // a blocking open would hang the test: it fails instead
  bool notRegular = false;
  const Result<FILE*> pipe = openRegularFile(scratch.name("PIPE.PKT").c_str(), true, &notRegular);
  EXPECT_EQ(pipe.value(), nullptr);
  EXPECT_TRUE(notRegular);
  EXPECT_EQ(pipe.status().reason(), "not a regular file");
  ::alarm(0);
  scratch.write("SECRET", "secret");
  fs::create_symlink(scratch.path("SECRET"), scratch.path("LINK.PTB"));
  FILE* followed = openRegularFile(scratch.name("LINK.PTB").c_str(), true, &notRegular).value();
  EXPECT_NE(followed, nullptr);
  if (followed != nullptr) std::fclose(followed);
  FILE* unfollowed = openRegularFile(scratch.name("LINK.PTB").c_str(), false, &notRegular).value();
  if (std::string(build()) == "posix") {
    EXPECT_EQ(unfollowed, nullptr);
    EXPECT_TRUE(notRegular);
  }
  if (unfollowed != nullptr) std::fclose(unfollowed);
}
#endif

#if !defined(_WIN32)
// The exit status of `check` run in a child process without the rights that
// let root pass over the modes of files, so that a directory closed by its
// mode is closed to the test as to its owner, root or not.
int asOwner(const std::function<int()>& check) {
  const pid_t child = ::fork();
  if (child == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct rights[2] = {};
    if (::syscall(SYS_capget, &header, rights) != 0) ::_exit(100);
    const std::uint32_t passOver = 1U << CAP_DAC_OVERRIDE | 1U << CAP_DAC_READ_SEARCH;
    rights[0].effective &= ~passOver;
    rights[0].permitted &= ~passOver;
    rights[0].inheritable &= ~passOver;
    if (::syscall(SYS_capset, &header, rights) != 0) ::_exit(101);
    ::_exit(check());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// What -t says of PktPath, DataDir and the Log's directory comes from here.
// OS/2 learns of a directory closed to the user (as a share denies it) from
// a search of its entries; it has no way to learn that files may not be made
// in one before making them: the read-only attribute of a directory keeps
// no file out of it there.
TEST_F(FileServicesTest, MayReadAndMayWriteADirectoryAsItsModeSays) {
  const bool posix = std::string(build()) == "posix";
  const struct {
    const char* name;
    fs::perms mode;
    bool read;
    bool write;
  } rows[] = {
      {"OPEN", fs::perms::owner_all, true, true},
      {"READONLY", fs::perms::owner_read | fs::perms::owner_exec, true, !posix},
      {"CLOSED", fs::perms::none, false, !posix},
      {"UNSEARCHABLE", fs::perms::owner_read | fs::perms::owner_write, false, !posix},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::create_directory(scratch.path(row.name));
    scratch.write(std::string(row.name) + "/A.PKT", "");
    fs::permissions(scratch.path(row.name), row.mode);
    const std::string dir = scratch.name(row.name) + "\\";
    const int answer = asOwner(
        [&dir] { return (mayRead(dir.c_str()) ? 1 : 0) | (mayWrite(dir.c_str()) ? 2 : 0); });
    EXPECT_EQ(answer, (row.read ? 1 : 0) | (row.write ? 2 : 0));
    fs::permissions(scratch.path(row.name), fs::perms::owner_all);
  }
}
#endif

// The configuration is read in text mode: on Win32 the runtime turns CR LF
// into LF. What is no file to read is refused at once: a device where the
// system names one, and on POSIX a FIFO (which an open without O_NONBLOCK
// waits on for a writer), /dev/zero (which never ends) and links that lead
// round in a loop.
TEST_F(FileServicesTest, OpenRegularTextFileTakesOrdinaryFilesOnly) {
  scratch.write("T.CFG", "Log x\r\nArea A 1\r\n");
  bool notRegular = true;
  long size = 0;
  FILE* file = openRegularTextFile(scratch.name("T.CFG").c_str(), &notRegular, &size).value();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(notRegular);
  EXPECT_EQ(size, 17);
  char read[32] = {};
  const std::size_t got = std::fread(read, 1, sizeof read, file);
  std::fclose(file);
  EXPECT_EQ(std::string(read, got),
            std::string(build()) == "win32" ? "Log x\nArea A 1\n" : "Log x\r\nArea A 1\r\n");
  const Result<FILE*> missing = openRegularTextFile(scratch.name("NONE.CFG").c_str(), &notRegular);
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(notRegular);
  EXPECT_EQ(missing.status().error(), ENOENT);

  std::vector<std::string> others;
#if defined(_WIN32)
  others = {"NUL"};
  // The console opens where the program has one (not under a headless
  // Wine): it is a device, never read.
  notRegular = false;
  const Result<FILE*> console = openRegularTextFile("CON", &notRegular);
  EXPECT_EQ(console.value(), nullptr);
  if (console.value() != nullptr) std::fclose(console.value());
  EXPECT_FALSE(console.ok());
#else
  ASSERT_EQ(::mkfifo(native("FIFO.CFG").c_str(), 0600), 0);
  fs::create_symlink(scratch.path("LOOP.CFG"), scratch.path("LOOP.CFG"));
  others = {scratch.name("FIFO.CFG"), "/dev/zero"};
  if (std::string(build()) == "posix") others.push_back(scratch.name("LOOP.CFG"));
  ::alarm(30);  // an open that waits would hang the test: it fails instead
#endif
  for (const std::string& name : others) {
    SCOPED_TRACE(name);
    notRegular = false;
    const Result<FILE*> other = openRegularTextFile(name.c_str(), &notRegular);
    EXPECT_EQ(other.value(), nullptr);
    if (other.value() != nullptr) std::fclose(other.value());
    EXPECT_TRUE(notRegular);
    EXPECT_EQ(other.status().reason(), "not a regular file");
  }
#if !defined(_WIN32)
  ::alarm(0);
#endif
}

TEST_F(FileServicesTest, CopyFileModeCarriesTheReadOnlyMark) {
  scratch.write("T.CFG", "old");
  scratch.write("T.$$$", "new");
  fs::permissions(scratch.path("T.CFG"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_TRUE(copyFileMode(scratch.name("T.CFG").c_str(), scratch.name("T.$$$").c_str()).ok());
  const fs::perms kept = fs::status(scratch.path("T.$$$")).permissions();
  if (std::string(build()) == "win32")
    EXPECT_NE(kept & fs::perms::owner_write, fs::perms::none);  // a move cannot replace it
  else
    EXPECT_EQ(kept, fs::status(scratch.path("T.CFG")).permissions());
  removeFile(scratch.name("T.CFG").c_str());
  removeFile(scratch.name("T.$$$").c_str());
}

TEST_F(FileServicesTest, RenameNeverReplaces) {
  scratch.write("OLD.CFG", "old");
  scratch.write("TAKEN.CFG", "taken");
  EXPECT_FALSE(renameFile(scratch.name("OLD.CFG").c_str(), scratch.name("TAKEN.CFG").c_str()).ok());
  EXPECT_EQ(scratch.read("OLD.CFG"), "old");
  EXPECT_EQ(scratch.read("TAKEN.CFG"), "taken");
  EXPECT_FALSE(renameFile(scratch.name("GONE.CFG").c_str(), scratch.name("NEW.CFG").c_str()).ok());
  EXPECT_FALSE(scratch.exists("NEW.CFG"));
  EXPECT_TRUE(renameFile(scratch.name("OLD.CFG").c_str(), scratch.name("NEW.CFG").c_str()).ok());
  EXPECT_FALSE(scratch.exists("OLD.CFG"));
  EXPECT_EQ(scratch.read("NEW.CFG"), "old");
}

TEST_F(FileServicesTest, ReplaceTakesThePlaceOfTheTarget) {
  scratch.write("A.TMP", "new");
  scratch.write("A.PTB", "old");
  EXPECT_TRUE(replaceFile(scratch.name("A.TMP").c_str(), scratch.name("A.PTB").c_str()).ok());
  EXPECT_FALSE(scratch.exists("A.TMP"));
  EXPECT_EQ(scratch.read("A.PTB"), "new");
  EXPECT_FALSE(replaceFile(scratch.name("A.TMP").c_str(), scratch.name("A.PTB").c_str()).ok());
  EXPECT_EQ(scratch.read("A.PTB"), "new");
}

// The commit every rewritten file goes through: new files written under
// temporary names, their data put down together, then each in its place.
TEST_F(FileServicesTest, ACommitBatchPutsNewFilesInTheirPlaces) {
  scratch.write("A.PTB", "old a");
  CommitBatch batch(scratch.dir());
  std::vector<NewFile> files;
  for (const char* stem : {"A", "B"}) {
    NewFile file(scratch.name(std::string(stem) + ".PTB"), scratch.name(std::string(stem) + ".TMP"),
                 "wb");
    ASSERT_TRUE(file) << file.status().reason();
    std::fputs(stem, file.get());
    EXPECT_TRUE(file.finish(batch).ok());
    files.push_back(std::move(file));
  }
  EXPECT_EQ(scratch.read("A.PTB"), "old a");  // nothing in place yet
  EXPECT_TRUE(batch.syncData().ok());
  for (NewFile& file : files) EXPECT_TRUE(file.commit().ok());
  EXPECT_TRUE(batch.syncNames().ok());
  EXPECT_EQ(scratch.list(), (std::vector<std::string>{"A.PTB", "B.PTB"}));
  EXPECT_EQ(scratch.read("A.PTB"), "A");
  EXPECT_EQ(scratch.read("B.PTB"), "B");
}

// A new file given up, finished or not, leaves the old one as it was and no
// temporary behind; a batch that got no file has nothing to sync, wherever
// it is.
TEST_F(FileServicesTest, ANewFileNotCommittedLeavesNothing) {
  scratch.write("A.PTB", "old");
  {
    NewFile unfinished(scratch.name("A.PTB"), scratch.name("A.TMP"), "wb");
    ASSERT_TRUE(unfinished);
    std::fputs("new", unfinished.get());
  }
  {
    CommitBatch batch(scratch.dir());
    NewFile finished(scratch.name("A.PTB"), scratch.name("A.TMP"), "wb");
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished.finish(batch).ok());
  }
  EXPECT_EQ(scratch.list(), std::vector<std::string>{"A.PTB"});
  EXPECT_EQ(scratch.read("A.PTB"), "old");
  NewFile nowhere(scratch.name("NONE\\A.PTB"), scratch.name("NONE\\A.TMP"), "wb");
  EXPECT_FALSE(nowhere);
  CommitBatch empty(scratch.name("NONE\\"));
  EXPECT_TRUE(empty.syncData().ok());
  EXPECT_TRUE(empty.syncNames().ok());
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
