/*
 * Writes events as lines of text, reads them back, and appends to or ages the file that holds
 * them. eventLine and parseEventLine are the two directions of one format and have to change
 * together. Reading goes through readEventFile, whose LineCutter joins the chunks into lines and
 * parses them. appendEvents first tallies what the file holds for the days and areas concerned,
 * then builds the capped text, then appends it in one go. ageEventFile reads the file twice, to
 * count and then to copy. Undated events need stampEvents before they are appended.
 */
#include "base/event_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "base/day_number.h"
#include "lib/date_time.h"
#include "lib/file_system.h"
#include "lib/new_file.h"
#include "lib/owned.h"
#include "lib/path.h"

namespace linktrail {

namespace {

// In the order of EventKind: eventWord indexes this table by the kind, and parseEventLine casts
// the index found back to a kind. A new kind needs its word at the same place.
constexpr const char* kWords[] = {"loop",        "new-feed",    "new-area", "lost-feed",
                                  "silent-feed", "area-killed", "left-out"};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Area keys, packet names and MSGIDs come from packets: a byte that would
// split the line into other fields, end it or hide in a terminal is written
// as \xHH, and so is the backslash itself.
void appendEscaped(std::string& out, std::string_view text, bool blanksAllowed) {
  static const char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    // As a plain char a byte from 0x80 up could be negative, which would upset the comparisons and
    // the index into kHex.
    const auto u = static_cast<unsigned char>(c);
    if ((u > 0x20 || (blanksAllowed && u == 0x20)) && u < 0x7F && c != '\\') {
      out += c;
      continue;
    }
    // With blanks not allowed, "A B" becomes A\x20B and stays one field.
    out += "\\x";
    out += kHex[u >> 4];
    out += kHex[u & 0x0F];
  }
}

// Takes small letters too, though appendEscaped writes capitals; -1 for a character that is no hex
// digit.
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The inverse of appendEscaped; false for a byte that would have been
// escaped, or an escape that is not \xHH.
bool unescape(std::string_view text, bool blanksAllowed, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (text[i] == '\\') {
      // An escape takes four bytes, so the last digit, at i + 3, must still lie inside the text.
      if (i + 3 >= text.size()) return false;
      if (text[i + 1] != 'x') return false;
      const int high = hexValue(text[i + 2]);
      const int low = hexValue(text[i + 3]);
      if (high < 0 || low < 0) return false;
      *out += static_cast<char>(high * 16 + low);
      // The loop's own step adds the fourth byte.
      i += 3;
      continue;
    }
    if (u < 0x20 || (u == 0x20 && !blanksAllowed) || u >= 0x7F) return false;
    *out += text[i];
  }
  return true;
}

