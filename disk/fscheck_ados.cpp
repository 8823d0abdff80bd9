// The checker for Atari DOS 2.x disks (layouts in adoslayout.h): the DOS 2
// family's checks (fscheck_dos2.h) over its VTOC, which it reads itself, so
// that the disk's own copies of it (the listing, TabVTOC) stay as they were.
// Links carry file numbers on disks of up to 1040 sectors. The VTOC's free
// count is the number of sectors its bitmap marks free.
// On DOS 2.5 the second VTOC describes sectors 720-1023, and sector 720 is the
// DOS's own, never given to a file and its bit not read (other programs set
// it), unless the total of 1011 of DOS 2.5's work-alikes counts it; on a larger
// disk whose one VTOC sector has the DOS 2.0 layout (usable sectors of a
// 720-sector disk) the sectors from 720 on lie outside the file system. Only
// bits of sectors that exist count. The second VTOC's copy of the bitmap of
// sectors 48-719 is not compared with sector 360's: disks written by other
// tools and by DOS 2.0 leave it behind (Korvan writes both alike), and sector
// 360's is the one that allocation follows. Its count is of the sectors its
// bitmap marks free above 720.
#include "disk/fscheck.h"

#include "disk/adosvtoc.h"
#include "disk/fscheck_dos2.h"
#include "tv/strformat.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class AdosChecker final : public Dos2Checker {
public:
    explicit AdosChecker(TSectorIO& d) : Dos2Checker(d) {}

private:
    bool loadVtoc() override {
        if (!read(ados::vtocSector)) {
            find("vtoc-unreadable", "The VTOC (sector 360) cannot be read", {ados::vtocSector});
            return false;
        }
        unsigned k = sector()[ados::vtocLengthOfs];
        if (k > ados::vtocTableLen / bps + 2) {
            find("vtoc-length-code", formatted("The VTOC's length code %u asks for more sectors than a VTOC can have", k),
                 {ados::vtocSector});
            k = 2;
        }
        span = ados::vtocSpan(k);
        table.assign(sector(), sector() + bps);
        for (unsigned i = 1; i < span; ++i) {
            if (!read(ados::vtocSector - i)) {
                find("vtoc-unreadable", formatted("VTOC sector %u cannot be read", ados::vtocSector - i),
                     {ados::vtocSector - i});
                return false;
            }
            table.insert(table.end(), sector(), sector() + bps);
        }
        if (ados::mayBeDos25(table.data(), maxSect, bps)) {
            if (!read(ados::vtoc2Sector)) {
                find("vtoc-unreadable", "The second VTOC (sector 1024) cannot be read", {ados::vtoc2Sector});
                return false;
            }
            vtoc2.assign(sector(), sector() + bps);
            dos25 = ados::isDos25(table.data(), vtoc2.data(), maxSect, bps);
            with720 = dos25 && ados::dos25Counts720(table.data());
        }
        // A VTOC of the DOS 2.0 layout on a larger disk manages sectors up to 719.
        volumeEnd = ados::lastManagedSector(table.data(), span, maxSect, bps, dos25);
        return true;
    }

    // Sector 720 of DOS 2.5 where the total does not count it.
    bool stray720(unsigned s) const { return dos25 && !with720 && s == ados::vtoc2HighFirst; }

    int isFree(unsigned s) const override {
        if (dos25 && ados::inVtoc2High(s)) {
            return stray720(s) ? 0 : ados::bitmapBit(vtoc2.data(), ados::vtoc2FirstSector, s);
        }
        if (ados::vtocBitmapOfs + s / 8 >= table.size()) {
            return -1;
        }
        return ados::bitmapBit(table.data() + ados::vtocBitmapOfs, 0, s);
    }

    bool isSystem(unsigned s) const override { return ados::isSystemSector(s, span, dos25); }

    // The DOS's own sectors, the last sector of the disk, which DOS 2.0
    // (counting its bitmap from sector 0) never gives to a file, sector 720 of
    // DOS 2.5, sectors outside the file system and sectors that no 10-bit link
    // can name.
    bool mayBeUnowned(unsigned s) const override {
        bool small = maxSect <= ados::smallDiskLimit;
        return isSystem(s) || (!dos25 && s == maxSect) || stray720(s) || s > volumeEnd ||
               (small && s > ados::smallLinkMax);
    }

    bool longLinks(uchar /*flags*/) const override { return maxSect > ados::smallDiskLimit; }

    void checkCounts() override {
        // The count is of the sectors that sector 360's bitmap describes and
        // that exist (on DOS 2.5 those below 720).
        const unsigned described = (static_cast<unsigned>(table.size()) - ados::vtocBitmapOfs) * 8;
        const unsigned last = std::min(dos25 ? ados::vtoc2HighFirst - 1 : maxSect, described - 1);
        unsigned marked = 0;
        for (unsigned s = 1; s <= last; ++s) {
            marked += ados::bitmapBit(table.data() + ados::vtocBitmapOfs, 0, s) ? 1 : 0;
        }
        unsigned count = readLe16(table.data() + ados::vtocFreeOfs);
        if (count != marked) {
            warn("free-count-mismatch",
                 formatted("The VTOC gives %u free sectors, but its bitmap marks %u free", count, marked),
                 {ados::vtocSector});
        }
        if (dos25) {
            unsigned high = 0;
            for (unsigned s = ados::vtoc2HighFirst; s <= ados::vtoc2LastSector; ++s) {
                high += isFree(s) == 1 ? 1 : 0;
            }
            const unsigned count2 = readLe16(vtoc2.data() + ados::vtoc2FreeOfs);
            if (count2 != high) {
                warn("free-count-mismatch",
                     formatted("The second VTOC gives %u free sectors, but its bitmap marks %u free", count2, high),
                     {ados::vtoc2Sector});
            }
        }
    }

    unsigned volumeEnd = 0;
    unsigned span = 1;
    bool dos25 = false;
    bool with720 = false;
    std::vector<uchar> table;
    std::vector<uchar> vtoc2;
};

}  // namespace

std::vector<TFinding> CheckAdosVolume(TSectorIO& io, TSectorCensus* census) {
    return AdosChecker(io).run(census);
}
