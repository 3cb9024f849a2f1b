// The whole link graph of an area in Graphviz's DOT language: every system
// of the base, every stored feed as an edge labelled with its age, this node
// as the root at the top, loops and silent feeds and systems fed twice set
// apart by colour and line style. Arrows point the way the mail went.
#pragma once

#include <string>

#include "views/nodelist.h"
#include "views/route_view.h"

namespace linktrail {

// A DOT string literal's content: printable text with " and \ escaped.
std::string dotQuoted(const std::string& text);

// The graph, lines ending in "\n".
std::string dotView(const std::string& key, const RouteView& view, const Nodelist* names);

}  // namespace linktrail