void appendTwo(std::string& out, int value) {
  // Keeps the last two digits: 7 gives 07.
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

void appendDate(std::string& out, uint32_t day) {
  const CalendarDate date = calendarDate(day);
  char text[16];
  // The remainder holds the year to four digits, the width readDate expects.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year % 10000, date.month, date.day);
  out += text;
}

void appendAddress(std::string& out, const NodeAddress& address) {
  out += std::to_string(address.net);
  out += '/';
  out += std::to_string(address.node);
}

// Cuts the next field (up to a blank) off `rest`; false when none is left.
bool nextField(std::string_view* rest, std::string_view* field) {
  // From "new-feed R50.SYSOP 5020/1" it cuts "new-feed" and leaves "R50.SYSOP 5020/1"; the last
  // field leaves `rest` empty.
  if (rest->empty()) return false;
  const std::size_t blank = rest->find(' ');
  *field = rest->substr(0, blank);
  *rest = blank == std::string_view::npos ? std::string_view() : rest->substr(blank + 1);
  // Two blanks in a row make an empty field, which fails the line.
  return !field->empty();
}

bool readNumber(std::string_view text, uint32_t limit, uint32_t* value) {
  // Nine digits at most, so n cannot pass 999999999 and the sum below cannot overflow 32 bits.
  // `value` is left alone on failure.
  if (text.empty() || text.size() > 9) return false;
  uint32_t n = 0;
  for (const char c : text) {
    if (!isDigit(c)) return false;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  if (n > limit) return false;
  *value = n;
  return true;
}

bool readSigned(std::string_view text, int32_t* value) {
  const bool negative = !text.empty() && text.front() == '-';
  uint32_t n = 0;
  // A lone "-" leaves an empty text, which readNumber refuses.
  if (!readNumber(negative ? text.substr(1) : text, 999999999, &n)) return false;
  *value = negative ? -static_cast<int32_t>(n) : static_cast<int32_t>(n);
  return true;
}

bool readAddress(std::string_view text, NodeAddress* address) {
  const std::size_t slash = text.find('/');
  return slash != std::string_view::npos && readSigned(text.substr(0, slash), &address->net) &&
         readSigned(text.substr(slash + 1), &address->node);
}

bool readDate(std::string_view text, uint32_t* day) {
  // The length is checked first, so the fixed positions below exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  uint32_t year = 0;
  uint32_t month = 0;
  uint32_t date = 0;
  if (!readNumber(text.substr(0, 4), 9999, &year) || !readNumber(text.substr(5, 2), 12, &month) ||
      !readNumber(text.substr(8, 2), 31, &date) || month == 0 || date == 0)
    return false;
  *day = dayNumber(static_cast<int>(year), static_cast<int>(month), static_cast<int>(date));
  // A day the month does not have moves into the next one: 2026-02-30 comes back as 2 March, the
  // month differs, and the date is refused.
  const CalendarDate back = calendarDate(*day);
  return back.month == static_cast<int>(month) && back.day == static_cast<int>(date);
}

bool readTime(std::string_view text, Event* event) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  uint32_t hour = 0;
  uint32_t minute = 0;
  uint32_t second = 0;
  // Second 60 is let in, as a leap second can show it.
  if (!readNumber(text.substr(0, 2), 23, &hour) || !readNumber(text.substr(3, 2), 59, &minute) ||
      !readNumber(text.substr(6, 2), 60, &second))
    return false;
  event->hour = static_cast<int>(hour);
  event->minute = static_cast<int>(minute);
  event->second = static_cast<int>(second);
  return true;
}

bool readPath(std::string_view text, std::vector<NodeAddress>* path) {
  path->clear();
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    NodeAddress address;
    if (!readAddress(text.substr(0, comma), &address)) return false;
    path->push_back(address);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  // A loop needs a start and a return, so a single address is no path.
  return path->size() >= 2;
}

bool isFeedEvent(EventKind kind) {
  // These three kinds share the one cap kMaxFeedEvents.
  return kind == EventKind::kNewFeed || kind == EventKind::kLostFeed ||
         kind == EventKind::kSilentFeed;
}

// Serves both as the path field of a loop line and as the text by which two loop paths are told to
// be the same, so a path read from the file compares equal to a new one.
std::string pathKey(const std::vector<NodeAddress>& path) {
  std::string key;
  for (const NodeAddress& address : path) {
    if (!key.empty()) key += ',';
    appendAddress(key, address);
  }
  return key;
}

// What one day of one area holds already, for its caps.
struct DayTally {
  // As pathKey texts, each path once: those in the file and those added in this run of
  // cappedLines.
  std::vector<std::string> loopPaths;
  std::size_t feeds = 0;
  // Left out now.
  uint32_t loopsLeftOut = 0;
  // Counts events, while loopsLeftOut adds up the messages of the loops.
  uint32_t feedsLeftOut = 0;
  // Points into the vector given to appendEvents, which must not change while the tallies are in
  // use.
  const Event* first = nullptr;  // the first event left out, for the time
};

// The last byte of the file is not a line end: a line cut short, which the
// next line must not be glued to.
bool endsInsideLine(const std::string& name, long size) {
  if (size <= 0) return false;
  bool notRegular = false;
  autoPtr<FILE> file(openRegularFile(name.c_str(), false, &notRegular));
  // A file that cannot be opened or positioned counts as ending with a whole line.
  if (!file || std::fseek(file.get(), size - 1, SEEK_SET) != 0) return false;
  // A failed read gives EOF and so counts as an open line; the extra line end then costs at worst
  // an empty line.
  return std::fgetc(file.get()) != '\n';
}

}  // namespace

const char* eventWord(EventKind kind) {
  // No range check: the kind must be one of the enumerators.
  return kWords[static_cast<std::size_t>(kind)];
}

