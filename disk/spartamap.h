// The place in a SpartaDOS file's sector-map chain that the readers and the
// writers walk (layout in spartalayout.h).
#pragma once

#include "disk/spartavolume.h"

#include <cstdint>
#include <vector>

// Place in the sector-map chain of one file. A walk never goes past the maps
// that the file's length needs, nor to a map that it has met before: a chain
// that loops or runs on ends as a failed read. A writer that grows the file
// raises the limit and appends the maps that it links to the walk.
struct SpartaVolume::MapCursor {
    ushort firstMap;
    std::uint32_t mapLimit;  // maps that the file's length needs, at least 1
    std::uint32_t mapIndex;  // index of the map held in words; valid only when loaded
    bool loaded;
    uchar words[maxBPS];
    std::vector<ushort> walked;  // the maps from the first to the one held
};
