// The map of a binary load file from Brakken's analysis (tools/loadfile), which
// reads the file from memory here and writes no copy.
#include "map.h"

#include "tools/common/formatted.h"
#include "tools/loadfile/analyser.h"

namespace xexmap {
namespace {

using loadfile::Finding;
using loadfile::Found;
using tools::formatted;

std::string hexAddress(unsigned a) { return formatted("$%04X", a); }

// Picks the faults whose line needs start and end addresses. Brakken names the range in a finding
// of its own just before these, and the map drops that finding, so the fault must carry the
// addresses itself.
bool aboutRange(Found what) {
  switch (what) {
    case Found::invalidRange:
    case Found::truncated:
    case Found::merged:
    case Found::mergedOutOfOrder:
    case Found::overlapsWhole:
    case Found::overlapsPart:
      return true;
    default:
      return false;
  }
}

// Gathers the findings of one analysis into the map.
class Gatherer {
 public:
  explicit Gatherer(Map &map) : map_(map) {}

  void operator()(const Finding &f) {
    switch (f.what) {
      case Found::segment:
        // The vectors text starts empty; mark fills it in when findings with the same header
        // offset follow.
        map_.segments.push_back({f.offset, f.start, f.end, f.length, ""});
        break;
      case Found::range:
        break;
      case Found::runAddress:
        // A later run vector overwrites an earlier one, so the last one stands, while init vectors
        // are all kept in the order reported.
        map_.hasRun = true;
        map_.run = f.address;
        mark(f, "RUN " + hexAddress(f.address));
        break;
      case Found::initAddress:
        map_.inits.push_back(f.address);
        mark(f, "INIT " + hexAddress(f.address));
        break;
      default:
        map_.faults.push_back({segmentAt(f.offset), f.offset, aboutRange(f.what), f.start, f.end,
                               loadfile::brakkenText(f)});
        break;
    }
  }

 private:
  // The 1-based index of the segment whose header is at offset, 0 when none.
  int segmentAt(long offset) const {
    // Looking at the last segment is enough because findings arrive in file order. A finding
    // reported before its block's segment, or for a block that never becomes one, gets 0.
    if (!map_.segments.empty() && map_.segments.back().offset == offset) {
      return static_cast<int>(map_.segments.size());
    }
    return 0;
  }

  void mark(const Finding &f, const std::string &vector) {
    const int at = segmentAt(f.offset);
    if (at == 0) return;
    std::string &v = map_.segments[at - 1].vectors;
    // Joins in the order reported: INIT $2000 followed by RUN $6000 gives "INIT $2000, RUN $6000".
    v += (v.empty() ? "" : ", ") + vector;
  }

  Map &map_;
};

std::string segmentLine(std::size_t n, const Segment &s) {
  // The field widths match the heading in mapText; change both together.
  std::string line = formatted("%7zu  %6ld  %s  %s  %6lu", n, s.offset, hexAddress(s.start).c_str(),
                               hexAddress(s.end).c_str(), s.length);
  if (!s.vectors.empty()) line += "  " + s.vectors;
  return line + "\n";
}

std::string faultLine(const Fault &f) {
  // A fault without a segment is placed by its file offset instead. With segment 2 and the range
  // 2000h to 20FFh the line starts "  segment 2, $2000-$20FF: ".
  std::string where = f.segment > 0 ? formatted("segment %d", f.segment) : formatted("offset %ld", f.offset);
  if (f.aboutRange) where += ", " + hexAddress(f.start) + "-" + hexAddress(f.end);
  return "  " + where + ": " + f.text + "\n";
}

std::string vectorLines(const Map &map) {
  std::string text = "RUN   " + (map.hasRun ? hexAddress(map.run) : std::string("none")) + "\n";
  text += "INIT  ";
  if (map.inits.empty()) text += "none";
  for (std::size_t i = 0; i < map.inits.size(); ++i) text += (i > 0 ? ", " : "") + hexAddress(map.inits[i]);
  return text + "\n";
}

}  // namespace

Map mapOf(const unsigned char *bytes, std::size_t size) {
  Map map;
  map.size = static_cast<long>(size);
  Gatherer gather(map);
  // std::ref makes the callback use this gatherer rather than a copy. When the result is false
  // nothing was reported, so only the size is set.
  map.loadFile = loadfile::analyseBytes(bytes, size, std::ref(gather));
  return map;
}

std::string mapText(const Map &map) {
  // Keep this a single line with one line end: xex-map cuts the last character off to make its
  // error message.
  if (!map.loadFile) return "Not an Atari 8-bit binary load format file\n";
  std::string text = formatted("Binary load file, %ld bytes, %zu segment%s\n\n", map.size,
                               map.segments.size(), map.segments.size() == 1 ? "" : "s");
  if (!map.segments.empty()) {
    text += "Segment  Offset  Start  End    Length\n";
    for (std::size_t i = 0; i < map.segments.size(); ++i) text += segmentLine(i + 1, map.segments[i]);
    text += "\n";
  }
  text += vectorLines(map) + "\n";
  if (map.faults.empty()) return text + "Brakken finds nothing wrong with it.\n";
  text += "Brakken finds:\n";
  for (const Fault &f : map.faults) text += faultLine(f);
  return text;
}

}  // namespace xexmap
