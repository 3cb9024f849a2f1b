// The platform tests' entry point. Started with "--helper", the program is
// the other process of a two-process test instead:
//   hold NAME DIR   takes the mutex NAME, writes DIR/held, and releases it
//                   once DIR/go exists (exit status: the release's result)
//   die NAME DIR    takes the mutex NAME, writes DIR/held, and ends without
//                   releasing it
//   post NAME       posts the event NAME (exit status: the post's result)
//   hold-file FILE DIR   locks the lock file FILE (a program path), writes
//                   DIR/held, and lets go once DIR/go exists
//   die-file FILE DIR    locks the lock file FILE, writes DIR/held, and ends
//                   without letting go
//   child CODE ARG...  copies its standard input to its standard output,
//                   then writes each ARG there in brackets on a line of its
//                   own, "errors" on its standard error, and ends with CODE
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/file_lock.h"
#include "lib/mutex_sem.h"
#include "platform/host.h"
#include "platform/signal_file.h"

namespace {

int helper(int argc, char** argv) {
  using linktrail::EventSem;
  using linktrail::MutexSem;
  using linktrail::platform::signal;
  using linktrail::platform::waitFor;
  const std::string mode = argc > 2 ? argv[2] : "";
  if ((mode == "hold" || mode == "die") && argc == 5) {
    MutexSem mutex(argv[3], false, true);
    // The parent reads the specified numbers: 0 owned, 2 owner died.
    const int got = static_cast<int>(mutex.request(-1));
    signal(std::string(argv[4]) + "/held", std::to_string(got));
    if (mode == "die") std::_Exit(got);
    if (!waitFor(std::string(argv[4]) + "/go")) return 90;
    return static_cast<int>(mutex.release());
  }
  if ((mode == "hold-file" || mode == "die-file") && argc == 5) {
    linktrail::FileLock lock(argv[3]);
    const int got = static_cast<int>(lock.request(-1));
    signal(std::string(argv[4]) + "/held", std::to_string(got));
    if (mode == "die-file") std::_Exit(got);
    if (!waitFor(std::string(argv[4]) + "/go")) return 90;
    return 0;
  }
  if (mode == "post" && argc == 4) {
    EventSem event(argv[3], true);
    return static_cast<int>(event.post());
  }
  if (mode == "child" && argc >= 4) {
    linktrail::platform::binaryStandardStreams();
    char buffer[4096];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
      std::fwrite(buffer, 1, got, stdout);
    for (int i = 4; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    std::fputs("errors\n", stderr);
    return std::atoi(argv[3]);
  }
  return 99;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--helper") == 0) return helper(argc, argv);
  linktrail::platform::setProgram(argv[0]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
