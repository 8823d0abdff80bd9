// MyDOS: mending what the checker finds (repair.h; layouts in mydoslayout.h).
#include "disk/mydosvolume.h"

#include "disk/dos2salvage.h"
#include "disk/fscheck.h"
#include "disk/mydoslayout.h"
#include "disk/repair.h"

int MydosVolume::Repair(bool salvage, TRepair& out) {
    if (!loadForWriting()) {
        out.why = "the VTOC cannot be read";
        return 0;
    }
    TRepairTools tools;
    // setBit does not check its index; sectors never exceeds what the loaded bitmap describes, so
    // this bound keeps the access inside vtoc.
    tools.mark = [this](unsigned s, bool free) {
        if (s >= 1 && s <= sectors) setBit(s, free);
    };
    // mark changes bits but not the header's free count, so the count is taken anew from the whole
    // bitmap, in memory until write.
    tools.recount = [this] {
        unsigned free = 0;
        for (unsigned s = 1; s <= sectors; ++s) free += bitFree(s) ? 1 : 0;
        writeLe16(vtoc.data() + mydos::freeOfs, free);
        freeCount = free;
    };
    tools.write = [this] { return writeVtoc(); };
    // Form and flags must agree: formOf later picks the link decoding from the entry's flags
    // alone.
    tools.salvage = [this](const std::vector<unsigned>& lost, std::vector<TRepairStep>& steps, int* ok) {
        const dos2::LinkForm form = newFileForm();
        const uchar flags = form == dos2::LinkForm::long16 ? mydos::flagsClosedLong : mydos::flagsClosed;
        return dos2::salvageChains(io, lost, form, [flags](const std::vector<unsigned>&) { return flags; }, steps, ok);
    };
    tools.setLength = [this](const TFinding& f, std::vector<TRepairStep>& steps) {
        return dos2::setChainCount(io, f.file, f.sectors.front(), formOf, steps);
    };
    const int done = repairFromFindings(CheckMydosVolume(io), tools, salvage, out);
    // Chains may have changed, so the owners found before no longer hold.
    ownersFound = false;
    return done;
}
