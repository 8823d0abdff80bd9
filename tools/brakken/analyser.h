// Brakken's analysis and repair of one binary load file, apart from the program's
// arguments and files, so that a test or a fuzz target can run it on any stream.
#pragma once

#include <cstdio>

namespace brakken {

// Bytes of the Atari's memory that the analysis loads blocks into.
constexpr long kImageSize = 65536;

// Reads the FF FF header at the start of src. True after the line naming srcName as a
// binary file on standard output; false after the line saying that it is none.
bool readHeader(FILE *src, const char *srcName);

// Analyses src, length bytes long, from its first load block on, reporting on standard
// output, and writes the repaired copy (FF FF and the blocks gathered) to dest unless it
// is null; dest stays open. Pre: image holds kImageSize zero bytes, which the analysis
// changes. False when a write to dest failed.
bool repair(FILE *src, long length, const char *srcName, FILE *dest, unsigned char *image);

}  // namespace brakken
