// Micro-benchmarks of the build pass: the route tree of an area of n links,
// and the tree with its report file.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/area.h"
#include "bench_support.h"
#include "report/chain.h"
#include "report/report.h"
#include "run/run_state.h"
#include "support/temp_dir.h"

namespace linktrail::bench {
namespace {

constexpr uint32_t kDay = 2461000;

void BM_BuildChain(benchmark::State& state) {
  const std::vector<link> records =
      routeRecords(static_cast<std::size_t>(state.range(0)), 5020, 1, kDay);
  for (auto _ : state) {
    Chain root(5020, 1);
    // Each iteration starts from a fresh root and a fresh copy, so no build sees what an earlier
    // one left; the copying is inside the timed loop and counts in the result.
    std::vector<link> work = records;
    buildChain(root, work);
    benchmark::DoNotOptimize(root.children.data());
  }
  // Counts links, not trees: 50 iterations at n = 1000 report 50,000 items.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildChain)->RangeMultiplier(10)->Range(10, 10000);

void BM_WriteReport(benchmark::State& state) {
  test::TempDir dir;
  RunState run;
  run.DataDir = dir.dir();
  // The same 5020/1 that routeRecords gets below; keep the two equal.
  run.Address = {5020, 1};
  Area area;
  area.tag = "FIDO.BENCH";
  // The records are filled in by hand and no base is saved in dir, so the area is marked as
  // loaded.
  area.loaded = true;
  area.records = routeRecords(static_cast<std::size_t>(state.range(0)), 5020, 1, kDay);
  for (auto _ : state) writeReport(run, "FIDO.BENCH", area);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteReport)->RangeMultiplier(10)->Range(10, 10000);

}  // namespace
}  // namespace linktrail::bench
