// What the platform tests need of the host besides the services under test:
// this test program started again as a helper process (to hold a lock from
// another process), the process id for names no parallel run shares, and
// the hidden attribute. One implementation per host (POSIX, Win32).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace linktrail::platform {

// The build under test: "posix", "os2" or "win32".
const char* build();

// Remembers the test program's own path (main's argv[0]).
void setProgram(const char* argv0);
// The test program's own file, to start it again.
std::string programPath();

unsigned long processId();

// This program again, run as `program --helper words...`.
class Helper {
 public:
  explicit Helper(const std::vector<std::string>& words);
  ~Helper();
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  bool started() const { return started_; }
  // Waits for the helper to end; its exit status (-1 if it never started).
  int wait();

 private:
  intptr_t process_ = 0;
  bool started_ = false;
  bool ended_ = false;
  int status_ = -1;
};

// Puts the standard streams into binary mode where the host has a text mode
// (Win32), so that a child's bytes arrive as written.
void binaryStandardStreams();

// Gives a file or directory (native path) the hidden attribute as far as
// the host has one; its name begins with "." in every test for POSIX.
void makeHidden(const std::string& nativePath);

}  // namespace linktrail::platform
