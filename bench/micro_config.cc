// Micro-benchmarks of the configuration reader as a run reads the file and
// as the check of -t judges it, on the files that once made -t slow: one
// line of N MiB (read in 1023-character pieces, each an unknown word) and
// N lines of garbage, each a finding. The check should take about the
// run's time, and both grow linearly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "run/config.h"
#include "run/run_state.h"
#include "support/temp_dir.h"

namespace linktrail::bench {
namespace {

enum class Reading { kRun, kCheck };

void readFile(benchmark::State& state, const test::TempDir& dir, Reading how) {
  FILE* null = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    RunState run;
    run.console = null;
    run.errors = null;
    ConfigCheck check;
    // Read whatever its size: the cap of openConfigFile would refuse the
    // larger files outright.
    FILE* file = std::fopen(dir.path("t.cfg").string().c_str(), "r");
    if (file == nullptr) {
      state.SkipWithError("the configuration cannot be opened");
      break;
    }
    readConfig(run, file, how == Reading::kCheck ? &check : nullptr);
    std::fclose(file);
    benchmark::DoNotOptimize(check.unlisted);
  }
  std::fclose(null);
}

void longLine(benchmark::State& state, Reading how) {
  test::TempDir dir;
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
  dir.write("t.cfg", "Log " + std::string(bytes - 5, 'x') + "\n");
  readFile(state, dir, how);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void badLines(benchmark::State& state, Reading how) {
  test::TempDir dir;
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text.append("Frobnicate ").append("yes\n");
  dir.write("t.cfg", text);
  readFile(state, dir, how);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ConfigLongLineRun(benchmark::State& state) {
  longLine(state, Reading::kRun);
}
void BM_ConfigLongLineCheck(benchmark::State& state) {
  longLine(state, Reading::kCheck);
}
void BM_ConfigBadLinesRun(benchmark::State& state) {
  badLines(state, Reading::kRun);
}
void BM_ConfigBadLinesCheck(benchmark::State& state) {
  badLines(state, Reading::kCheck);
}
BENCHMARK(BM_ConfigLongLineRun)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigLongLineCheck)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigBadLinesRun)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigBadLinesCheck)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace linktrail::bench
