// SpartaDOS: what its deleted entries still have of their files.
#include "disk/spartavolume.h"

#include "disk/fscheck.h"
#include "disk/recovery.h"

std::vector<TDeletedFile> SpartaVolume::deletedFiles(TSectorCensus& census) {
    CheckSpartaVolume(io, &census);
    return findDeletedMaps(io, census);
}

void SpartaVolume::AssessDeleted() {
    TSectorCensus census;
    tellRecovery(*listing.entries, listing.first, deletedFiles(census));
}
