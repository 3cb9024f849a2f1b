// Micro-benchmarks of the path base: loading and saving a base of n records,
// and the area look-up of the scan in a table of n areas.
#include <benchmark/benchmark.h>

#include <string>

#include "base/area.h"
#include "base/area_table.h"
#include "bench_support.h"
#include "support/temp_dir.h"

namespace linktrail::bench {
namespace {

constexpr uint32_t kDay = 2461000;

void BM_SaveBase(benchmark::State& state) {
  test::TempDir dir;
  Area area;
  area.tag = "FIDO.BENCH";
  area.records = sampleRecords(static_cast<std::size_t>(state.range(0)), kDay);
  for (auto _ : state) {
    area.changed = true;
    benchmark::DoNotOptimize(area.saveBase(dir.dir()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveBase)->RangeMultiplier(10)->Range(10, 10000);

void BM_LoadBase(benchmark::State& state) {
  test::TempDir dir;
  Area saved;
  saved.tag = "FIDO.BENCH";
  saved.records = sampleRecords(static_cast<std::size_t>(state.range(0)), kDay);
  if (!saved.saveBase(dir.dir()).ok()) {
    state.SkipWithError("the base to load cannot be written");
    return;
  }
  for (auto _ : state) {
    Area area;
    area.tag = saved.tag;
    area.loadBase(dir.dir());
    benchmark::DoNotOptimize(area.records.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadBase)->RangeMultiplier(10)->Range(10, 10000);

// One look-up per echomail message: the key of a tag as packets write them.
void BM_AreaLookup(benchmark::State& state) {
  AreaTable table;
  std::vector<std::string> keys;
  for (int64_t i = 0; i < state.range(0); ++i) {
    keys.push_back("RU.AREA." + std::to_string(i * 7919 % 100003));
    table.insert(keys.back(), Area());
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.find(keys[i]));
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_AreaLookup)->RangeMultiplier(10)->Range(10, 1000);

}  // namespace
}  // namespace linktrail::bench
