/*
 * Builds the HTML of the route page from RouteView data, either as one page or as an index with
 * parts and a page per area. Each area passes through addArea or addEmptyArea, which store a
 * finished table row; addArea also renders the area's section, kept in sections_ on one page and
 * returned as a page of its own when paged. text() and indexParts() only join what was stored, so
 * they come after the areas and addChanges. Rows, area numbers and parts advance together, and
 * links between the pages rest on that. Outside text is escaped as it enters a string, and stored
 * strings are not escaped again.
 */
#include "views/web_page.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/file_names.h"
#include "views/text_view.h"

namespace linktrail {

namespace {

// The class names here must match those written by mark, placeText, treeList and the table
// strings; a renamed class loses its look without any error. The wide class lets a long tree or
// table scroll inside its own box instead of stretching the page.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1em auto;padding:0 .5em;max-width:60em;"
    "line-height:1.4}\n"
    "table{border-collapse:collapse}\n"
    "th,td{border:1px solid #bbb;padding:.2em .5em;text-align:left;vertical-align:top}\n"
    ".wide{overflow-x:auto}\n"
    "ul.tree,ul.tree ul{list-style:none;margin:0;padding-left:1.4em}\n"
    "ul.tree{padding-left:0;font-family:monospace}\n"
    "ul.tree ul{border-left:1px solid #999}\n"
    ".age{color:#555}\n"
    ".mark{display:inline-block;font-weight:bold;padding:0 .3em;border-radius:.3em;"
    "white-space:nowrap}\n"
    ".loop{background:#fdd;color:#900}\n"
    ".silent{background:#eee;color:#555}\n"
    ".twice{background:#fec;color:#840}\n"
    ".quiet{background:#dde;color:#336}\n"
    ".repeat{color:#555}\n"
    "img{max-width:100%;height:auto}\n"
    "@media (max-width:30em){body{margin:.5em auto}table{font-size:.85em}"
    "th,td{padding:.1em .2em}}\n";

// Four columns: the rows from addArea and addEmptyArea must have four cells in this order. The
// three elements opened around the rows are closed by kTableEnd.
constexpr const char* kTableHead =
    "<div class=\"wide\">\n<table>\n<thead><tr><th>Area</th><th>Systems</th>"
    "<th>Feeding links</th><th>Marks</th></tr></thead>\n<tbody>\n";
constexpr const char* kTableEnd = "</tbody>\n</table>\n</div>\n";
constexpr const char* kPageEnd = "</body>\n</html>\n";

// A page's head and the start of its body; `title` is escaped.
std::string pageHead(const std::string& title) {
  // The viewport line makes a phone lay the page out at its real width, which lets the 30em rule
  // in kStyle take effect.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" +
         title + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n";
}

// Neither argument is escaped, so pass literals only, as the callers here do. The kind picks the
// colour class; the text is what the reader sees.
std::string mark(const char* kind, const char* text) {
  std::string out = "<span class=\"mark ";
  out += kind;
  out += "\">";
  out += text;
  out += "</span>";
  return out;
}

// Gives one tree entry without its list tags. The age and the loop, cycle and silent marks belong
// to the feed that leads to this place, so a place with kNoFeed has none of them; the "fed twice"
// mark belongs to the system itself.
std::string placeText(const RouteView& view, const RouteView::Place& place,
                      const std::vector<bool>& fedTwice, const Nodelist* names) {
  std::string out = htmlEscaped(systemText(view.systems[place.system], names));
  if (place.feed != kNoFeed) {
    const RouteView::Feed& feed = view.feeds[place.feed];
    out += " <span class=\"age\">" + ageText(view.age(feed.lastSeen)) + "</span>";
    // A recorded loop wins over a feed that merely lies on one, so a feed gets at most one of the
    // two marks. Silence is independent and may stand beside either.
    if (feed.recorded)
      out += ' ' + mark("loop", "loop");
    else if (feed.onLoop)
      out += ' ' + mark("loop", "cycle");
    if (feed.silent) out += ' ' + mark("silent", "silent");
  }
  // A repeated place points back to the entry that has its feeds, and that note takes the place of
  // the "fed twice" mark.
  if (place.repeat)
    out += " <span class=\"repeat\">(feeds above)</span>";
  else if (fedTwice[place.system])
    out += ' ' + mark("twice", "fed twice");
  return out;
}

// Walks the tree depth first with its own stack, so a long chain of systems does not deepen the
// call stack. If place 0 has children 1 and 2, and 1 has child 3, the order is 0, 1, 3, 2. The
// tree must have at least its root, since place 0 is read unconditionally.
std::string treeList(const RouteView& view, const Nodelist* names) {
  std::vector<bool> fedTwice(view.systems.size(), false);
  for (const std::size_t s : view.fedTwice) fedTwice[s] = true;
  std::string out = "<ul class=\"tree\">\n";
  // The places whose nested list is still open, outermost first, each with the index of its next
  // child to draw. Each entry stands for one list and one list item that still need closing.
  std::vector<std::pair<std::size_t, std::size_t>> open;
  auto enter = [&](std::size_t place) {
    out += "<li>" + placeText(view, view.tree[place], fedTwice, names);
    if (view.tree[place].children.empty()) {
      out += "</li>\n";
      return;
    }
    out += "\n<ul>\n";
    open.emplace_back(place, 0);
  };
  enter(0);
  std::size_t drawn = 1;
  while (!open.empty()) {
    // The size is tested between entries, so the list may pass kMaxViewBytes by the last entry and
    // the closing tags. With 7 places and 3 drawn, cutLine gets 4. Every open level is then
    // closed, or the rest of the page would end up nested inside this tree.
    if (out.size() > kMaxViewBytes) {
      out += "<li>" + cutLine(view.tree.size() - drawn) + "</li>\n";
      for (std::size_t level = 0; level < open.size(); ++level) out += "</ul></li>\n";
      break;
    }
    // Both values are copied, because enter may append to the stack and move its elements, which
    // would leave a reference dangling.
    const std::size_t place = open.back().first;
    const std::size_t next = open.back().second;
    if (next == view.tree[place].children.size()) {
      open.pop_back();
      out += "</ul></li>\n";
      continue;
    }
    ++open.back().second;
    enter(view.tree[place].children[next]);
    ++drawn;
  }
  return out + "</ul>\n";
}

// Sums up the whole area for its index row, each mark at most once however many findings are
// behind it. A set loopsCut is enough for the cycle mark even when the list of loops is empty.
std::string marksCell(const RouteView& view) {
  std::vector<std::string> marks;
  if (!view.recordedLoops.empty()) marks.push_back(mark("loop", "loop"));
  if (!view.loops.empty() || view.loopsCut) marks.push_back(mark("loop", "cycle"));
  if (!view.fedTwice.empty()) marks.push_back(mark("twice", "fed twice"));
  if (!view.silentFeeds.empty()) marks.push_back(mark("silent", "silent feed"));
  if (view.quiet) marks.push_back(mark("quiet", "quiet"));
  std::string out;
  for (const std::string& m : marks) out += (out.empty() ? "" : " ") + m;
  return out;
}

// Lists the senders of the feeds into system 0, each address once, by net and then by node as
// numbers. Feeds from 5020/1, 460/12 and 5020/1 again give two addresses, with net 460 first.
std::string feedingLinks(const RouteView& view) {
  std::vector<NodeAddress> from;
  for (const std::size_t feed : view.feedsInto[0]) {
    const NodeAddress a = view.systems[view.feeds[feed].from];
    if (std::find(from.begin(), from.end(), a) == from.end()) from.push_back(a);
  }
  std::sort(from.begin(), from.end(), [](const NodeAddress& x, const NodeAddress& y) {
    return x.net != y.net ? x.net < y.net : x.node < y.node;
  });
  std::string out;
  for (const NodeAddress& a : from) out += (out.empty() ? "" : ", ") + addressText(a);
  return out;
}

}  // namespace

// Works in a single pass over the printable text, so the ampersand of an inserted entity is not
// escaped a second time: R&D grows from three characters to seven. Both kinds of quote are
// covered, so the result also fits inside an attribute. Escape a string only once.
std::string htmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : printable(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// An area's section: its tree, its findings and its picture (or the note
// why it has none), with a link back to `index`.
std::string areaSection(const std::string& id, const std::string& key, const RouteView& view,
                        const Nodelist* names, const std::string& picture, const std::string& note,
                        const std::string& index) {
  // The key is used in the heading and in the picture's alt text. The id and index are inserted as
  // they are, since addArea builds them from numbers and fixed names.
  const std::string escapedKey = htmlEscaped(key);
  std::string out = "<section id=\"" + id + "\">\n<h2>" + escapedKey + "</h2>\n";
  out += "<div class=\"wide\">\n" + treeList(view, names) + "</div>\n";
  const std::vector<std::string> findings = healthLines(view);
  if (findings.empty()) {
    out += "<p>Health: nothing found.</p>\n";
  } else {
    out += "<p>Health:</p>\n<ul class=\"health\">\n";
    for (const std::string& f : findings) out += "<li>" + htmlEscaped(f) + "</li>\n";
    out += "</ul>\n";
  }
  // A picture takes precedence over the note; with both empty the section simply has neither.
  if (!picture.empty())
    out += "<p><img src=\"" + htmlEscaped(picture) + "\" alt=\"Link graph of " + escapedKey +
           "\"></p>\n";
  else if (!note.empty())
    out += "<p>" + htmlEscaped(note) + "</p>\n";
  out += "<p><a href=\"" + index + "\">Index</a></p>\n</section>\n";
  return out;
}

}  // namespace

void WebPage::addRow(const std::string& key, std::string row) {
  // Runs before the row is stored, so a new part starts at rows 0, 500, 1000 and so on. It gets a
  // zero count and two key slots, for its first and its last area.
  if (paged_ && rows_.size() % kPartAreas == 0) {
    partFindings_.push_back(0);
    partKeys_.push_back(htmlEscaped(key));
    partKeys_.emplace_back();
  }
  // Each new row overwrites the last key, so the slot is right whenever the areas stop. A part
  // with one area shows the same key twice.
  if (paged_) partKeys_.back() = htmlEscaped(key);
  rows_.push_back(std::move(row));
}

std::string WebPage::addArea(const std::string& key, const RouteView& view, const Nodelist* names,
                             const std::string& picture, const std::string& note) {
  // Areas without records use up numbers too: if the second of three is empty, the third is still
  // area-3. This keeps the number equal to the row's position in the index.
  const int number = ++areas_;
  const std::string id = "area-" + std::to_string(number);
  const std::string link = paged_ ? webAreaPageName(number) : "#" + id;
  addRow(key, "<tr><td><a href=\"" + link + "\">" + htmlEscaped(key) + "</a></td><td>" +
                  std::to_string(view.systems.size()) + "</td><td>" + feedingLinks(view) +
                  "</td><td>" + marksCell(view) + "</td></tr>\n");
  // Must follow addRow, which may have just opened the part whose count is raised here.
  if (!view.healthy()) {
    ++withFindings_;
    if (paged_) ++partFindings_.back();
  }
  if (!paged_) {
    sections_ += areaSection(id, key, view, names, picture, note, "#top");
    return {};
  }
  // The number of parts so far is the 1-based number of the current part. Area 501 opens the
  // second part, so its page links back to part 2.
  const std::string index = webIndexPartName(static_cast<int>(partFindings_.size()));
  return pageHead(htmlEscaped(key) + " - " + htmlEscaped(title_)) + "<p><a href=\"" + index +
         "\">Index</a></p>\n" + areaSection(id, key, view, names, picture, note, index) + kPageEnd;
}

void WebPage::addEmptyArea(const std::string& key) {
  ++areas_;
  addRow(key, "<tr><td>" + htmlEscaped(key) + "</td><td>0</td><td></td><td>no records</td></tr>\n");
}

// Replaces whatever an earlier call stored. Without a call both strings stay empty, and text()
// shows neither the line nor the section.
void WebPage::addChanges(const std::string& asOf, const std::string& head,
                         const std::vector<std::string>& lines) {
  asOf_ = "<p>" + htmlEscaped(asOf) + "</p>\n";
  changes_ = "<section id=\"changes\">\n<h2>Changes</h2>\n<p>" + htmlEscaped(head) + "</p>\n";
  if (!lines.empty()) {
    changes_ += "<ul>\n";
    for (const std::string& line : lines) changes_ += "<li>" + htmlEscaped(line) + "</li>\n";
    changes_ += "</ul>\n";
  }
  changes_ += "</section>\n";
}

std::string WebPage::text() const {
  const std::string title = htmlEscaped(title_);
  std::string out = pageHead(title);
  out += "<h1 id=\"top\">" + title + "</h1>\n";
  out += asOf_;
  out += "<p>" + std::to_string(areas_) + (areas_ == 1 ? " area, " : " areas, ") +
         std::to_string(withFindings_) + " with findings.</p>\n";
  if (paged_) {
    out +=
        "<div class=\"wide\">\n<table>\n<thead><tr><th>Areas</th><th>Count</th>"
        "<th>With findings</th></tr></thead>\n<tbody>\n";
    for (std::size_t part = 0; part < partFindings_.size(); ++part) {
      const std::size_t first = part * kPartAreas;
      // The last part may be short: with 1200 areas, part index 2 starts at row 1000 and counts
      // min(500, 200) = 200.
      const std::size_t count = std::min<std::size_t>(kPartAreas, rows_.size() - first);
      out += "<tr><td><a href=\"" + webIndexPartName(static_cast<int>(part) + 1) + "\">" +
             partKeys_[2 * part] + "</a> to " + partKeys_[2 * part + 1] + "</td><td>" +
             std::to_string(count) + "</td><td>" + std::to_string(partFindings_[part]) +
             "</td></tr>\n";
    }
    return out + "</tbody>\n</table>\n</div>\n" + changes_ + kPageEnd;
  }
  out += kTableHead;
  for (const std::string& row : rows_) out += row;
  out += kTableEnd;
  out += changes_;
  out += sections_;
  out += kPageEnd;
  return out;
}

// Returns nothing for a one-page node, because addRow opens parts only when paged. With 1200 areas
// the third part covers rows 1000 to 1199 and is titled "areas 1001 to 1200".
std::vector<std::string> WebPage::indexParts() const {
  std::vector<std::string> parts;
  const std::string title = htmlEscaped(title_);
  for (std::size_t part = 0; part < partFindings_.size(); ++part) {
    const std::size_t first = part * kPartAreas;
    const std::size_t end = std::min<std::size_t>(first + kPartAreas, rows_.size());
    std::string out =
        pageHead(title + ": areas " + std::to_string(first + 1) + " to " + std::to_string(end));
    out += "<h1 id=\"top\">" + title + ": areas " + std::to_string(first + 1) + " to " +
           std::to_string(end) + "</h1>\n";
    out += "<p><a href=\"index.html\">All areas</a></p>\n";
    out += kTableHead;
    for (std::size_t row = first; row < end; ++row) out += rows_[row];
    out += kTableEnd;
    out += kPageEnd;
    parts.push_back(std::move(out));
  }
  return parts;
}

}  // namespace linktrail
