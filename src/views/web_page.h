// The node's route page: one self-contained HTML file with an index of the
// areas (key, systems, the links that feed this node, marks) and a section
// per area with its tree as nested lists, its health findings and, when
// Graphviz drew it, the picture of its link graph. No script, no style or
// font from elsewhere; a narrow screen gets one column. Every text that came
// from a packet or the nodelist is escaped.
//
// A node of more than kOnePageAreas areas gets the paged form instead, which
// a browser opens at any number of areas: index.html with the counts and one
// line per part of the index, the parts (kPartAreas lines of the table each)
// and one page per area with its section.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "views/nodelist.h"
#include "views/route_view.h"

namespace linktrail {

// Printable text with the five characters that HTML gives a meaning escaped.
std::string htmlEscaped(const std::string& text);

// The largest node that gets one page, and the lines of a part of the index.
constexpr int kOnePageAreas = 200;
constexpr int kPartAreas = 500;

class WebPage {
 public:
  // `paged` for the paged form (a node of more than kOnePageAreas areas).
  explicit WebPage(std::string title, bool paged = false)
      : title_(std::move(title)), paged_(paged) {}

  // Adds the next area; `picture` names its SVG file beside the page, or is
  // empty, and then `note` may say why it has none. One page: its section goes into the page and
  // nothing comes back; paged: the area's own page comes back (webAreaPageName of its number).
  std::string addArea(const std::string& key, const RouteView& view, const Nodelist* names,
                      const std::string& picture, const std::string& note = "");
  // An area without records: listed, without a section.
  void addEmptyArea(const std::string& key);

  // With the event file: the line that says when and for which node the
  // page was made, and a section of the recent changes.
  void addChanges(const std::string& asOf, const std::string& head,
                  const std::vector<std::string>& lines);

  // The whole page, or in the paged form index.html; lines end in "\n".
  std::string text() const;
  // The paged form: the parts of the index, in order (webIndexPartName 1...).
  std::vector<std::string> indexParts() const;

 private:
  void addRow(const std::string& key, std::string row);

  std::string title_;
  bool paged_ = false;
  std::vector<std::string> rows_;      // the table, kPartAreas lines a part when paged
  std::vector<std::string> partKeys_;  // paged: the first and last key of each part, escaped
  std::string sections_;
  std::string asOf_;
  std::string changes_;
  int areas_ = 0;
  int withFindings_ = 0;
  std::vector<int> partFindings_;  // paged: the areas with findings in each part
};

}  // namespace linktrail
