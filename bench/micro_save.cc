// Micro-benchmark of the save pass of a day's mail: 300 changed bases of 243
// records each (the benchmark corpus's areas and records) written over their
// old ones, in three ways: as the program saves them (the data of all of
// them put on the disk with one syncfs, the renames, the directory's fsync:
// CommitBatch), without any sync (as before the save was made to survive a
// power loss), and with an fdatasync of each base before its rename and the
// directory's fsync after the last one (the other standard way, measured to
// choose).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/area_table.h"
#include "base/base_file.h"
#include "base/file_names.h"
#include "bench_support.h"
#include "lib/file_system.h"
#include "lib/owned.h"
#include "support/temp_dir.h"

namespace linktrail::bench {
namespace {

constexpr uint32_t kDay = 2461000;
constexpr int kAreas = 300;
constexpr std::size_t kRecords = 243;

enum Way { kProgram, kNoSync, kEachFile };

// Writes every base through its temporary name; with `eachFile` its data is
// synced before the rename, and the directory after the last one.
bool saveByHand(AreaTable& table, const std::string& dataDir, bool eachFile) {
  for (auto& [key, area] : table) {
    const std::string name = baseFileName(dataDir, area.tag);
    const std::string temp = baseTempFileName(name);
    autoPtr<FILE> file(createNewFile(temp.c_str(), "wb"));
    if (!file) return false;
    const std::vector<unsigned char> image = encodeBase(area.records);
    if (std::fwrite(image.data(), 1, image.size(), file.get()) != image.size()) return false;
    if (eachFile && (std::fflush(file.get()) != 0 || ::fdatasync(::fileno(file.get())) != 0))
      return false;
    if (!file.closeWritten(temp).ok() || !replaceFile(temp.c_str(), name.c_str()).ok())
      return false;
  }
  if (!eachFile) return true;
  const int directory = ::open(systemName(dataDir.c_str()).c_str(), O_RDONLY | O_DIRECTORY);
  const bool synced = directory >= 0 && ::fsync(directory) == 0;
  if (directory >= 0) ::close(directory);
  return synced;
}

void BM_SavePass(benchmark::State& state) {
  const Way way = static_cast<Way>(state.range(0));
  state.SetLabel(way == kProgram ? "one syncfs" : way == kNoSync ? "no sync" : "fdatasync each");
  test::TempDir dir;
  FILE* null = std::fopen("/dev/null", "w");
  AreaTable table;
  for (int i = 0; i < kAreas; ++i) {
    Area area(30);
    area.tag = "BENCH.AREA" + std::to_string(i);
    area.records = sampleRecords(kRecords, kDay, static_cast<uint64_t>(i) + 1);
    table.insert(area.tag, area);
  }
  for (auto _ : state) {
    bool saved = true;
    if (way == kProgram) {
      for (auto& [key, area] : table) area.changed = true;
      saved = table.saveChanged(dir.dir(), null);
    } else {
      saved = saveByHand(table, dir.dir(), way == kEachFile);
    }
    if (!saved) state.SkipWithError("a base cannot be saved");
  }
  std::fclose(null);
  state.SetItemsProcessed(state.iterations() * kAreas);
}
BENCHMARK(BM_SavePass)
    ->Arg(kProgram)
    ->Arg(kNoSync)
    ->Arg(kEachFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace linktrail::bench
