// Atari DOS 2.x: what its deleted entries still have of their files.
#include "disk/adosvolume.h"

#include "disk/fscheck.h"
#include "disk/recovery.h"

std::vector<TDeletedFile> AdosVolume::deletedFiles(TSectorCensus& census) {
    CheckAdosVolume(io, &census);
    const dos2::LinkForm form = linkForm();
    return findDeletedChains(io, census, [form](uchar) { return std::vector<dos2::LinkForm>{form}; });
}

void AdosVolume::AssessDeleted() {
    TSectorCensus census;
    tellRecovery(*listing.entries, listing.first, deletedFiles(census));
}
