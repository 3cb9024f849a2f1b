/*
 * Writes a RouteView out as DOT text in one string: the graph settings, then one node per system,
 * then one edge per feed. Nodes are named "s" plus the system's index, and the edges refer to them
 * by that index, so addresses appear only inside labels. Label text taken from outside passes
 * through dotQuoted.
 */
#include "views/dot_view.h"

#include <cstddef>
#include <vector>

#include "views/text_view.h"

namespace linktrail {

std::string dotQuoted(const std::string& text) {
  std::string out;
  for (const char c : printable(text)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string dotView(const std::string& key, const RouteView& view, const Nodelist* names) {
  std::vector<bool> fedTwice(view.systems.size(), false);
  for (const std::size_t s : view.fedTwice) fedTwice[s] = true;

  std::string out = "digraph routes {\n";
  out += "  graph [label=\"" + dotQuoted(key) + "\", labelloc=t, rankdir=TB];\n";
  out += "  node [shape=box, fontname=\"Helvetica\", fontsize=10];\n";
  // Edges run from a receiving system to its feed, so the tree hangs from
  // this node; dir=back turns the arrow to the way of the mail.
  out += "  edge [dir=back, fontname=\"Helvetica\", fontsize=9];\n";
  for (std::size_t s = 0; s < view.systems.size(); ++s) {
    // The "\n" before "this node" is added after dotQuoted, which would double its backslash and
    // make it show as text.
    out += "  s" + std::to_string(s) + " [label=\"" +
           dotQuoted(systemText(view.systems[s], names)) + (s == 0 ? "\\nthis node" : "") + "\"";
    if (s == 0) out += ", style=\"filled,bold\", fillcolor=\"#dde8ff\"";
    if (fedTwice[s]) out += ", color=\"#d07000\", penwidth=2, xlabel=\"fed twice\"";
    out += "];\n";
  }
  for (const RouteView::Feed& feed : view.feeds) {
    out += "  s" + std::to_string(feed.to) + " -> s" + std::to_string(feed.from) + " [label=\"" +
           ageText(view.age(feed.lastSeen));
    // A recorded loop outranks a computed one, so a feed that is both is labelled "loop" alone.
    if (feed.recorded)
      out += ", loop";
    else if (feed.onLoop)
      out += ", cycle";
    if (feed.silent) out += ", silent";
    out += "\"";
    if (feed.recorded)
      out += ", color=\"#c00000\", fontcolor=\"#c00000\", penwidth=2";
    else if (feed.onLoop)
      out += ", color=\"#c08000\", fontcolor=\"#c08000\"";
    // DOT keeps the last value of a repeated attribute: a silent loop feed turns grey and dashed,
    // but its label keeps the loop's fontcolor.
    if (feed.silent) out += ", style=dashed, color=\"#808080\"";
    out += "];\n";
  }
  out += "}\n";
  return out;
}

}  // namespace linktrail
