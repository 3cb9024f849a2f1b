// Micro-benchmark of the clean pass over n areas of 100 records each: one
// record in five is past its keep time, one area in fifty has only old
// records and dies (its files go, its AREA line is commented out).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/area.h"
#include "bench_support.h"
#include "clean/clean.h"
#include "run/run_state.h"
#include "support/temp_dir.h"

namespace linktrail::bench {
namespace {

constexpr uint32_t kDay = 2461000;

void BM_CleanPass(benchmark::State& state) {
  const std::size_t areas = static_cast<std::size_t>(state.range(0));
  test::TempDir dir;
  const std::string cfg = dir.path("bench.cfg").string();
  FILE* null = std::fopen("/dev/null", "w");
  std::vector<Area> templates;
  for (std::size_t i = 0; i < areas; ++i) {
    Area area(30);
    area.tag = "BENCH.AREA" + std::to_string(i);
    area.records = sampleRecords(100, kDay, i + 1);
    for (std::size_t r = 0; r < area.records.size(); ++r)
      if (i % 50 == 49 || r % 5 == 4)
        area.records[r].lastSeen = kDay - 31 - static_cast<uint32_t>(r);
    templates.push_back(std::move(area));
  }
  for (auto _ : state) {
    state.PauseTiming();
    RunState run;
    run.runDay = kDay;
    run.DataDir = dir.dir();
    run.cfgFile = cfg;
    run.console = null;
    run.errors = null;
    FILE* file = std::fopen(cfg.c_str(), "w");
    for (Area area : templates) {
      std::fprintf(file, "AREA %s 30\n", area.tag.c_str());
      if (!area.saveBase(run.DataDir).ok()) state.SkipWithError("a base cannot be written");
      run.AreaTable.insert(area.tag, Area(area.keepDays)).tag = area.tag;
    }
    std::fclose(file);
    state.ResumeTiming();
    cleanBases(run);
  }
  std::fclose(null);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CleanPass)->RangeMultiplier(10)->Range(10, 1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace linktrail::bench
