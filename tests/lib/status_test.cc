// The failure value of the file and system services: what it names and the
// reason it shows, and the value-or-failure of the opens.
#include "lib/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/owned.h"
#include "support/temp_dir.h"

namespace linktrail {
namespace {

TEST(Status, WhatEachKindNamesAndShows) {
  const struct {
    const char* what;
    Status status;
    bool ok;
    std::string file;
    int error;
    std::string reason;
  } rows[] = {
      {"success", Status(), true, "", 0, ""},
      {"system error", Status::systemError("a.cfg", ENOSPC), false, "a.cfg", ENOSPC,
       std::strerror(ENOSPC)},
      // A failure always has a reason: a C runtime that left errno at 0.
      {"no errno", Status::systemError("b.ptb", 0), false, "b.ptb", EIO, std::strerror(EIO)},
      {"own reason", Status::failure("c.pkt", "not a regular file"), false, "c.pkt", 0,
       "not a regular file"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.status.ok(), row.ok) << row.what;
    EXPECT_EQ(row.status.file(), row.file) << row.what;
    EXPECT_EQ(row.status.error(), row.error) << row.what;
    EXPECT_EQ(row.status.reason(), row.reason) << row.what;
  }
}

TEST(Status, LastSystemErrorTakesErrnoAtOnce) {
  errno = EACCES;
  const Status denied = Status::lastSystemError("x");
  errno = 0;  // later calls change errno; the failure keeps its reason
  EXPECT_EQ(denied.error(), EACCES);
  const Status copy = denied;
  EXPECT_EQ(copy.reason(), std::strerror(EACCES));
}

// The stream owner keeps why its open failed, in place of a side channel
// that a later open on any thread would overwrite.
TEST(Status, AFailedOpenKeepsItsReason) {
  test::TempDir dir;
  autoPtr<FILE> missing(dir.name("missing.cfg").c_str(), "r");
  dir.write("here.cfg", "x");
  autoPtr<FILE> here(dir.name("here.cfg").c_str(), "r");
  ASSERT_TRUE(here);
  EXPECT_TRUE(here.status().ok());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.status().error(), ENOENT);
  EXPECT_EQ(missing.status().file(), dir.name("missing.cfg"));
  autoPtr<FILE> moved = std::move(missing);
  EXPECT_EQ(moved.status().error(), ENOENT);
}

TEST(Status, ResultHoldsTheValueOrTheFailure) {
  const Result<int> value = 7;
  EXPECT_TRUE(value.ok());
  EXPECT_EQ(value.value(), 7);
  const Result<int> failed = Status::systemError("y", ENOENT);
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.value(), 0);
  EXPECT_EQ(failed.status().error(), ENOENT);
}

}  // namespace
}  // namespace linktrail
