/*
 * Turns MsgBase and MsgBases statements into settings and works out which message bases a run
 * reads. Two parsers each take one statement's value; messageBases later joins the direct bases
 * with those crashmailAreas finds in each tosser's file, and drops repeated areas by their
 * areaKey. checkMessageBases starts from that same list, so its checks cover just the bases a run
 * would use. Nothing is printed here: problems go back as text or as findings that carry a line
 * number.
 */
#include "run/msgbase_config.h"

#include <cstring>
#include <set>

#include "lib/ascii.h"
#include "lib/file_system.h"
#include "lib/owned.h"
#include "run/area_statement.h"

namespace linktrail {

namespace {

// A tosser's configuration file larger than this is no configuration.
constexpr long kMaxPrefsSize = 16L << 20;

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

const char* skipBlanks(const char* p, const char* end) {
  while (p < end && isBlank(*p)) ++p;
  return p;
}

// The next word of [*p, end): a run of non-blanks, or a text in double
// quotes (without them); false at the end.
bool nextWord(const char** p, const char* end, std::string* word) {
  // *p moves only when a word is found, so a caller that gets false still has its old position.
  const char* q = skipBlanks(*p, end);
  if (q == end) return false;
  if (*q == '"') {
    const char* close =
        static_cast<const char*>(std::memchr(q + 1, '"', static_cast<std::size_t>(end - q - 1)));
    // A quote without a partner takes everything up to the end, blanks included: "FIDO JAM x with
    // no closing quote is one word, and the next call finds nothing.
    if (close == nullptr) close = end;
    // Two quotes side by side give an empty word and still return true, which is why callers test
    // for emptiness themselves.
    word->assign(q + 1, close);
    *p = close == end ? end : close + 1;
    return true;
  }
  // A quote counts only as the first character; inside a bare word it is an ordinary one, so a"b
  // c" yields a"b first.
  const char* start = q;
  while (q < end && !isBlank(*q)) ++q;
  word->assign(start, q);
  *p = q;
  return true;
}

// The rest of a statement, a path that may hold blanks; quotes around it are
// taken off.
std::string unquoted(const char* begin, const char* end) {
  // The length test keeps a lone quote from serving as both the opening and the closing one.
  if (end - begin >= 2 && *begin == '"' && end[-1] == '"') return std::string(begin + 1, end - 1);
  return std::string(begin, end);
}

// Leaves *format as it was when the word is unknown.
bool formatOf(const std::string& word, MsgBaseSetting::Format* format) {
  if (equalNoCase(word, "JAM")) {
    *format = MsgBaseSetting::Format::kJam;
  } else if (equalNoCase(word, "MSG")) {
    *format = MsgBaseSetting::Format::kMsg;
  } else {
    return false;
  }
  return true;
}

std::string quoted(const std::string& name) {
  std::string text(1, '"');
  text.append(systemName(name.c_str())).push_back('"');
  return text;
}

const char* formatName(MsgBaseSetting::Format format) {
  return format == MsgBaseSetting::Format::kJam ? "JAM" : "MSG";
}

// The whole of a tosser's configuration file, or why it could not be read.
Status readWhole(const std::string& name, std::string* text) {
  bool notRegular = false;
  long size = -1;
  autoPtr<FILE> file(openRegularFile(name.c_str(), true, &notRegular, &size));
  if (!file) return file.status();
  // Tested before the resize, because a negative long cast to std::size_t would become an enormous
  // length.
  if (size < 0 || size > kMaxPrefsSize)
    return Status::failure(name, "larger than a configuration file may be");
  text->resize(static_cast<std::size_t>(size));
  // A short read is a failure, so the areas are never taken from a cut-off text; an empty file
  // skips the read and succeeds.
  if (size > 0 && std::fread(text->data(), 1, text->size(), file.get()) != text->size())
    return Status::lastSystemError(name);
  return {};
}

}  // namespace

// Takes two words and then the rest as the path: FIDO JAM /mail/my base gives the path "/mail/my
// base" without any quotes. On false, *base may already be partly filled and must not be used.
bool parseMsgBase(const char* value, int line, MsgBaseSetting* base, std::string* problem) {
  const char* end = value + std::strlen(value);
  const char* p = value;
  std::string tag;
  std::string format;
  // skipBlanks only peeks here: p stays after the format, and the blanks are skipped again when
  // the path is taken.
  if (!nextWord(&p, end, &tag) || !nextWord(&p, end, &format) || skipBlanks(p, end) == end) {
    *problem = "MsgBase needs an echo tag, a format (JAM or MSG) and a path";
    return false;
  }
  if (!formatOf(format, &base->format)) {
    *problem = "MsgBase " + tag + ": unknown message base format \"" + format + "\" (JAM or MSG)";
    return false;
  }
  base->tag = tag;
  base->path = unquoted(skipBlanks(p, end), end);
  base->line = line;
  // Catches a tag or path written as two quotes with nothing between them, which passes the first
  // test because something is there.
  if (tag.empty() || base->path.empty()) {
    *problem = "MsgBase needs an echo tag, a format (JAM or MSG) and a path";
    return false;
  }
  return true;
}

bool parseMsgBases(const char* value, int line, MsgBasesSetting* bases, std::string* problem) {
  const char* end = value + std::strlen(value);
  const char* p = value;
  std::string tosser;
  if (!nextWord(&p, end, &tosser) || skipBlanks(p, end) == end) {
    *problem = "MsgBases needs a tosser (crashmail) and its configuration file";
    return false;
  }
  if (!equalNoCase(tosser, "crashmail")) {
    *problem = "MsgBases: unknown tosser \"" + tosser + "\" (crashmail)";
    return false;
  }
  // Stored in this one spelling, whatever case the statement used.
  bases->tosser = "crashmail";
  bases->file = unquoted(skipBlanks(p, end), end);
  bases->line = line;
  if (bases->file.empty()) {
    *problem = "MsgBases needs a tosser (crashmail) and its configuration file";
    return false;
  }
  return true;
}

namespace {

// One line of crashmail's configuration: the base of an echomail area, or
// nothing (the line is another kind, or a finding says why not).
bool crashmailArea(const char* p, const char* end, MsgBaseSetting* base, std::string* finding) {
  p = skipBlanks(p, end);
  // Blank lines and lines starting with a semicolon hold no area.
  if (p == end || *p == ';') return false;
  std::string keyword;
  std::string tag;
  std::string aka;
  std::string format;
  std::string path;
  // The whole word is compared, so a longer keyword that merely begins with AREA does not match.
  if (!nextWord(&p, end, &keyword) || !equalNoCase(keyword, "AREA")) return false;
  if (!nextWord(&p, end, &tag) || !nextWord(&p, end, &aka)) return false;
  if (tag.empty()) {
    *finding = "an area without an echo tag";
    return false;
  }
  // A template, the area of bad messages, or a pass-through area.
  if (equalNoCase(tag, "BAD") || equalNoCase(tag, "DEFAULT") ||
      startsWithNoCase(tag.c_str(), "DEFAULT_") || !nextWord(&p, end, &format))
    return false;
  // Sets base->format, which the finding about a lacking path below relies on for its wording.
  if (!formatOf(format, &base->format)) {
    finding->append("area ").append(tag).append(": unknown message base format \"");
    finding->append(format).append("\" (JAM or MSG are read)");
    return false;
  }
  // Read as a single word, unlike the path of a MsgBase statement: an unquoted path ends at its
  // first blank, and whatever follows is ignored.
  if (!nextWord(&p, end, &path) || path.empty()) {
    finding->append("area ").append(tag).append(": the ").append(formatName(base->format));
    finding->append(" base has no path");
    return false;
  }
  base->tag = tag;
  base->path = path;
  return true;
}

}  // namespace

void crashmailAreas(std::string_view text, int line, std::vector<MsgBaseSetting>* areas,
                    std::vector<PrefsFinding>* findings) {
  std::size_t at = 0;
  int number = 0;
  while (at < text.size()) {
    // The last line needs no newline: for "a\nb" the second search finds none, lineEnd becomes 3,
    // and at becomes 4, which ends the loop.
    std::size_t lineEnd = text.find('\n', at);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const char* p = text.data() + at;
    const char* end = text.data() + lineEnd;
    at = lineEnd + 1;
    // Counts blank and skipped lines too, so a finding names the real line of the tosser's file.
    ++number;
    // Drops the carriage return of a CRLF ending; the first test keeps end[-1] from reaching
    // before an empty line.
    if (end > p && end[-1] == '\r') --end;
    // Made anew for each line, so a format set by a rejected line cannot carry over to the next
    // one.
    MsgBaseSetting base;
    std::string finding;
    if (crashmailArea(p, end, &base, &finding)) {
      base.line = line;
      areas->push_back(base);
    } else if (!finding.empty()) {
      findings->push_back({number, finding});
    }
  }
}

std::vector<MsgBaseSetting> messageBases(const RunState& run, std::vector<ConfigFinding>* findings,
                                         bool* unreadable) {
  // The direct statements come first in the list, which is what lets them win over a tosser's area
  // of the same key.
  std::vector<MsgBaseSetting> all = run.MsgBase;
  for (const MsgBasesSetting& bases : run.MsgBases) {
    std::string text;
    const Status read = readWhole(bases.file, &text);
    if (!read.ok()) {
      findings->push_back({bases.line, "MsgBases " + bases.tosser + " " + quoted(bases.file) +
                                           " cannot be read: " + read.reason()});
      if (unreadable != nullptr) *unreadable = true;
      // One unreadable file does not stop the others; their areas are still added.
      continue;
    }
    std::vector<PrefsFinding> prefs;
    crashmailAreas(text, bases.line, &all, &prefs);
    // These findings carry the statement's line, so the tosser file's name and its own line number
    // go into the text.
    for (const PrefsFinding& f : prefs)
      findings->push_back({bases.line, systemName(bases.file.c_str()) + ":" +
                                           std::to_string(f.line) + ": " + f.text});
  }
  std::vector<MsgBaseSetting> kept;
  std::set<std::string> keys;
  for (MsgBaseSetting& base : all) {
    // The insert fails for a key already present, so the earlier base stays and the later one is
    // only reported.
    if (!keys.insert(areaKey(base.tag)).second) {
      findings->push_back({base.line, "area " + base.tag + " has a message base already; " +
                                          quoted(base.path) + " is not read"});
      continue;
    }
    kept.push_back(std::move(base));
  }
  return kept;
}

std::string jamFileName(const std::string& path, const char* extension) {
  return path + extension;
}

void checkMessageBases(const RunState& run, std::vector<ConfigFinding>* findings) {
  for (const MsgBaseSetting& base : messageBases(run, findings)) {
    const std::string what = "MsgBase " + base.tag + " " + formatName(base.format) + " ";
    if (base.format == MsgBaseSetting::Format::kJam) {
      // Each of the three files is checked by itself, so one JAM base can give up to three
      // findings.
      for (const char* extension : {".jhr", ".jdx", ".jdt"}) {
        const std::string name = jamFileName(base.path, extension);
        switch (pathKind(name.c_str())) {
          case PathKind::kMissing:
            findings->push_back({base.line, what + quoted(name) + " does not exist"});
            break;
          case PathKind::kFile:
            if (!mayRead(name.c_str()))
              findings->push_back({base.line, what + quoted(name) + " cannot be read"});
            break;
          case PathKind::kDirectory:
          case PathKind::kOther:
            findings->push_back({base.line, what + quoted(name) + " is not a regular file"});
            break;
        }
      }
      continue;
    }
    // For the MSG format the path itself must be a directory, so a plain file is the wrong kind
    // here.
    switch (pathKind(base.path.c_str())) {
      case PathKind::kMissing:
        findings->push_back({base.line, what + quoted(base.path) + " does not exist"});
        break;
      case PathKind::kDirectory:
        if (!mayRead(base.path.c_str()))
          findings->push_back({base.line, what + quoted(base.path) + " cannot be read"});
        break;
      case PathKind::kFile:
      case PathKind::kOther:
        findings->push_back({base.line, what + quoted(base.path) + " is not a directory"});
        break;
    }
  }
}

}  // namespace linktrail
