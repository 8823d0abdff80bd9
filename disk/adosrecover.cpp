// Atari DOS 2.x: what its deleted entries still have of their files, and
// giving them back (layouts in adoslayout.h).
#include "disk/adosvolume.h"

#include "disk/adoslayout.h"
#include "disk/dos2undelete.h"
#include "disk/fscheck.h"
#include "disk/recovery.h"

// Pre: the VTOC is loaded (a sector that allocation would not hand out is no
// deleted file's either).
std::vector<TDeletedFile> AdosVolume::deletedFiles(TSectorCensus& census) {
    CheckAdosVolume(io, &census);
    findReserved();
    keepFromFiles(census, [this](unsigned s) { return releasable(s); });
    const dos2::LinkForm form = linkForm();
    return findDeletedChains(io, census, [form](uchar) { return std::vector<dos2::LinkForm>{form}; });
}

void AdosVolume::AssessDeleted() {
    TSectorCensus census;
    tellRecovery(*listing.entries, listing.first, deletedFiles(census));
}

// The entry keeps its slot (its file number); its sectors are marked in use in
// the VTOC that describes each, its flags those of a closed file of them.
int AdosVolume::Undelete(TFile& file, bool partial, TUndeleted& out) {
    if (!(static_cast<uchar>(file.State) & fsDeleted)) {
        out.why = "it is not deleted";
        return 0;
    }
    if (!loadVtoc()) {
        out.why = "the VTOC cannot be read";
        return 0;
    }
    TSectorCensus census;
    const std::vector<TDeletedFile> found = deletedFiles(census);
    dos2::TReturnSteps steps;
    steps.markInUse = [this](unsigned s) { markSector(s, false); };
    steps.flags = [this](const TDeletedFile& d) {
        return flagsOfChain(std::vector<ushort>(d.sectors.begin(), d.sectors.end()));
    };
    steps.writeVtoc = [this] { return writeVtocSectors(); };
    if (!dos2::giveBack(io, listing.first, found, file, partial, steps, out)) {
        return 0;
    }
    freeSect = static_cast<ushort>(readLe16(tabVTOC + ados::vtocFreeOfs));
    return 1;
}
