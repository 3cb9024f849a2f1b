// Micro-benchmarks of the scan pass: route extraction from typical echomail
// texts, random routes into a growing area and into a loaded base, the walk
// over the messages of a 1 MB packet, and the record search of an area of n
// records.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/area.h"
#include "bench_support.h"
#include "corpus.h"
#include "pkt/scan_for_test.h"
#include "route/route.h"
#include "route/route_for_test.h"
#include "run/area_statement.h"
#include "run/run_state.h"
#include "support/temp_dir.h"

namespace linktrail::bench {
namespace {

using test::addRoute;

constexpr uint32_t kDay = 2461000;

RunState benchRun(const std::string& dataDir) {
  RunState run;
  run.runDay = kDay;
  run.Address = {corpus::Generator::ownAddress().net, corpus::Generator::ownAddress().node};
  run.DataDir = dataDir;
  return run;
}

// The texts of the synthetic inbound, from the CR that ends the AREA line, as
// addRoute gets them.
std::vector<std::string> routeTexts(std::size_t* bytes) {
  corpus::Generator generator(corpus::Options{});
  std::vector<std::string> texts;
  for (int i = 0; i < 1000; ++i) {
    std::string text;
    generator.echoText(&text, 512 + static_cast<std::size_t>(i) * 7 % 7680);
    texts.push_back(text.substr(text.find('\r')));
    *bytes += texts.back().size();
  }
  return texts;
}

// All texts go into one area, round after round. With `nextDay` false, after
// the first round every route is one the area recorded today (a large
// inbound's common case); with it true the run's day moves on after every
// round, so that each route is met for the first time that day and each of
// its hops, all known by then, is looked up and refreshed.
void addRouteRounds(benchmark::State& state, bool nextDay) {
  std::size_t bytes = 0;
  const std::vector<std::string> texts = routeTexts(&bytes);
  RunState run = benchRun("");
  Area area;
  std::size_t i = 0;
  for (auto _ : state) {
    addRoute(run, area, texts[i]);
    i = (i + 1) % texts.size();
    if (i == 0 && nextDay) ++run.runDay;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes / texts.size()));
  state.counters["records"] = static_cast<double>(area.records.size());
}

void BM_AddRoute(benchmark::State& state) {
  addRouteRounds(state, false);
}
BENCHMARK(BM_AddRoute);

void BM_AddRouteFirstToday(benchmark::State& state) {
  addRouteRounds(state, true);
}
BENCHMARK(BM_AddRouteFirstToday);

// Messages of random routes over 400 systems into a fresh area, round after
// round: nearly every hop is new, so this is the cost of taking in new
// records as the area grows from nothing to a busy one (`records`).
void BM_AddRouteRandom(benchmark::State& state) {
  corpus::Options options;
  options.routes = corpus::Routes::kRandom;
  corpus::Generator generator(options);
  std::vector<std::string> texts;
  for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
    std::string text;
    generator.echoText(&text, 1024);
    texts.push_back(text.substr(text.find('\r')));
  }
  RunState run = benchRun("");
  std::size_t records = 0;
  for (auto _ : state) {
    Area area;
    for (const std::string& text : texts) addRoute(run, area, text);
    records = area.records.size();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records));
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_AddRouteRandom)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A day's mail of random routes into an area whose base of n records was just
// loaded: the table is built for the base, then about n/2 new records come.
void BM_AddRouteRandomToBase(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  corpus::Options options;
  options.routes = corpus::Routes::kRandom;
  corpus::Generator generator(options);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < n / 20; ++i) {
    std::string text;
    generator.echoText(&text, 1024);
    texts.push_back(text.substr(text.find('\r')));
  }
  const std::vector<link> base = routeRecords(n, 5020, 1, kDay - 1);
  RunState run = benchRun("");
  std::size_t added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Area area;
    area.records = base;
    state.ResumeTiming();
    for (const std::string& text : texts) addRoute(run, area, text);
    added = area.records.size() - n;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(added));
  state.counters["added"] = static_cast<double>(added);
}
BENCHMARK(BM_AddRouteRandomToBase)->Arg(3000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A packet body of 1 MB of echomail over the corpus' areas, every area known
// and its (missing) base loaded in the first round.
void BM_WalkMessages(benchmark::State& state) {
  test::TempDir dir;
  corpus::Generator generator(corpus::Options{});
  std::string packet;
  generator.packet(&packet, std::size_t{1} << 20);
  // The body after the header, with the zero and the room the scan's buffer
  // keeps behind the data.
  std::vector<char> body(packet.begin() + 58, packet.end());
  const std::size_t size = body.size();
  body.resize(size + 128, '\0');
  RunState run = benchRun(dir.dir());
  for (const std::string& tag : generator.areaTags()) {
    const std::string key = areaKey(tag);
    run.AreaTable.insert(key, Area()).tag = key;
  }
  for (auto _ : state) test::walkMessages(run, body.data(), size, "bench.pkt");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
  state.counters["messages"] =
      benchmark::Counter(static_cast<double>(run.messageCount), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkMessages)->Unit(benchmark::kMicrosecond);

// One hop of a message in an area of n records: a hop the base knows, found
// and already seen today, in an order that jumps about the base.
void BM_RecordSearch(benchmark::State& state) {
  Area area;
  area.records = routeRecords(static_cast<std::size_t>(state.range(0)), 5020, 1, kDay);
  const std::vector<link> hops = area.records;
  std::size_t i = 0;
  for (auto _ : state) {
    const link& hop = hops[i];
    recordHop(area, {hop.fromNet, hop.fromNode}, {hop.toNet, hop.toNode}, kDay);
    i = (i + 7919) % hops.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordSearch)->RangeMultiplier(10)->Range(10, 10000);

}  // namespace
}  // namespace linktrail::bench
