// Fuzzes the JAM reader over a base made of the input: its first eight bytes
// give the sizes of the .jdx and .jdt parts that follow, the rest is the
// .jhr. Whatever the bytes, the reader stays inside them, hands over only
// texts that begin with CR and end with a zero, counts no more messages than
// the index has entries, and reading again from the mark it gives hands over
// nothing (the identity of the last message read is stable).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_target.h"
#include "msgbase/byte_source.h"
#include "msgbase/jam_format.h"
#include "msgbase/jam_reader.h"
#include "route/route_text.h"

namespace linktrail::fuzz {
namespace {

uint32_t sizeAt(const uint8_t* data) {
  return jamWord32(data);
}

}  // namespace
}  // namespace linktrail::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace linktrail;
  using namespace linktrail::fuzz;
  if (size < 8) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t rest = size - 8;
  const std::size_t jdxSize = std::min<std::size_t>(sizeAt(data), rest);
  rest -= jdxSize;
  const std::size_t jdtSize = std::min<std::size_t>(sizeAt(data + 4), rest);
  MemorySource jdx(all.substr(8, jdxSize));
  MemorySource jdt(all.substr(8 + jdxSize, jdtSize));
  MemorySource jhr(all.substr(8 + jdxSize + jdtSize));
  const JamFiles files{&jhr, &jdx, &jdt};
  const uint64_t entries = jdxSize / kJamIndexEntrySize;
  std::vector<std::size_t> marks;
  std::string paths;
  const JamScan scan = readJam(files, {}, [&](const std::string& text, uint32_t) {
    check(!text.empty() && text[0] == '\r', "a text that does not begin with CR");
    check(text.c_str()[text.size()] == '\0', "a text without its zero");
    marks.clear();
    paths.clear();
    MessageRoute route;
    prepareRoute(text.data(), text.size(), &marks, &paths, &route);
  });
  check(scan.messages + scan.damaged <= entries, "more messages than index entries");
  check(scan.mark.count <= entries, "a mark past the index");
  if (scan.failure == nullptr && scan.mark.count > 0) {
    const JamScan again = readJam(files, scan.mark, [](const std::string&, uint32_t) {});
    check(!again.restarted && again.messages == 0 && again.damaged == 0,
          "the mark of a base read whole does not hold for the same base");
  }
  return 0;
}
