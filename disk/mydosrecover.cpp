// MyDOS: what its deleted entries still have of their files.
#include "disk/mydosvolume.h"

#include "disk/dos2undelete.h"
#include "disk/fscheck.h"
#include "disk/mydoslayout.h"
#include "disk/recovery.h"

// A deleted entry keeps its flags' form bit only where the DOS that deleted
// it left the other bits (MyDOS's own C6); one deleted as 80 may have links of
// either form, the disk's usual one tried first.
std::vector<TDeletedFile> MydosVolume::deletedFiles(TSectorCensus& census) {
    CheckMydosVolume(io, &census);
    if (vtocLoaded) {
        markSystemSectors();
        keepFromFiles(census, [this](unsigned s) { return releasable(s); });
    }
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

// A file comes back with the form of links that its chain was found in.
int MydosVolume::Undelete(TFile& file, bool partial, TUndeleted& out) {
    if (!(static_cast<uchar>(file.State) & fsDeleted)) {
        out.why = "it is not deleted";
        return 0;
    }
    if (!loadForWriting()) {
        out.why = "the VTOC cannot be read";
        return 0;
    }
    TSectorCensus census;
    const std::vector<TDeletedFile> found = deletedFiles(census);
    dos2::TReturnSteps steps;
    steps.markInUse = [this](unsigned s) {
        if (bitFree(s)) {
            setBit(s, false);
            const unsigned n = readLe16(vtoc.data() + mydos::freeOfs);
            writeLe16(vtoc.data() + mydos::freeOfs, n > 0 ? n - 1 : 0);
        }
    };
    steps.flags = [](const TDeletedFile& d) {
        return d.form == dos2::LinkForm::long16 ? mydos::flagsClosedLong : mydos::flagsClosed;
    };
    steps.writeVtoc = [this] { return writeVtoc(); };
    if (!dos2::giveBack(io, listing.first, found, file, partial, steps, out)) {
        return 0;
    }
    freeCount = readLe16(vtoc.data() + mydos::freeOfs);
    ownersFound = false;
    return 1;
}
