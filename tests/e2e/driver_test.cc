// The driver's frame: configuration file found or not, the command line, the
// log header and statistics, and the text failure path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e.h"

namespace linktrail::e2e {
namespace {

// The usage text and the version line byte for byte: the one place the tests
// spell them out (the unit tests take the program's own texts), so that a
// change to either shows.
const char kVersion[] = "Linktrail v2.01.01  (c) 2026 The Linktrail developers\n";
// Kept with plain "\n" ends; the tests pass it through lines() before comparing it with a
// program's output.
const char kUsage[] =
    "Valid options are:\n"
    " -c filename    --cfg filename      use alternate config file\n"
    " -b mask        --build mask        build path files   [default   NO]\n"
    " -l             --clean             delete old pathes  [default   NO]\n"
    " -n             --noscan            not scan pkt-files [default SCAN]\n"
    " -v             --ver               current version\n"
    " -t             --test              check the configuration, change nothing\n"
    " -s mask        --show mask         print route views  [default   NO]\n"
    " -g mask        --views mask        write view files   [default   NO]\n"
    " -w directory   --web directory     write route page   [default   NO]\n"
    " -r             --health            print route health [default   NO]\n"
    " -a             --ascii             views in ASCII     [default UTF-8]\n";

// other.cfg is there to show that no other configuration is taken instead: had it been read,
// run.log would exist.
TEST(Driver, MissingConfigurationFileEndsWithStatusOne) {
  Scratch s;
  s.write("other.cfg", "Log run.log\n");
  const RunResult r = s.run({"-c", "x.cfg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, lines("Error open cfg: x.cfg\n"));
  EXPECT_FALSE(s.exists("run.log"));
}

// Without options the run scans and saves, while clean and build have to be asked for. With no
// packet to name, each heading is followed directly by its line end.
TEST(Driver, EmptyPacketDirectoryRunsScanAndSave) {
  Scratch s;
  s.write("t.cfg", "Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\n");
  s.makeDir("in");
  s.makeDir("data");
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines("Scan  pkt files: \nSave  ptb files: \n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(maskDates(s.read("run.log")), runLog());
}

// The line already in the log must still stand first, which shows that the log is appended to and
// not started afresh. Dates are masked because they change from run to run.
TEST(Driver, NoScanRunsNoPassButLogsTheRun) {
  Scratch s;
  s.write("t.cfg", "Log run.log\n");
  s.write("run.log", lines("old line\n"));
  const RunResult r = s.run({"-n", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(maskDates(s.read("run.log")), lines("old line\n") + runLog());
}

// The whole directory is listed instead of looking for one name, so a log under an unexpected name
// would show too.
TEST(Driver, WithoutLogNothingIsLogged) {
  Scratch s;
  s.write("t.cfg", "; no log\n");
  const RunResult r = s.run({"-n", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(s.list(""), besideLockFile(std::vector<std::string>{"t.cfg"}));
}

// The sound first Area line does not save the run, and "; old" after a statement is no comment but
// makes the line malformed. The message goes to both streams, with the program's name in front
// only on the error stream.
TEST(Driver, MalformedAreaStatementIsReportedAndEndsTheRun) {
  Scratch s;
  s.write("t.cfg", "Area GOOD 10\nArea TAG 14 ; old\nLog run.log\n");
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 5);  // the configuration cannot be used
  EXPECT_EQ(r.out, lines("Incorrect line: \"Area TAG 14 ; old\"\n"));
  EXPECT_EQ(r.err, lines("Linktrail: Incorrect line: \"Area TAG 14 ; old\"\n"));
  EXPECT_FALSE(s.exists("run.log"));  // the log is opened after the configuration
}

// Unlike --version, which ends the run, -v prints the line and goes on, so a usable configuration
// is needed here.
TEST(Driver, VersionLineThenANormalRun) {
  Scratch s;
  s.write("t.cfg", "");
  const RunResult r = s.run({"-v", "-n", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines(kVersion));
}

// Option letters and words are matched by case, and a file name must be an argument of its own:
// "-cx.cfg" and "--cfg=x.cfg" both fail. In "-v -x" the version is already printed when the bad
// option is met, so the usage text follows it.
TEST(Driver, CommandLineErrorsPrintUsage) {
  const std::vector<std::vector<std::string>> bad = {
      {"-cl", "x.cfg"}, {"-c"}, {"-cx.cfg"}, {"--cfg=x.cfg"}, {"--CFG", "x.cfg"},
      {"-C", "x.cfg"},  {"--"}, {"scan"},    {"-v", "-x"}};
  for (const auto& args : bad) {
    Scratch s;
    s.write("x.cfg", "Log run.log\n");
    const RunResult r = s.run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    const std::string version = args[0] == "-v" ? kVersion : "";
    EXPECT_EQ(r.out, lines(version + kUsage)) << args[0];
    EXPECT_FALSE(s.exists("run.log")) << args[0];
  }
}

// Both configurations would start a log if they were read, so the absence of run.log shows that
// the answer comes before any of that.
TEST(Driver, HelpAndVersionAnswerWithStatusZeroAndReadNothing) {
  const std::string version = "Linktrail v2.01.01  (c) 2026 The Linktrail developers\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {{{"--help"}, kUsage}, {{"--version", "-c", "x.cfg"}, version}};
  for (const Case& c : cases) {
    Scratch s;
    s.write("x.cfg", "Log run.log\n");
    s.write("linktrail.cfg", "Log run.log\n");
    const RunResult r = s.run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(r.out, lines(c.out)) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
    EXPECT_FALSE(s.exists("run.log")) << c.args[0];
  }
}

TEST(Driver, OptionFormsSelectPasses) {
  Scratch s;
  s.write("my file.cfg", "");
  s.write("b.cfg", "");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Letters may be joined, with -c last in its group so that the next argument is its file; "/"
  // works as "-" does, and a lone "-" is passed over. Of two -c the last counts: a.cfg does not
  // exist and would end the run with status 1. In the last row -b takes "-n" as its mask, so
  // scanning is not switched off and three passes run.
  const std::vector<Case> cases = {
      {{"-nl", "-c", "b.cfg"}, "Clean ptb files: \n"},
      {{"-lc", "b.cfg", "-n"}, "Clean ptb files: \n"},
      {{"/n", "-c", "b.cfg"}, ""},
      {{"//noscan", "--cfg", "b.cfg"}, ""},
      {{"-", "-n", "-c", "b.cfg"}, ""},
      {{"-c", "a.cfg", "-c", "b.cfg", "-n"}, ""},
      {{"-n", "-c", "my file.cfg"}, ""},
      {{"-c", "b.cfg", "-b", "-n"}, "Scan  pkt files: \nSave  ptb files: \nBuild pth files: \n"},
  };
  for (const Case& c : cases) {
    const RunResult r = s.run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(r.out, lines(c.out)) << c.args[0];
  }
}

// Runs a copy of the program placed in the scratch directory, so that its own
// path (and so its default configuration name) lies there.
class ProgramCopy {
 public:
  // The variable is changed last: if the copy fails, the constructor throws, no destructor runs,
  // and the environment is still as it was. The setting holds for the whole test process, so runs
  // started while the object lives are meant to use the copy.
  explicit ProgramCopy(const Scratch& s) {
    const char* program = std::getenv("LINKTRAIL_PROGRAM");
    original_ = program != nullptr ? program : "";
    const std::filesystem::path source(original_);
    copy_ = s.path(source.filename().string());
    std::filesystem::copy_file(source, copy_);
    ::setenv("LINKTRAIL_PROGRAM", copy_.c_str(), 1);
  }
  // Puts the path back for the tests that follow. Declared after its Scratch, the object is
  // destroyed before it, so the variable does not outlast the directory it points into.
  ~ProgramCopy() { ::setenv("LINKTRAIL_PROGRAM", original_.c_str(), 1); }
  // A second object holding the same paths would restore the variable while the first is still in
  // use.
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  // The program's file name with its extension replaced by "cfg".
  std::string cfgName() const {
    // Both "linktrail" and "linktrail.exe" give "linktrail.cfg": an extension is replaced where
    // there is one and added where there is none.
    return std::filesystem::path(copy_).filename().replace_extension("cfg").string();
  }

 private:
  std::string original_;
  std::string copy_;
};

// No -c is given, so the run can only get its log name and packet directory from the file beside
// the copied program.
TEST(Driver, DefaultConfigurationIsTheProgramPathWithExtensionCfg) {
  Scratch s;
  ProgramCopy program(s);
  s.write(program.cfgName(), "Log run.log\nPktPath in\nAddress 5020/1\n");
  s.makeDir("in");
  const RunResult r = s.run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines("Scan  pkt files: \nSave  ptb files: \n"));
  EXPECT_EQ(maskDates(s.read("run.log")), runLog());
}

TEST(Driver, MissingDefaultConfigurationNamesTheFileItLookedFor) {
  Scratch s;
  ProgramCopy program(s);
  const RunResult r = s.run({"-n"});
  EXPECT_EQ(r.status, 1);
  const std::string head = "Error open cfg: ";
  const std::string tail = program.cfgName() + eol();
  // Guards the subtraction below: with output shorter than the tail the unsigned difference would
  // wrap and substr would throw. The path between head and tail is left unchecked.
  ASSERT_GE(r.out.size(), head.size() + tail.size()) << r.out;
  EXPECT_EQ(r.out.substr(0, head.size()), head) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  // The first line feed is also the last character, so the message is exactly one line.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
}

// A carriage return kept as part of the value would show in the listing as a log name other than
// "run.log".
TEST(Driver, ConfigurationWithCrLfLineEnds) {
  Scratch s;
  s.write("t.cfg", "; made on DOS\r\nLog run.log\r\nShift 0\r\n");
  const RunResult r = s.run({"-n", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(s.list(""), besideLockFile(std::vector<std::string>{"run.log", "t.cfg"}));
}

// Zone, point and domain around 460/12 are accepted without a complaint; how they are used is not
// tested here.
TEST(Driver, AddressesAsTheNetworkWritesThemAreRead) {
  Scratch s;
  s.write("t.cfg", "Address 2:460/12.0@fidonet\nLog run.log\n");
  const RunResult r = s.run({"-n", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

// "2:460" has a zone and a net but no node. KillPkt and -l are set so that a run that went on
// would have something to delete.
TEST(Driver, AnAddressThatDoesNotReadStopsTheRunBeforeAnything) {
  Scratch s;
  s.write("t.cfg", "Address 2:460\nLog run.log\nKillPkt Yes\nPktPath in\n");
  s.makeDir("in");
  s.write("in/a.pkt", "not a packet");
  const RunResult r = s.run({"-l", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, lines("Invalid address 2:460\n"));
  EXPECT_FALSE(s.exists("run.log"));  // nothing touched, not even the log
  EXPECT_TRUE(s.exists("in/a.pkt"));
}

// The name is given with a backslash and read back with "/", so the separator has to be converted
// on systems that use the latter. The second run spells its options out and must add an equal
// frame.
TEST(Driver, EachRunAppendsItsOwnFrameToTheLog) {
  Scratch s;
  s.write("t.cfg", "Log logs\\run.log\n");
  s.makeDir("logs");
  EXPECT_EQ(s.run({"-n", "-c", "t.cfg"}).status, 0);
  EXPECT_EQ(s.run({"--noscan", "--cfg", "t.cfg"}).status, 0);
  EXPECT_EQ(maskDates(s.read("logs/run.log")), runLog() + runLog());
}

// The lost log shows only in status 4 and the message: both passes still run. The final listing
// makes sure that no log was put somewhere else instead.
TEST(Driver, LogThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
  Scratch s;
  s.write("t.cfg", "Log missing\\run.log\nPktPath in\\\nAddress 5020/1\n");
  s.makeDir("in");
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, lines("Scan  pkt files: \nSave  ptb files: \n"));
  EXPECT_EQ(r.err, lines("Linktrail: cannot open the log " + shown("missing\\run.log") + ": " +
                         reason("No such file or directory") + "\n"));
  EXPECT_EQ(s.list(""), besideLockFile(besideDataLock({"in", "t.cfg"})));
}

}  // namespace
}  // namespace linktrail::e2e
