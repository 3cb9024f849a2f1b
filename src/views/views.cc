#include "views/views.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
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
#include "views/pictures.h"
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

// The view of an area, its base loaded when no pass before holds it; once the
// view is made, the caller releases the records (Area::release), so that a
// part holds one area's records at a time, not all of them.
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
    area.release();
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
    area.release();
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

constexpr std::size_t kBatchAreas = 64;

// An area of the page on its way: its view waits for its picture.
struct PageArea {
  std::string key;
  int number = 0;
  std::optional<RouteView> view;   // none for an area without records
  std::optional<std::size_t> job;  // its picture among the batch's jobs
};

// The route page as it is written: the areas go in batches, whose pictures
// dot draws side by side; then each area of the batch, in order, gets its
// picture, its line of the index and, in the paged form, its own page.
class PageWriter {
 public:
  PageWriter(RunState& run, const Nodelist* names, std::string dir, bool paged)
      : run_(run),
        names_(names),
        dir_(std::move(dir)),
        paged_(paged),
        page_("Routes of " + addressText(run.Address), paged),
        files_(dir_),
        cache_(dir_),
        threads_(run.DotJobs > 0
                     ? run.DotJobs
                     : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))) {}

  void add(const std::string& key, int number, std::optional<RouteView> view) {
    PageArea area{key, number, std::move(view), std::nullopt};
    if (area.view) {
      const std::string graph = webGraphFileName(dir_, number);
      std::string text = dotView(key, *area.view, names_);
      if (draftFile(run_, files_, graph, viewTempFileName(graph), "wb", text) && drawing_ &&
          worthAPicture(*area.view)) {
        area.job = jobs_.size();
        jobs_.push_back(
            {files_.drafts.back().temp(), std::move(text), dir_ + webPictureName(number)});
      }
    }
    batch_.push_back(std::move(area));
    // Until dot has drawn once, one at a time: a dot that does not work is
    // found out by its first run, as it was when all were drawn in turn.
    // A batch holds the views of its areas: a few dozen, also when none
    // gets a picture.
    const std::size_t batch = drawn_ ? static_cast<std::size_t>(threads_) * 4 : 1;
    if (jobs_.size() >= batch || batch_.size() >= std::max<std::size_t>(batch, kBatchAreas))
      flush();
  }

  // The rest of the areas, the recent changes (with the event file), the
  // index (its parts too) and the commit of all.
  void finish(const RouteEvents& events) {
    flush();
    if (events.on) {
      std::vector<std::string> changes;
      for (const Event& event : events.recent) changes.push_back(changeLine(event));
      page_.addChanges(asOfLine(run_), changesHead(run_, changes.size()), changes);
    }
    const std::vector<std::string> parts = page_.indexParts();
    for (std::size_t part = 0; part < parts.size(); ++part) {
      const std::string name = dir_ + webIndexPartName(static_cast<int>(part) + 1);
      draftFile(run_, files_, name, viewTempFileName(name), "wb", parts[part]);
    }
    const std::string index = webPageFileName(dir_);
    draftFile(run_, files_, index, viewTempFileName(index), "wb", page_.text());
    commitFiles(run_, files_, true);
  }

 private:
  void flush() {
    std::fflush(run_.console);
    // The pictures of the page before count only once dot has drawn in this
    // run: where it does not work, the page gets no picture, none it did not
    // draw itself.
    std::vector<Picture> pictures =
        drawPictures(jobs_, drawn_ ? &cache_ : nullptr, threads_, run_.DotSeconds);
    for (PageArea& area : batch_) {
      if (!area.view) {
        page_.addEmptyArea(area.key);
        continue;
      }
      std::string picture;
      std::string note;
      if (area.job && drawing_) place(pictures[*area.job], area.number, &picture, &note);
      // In the paged form the area's page is written as it comes.
      const std::string own = page_.addArea(area.key, *area.view, names_, picture, note);
      if (paged_) {
        const std::string name = dir_ + webAreaPageName(area.number);
        draftFile(run_, files_, name, viewTempFileName(name), "wb", own);
      }
    }
    batch_.clear();
    jobs_.clear();
  }

  // Takes a picture among the page's files. Graphviz counts as missing
  // from the first picture it did not draw on: no area after it gets one.
  void place(Picture& drawn, int number, std::string* picture, std::string* note) {
    switch (drawn.end) {
      case Picture::End::kDrawn:
      case Picture::End::kKept: {
        const std::size_t before = files_.drafts.size();
        keepDraft(run_, files_, std::move(*drawn.file));
        drawing_ = files_.drafts.size() > before;
        if (drawing_) *picture = webPictureName(number);
        drawn_ = drawn_ || drawing_;
        return;
      }
      case Picture::End::kInPlace:
        *picture = webPictureName(number);
        return;
      case Picture::End::kTooLong:
        *note = "No picture: Graphviz took more than " + std::to_string(run_.DotSeconds) +
                (run_.DotSeconds == 1 ? " second." : " seconds.");
        return;
      case Picture::End::kUnwritten:
        reportUnwritten(run_, drawn.file->temp(), drawn.file->status());
        files_.failed = true;
        drawing_ = false;
        return;
      case Picture::End::kNoDot:
        drawing_ = false;
        return;
    }
  }

  RunState& run_;
  const Nodelist* names_;
  std::string dir_;
  bool paged_;
  WebPage page_;
  NewFiles files_;
  PictureCache cache_;
  int threads_;
  bool drawing_ = true;  // Graphviz has not failed yet
  bool drawn_ = false;   // it has drawn (or kept) a picture
  std::vector<PageArea> batch_;
  std::vector<PictureJob> jobs_;
};

void writeWebPage(RunState& run, const Nodelist* names, const RouteEvents& events) {
  std::string dir = *run.webDir;
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
  say(run, "Write web page: ");
  // Every file of the page is new, and they take the places of the old ones
  // together, once all are whole and on the disk: a page that cannot be
  // written leaves the previous one as it was.
  PageWriter writer(run, names, dir,
                    run.AreaTable.size() > static_cast<std::size_t>(kOnePageAreas));
  int number = 0;
  for (auto& [key, area] : run.AreaTable) {
    ++number;
    say(run, ".");
    RouteView view = viewOf(run, key, area, events);
    if (area.records.empty()) {
      writer.add(key, number, std::nullopt);
      continue;
    }
    area.release();
    writer.add(key, number, std::move(view));
  }
  writer.finish(events);
  say(run, "\n");
}

void writeHealthSummary(RunState& run, const RouteEvents& events) {
  std::string lines;
  int areas = 0;
  int findings = 0;
  for (auto& [key, area] : run.AreaTable) {
    const RouteView view = viewOf(run, key, area, events);
    if (area.records.empty()) continue;
    area.release();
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
  // The head counts what follows: the findings wait for it, the views do not.
  std::fputs(head.c_str(), run.console);
  std::fputs(lines.c_str(), run.console);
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
    area.release();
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
