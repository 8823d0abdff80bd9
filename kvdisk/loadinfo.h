// What kvdisk ls tells of a binary load file, from Brakken's analysis
// (tools/loadfile): its load blocks as the file holds them, the init addresses
// they load, the run address, and where the analysis stops in a damaged file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TLoadSegment {
    unsigned start;
    unsigned end;                 // inclusive
    std::vector<unsigned> inits;  // the init addresses this block loaded
};

struct TLoadInfo {
    std::vector<TLoadSegment> segments;  // each block read whole, in file order
    bool hasRun = false;
    unsigned run = 0;  // the last run address loaded: the one the DOS jumps to
    bool damaged = false;
    long damagedAt = 0;  // the file offset of the block header the analysis stops at
    std::string damage;  // Brakken's words for what is wrong there
};

// The analysis of a file's bytes; false when they do not begin with FF FF, so
// that the file is no binary load file.
bool loadInfoOf(std::string_view bytes, TLoadInfo& info);

// Its lines under a listing row, at most width columns and maxLines lines (Pre:
// maxLines >= 1), ", " between the pieces and a comma ending each line but the
// last: in load order each block's addresses ("$2000-$20FF") but for those that
// load nothing but the vectors, each init address after its block ("INIT
// $2000"), then "RUN $2000" and "damaged at offset 262". When they need more
// lines, the blocks are cut short and "... 312 segments in all" stands before
// the RUN address. "no segments" for a file of its header alone.
std::vector<std::string> loadLines(const TLoadInfo& info, std::size_t width, std::size_t maxLines);

// {"segments":[[start,end],...],"init":[address,...],"run":address,
//  "damaged_at":offset,"damage":text}, numbers in decimal; run, damaged_at and
// damage null where there is none.
std::string loadJson(const TLoadInfo& info);
