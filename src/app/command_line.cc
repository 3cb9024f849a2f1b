/*
 * Turns the argument list into settings on the run state and prints the usage and version texts. A
 * single table passed to parseOptions binds each letter and its long name to the same field or
 * action, so both spellings have one effect. Parsing ends early only by exception: UsageExit
 * passes through parseOptions to openConfig, which returns its status before a configuration file
 * is opened or a lock taken. A cfgFile still unset after parsing gets its default there.
 */
#include "app/command_line.h"

#include "lib/options.h"

namespace linktrail {

// Written by hand, not built from the option table in parseCommandLine, so a changed option must
// be edited in both places.
const char kUsageText[] =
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

const char kVersionLine[] = "Linktrail v2.01.01  (c) 2026 The Linktrail developers\n";

void parseCommandLine(RunState& run, int argc, const char* const* argv) {
  // Throws the default status, kExitCannotStart, so a mistyped option ends with an error, while
  // help prints the same text but reports success.
  auto usage = [&run] {
    say(run, kUsageText);
    throw UsageExit{};
  };
  // Returns normally, so with "-v -n" the line is printed and noScan is still set afterwards.
  auto version = [&run] { say(run, kVersionLine); };
  // The two long options every console program answers, for package tools and
  // sysops who try them first; the usage text itself stays as it is.
  auto help = [&run] {
    say(run, kUsageText);
    throw UsageExit{kExitDone};
  };
  auto versionOnly = [&run] {
    say(run, kVersionLine);
    throw UsageExit{kExitDone};
  };
  // The offending letter or name is ignored: every handler ends in usage, which throws, so none
  // returns to parseOptions.
  OptionHandlers handlers{
      [&](char) { usage(); },
      [&](const std::string&) { usage(); },
      [&](char) { usage(); },
      [&](const std::string&) { usage(); },
      [&](const std::string&) { usage(); },
  };
  // One option per line, each letter next to its long name.
  // clang-format off
  parseOptions(argc, argv,
               letterText('c', &run.cfgFile,
               nameText("cfg", &run.cfgFile,
               letterText('b', &run.buildMask,
               nameText("build", &run.buildMask,
               letterFlag('l', &run.doClean,
               nameFlag("clean", &run.doClean,
               letterFlag('n', &run.noScan,
               nameFlag("noscan", &run.noScan,
               letterAction('v', version,
               nameAction("ver", version,
               letterFlag('t', &run.testConfig,
               nameFlag("test", &run.testConfig,
               letterText('s', &run.showMask,
               nameText("show", &run.showMask,
               letterText('g', &run.viewMask,
               nameText("views", &run.viewMask,
               letterText('w', &run.webDir,
               nameText("web", &run.webDir,
               letterFlag('r', &run.healthSummary,
               nameFlag("health", &run.healthSummary,
               letterFlag('a', &run.asciiViews,
               nameFlag("ascii", &run.asciiViews,
               nameAction("help", help,
               nameAction("version", versionOnly)))))))))))))))))))))))),
               handlers);
  // clang-format on
}

}  // namespace linktrail
