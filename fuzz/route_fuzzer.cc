// Fuzzes route extraction over one message text (up to its first zero): the
// SEEN-BY skip search and the ^APATH search against plain searches, and what
// addRoute promises: no self-hop, each hop once, every record seen today and
// sent by a system of 16-bit numbers, the same message again changing
// nothing, and another area getting the same hops from it. The texts between
// the input's zero bytes, as messages one after another, check that a route
// an area has recorded is passed over exactly when looking its hops up would
// change nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "route/kludge_search.h"
#include "route/route.h"
#include "route/route_for_test.h"

namespace linktrail::fuzz {
namespace {

using test::addRoute;

constexpr uint32_t kRunDay = 2461000;

std::size_t plainLastSeenBy(const char* text, std::size_t length) {
  for (std::size_t i = length >= kSeenByLength ? length - kSeenByLength + 1 : 0; i-- > 0;)
    if (std::memcmp(text + i, kSeenByPattern, kSeenByLength) == 0) return i;
  return kNotFound;
}

// Every position of the PATH pattern, found by comparing at each position.
std::vector<std::size_t> plainPathKludges(const char* text, std::size_t length) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i + kPathLength <= length; ++i)
    if (std::memcmp(text + i, kPathPattern, kPathLength) == 0) found.push_back(i);
  return found;
}

void checkSearches(const char* text, std::size_t length) {
  check(findLastSeenBy(text, length) == plainLastSeenBy(text, length),
        "the SEEN-BY search disagrees with a plain search");
  const std::vector<std::size_t> kludges = plainPathKludges(text, length);
  auto expected = [&](std::size_t from) {
    const auto next = std::lower_bound(kludges.begin(), kludges.end(), from);
    return next == kludges.end() ? kNotFound : *next;
  };
  // Every start position near the front, then from just after each kludge.
  for (std::size_t from = 0; from <= length && from < 16; ++from)
    check(findPathKludge(text, length, from) == expected(from),
          "the PATH search disagrees with a plain search");
  for (std::size_t from = 0; from <= length;) {
    const std::size_t found = findPathKludge(text, length, from);
    check(found == expected(from), "the PATH search disagrees with a plain search");
    if (found == kNotFound) break;
    from = found + 1;
  }
}

bool sameRecords(const std::vector<link>& a, const std::vector<link>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].toNet != b[i].toNet || a[i].toNode != b[i].toNode || a[i].fromNet != b[i].fromNet ||
        a[i].fromNode != b[i].fromNode || a[i].lastSeen != b[i].lastSeen)
      return false;
  return true;
}

void checkRecords(const Area& area) {
  check(area.changed == !area.records.empty(), "changed does not tell whether hops were added");
  for (std::size_t i = 0; i < area.records.size(); ++i) {
    const link& r = area.records[i];
    check(r.toNet != r.fromNet || r.toNode != r.fromNode, "a self-hop was recorded");
    check(r.lastSeen == kRunDay, "a record is not seen today");
    // Only the own address, always a hop's receiver, may lie outside 0-65535.
    check(r.fromNet >= 0 && r.fromNet <= 65535 && r.fromNode >= 0 && r.fromNode <= 65535,
          "a PATH token that names no system was recorded");
    for (std::size_t j = 0; j < i; ++j) {
      const link& e = area.records[j];
      check(e.toNet != r.toNet || e.toNode != r.toNode || e.fromNet != r.fromNet ||
                e.fromNode != r.fromNode,
            "a hop was recorded twice");
    }
  }
}

// The messages of the input (its texts between zero bytes) into an area that
// remembers the routes it recorded and into one that forgets them before each
// message, twice over and the second time on the next day: both must end with
// the same records after every message.
void checkRoutesSeenAgain(const uint8_t* data, std::size_t size) {
  std::vector<std::string> texts;
  for (std::size_t p = 0; p < size && texts.size() < 8;) {
    const auto* zero = static_cast<const uint8_t*>(std::memchr(data + p, 0, size - p));
    const std::size_t end = zero != nullptr ? static_cast<std::size_t>(zero - data) : size;
    texts.emplace_back(reinterpret_cast<const char*>(data + p), end - p);
    p = end + 1;
  }
  RunState remembering;
  RunState forgetting;
  for (RunState* run : {&remembering, &forgetting}) {
    run->runDay = kRunDay;
    run->Address = {200, 7};
  }
  Area marked;
  Area plain;
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& text : texts) {
      addRoute(remembering, marked, text.c_str());
      plain.hopIndex.clear();
      addRoute(forgetting, plain, text.c_str());
      check(sameRecords(marked.records, plain.records) && marked.changed == plain.changed,
            "a route seen again left other records than looking its hops up");
    }
    ++remembering.runDay;
    ++forgetting.runDay;
  }
}

}  // namespace

int fuzzOne(const uint8_t* data, std::size_t size) {
  const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - data) : size;
  // Exactly the text and its zero: nothing behind it may be read.
  const std::unique_ptr<char[]> text(new char[length + 1]);
  std::memcpy(text.get(), data, length);
  text[length] = '\0';

  checkSearches(text.get(), length);
  checkRoutesSeenAgain(data, size);

  RunState run;
  run.runDay = kRunDay;
  run.Address = {200, 7};
  Area first;
  addRoute(run, first, text.get());
  checkRecords(first);
  check(run.lastPathTail.back() == '\0', "lastPathTail lost its terminating zero");

  const std::vector<link> recorded = first.records;
  first.changed = false;
  addRoute(run, first, text.get());
  check(!first.changed && sameRecords(first.records, recorded),
        "the same message twice in a row changed its area again");

  Area other;
  addRoute(run, other, text.get());
  check(sameRecords(other.records, recorded), "another area got other hops from the same text");
  return 0;
}

}  // namespace linktrail::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return linktrail::fuzz::fuzzOne(data, size);
}
