#include "msgbase/jam_reader.h"

#include <algorithm>
#include <vector>

#include "msgbase/jam_format.h"

namespace linktrail {

namespace {

// A message whose subfields or text are larger than this is damaged: the
// largest real ones are a few kilobytes, and the reader's memory stays
// bounded whatever a header claims.
constexpr std::size_t kMaxSubfields = 16u << 20;
constexpr std::size_t kMaxText = 16u << 20;
// The .jhr is read in blocks of at least this, ahead of the headers, which
// follow one another in the file.
constexpr std::size_t kHeaderBlock = 1u << 20;
// The index is read this many entries at a time.
constexpr std::size_t kIndexBlock = 1u << 16;
// The subfield bytes of the last message read that identify it.
constexpr std::size_t kIdentityBytes = 256;

// A window on a file: the bytes asked for, read in large blocks.
class Window {
 public:
  explicit Window(ByteSource& source) : source_(source) {}
  // n bytes at `offset`, or null when they are not all in the file or could
  // not be read.
  const unsigned char* get(uint64_t offset, std::size_t n) {
    const uint64_t size = source_.size();
    if (offset > size || n > size - offset) return nullptr;
    if (offset >= start_ && offset - start_ <= length_ && n <= length_ - (offset - start_))
      return bytes_.data() + (offset - start_);
    const std::size_t want =
        static_cast<std::size_t>(std::min<uint64_t>(std::max(n, kHeaderBlock), size - offset));
    if (bytes_.size() < want) bytes_.resize(want);
    length_ = 0;
    if (!source_.readAt(offset, want, bytes_.data())) return nullptr;
    start_ = offset;
    length_ = want;
    return bytes_.data();
  }

 private:
  ByteSource& source_;
  std::vector<unsigned char> bytes_;
  uint64_t start_ = 0;
  std::size_t length_ = 0;
};

uint64_t fnv1a(uint64_t hash, const unsigned char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// The identity of message `number` (counted from 0): its index entry and the
// first subfield bytes after its header, as far as the .jhr holds them; 0
// when the entry cannot be read.
uint64_t identityOf(const JamFiles& files, uint64_t number) {
  unsigned char entry[kJamIndexEntrySize];
  if (!files.index->readAt(number * kJamIndexEntrySize, sizeof entry, entry)) return 0;
  uint64_t hash = fnv1a(0xcbf29ce484222325ull, entry, sizeof entry);
  const uint64_t at = jamWord32(entry + 4);
  const uint64_t size = files.headers->size();
  unsigned char header[kJamHeaderSize];
  if (at < size && size - at >= kJamHeaderSize &&
      files.headers->readAt(at, sizeof header, header)) {
    // Only the message's own subfields: the next message may follow them.
    const uint64_t subfields = jamWord32(header + 8);
    const uint64_t available = size - at - kJamHeaderSize;
    const auto n =
        static_cast<std::size_t>(std::min<uint64_t>({kIdentityBytes, subfields, available}));
    unsigned char bytes[kIdentityBytes];
    if (files.headers->readAt(at + kJamHeaderSize, n, bytes)) hash = fnv1a(hash, bytes, n);
  }
  return hash == 0 ? 1 : hash;
}

// The reading of one base: the files, its windows and buffers, and what it
// found so far.
class BaseRead {
 public:
  BaseRead(const JamFiles& files, JamScan& scan, const JamVisit& visit)
      : files_(files), scan_(scan), visit_(visit), headers_(*files.headers) {}

  bool hasBaseHeader() {
    const unsigned char* base = headers_.get(0, kJamBaseHeaderSize);
    return base != nullptr && isJamSignature(base);
  }

  // Message `number`, whose header is at `offset`; false when a file could
  // not be read (scan_.failure says which).
  bool message(uint64_t number, uint32_t offset) {
    if (offset == kJamNoHeader) return true;
    const uint64_t headerEnd = files_.headers->size();
    if (offset < kJamBaseHeaderSize || offset > headerEnd || headerEnd - offset < kJamHeaderSize)
      return damaged(number, "the index points outside the message headers");
    const unsigned char* bytes = headers_.get(offset, kJamHeaderSize);
    if (bytes == nullptr) return failed("the .jhr file cannot be read");
    JamHeader header;
    if (const char* problem = decodeJamHeader(bytes, &header)) return damaged(number, problem);
    if ((header.attribute & (kJamDeleted | kJamTypeNet)) != 0) return true;
    const uint64_t subfieldsAt = offset + kJamHeaderSize;
    if (header.subfieldLength > headerEnd - subfieldsAt || header.subfieldLength > kMaxSubfields)
      return damaged(number, "its subfields run past the end of the .jhr file");
    const unsigned char* subfields = headers_.get(subfieldsAt, header.subfieldLength);
    if (subfields == nullptr) return failed("the .jhr file cannot be read");
    text_.assign(1, '\r');
    bool found = false;
    if (const char* problem = jamPathLines(subfields, header.subfieldLength, &text_, &found))
      return damaged(number, problem);
    if (!found) {
      // A writer that keeps the kludges in the text: its PATH lines are there.
      const uint64_t textEnd = files_.texts->size();
      if (header.textLength > kMaxText || header.textOffset > textEnd ||
          header.textLength > textEnd - header.textOffset)
        return damaged(number, "its text runs past the end of the .jdt file");
      body_.resize(header.textLength);
      if (!files_.texts->readAt(header.textOffset, body_.size(), body_.data()))
        return failed("the .jdt file cannot be read");
      text_.append(body_.begin(), body_.end());
    }
    ++scan_.messages;
    visit_(text_, jamReceived(header));
    return true;
  }

 private:
  bool damaged(uint64_t number, const char* reason) {
    if (scan_.damaged++ == 0)
      scan_.firstDamage = "message " + std::to_string(number + 1) + ": " + reason;
    return true;
  }
  bool failed(const char* reason) {
    scan_.failure = reason;
    return false;
  }

  const JamFiles& files_;
  JamScan& scan_;
  const JamVisit& visit_;
  Window headers_;
  std::string text_;
  std::vector<unsigned char> body_;
};

}  // namespace

JamScan readJam(const JamFiles& files, const JamMark& from, const JamVisit& visit) {
  JamScan scan;
  const uint64_t count = files.index->size() / kJamIndexEntrySize;
  scan.mark = from;
  if (count == 0) {
    scan.restarted = from.count != 0;
    scan.mark = {};
    return scan;
  }
  BaseRead read(files, scan, visit);
  if (!read.hasBaseHeader()) {
    scan.failure = "the .jhr file has no JAM base header";
    return scan;
  }
  uint64_t first = from.count;
  if (first > count || (first > 0 && identityOf(files, first - 1) != from.identity)) {
    scan.restarted = true;
    first = 0;
  }
  std::vector<unsigned char> entries;
  uint64_t number = first;
  bool going = true;
  while (going && number < count) {
    const auto block = static_cast<std::size_t>(std::min<uint64_t>(kIndexBlock, count - number));
    entries.resize(block * kJamIndexEntrySize);
    if (!files.index->readAt(number * kJamIndexEntrySize, entries.size(), entries.data())) {
      scan.failure = "the .jdx file cannot be read";
      break;
    }
    for (std::size_t i = 0; going && i < block; ++i, ++number)
      going = read.message(number, jamWord32(entries.data() + i * kJamIndexEntrySize + 4));
  }
  // A base that failed part way is read again from where it was.
  if (scan.failure == nullptr) scan.mark = {number, identityOf(files, number - 1)};
  return scan;
}

}  // namespace linktrail
