// Brakken's analysis of a binary load file, the one analysis of such files in the
// project: Brakken prints it and writes the repaired copy, xex-map draws the file's
// map from it, kvdisk ls lists the file's segments and vectors. It reads a stream
// and reports what it finds, in file order, to a callback; the texts are Brakken's.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace loadfile {

// Bytes of the Atari's memory that the analysis loads blocks into.
constexpr long kImageSize = 65536;

// Memory addresses of the run and init vectors.
constexpr unsigned kRunVector = 0x2E0;
constexpr unsigned kInitVector = 0x2E2;

// What the analysis meets. Brakken prints one line for each but `segment`.
enum class Found {
  segment,           // a load block read whole: start, end, length
  range,             // a range of the repaired copy ("Start: ... End: ..."): start, end, length
  runAddress,        // the run vector was loaded: address
  initAddress,       // the init vector was loaded: address
  secondHeader,      // FF FF where a block's start address belongs
  endInStart,        // the file ends inside a start address
  endInEnd,          // the file ends inside an end address
  garbageFill,       // a header of two equal words ends the file: count bytes from it on
  invalidRange,      // end below start (the range reported first): count bytes after its header
  truncated,         // the block's data runs past the end (the range reported first): count missing
  partialRun,        // the block holds one byte of the run vector
  secondRun,         // a further run vector
  partialInit,       // the block holds one byte of the init vector
  merged,            // the range follows a previous one
  mergedOutOfOrder,  // the range ends where a previous one begins
  overlapsWhole,     // the range lies inside a previous one
  overlapsPart,      // the range overlaps a previous one in part
};

struct Finding {
  Found what;
  long offset = 0;  // where in the file: the header of the block being read
  unsigned start = 0;
  unsigned end = 0;
  unsigned long length = 0;
  long count = 0;
  unsigned address = 0;
};

// True for the findings that say something is wrong with the file or that Brakken's
// copy changes it: all but segment, range, runAddress and initAddress.
bool isFault(Found what);

// Brakken's line for the finding, with its line end, naming the file name; empty
// for a segment.
std::string brakkenLine(const Finding &f, const char *name);
// Brakken's words for the finding, without the file name, the tabs and the line end.
std::string brakkenText(const Finding &f);

using Report = std::function<void(const Finding &)>;

// Reads the FF FF header at the start of src; false when src does not begin with it.
bool readHeader(FILE *src);

// Analyses src, length bytes long, from its first load block on (offset 2), telling
// report each finding, and writes the repaired copy (FF FF and the blocks gathered)
// to dest unless it is null; dest stays open. Pre: image holds kImageSize zero bytes,
// which the analysis changes. False when a write to dest failed.
bool analyse(FILE *src, long length, FILE *dest, unsigned char *image, const Report &report);

// Analyses a file held in memory, size bytes, as analyse does, writing no copy.
// False, with nothing reported, when the bytes do not begin with FF FF.
bool analyseBytes(const unsigned char *bytes, std::size_t size, const Report &report);

}  // namespace loadfile
