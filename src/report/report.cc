#include "report/report.h"

namespace linktrail {

void buildReports(RunState& run) {
  say(run, "Build pth files: ");
  say(run, "\n");
}

void writeReport(RunState&, const std::string&, Area&) {}

}  // namespace linktrail