std::string eventLine(const Event& event) {
  std::string line;
  appendDate(line, event.day);
  line += ' ';
  appendTwo(line, event.hour);
  line += ':';
  appendTwo(line, event.minute);
  line += ':';
  appendTwo(line, event.second);
  line += ' ';
  line += eventWord(event.kind);
  line += ' ';
  appendEscaped(line, event.area, false);
  switch (event.kind) {
    case EventKind::kLoop:
      line += ' ' + std::to_string(event.count) + ' ' + pathKey(event.path) + ' ';
      // An empty field would make nextField fail when the line is read back, so "-" holds its
      // place; the MSGID below does the same.
      if (event.packet.empty())
        line += '-';
      else
        appendEscaped(line, event.packet, false);
      line += ' ';
      if (event.msgid.empty())
        line += '-';
      else
        appendEscaped(line, event.msgid, true);
      break;
    case EventKind::kNewFeed:
      line += ' ';
      appendAddress(line, event.system);
      break;
    case EventKind::kLostFeed:
    case EventKind::kSilentFeed:
      line += ' ';
      appendAddress(line, event.system);
      line += ' ';
      appendDate(line, event.value);
      break;
    case EventKind::kAreaKilled:
      line += ' ' + std::to_string(event.value);
      break;
    case EventKind::kLeftOut:
      line += ' ' + std::to_string(event.count) + ' ' + std::to_string(event.value);
      break;
    case EventKind::kNewArea:
      break;
  }
  return line;
}

namespace {

bool readLoopFields(std::string_view rest, Event* event) {
  std::string_view field;
  // A loop stands for at least one message, so a count of 0 makes the line no event line.
  if (!nextField(&rest, &field) || !readNumber(field, 999999999, &event->count) ||
      event->count == 0)
    return false;
  if (!nextField(&rest, &field) || !readPath(field, &event->path)) return false;
  if (!nextField(&rest, &field)) return false;
  // For "-" the packet stays empty, as parseEventLine has reset the event.
  if (field != "-" && !unescape(field, false, &event->packet)) return false;
  // The MSGID is the rest of the line, blanks and all.
  return !rest.empty() && (rest == "-" || unescape(rest, true, &event->msgid));
}

// The fields after the area, by kind; `rest` is what follows the area.
bool readKindFields(std::string_view rest, Event* event) {
  std::string_view field;
  switch (event->kind) {
    case EventKind::kLoop:
      // Returns at once, since the MSGID uses up the rest and the check for leftover text below
      // does not apply.
      return readLoopFields(rest, event);
    case EventKind::kNewFeed:
      if (!nextField(&rest, &field) || !readAddress(field, &event->system)) return false;
      break;
    case EventKind::kLostFeed:
    case EventKind::kSilentFeed:
      if (!nextField(&rest, &field) || !readAddress(field, &event->system)) return false;
      if (!nextField(&rest, &field) || !readDate(field, &event->value)) return false;
      break;
    case EventKind::kAreaKilled:
      if (!nextField(&rest, &field) || !readNumber(field, 999999999, &event->value)) return false;
      break;
    case EventKind::kLeftOut:
      if (!nextField(&rest, &field) || !readNumber(field, 999999999, &event->count)) return false;
      if (!nextField(&rest, &field) || !readNumber(field, 999999999, &event->value)) return false;
      break;
    case EventKind::kNewArea:
      break;
  }
  // Text after the last field of the kind makes the whole line no event line.
  return rest.empty();
}

}  // namespace

bool parseEventLine(std::string_view line, Event* event) {
  *event = Event{};
  // The fields are cut from the left in the order eventLine writes them. On false the event may be
  // partly filled and is not to be used.
  std::string_view rest = line;
  std::string_view field;
  if (!nextField(&rest, &field) || !readDate(field, &event->day)) return false;
  if (!nextField(&rest, &field) || !readTime(field, event)) return false;
  if (!nextField(&rest, &field)) return false;
  std::size_t kind = 0;
  while (kind < std::size(kWords) && field != kWords[kind]) ++kind;
  // The search ran off the table: the word is unknown and must not be cast to a kind.
  if (kind == std::size(kWords)) return false;
  event->kind = static_cast<EventKind>(kind);
  if (!nextField(&rest, &field) || !unescape(field, false, &event->area)) return false;
  return readKindFields(rest, event);
}

namespace {

// Cuts the bytes read into lines: each line (without its LF, a CR before it
// dropped) goes to `line` with its event, or none.
class LineCutter {
 public:
  // Keeps a reference to the function, which must outlive the cutter.
  explicit LineCutter(const std::function<void(std::size_t, std::string_view, const Event*)>& line)
      : line_(line) {}

