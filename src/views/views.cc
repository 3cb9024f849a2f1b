#include "views/views.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/file_names.h"
#include "lib/file_system.h"
#include "lib/owned.h"
#include "lib/process.h"
#include "lib/wild_match.h"
#include "run/new_files.h"
#include "views/changes.h"
#include "views/dot_view.h"
#include "views/nodelist.h"
#include "views/nodelist_file.h"
#include "views/route_view.h"
#include "views/text_view.h"
#include "views/web_page.h"

namespace linktrail {

namespace {

// Graphviz's layout takes seconds for a tree of a thousand systems and
// minutes for a few hundred feeds among a few dozen systems; such areas get
// their DOT file but no picture.
constexpr std::size_t kMaxPictureFeeds = 1000;
constexpr std::size_t kMaxDenseFeeds = 200;

bool worthAPicture(const RouteView& view) {
  const std::size_t feeds = view.feeds.size();
  return feeds <= kMaxPictureFeeds && (feeds <= kMaxDenseFeeds || feeds <= 2 * view.systems.size());
}

RouteView viewOf(RunState& run, const std::string& key, Area& area, const RouteEvents& events) {
  if (!area.loaded) area.loadBase(run.DataDir);
  RouteView view = buildRouteView(area.records, ownAddress(run, area), run.runDay, run.SilentDays);
  if (const auto loops = events.loops.find(key); loops != events.loops.end())
    addRecordedLoops(view, loops->second);
  return view;
}

bool matches(const std::optional<std::string>& mask, const std::string& key) {
  return wildMatch(mask->c_str(), key.c_str(), kFoldCase) == kWildMatched;
}

void showViews(RunState& run, const TextStyle& style, const Nodelist* names,
               const RouteEvents& events) {
  bool first = true;
  for (auto& [key, area] : run.AreaTable) {
    if (!matches(run.showMask, key)) continue;
    const RouteView view = viewOf(run, key, area, events);
    std::string text = first ? "" : "\n";
    first = false;
    text += area.records.empty() ? "Routes of " + printable(key) + ": no records\n"
                                 : textView(key, view, style, names);
    std::fputs(text.c_str(), run.console);
    std::fflush(run.console);
  }
}

void writeViewFiles(RunState& run, const TextStyle& style, const Nodelist* names,
                    const RouteEvents& events) {
  say(run, "Write view files: ");
  // The view files lie in the data directory beside the bases and go there
  // as the reports do: whole, on the disk, never through a planted link.
  NewFiles files(run.DataDir);
  for (auto& [key, area] : run.AreaTable) {
    if (!matches(run.viewMask, key)) continue;
    say(run, ".");
    const RouteView view = viewOf(run, key, area, events);
    if (area.records.empty()) continue;
    // The text view in text mode: the platform's line ends, as a terminal
    // or an editor there expects them.
    const std::string text = viewFileName(run.DataDir, area.tag);
    draftFile(run, files, text, viewTempFileName(text), "w", textView(key, view, style, names));
    const std::string graph = graphFileName(run.DataDir, area.tag);
    draftFile(run, files, graph, viewTempFileName(graph), "wb", dotView(key, view, names));
  }
  commitFiles(run, files);
  say(run, "\n");
}

// Has Graphviz draw the DOT file written under `graph` (finished, not yet in
// its place) as the picture `picture` among the page's new files: dot reads
// the graph on its standard input and writes the SVG on its standard output
// into a new file of ours, and no shell or name of ours is between. False
// when dot is missing or failed; what it said goes, its exit status tells.
bool drawPicture(RunState& run, NewFiles& files, const std::string& graph,
                 const std::string& picture) {
  // A link planted under the graph's name meanwhile is not followed: its
  // target would end up drawn on the page.
  bool notRegular = false;
  autoPtr<FILE> in(openRegularFile(graph.c_str(), false, &notRegular));
  if (!in) return false;
  NewFile svg(picture, viewTempFileName(picture), "wb");
  if (!svg) {
    reportUnwritten(run, svg.temp(), svg.status());
    files.failed = true;
    return false;
  }
  const Result<ProcessEnd> drawn = runProcess({"dot", "-Tsvg"}, in.get(), svg.get());
  if (!drawn.ok() || drawn.value().status != 0) return false;
  // No bytes are no picture: a dot that cannot reach its standard output
  // (as a host program Wine starts for the Win32 build) still ends with 0.
  if (openFileSize(svg.get()) <= 0) return false;
  const std::size_t before = files.drafts.size();
  keepDraft(run, files, std::move(svg));
  return files.drafts.size() > before;
}

void writeWebPage(RunState& run, const Nodelist* names, const RouteEvents& events) {
  std::string dir = *run.webDir;
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
  say(run, "Write web page: ");
  WebPage page("Routes of " + addressText(run.Address));
  // Every file of the page is new, and they take the places of the old ones
  // together, once all are whole and on the disk: a page that cannot be
  // written leaves the previous one as it was.
  NewFiles files(dir);
  // Graphviz is tried once; when it does not run, no area gets a picture.
  bool drawing = true;
  int number = 0;
  for (auto& [key, area] : run.AreaTable) {
    ++number;
    say(run, ".");
    const RouteView view = viewOf(run, key, area, events);
    if (area.records.empty()) {
      page.addEmptyArea(key);
      continue;
    }
    const std::string graph = webGraphFileName(dir, number);
    std::string picture;
    if (draftFile(run, files, graph, viewTempFileName(graph), "wb", dotView(key, view, names)) &&
        drawing && worthAPicture(view)) {
      std::fflush(run.console);
      picture = webPictureName(number);
      const std::string written = files.drafts.back().temp();
      drawing = drawPicture(run, files, written, dir + picture);
      if (!drawing) picture.clear();
    }
    page.addArea(key, view, names, picture);
  }
  if (events.on) {
    std::vector<std::string> changes;
    for (const Event& event : events.recent) changes.push_back(changeLine(event));
    page.addChanges(asOfLine(run), changesHead(run, changes.size()), changes);
  }
  const std::string index = webPageFileName(dir);
  draftFile(run, files, index, viewTempFileName(index), "wb", page.text());
  commitFiles(run, files, true);
  say(run, "\n");
}

void writeHealthSummary(RunState& run, const RouteEvents& events) {
  std::string lines;
  int areas = 0;
  int findings = 0;
  for (auto& [key, area] : run.AreaTable) {
    const RouteView view = viewOf(run, key, area, events);
    if (area.records.empty()) continue;
    ++areas;
    for (const std::string& line : healthLines(view)) {
      ++findings;
      lines += printable(key) + ": " + line + "\n";
    }
  }
  std::string head =
      "Route health of " + std::to_string(areas) + (areas == 1 ? " area: " : " areas: ") +
      (findings == 0 ? std::string("nothing found")
                     : std::to_string(findings) + (findings == 1 ? " finding" : " findings")) +
      "\n";
  if (events.on) {
    lines += changesHead(run, events.recent.size()) + "\n";
    for (const Event& event : events.recent) lines += changeLine(event) + "\n";
  }
  std::fputs((head + lines).c_str(), run.console);
  std::fflush(run.console);
}

// The nodelist keeps the entries of the systems that the views asked for
// may name (the health summary names none), so their bases are loaded first.
void wantShownSystems(RunState& run, Nodelist& nodelist) {
  for (auto& [key, area] : run.AreaTable) {
    if (!run.webDir && !(run.showMask && matches(run.showMask, key)) &&
        !(run.viewMask && matches(run.viewMask, key)))
      continue;
    if (!area.loaded) area.loadBase(run.DataDir);
    if (area.records.empty()) continue;
    nodelist.want(ownAddress(run, area));
    for (const link& r : area.records) {
      nodelist.want({r.toNet, r.toNode});
      nodelist.want({r.fromNet, r.fromNode});
    }
  }
}

}  // namespace

void writeViews(RunState& run) {
  if (!run.showMask && !run.viewMask && !run.webDir && !run.healthSummary) return;
  Nodelist nodelist;
  if (!run.Nodelist.empty()) wantShownSystems(run, nodelist);
  const Nodelist* names = loadNodelist(run, nodelist) ? &nodelist : nullptr;
  const TextStyle style{run.asciiViews, run.Shift};
  const RouteEvents events = loadRouteEvents(run);
  if (run.showMask) showViews(run, style, names, events);
  if (run.viewMask) writeViewFiles(run, style, names, events);
  if (run.webDir) writeWebPage(run, names, events);
  if (run.healthSummary) writeHealthSummary(run, events);
}

}  // namespace linktrail
