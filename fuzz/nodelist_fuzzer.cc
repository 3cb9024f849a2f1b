// Fuzzes the nodelist reader over one file's bytes, read as a run reads it
// (the open of a regular file, the stream in blocks), once choosing this
// node's zone from the text and once with a zone given: a failure is a
// line of the text that is no entry or too long and leaves the list empty;
// what is found is a system that was wanted, with no "_" left in its texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "lib/file_system.h"
#include "lib/owned.h"
#include "views/nodelist.h"

namespace linktrail::fuzz {
namespace {

const std::vector<NodeAddress> kWanted = {{2, 0}, {5020, 0}, {5020, 1}, {5020, 2}, {100, 5}};
const std::vector<NodeAddress> kUnwanted = {{1, 0}, {5020, 3}, {0, 0}};

void readOnce(const std::string& name, int32_t zone) {
  bool notRegular = false;
  autoPtr<FILE> file(openRegularFile(name.c_str(), true, &notRegular));
  check(static_cast<bool>(file), "the scratch nodelist cannot be opened");
  Nodelist list;
  for (const NodeAddress& a : kWanted) list.want(a);
  const Status read = list.read(file.get(), name, {5020, 1}, zone);
  if (!read.ok()) {
    check(read.error() == 0, "a read of a scratch file failed");
    check(read.reason().rfind("line ", 0) == 0, "a failure that names no line");
    check(list.empty(), "a failed read kept entries");
    return;
  }
  check(zone == 0 || list.zone() == zone, "the zone given was not kept");
  for (const NodeAddress& a : kUnwanted) check(list.find(a) == nullptr, "an unwanted entry kept");
  for (const NodeAddress& a : kWanted) {
    const NodelistEntry* entry = list.find(a);
    if (entry == nullptr) continue;
    check(entry->name.find('_') == std::string::npos, "a name keeps its \"_\"");
    check(entry->location.find('_') == std::string::npos, "a location keeps its \"_\"");
    check(entry->name.size() <= kMaxNodelistLine && entry->location.size() <= kMaxNodelistLine,
          "a field longer than a line");
  }
}

}  // namespace

int fuzzOne(const uint8_t* data, std::size_t size) {
  static const test::TempDir scratch;
  scratch.write("NODELIST.001", data, size);
  const std::string name = scratch.name("NODELIST.001");
  readOnce(name, 0);
  readOnce(name, 3);
  return 0;
}

}  // namespace linktrail::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return linktrail::fuzz::fuzzOne(data, size);
}
