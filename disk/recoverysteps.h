// The steps that the file systems' recovery of deleted files shares (recovery.h).
#pragma once

#include "disk/recovery.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace recovery {

// Gives d its state from what of it is its own (sectors, maps): whole with
// wholeLength, partly there with partLength, or lost; a directory stays unknown.
void settle(TDeletedFile& d, bool whole, std::uint32_t wholeLength, std::uint32_t partLength);

// The sectors that two entries of found claim (last: the highest sector; perMap
// the entries of a SpartaDOS map, 0 where files have no maps): each entry that
// may not keep all it claims is cut by cutAt to its first keep data sectors.
void shareClaims(std::vector<TDeletedFile>& found, unsigned last, unsigned perMap,
                 const std::function<void(TDeletedFile&, std::size_t keep)>& cutAt);

}  // namespace recovery