  // A line may span several chunks: "ab\ncd" and then "ef\n" give the lines "ab" and "cdef". The
  // open end of a chunk waits in text_ for the next call.
  void take(const char* bytes, std::size_t size) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
      if (bytes[i] != '\n') continue;
      append(bytes + start, i - start);
      finish();
      start = i + 1;
    }
    append(bytes + start, size - start);
  }
  // The last line, when it has no line end.
  void end() {
    // After a final line end nothing is pending, so no empty line is reported.
    if (!text_.empty() || tooLong_) finish();
  }

 private:
  // A line longer than any event keeps only what is shown of it.
  void append(const char* bytes, std::size_t size) {
    // The rest of an overlong line is skipped until finish clears the mark, so a file without line
    // ends cannot fill the memory.
    if (tooLong_) return;
    text_.append(bytes, size);
    if (text_.size() > kMaxEventLine) {
      text_.resize(kMaxEventLine);
      tooLong_ = true;
    }
  }
  void finish() {
    // Numbers start at 1 and count the lines that are no event lines too.
    ++number_;
    // Every CR before the LF goes: a line whose CR the ageing would drop
    // must read the same before and after it.
    while (!text_.empty() && text_.back() == '\r') text_.pop_back();
    const bool parsed = !tooLong_ && parseEventLine(text_, &event_);
    // The text and the event live in this object and are used again for the next line: the
    // callback must copy what it wants to keep.
    line_(number_, text_, parsed ? &event_ : nullptr);
    text_.clear();
    tooLong_ = false;
  }

  const std::function<void(std::size_t, std::string_view, const Event*)>& line_;
  std::string text_;
  std::size_t number_ = 0;
  bool tooLong_ = false;
  Event event_;
};

}  // namespace

Status readEventFile(const std::string& name,
                     const std::function<void(std::size_t, std::string_view, const Event*)>& line) {
  bool notRegular = false;
  Result<FILE*> opened = openRegularFile(name.c_str(), false, &notRegular);
  if (!opened.ok()) {
    // Success without a single call of `line`. Something there that is not a regular file is still
    // a failure.
    if (!notRegular && pathKind(name.c_str()) == PathKind::kMissing) return {};
    return opened.status();
  }
  autoPtr<FILE> file(std::move(opened));
  LineCutter cutter(line);
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) cutter.take(buffer, got);
  // Checked before end(), so that a line cut off by a read error is not passed on as the last one.
  // The lines before it have been delivered already.
  if (std::ferror(file.get()) != 0) return Status::lastSystemError(name);
  cutter.end();
  return {};
}

namespace {

using Tallies = std::map<std::pair<uint32_t, std::string>, DayTally>;

bool knownPath(const DayTally& tally, const std::string& key) {
  return std::ranges::any_of(tally.loopPaths, [&](const std::string& path) { return path == key; });
}

// What the file holds already of the days and areas of `events`.
Status tallyFile(const std::string& name, const std::vector<Event>& events, Tallies* tallies) {
  // Indexing creates an empty tally for the days and areas about to be written; the reader below
  // skips old events of the others.
  for (const Event& event : events) (*tallies)[{event.day, event.area}];
  return readEventFile(name, [&](std::size_t, std::string_view, const Event* old) {
    if (old == nullptr) return;
    const auto found = tallies->find({old->day, old->area});
    if (found == tallies->end()) return;
    DayTally& tally = found->second;
    // Old left-out lines fall in neither branch and do not count towards a cap.
    if (old->kind == EventKind::kLoop) {
      std::string key = pathKey(old->path);
      if (!knownPath(tally, key)) tally.loopPaths.push_back(std::move(key));
    } else if (isFeedEvent(old->kind)) {
      ++tally.feeds;
    }
  });
}

// Whether the event is within its day's caps, which it then counts in.
bool withinCaps(const Event& event, DayTally& tally) {
  if (event.kind == EventKind::kLoop) {
    std::string key = pathKey(event.path);
    // A path already recorded passes even when the cap is full.
    if (knownPath(tally, key)) return true;
    if (tally.loopPaths.size() >= kMaxLoopEvents) {
      // With 16 paths known, a loop of 3 messages on a new path adds 3 here, not 1.
      tally.loopsLeftOut += event.count;
      return false;
    }
    tally.loopPaths.push_back(std::move(key));
  } else if (isFeedEvent(event.kind)) {
    if (tally.feeds >= kMaxFeedEvents) {
      ++tally.feedsLeftOut;
      return false;
    }
    ++tally.feeds;
  }
  // New and killed areas have no cap.
  return true;
}

// The lines of the events within their caps, then one left-out line per day
// and area that lost any.
std::string cappedLines(const std::vector<Event>& events, Tallies& tallies) {
  std::string text;
  for (const Event& event : events) {
    DayTally& tally = tallies[{event.day, event.area}];
    if (withinCaps(event, tally)) {
      text += eventLine(event) + '\n';
    } else if (tally.first == nullptr) {
      tally.first = &event;
    }
  }
  // Runs after all events, when the counts are complete. Two loops left out with 3 and 2 messages
  // and one feed event give a line ending in "5 1".
  for (const auto& [key, tally] : tallies) {
    if (tally.first == nullptr) continue;
    // The copy brings the day, time and area of the first event left out; eventLine ignores its
    // path for this kind.
    Event leftOut = *tally.first;
    leftOut.kind = EventKind::kLeftOut;
    leftOut.count = tally.loopsLeftOut;
    leftOut.value = tally.feedsLeftOut;
    text += eventLine(leftOut) + '\n';
  }
  return text;
}

// Appends whole lines on a line of their own, on the disk when it returns;
// cut back to the old length when it fails.
Status appendLines(const std::string& name, const std::string& text) {
  bool notRegular = false;
  long oldSize = -1;
  Result<FILE*> opened = openAppendFile(name.c_str(), &notRegular, &oldSize);
  if (!opened.ok()) return opened.status();
  autoPtr<FILE> file(std::move(opened));
  // Has to look before anything is written, while oldSize is still the end of the file.
  const bool lineOpen = endsInsideLine(name, oldSize);
  CommitBatch batch(directoryOf(name));
  Status written;
  if ((lineOpen && std::fputc('\n', file.get()) == EOF) ||
      std::fwrite(text.data(), 1, text.size(), file.get()) != text.size())
    written = Status::lastSystemError(name);
  if (written.ok()) written = batch.written(file.get(), name);
  // The close runs even after a failed write, and comes before the cut below so that no buffered
  // bytes follow it. The first failure is the one kept.
  if (Status closed = file.closeWritten(name); written.ok()) written = std::move(closed);
  if (written.ok()) written = batch.syncData();
  if (written.ok()) return {};
  // Half a line would be a garbage line for every later reader: the file
  // goes back to what it was.
  if (Status cut = truncateFile(name.c_str(), oldSize); !cut.ok())
    return Status::failure(name, written.reason() + "; it cannot be cut back to its old " +
                                     std::to_string(oldSize) + " bytes: " + cut.reason());
  return written;
}

}  // namespace

