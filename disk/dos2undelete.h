// Giving a deleted file of the DOS 2 family back (Atari DOS 2.x, MyDOS): what
// the volumes share besides their VTOCs (layouts in adoslayout.h).
#pragma once

#include "disk/recovery.h"

#include <functional>
#include <vector>

namespace dos2 {

// What a volume does of its own in a return: marks a sector in use in its
// VTOC in memory, gives the flags of a closed file of d's sectors and writes
// its VTOC.
struct TReturnSteps {
    std::function<void(unsigned s)> markInUse;
    std::function<uchar(const TDeletedFile& d)> flags;
    std::function<int()> writeVtoc;
};

// Gives the deleted entry file of the listing of the directory first its file
// back as found tells of it (TVolume::Undelete): its sectors marked in use,
// where its chain was cut its last sector's link ending it, the VTOC written,
// then its entry with the flags, the count of its sectors and its name, or a
// new one where a file of the directory has that name now. file is made the
// entry written. 0 when it cannot come back, out.why saying why.
int giveBack(TSectorIO& io, unsigned first, const std::vector<TDeletedFile>& found, TFile& file, bool partial,
             const TReturnSteps& steps, TUndeleted& out);

}  // namespace dos2
