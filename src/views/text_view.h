// Route views for people: the tree of an area drawn with UTF-8 or ASCII box
// characters, each system with the age of the feed that brought the area to
// its parent, its name from the nodelist and the marks of what looks wrong,
// then the area's health findings. Also the texts the other views share:
// ages, escaped untrusted text and the findings as lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "views/nodelist.h"
#include "views/route_view.h"

namespace linktrail {

struct TextStyle {
  bool ascii = false;
  int32_t shift = 3;  // the Shift setting, as in the report
};

// "today", "1 day", "12 days"; "in the future" for a day after the run's.
std::string ageText(int64_t days);
// Area tags and nodelist names come from other systems: control bytes and
// bytes from 0x80 up are written as \xNN, so the text is plain ASCII.
std::string printable(const std::string& text);
// "net/node".
std::string addressText(NodeAddress address);
// The address with the nodelist name and location: "2/100 Name, Place".
std::string systemText(NodeAddress address, const Nodelist* names);

// A view stops drawing its tree once it holds this many bytes: a damaged or
// crafted base can make a tree whose drawing would not fit in memory (every
// line repeats the columns of all levels above it). A last line says how many
// systems were left out.
inline constexpr std::size_t kMaxViewBytes = std::size_t{16} << 20;
// Fed-twice systems and silent feeds are each listed up to this many per
// area, then counted, so that a summary stays a mail and not a dump.
inline constexpr std::size_t kMaxListedFindings = 50;

// "[N more systems not drawn: the view is limited to 16 MiB]".
std::string cutLine(std::size_t leftOut);

// The findings of an area, one line each, without line ends.
std::vector<std::string> healthLines(const RouteView& view);

// The whole view of one area, lines ending in "\n".
std::string textView(const std::string& key, const RouteView& view, const TextStyle& style,
                     const Nodelist* names);

}  // namespace linktrail