Status appendEvents(const std::string& name, const std::vector<Event>& events) {
  // Without events the file is neither read nor created.
  if (events.empty()) return {};
  Tallies tallies;
  // The whole file is read before it is opened for appending; if that fails, nothing is added,
  // since the caps could not be kept.
  if (Status read = tallyFile(name, events, &tallies); !read.ok()) return read;
  return appendLines(name, cappedLines(events, tallies));
}

Status ageEventFile(const std::string& name, const std::string& temp, uint32_t oldestKept,
                    std::size_t* dropped) {
  *dropped = 0;
  std::size_t old = 0;
  Status counted = readEventFile(name, [&](std::size_t, std::string_view, const Event* e) {
    // The day oldestKept itself is kept.
    if (e != nullptr && e->day < oldestKept) ++old;
  });
  // Nothing to drop, or a failed count: the file is left as it is.
  if (!counted.ok() || old == 0) return counted;
  NewFile file(name, temp, "wb");
  if (!file) return file.status();
  Status written;
  Status copied = readEventFile(name, [&](std::size_t, std::string_view text, const Event* e) {
    if (e != nullptr && e->day < oldestKept) return;
    // The callback cannot stop the reader, so after the first failed write the remaining lines
    // pass by unwritten. Kept lines end in a bare LF, the last one included.
    if (written.ok() && (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() ||
                         std::fputc('\n', file.get()) == EOF))
      written = Status::lastSystemError(temp);
  });
  if (!copied.ok()) {
    file.discard();
    return copied;
  }
  if (!written.ok()) {
    file.discard();
    return written;
  }
  CommitBatch batch(directoryOf(name));
  if (Status done = file.finish(batch); !done.ok()) return done;
  // The data goes to the disk before commit gives it the file's name, so that a crash cannot leave
  // the name on a file without its contents.
  if (Status synced = batch.syncData(); !synced.ok()) {
    file.discard();
    return synced;
  }
  if (Status moved = file.commit(); !moved.ok()) return moved;
  *dropped = old;
  // The new file is in place by now, so `dropped` holds the count even when this last step fails.
  return batch.syncNames();
}

void stampEvents(std::vector<Event>& events) {
  // The clock is read once, so the events stamped in one call share the same time.
  const LocalTime now = localTime();
  const uint32_t today = dayNumber(now.year, now.month, now.day);
  for (Event& event : events) {
    if (event.day != 0) continue;
    event.day = today;
    event.hour = now.hour;
    event.minute = now.minute;
    event.second = now.second;
  }
}

}  // namespace linktrail
