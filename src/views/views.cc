#include "views/views.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/file_names.h"
#include "lib/file_system.h"
#include "lib/owned.h"
#include "lib/wild_match.h"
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

RouteView viewOf(RunState& run, Area& area) {
  if (!area.loaded) area.loadBase(run.DataDir);
  return buildRouteView(area.records, ownAddress(run, area), run.runDay, run.SilentDays);
}

bool matches(const std::optional<std::string>& mask, const std::string& key) {
  return wildMatch(mask->c_str(), key.c_str(), kFoldCase) == kWildMatched;
}

// The messages of the views name the file alone: the failure's reason is
// not shown.
Status writeWhole(const std::string& name, const char* mode, const std::string& text) {
  // The view files lie in the data directory beside the bases: a link
  // planted under their names is replaced, never written through.
  autoPtr<FILE> file(createNewFile(name.c_str(), mode));
  if (!file) return file.status();
  Status written;
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size())
    written = Status::lastSystemError(name);
  Status closed = file.closeWritten(name);
  return written.ok() ? closed : written;
}

void showViews(RunState& run, const TextStyle& style, const Nodelist* names) {
  bool first = true;
  for (auto& [key, area] : run.AreaTable) {
    if (!matches(run.showMask, key)) continue;
    const RouteView view = viewOf(run, area);
    std::string text = first ? "" : "\n";
    first = false;
    text += area.records.empty() ? "Routes of " + printable(key) + ": no records\n"
                                 : textView(key, view, style, names);
    std::fputs(text.c_str(), run.console);
    std::fflush(run.console);
  }
}

void writeViewFiles(RunState& run, const TextStyle& style, const Nodelist* names) {
  say(run, "Write view files: ");
  for (auto& [key, area] : run.AreaTable) {
    if (!matches(run.viewMask, key)) continue;
    say(run, ".");
    const RouteView view = viewOf(run, area);
    if (area.records.empty()) continue;
    // The text view in text mode: the platform's line ends, as a terminal
    // or an editor there expects them.
    const std::string text = viewFileName(run.DataDir, area.tag);
    if (!writeWhole(text, "w", textView(key, view, style, names)).ok())
      reportFileFailure(run, "Cannot write view file: %s\n", systemName(text.c_str()).c_str());
    const std::string graph = graphFileName(run.DataDir, area.tag);
    if (!writeWhole(graph, "wb", dotView(key, view, names)).ok())
      reportFileFailure(run, "Cannot write view file: %s\n", systemName(graph.c_str()).c_str());
  }
  say(run, "\n");
}

// Has Graphviz draw a DOT file as SVG; false when dot is missing or failed.
// The names go through the shell, so only names it passes on as they are.
bool drawPicture(const std::string& dotFile, const std::string& svgFile,
                 const std::string& errorFile) {
  std::string in;
  std::string out;
  std::string err;
  if (!systemFullPath(dotFile.c_str(), &in) || !systemFullPath(svgFile.c_str(), &out) ||
      !systemFullPath(errorFile.c_str(), &err))
    return false;
  for (const std::string* name : {&in, &out, &err})
    for (const char c : *name)
      if (static_cast<unsigned char>(c) < 0x20 ||
          std::string("\"$`%!").find(c) != std::string::npos)
        return false;
  const std::string command = "dot -Tsvg -o \"" + out + "\" \"" + in + "\" 2>\"" + err + "\"";
  const int status = std::system(command.c_str());
  removeFile(errorFile.c_str());
  autoPtr<FILE> picture(svgFile.c_str(), "rb");
  return status == 0 && static_cast<bool>(picture);
}

void writeWebPage(RunState& run, const Nodelist* names) {
  std::string dir = *run.webDir;
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
  say(run, "Write web page: ");
  WebPage page("Routes of " + addressText(run.Address));
  // Graphviz is tried once; when it does not run, no area gets a picture.
  bool drawing = true;
  int number = 0;
  for (auto& [key, area] : run.AreaTable) {
    ++number;
    say(run, ".");
    const RouteView view = viewOf(run, area);
    if (area.records.empty()) {
      page.addEmptyArea(key);
      continue;
    }
    const std::string graph = webGraphFileName(dir, number);
    std::string picture;
    if (!writeWhole(graph, "wb", dotView(key, view, names)).ok()) {
      reportFileFailure(run, "Cannot write view file: %s\n", systemName(graph.c_str()).c_str());
    } else if (drawing && worthAPicture(view)) {
      std::fflush(run.console);
      picture = webPictureName(number);
      drawing = drawPicture(graph, dir + picture, webGraphErrorFileName(dir));
      if (!drawing) picture.clear();
    }
    page.addArea(key, view, names, picture);
  }
  const std::string index = webPageFileName(dir);
  if (!writeWhole(index, "wb", page.text()).ok())
    reportFileFailure(run, "Cannot write view file: %s\n", systemName(index.c_str()).c_str());
  say(run, "\n");
}

void writeHealthSummary(RunState& run) {
  std::string lines;
  int areas = 0;
  int findings = 0;
  for (auto& [key, area] : run.AreaTable) {
    const RouteView view = viewOf(run, area);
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
  if (run.showMask) showViews(run, style, names);
  if (run.viewMask) writeViewFiles(run, style, names);
  if (run.webDir) writeWebPage(run, names);
  if (run.healthSummary) writeHealthSummary(run);
}

}  // namespace linktrail
