// The fixture of the platform tests: a scratch directory with the names the
// build's services give it, and the names of this run's semaphores, each
// holding the process id, so that parallel runs never share one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/host.h"
#include "support/temp_dir.h"

namespace linktrail::platform {

class PlatformTest : public ::testing::Test {
 protected:
  ~PlatformTest() override {
    // The POSIX semaphores are files in /tmp that outlive their users.
    if (std::string(build()) != "posix") return;
    std::error_code ignored;
    for (const std::string& name : names_)
      for (const char* suffix : {".lock", ".event"})
        std::filesystem::remove("/tmp/_sem32_" + name.substr(7) + suffix, ignored);
  }

  // A semaphore name of this test, in the form OS/2 asks for.
  std::string semaphore(const std::string& what) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        "\\sem32\\LinktrailTest-" + std::to_string(processId()) + "-" + test->name() + "-" + what;
    names_.push_back(name);
    return name;
  }

  // The scratch directory as the host names it, and a file in it.
  std::string native() const { return scratch.path().string(); }
  std::string native(const std::string& relative) const { return scratch.path(relative).string(); }

  // The scratch directory as the build's fullPath gives it, and the full
  // path of an entry in it (relative with "\" separators).
  std::string full() const {
    const std::string b = build();
    const std::filesystem::path root = scratch.path();
    if (b == "posix") return std::filesystem::canonical(root).string();
    if (b == "win32") return root.string();
    std::string os2 = root.lexically_normal().string();  // "\" separated, no drive
    for (char& c : os2)
      if (c == '/') c = '\\';
    return os2;
  }
  std::string full(std::string relative) const {
    if (std::string(build()) == "posix")
      for (char& c : relative)
        if (c == '\\') c = '/';
    return full() + (std::string(build()) == "posix" ? "/" : "\\") + relative;
  }

  test::TempDir scratch;

 private:
  std::vector<std::string> names_;
};

}  // namespace linktrail::platform
