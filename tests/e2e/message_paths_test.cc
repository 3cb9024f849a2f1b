// Names in messages: a file the program names through its own "\" form
// (a configuration given with "\", a setting written so, a packet in PktPath)
// is shown as the system writes it, so with "/" on POSIX and as given on the
// DOS-family systems.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.h"

namespace linktrail::e2e {
namespace {

TEST(MessagePaths, FilesAreNamedAsTheSystemWritesThem) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string config;  // of sub/t.cfg
    int status;
    std::string out;
    std::string err;
    std::string log;  // of sub/run.log, dates masked
  } rows[] = {
      {"a configuration that cannot be opened",
       {"-c", "sub\\none.cfg"},
       "",
       1,
       "Error open cfg: " + shown("sub\\none.cfg") + "\n",
       "",
       ""},
      {"the check of a configuration that cannot be opened",
       {"-t", "-c", "sub\\none.cfg"},
       "",
       1,
       "Error open cfg: " + shown("sub\\none.cfg") + "\n",
       "",
       ""},
      {"two areas of one file in the configuration",
       {"-n", "-c", "sub\\t.cfg"},
       "Log sub\\run.log\nArea R50.SYSOP 90\nArea r50/sysop 90\n",
       0,
       "",
       "Incorrect area tag \"R50/SYSOP\" (same file as R50.SYSOP) in configuration file: " +
           shown("sub\\t.cfg") + "\n",
       runLog()},
      {"a nodelist that matches no file",
       {"-n", "-r", "-c", "sub\\t.cfg"},
       "Log sub\\run.log\nAddress 5020/1\nNodelist nl\\NODELIST.*\n",
       0,
       "Route health of 0 areas: nothing found\n",
       "No nodelist " + shown("nl\\NODELIST.*") + ": the views show no names\n",
       lines("--- <now> ---\nNo nodelist " + shown("nl\\NODELIST.*") +
             ": the views show no names\n    Packets:     0  Messages:     0\n")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Scratch s;
    s.makeDir("sub");
    s.makeDir("nl");
    if (!row.config.empty()) s.write("sub/t.cfg", row.config);
    const RunResult r = s.run(row.args);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, lines(row.out));
    EXPECT_EQ(r.err, lines(row.err));
    if (!row.log.empty()) {
      EXPECT_EQ(maskDates(s.read("sub/run.log")), row.log);
    }
  }
}

}  // namespace
}  // namespace linktrail::e2e
