// The POSIX semaphores stand on files in /tmp and wait by looking at them
// again and again: the file of a name, the clock their deadlines are measured
// on, and the pause between two looks.
#pragma once

#include <time.h>

#include <string>

namespace linktrail {

// The file that stands for the named semaphore `name` (every "\" and "/" of
// the name becomes "_"); suffix tells the kinds apart.
inline std::string semaphoreFile(const char* name, const char* suffix) {
  std::string file;
  for (const char* p = name != nullptr ? name : ""; *p != '\0'; ++p)
    file += (*p == '\\' || *p == '/') ? '_' : *p;
  return "/tmp/" + file + suffix;
}

// Milliseconds of the monotonic clock: a deadline ignores changes of the date.
inline long long nowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

inline void pauseMs(long ms) {
  const timespec pause{0, ms * 1000 * 1000};
  ::nanosleep(&pause, nullptr);
}

}  // namespace linktrail
