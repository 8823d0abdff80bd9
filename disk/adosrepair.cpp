// Atari DOS 2.x: mending what the checker finds (repair.h; layouts in
// adoslayout.h).
#include "disk/adosvolume.h"

#include "disk/adoslayout.h"
#include "disk/dos2salvage.h"
#include "disk/fscheck.h"
#include "disk/repair.h"

#include <algorithm>

// The counts as the checker counts them: sector 360's of the sectors its
// bitmap describes (below 720 on DOS 2.5), the second VTOC's of 720 to 1023.
int AdosVolume::Repair(bool salvage, TRepair& out) {
    // Besides reading the VTOCs, this finds the reserved sectors; the tools below then change the
    // tables in memory, and only tools.write puts those on the disk.
    if (!loadVtoc()) {
        out.why = "the VTOC cannot be read";
        return 0;
    }
    TRepairTools tools;
    tools.mark = [this](unsigned s, bool free) {
        // A sector that no bitmap describes (-1) is passed over, since markSector would set a bit
        // outside the loaded bitmap and shift the count.
        if (isFree(s) != -1) markSector(s, free);
    };
    tools.recount = [this] {
        const unsigned described = (vtocLen() - ados::vtocBitmapOfs) * 8;
        // Bit s stands for sector s, so the highest one described is described - 1; DOS 2.5 stops
        // at 719, as its second VTOC counts from 720.
        const unsigned last = std::min(dos25 ? ados::vtoc2HighFirst - 1 : maxSect, described - 1);
        unsigned free = 0;
        for (unsigned s = 1; s <= last; ++s) free += isFree(s) == 1 ? 1 : 0;
        writeLe16(tabVTOC + ados::vtocFreeOfs, free);
        if (dos25) {
            unsigned high = 0;
            for (unsigned s = ados::vtoc2HighFirst; s <= ados::vtoc2LastSector; ++s) high += isFree(s) == 1 ? 1 : 0;
            writeLe16(tabVTOC2 + ados::vtoc2FreeOfs, high);
        }
        // FreeCount adds this copy to the second VTOC's count, which it reads from the table
        // itself.
        freeSect = readLe16(tabVTOC + ados::vtocFreeOfs);
    };
    tools.write = [this] { return writeVtocSectors(); };
    tools.salvage = [this](const std::vector<unsigned>& lost, std::vector<TRepairStep>& steps, int* ok) {
        return dos2::salvageChains(io, lost, linkForm(), [this](const std::vector<unsigned>& chain) {
            // On DOS 2.5 a chain of 700 and 730 gets 0x03, one of 700 alone 0x42.
            return flagsOfChain(std::vector<ushort>(chain.begin(), chain.end()));
        }, steps, ok);
    };
    tools.setLength = [this](const TFinding& f, std::vector<TRepairStep>& steps) {
        const dos2::LinkForm form = linkForm();
        return dos2::setChainCount(io, f.file, f.sectors.front(), [form](uchar) { return form; }, steps);
    };
    return repairFromFindings(CheckAdosVolume(io), tools, salvage, out);
}
