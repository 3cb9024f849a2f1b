#include "views/nodelist.h"

#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "lib/ascii.h"

namespace linktrail {

namespace {

uint64_t addressKey(NodeAddress a) {
  return (uint64_t{static_cast<uint32_t>(a.net)} << 32) | static_cast<uint32_t>(a.node);
}

// A name or location as the nodelist spells blanks.
std::string text(std::string_view field) {
  std::string out(field);
  for (char& c : out)
    if (c == '_') c = ' ';
  return out;
}

// A nodelist number: decimal digits only, as the format writes them.
bool number(std::string_view text, int32_t* value) {
  if (text.empty() || text.size() > 9) return false;
  int32_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *value = n;
  return true;
}

enum class Kind { Zone, Region, Host, Node, Unknown };

Kind kindOf(std::string_view keyword) {
  if (keyword.empty()) return Kind::Node;
  struct Named {
    const char* text;
    Kind kind;
  };
  static constexpr Named kKinds[] = {
      {"Zone", Kind::Zone}, {"Region", Kind::Region}, {"Host", Kind::Host}, {"Hub", Kind::Node},
      {"Pvt", Kind::Node},  {"Hold", Kind::Node},     {"Down", Kind::Node},
  };
  for (const Named& k : kKinds)
    if (equalNoCase(keyword, k.text)) return k.kind;
  return Kind::Unknown;
}

// The lines of a file one after another, without their line feeds, read in
// blocks: a line is only ever held whole when it is no longer than
// `longest`.
class LineReader {
 public:
  enum class Got { kLine, kEnd, kTooLong, kFailed };

  LineReader(FILE* file, std::size_t longest) : file_(file), longest_(longest), block_(1 << 16) {}

  Got next(std::string* line) {
    line->clear();
    bool begun = false;
    for (;;) {
      if (at_ == end_) {
        end_ = std::fread(block_.data(), 1, block_.size(), file_);
        at_ = 0;
        if (end_ == 0) {
          if (std::ferror(file_) != 0) return Got::kFailed;
          return begun ? Got::kLine : Got::kEnd;
        }
      }
      begun = true;
      const char* from = block_.data() + at_;
      const auto* feed = static_cast<const char*>(std::memchr(from, '\n', end_ - at_));
      const std::size_t taken =
          feed != nullptr ? static_cast<std::size_t>(feed - from) : end_ - at_;
      if (line->size() + taken > longest_) return Got::kTooLong;
      line->append(from, taken);
      at_ += taken;
      if (feed != nullptr) {
        ++at_;
        return Got::kLine;
      }
    }
  }

 private:
  FILE* file_;
  std::size_t longest_;
  std::vector<char> block_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
};

// One entry of the nodelist: where it lies and its name and location fields
// as they are written.
struct Entry {
  int32_t zone = 0;
  NodeAddress address;
  std::string_view name;
  std::string_view location;
};

// Where the lines read so far have led: the zone and net that the next
// node entry lies in.
struct Place {
  int32_t zone = 0;
  int32_t net = 0;
};

// Reads one line that is neither empty nor a comment; false when it is no
// entry. A Zone line opens a zone and its net of the same number, Region
// and Host a net.
bool readEntry(std::string_view line, Place& place, Entry* entry) {
  // The first four fields; the rest of the line is not looked at.
  std::string_view f[4];
  std::size_t count = 0;
  while (count < 4) {
    const std::size_t comma = line.find(',');
    f[count++] = line.substr(0, comma);
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  const Kind kind = kindOf(f[0]);
  int32_t n = 0;
  if (kind == Kind::Unknown || count < 4 || !number(f[1], &n)) return false;
  switch (kind) {
    case Kind::Zone:
      place.zone = place.net = n;
      entry->address = {n, 0};
      break;
    case Kind::Region:
    case Kind::Host:
      place.net = n;
      entry->address = {n, 0};
      break;
    default:
      entry->address = {place.net, n};
      break;
  }
  entry->zone = place.zone;
  entry->name = f[2];
  entry->location = f[3];
  return true;
}

std::string onLine(std::size_t number, const char* what) {
  return "line " + std::to_string(number) + " " + what;
}

// Walks the entries of the nodelist `file` from its start, in file order,
// until `take` answers false. A failure names the line that is not an entry.
Status walkEntries(FILE* file, const std::string& name,
                   const std::function<bool(const Entry&)>& take) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return Status::lastSystemError(name);
  // Room for the CR of a CR LF line end.
  LineReader lines(file, kMaxNodelistLine + 1);
  const std::string tooLong = "is longer than " + std::to_string(kMaxNodelistLine) + " characters";
  std::string line;
  Place place;
  for (std::size_t lineNumber = 1;; ++lineNumber) {
    const LineReader::Got got = lines.next(&line);
    if (got == LineReader::Got::kEnd) return {};
    if (got == LineReader::Got::kFailed) return Status::lastSystemError(name);
    if (got == LineReader::Got::kTooLong)
      return Status::failure(name, onLine(lineNumber, tooLong.c_str()));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxNodelistLine)
      return Status::failure(name, onLine(lineNumber, tooLong.c_str()));
    // The end-of-file mark of DOS-era distributions.
    if (!line.empty() && line[0] == '\x1A') return {};
    if (line.empty() || line[0] == ';') continue;
    Entry entry;
    if (!readEntry(line, place, &entry))
      return Status::failure(name, onLine(lineNumber, "is not a nodelist entry"));
    if (!take(entry)) return {};
  }
}

}  // namespace

void Nodelist::want(NodeAddress address) {
  wanted_.insert(addressKey(address));
}

Status Nodelist::read(FILE* file, const std::string& name, NodeAddress own, int32_t ownZone) {
  entries_.clear();
  zone_ = ownZone;
  Status walked;
  // The zone of this node is that of the first line that lists it, which
  // may come after the entries it decides between.
  if (zone_ == 0)
    walked = walkEntries(file, name, [&](const Entry& e) {
      if (!(e.address == own)) return true;
      zone_ = e.zone;
      return false;
    });
  listed_ = 0;
  if (walked.ok())
    walked = walkEntries(file, name, [&](const Entry& e) {
      ++listed_;
      const uint64_t key = addressKey(e.address);
      if (!wanted_.contains(key)) return true;
      // The first listing wins, unless a later one is of the chosen zone
      // and the first is not.
      auto [it, added] = entries_.try_emplace(key);
      if (added || (it->second.zone != zone_ && e.zone == zone_))
        it->second = Listed{e.zone, NodelistEntry{text(e.name), text(e.location)}};
      return true;
    });
  if (!walked.ok()) {
    entries_.clear();
    listed_ = 0;
  }
  return walked;
}

const NodelistEntry* Nodelist::find(NodeAddress address) const {
  const auto it = entries_.find(addressKey(address));
  return it == entries_.end() ? nullptr : &it->second.entry;
}

}  // namespace linktrail
