// MyDOS: what its deleted entries still have of their files.
#include "disk/mydosvolume.h"

#include "disk/fscheck.h"
#include "disk/mydoslayout.h"
#include "disk/recovery.h"

// A deleted entry keeps its flags' form bit only where the DOS that deleted
// it left the other bits (MyDOS's own C6); one deleted as 80 may have links of
// either form, the disk's usual one tried first.
std::vector<TDeletedFile> MydosVolume::deletedFiles(TSectorCensus& census) {
    CheckMydosVolume(io, &census);
    const dos2::LinkForm usual = vtoc.empty() ? dos2::LinkForm::fileNumbers : newFileForm();
    const dos2::LinkForm other =
        usual == dos2::LinkForm::long16 ? dos2::LinkForm::fileNumbers : dos2::LinkForm::long16;
    return findDeletedChains(io, census, [usual, other](uchar flags) {
        if (flags & mydos::flagLongLinks) return std::vector<dos2::LinkForm>{dos2::LinkForm::long16};
        return std::vector<dos2::LinkForm>{usual, other};
    });
}

void MydosVolume::AssessDeleted() {
    TSectorCensus census;
    tellRecovery(*listing.entries, listing.first, deletedFiles(census));
}
