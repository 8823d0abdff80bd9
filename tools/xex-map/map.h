// The map of a binary load file: its segments as they stand in the file, the init
// and run vectors they load, and what Brakken's analysis finds wrong with it, as
// text for xex-map.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace xexmap {

struct Segment {
  long offset;  // of its header in the file
  unsigned start;
  unsigned end;
  unsigned long length;
  std::string vectors;  // "INIT $2000", "RUN $6000", both, or empty
};

struct Fault {
  int segment;  // 1-based index of the segment it is about, 0 for none
  long offset;
  bool aboutRange;  // start-end name the range it is about
  unsigned start;
  unsigned end;
  std::string text;  // Brakken's words
};

struct Map {
  bool loadFile = false;  // begins with FF FF
  long size = 0;
  std::vector<Segment> segments;
  std::vector<unsigned> inits;  // in load order
  bool hasRun = false;
  unsigned run = 0;  // the last run vector loaded
  std::vector<Fault> faults;
};

// The map of the file's bytes.
Map mapOf(const unsigned char *bytes, std::size_t size);

// The map as text, lines ending in LF.
std::string mapText(const Map &map);

}  // namespace xexmap
