// The node's route page: one self-contained HTML file with an index of the
// areas (key, systems, the links that feed this node, marks) and a section
// per area with its tree as nested lists, its health findings and, when
// Graphviz drew it, the picture of its link graph. No script, no style or
// font from elsewhere; a narrow screen gets one column. Every text that came
// from a packet or the nodelist is escaped.
#pragma once

#include <string>
#include <vector>

#include "views/nodelist.h"
#include "views/route_view.h"

namespace linktrail {

// Printable text with the five characters that HTML gives a meaning escaped.
std::string htmlEscaped(const std::string& text);

class WebPage {
 public:
  explicit WebPage(std::string title) : title_(std::move(title)) {}

  // Adds an area; `picture` names its SVG file beside the page, or is empty.
  void addArea(const std::string& key, const RouteView& view, const Nodelist* names,
               const std::string& picture);
  // An area without records: listed, without a section.
  void addEmptyArea(const std::string& key);

  // With the event file: the line that says when and for which node the
  // page was made, and a section of the recent changes.
  void addChanges(const std::string& asOf, const std::string& head,
                  const std::vector<std::string>& lines);

  // The whole page, lines ending in "\n".
  std::string text() const;

 private:
  std::string title_;
  std::string rows_;
  std::string sections_;
  std::string asOf_;
  std::string changes_;
  int areas_ = 0;
  int withFindings_ = 0;
};

}  // namespace linktrail
