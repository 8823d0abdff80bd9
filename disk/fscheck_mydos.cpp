// The checker for MyDOS disks (layouts in mydoslayout.h): the DOS 2 family's
// checks (fscheck_dos2.h) over MyDOS's VTOC of V sectors from 360 down, which
// it reads itself. A file's flags name its link form; the boot sectors, the
// VTOC and the root directory are the DOS's own, sector 720 a data sector like
// any other, and the sectors past the file system's last belong to no one.
// The VTOC's free count is the number of sectors of the file system its bitmap
// marks free, its usable count the file system's sectors but the DOS's own, and
// no bit past the last sector is set.
#include "disk/fscheck.h"

#include "disk/fscheck_dos2.h"
#include "disk/mydoslayout.h"
#include "tv/strformat.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class MydosChecker final : public Dos2Checker {
public:
    explicit MydosChecker(TSectorIO& d) : Dos2Checker(d) {}

private:
    bool loadVtoc() override {
        if (!read(mydos::vtocFirst)) {
            find("vtoc-unreadable", "The VTOC (sector 360) cannot be read", {mydos::vtocFirst});
            return false;
        }
        const unsigned code = sector()[mydos::codeOfs];
        vtocSectors = mydos::vtocSectorsOf(code, maxSect, bps);
        if (vtocSectors > mydos::vtocSectorsFor(mydos::maxSectors, bps)) {
            find("vtoc-length-code",
                 formatted("The VTOC's format code %u asks for more sectors than a VTOC can have", code),
                 {mydos::vtocFirst});
            vtocSectors = 1;
        }
        table.assign(sector(), sector() + bps);
        for (unsigned i = 1; i < vtocSectors; ++i) {
            if (!read(mydos::vtocFirst - i)) {
                find("vtoc-unreadable", formatted("VTOC sector %u cannot be read", mydos::vtocFirst - i),
                     {mydos::vtocFirst - i});
                return false;
            }
            table.insert(table.end(), sector(), sector() + bps);
        }
        // The disk's sectors, or as many as the usable count says where that is fewer.
        const unsigned described = (static_cast<unsigned>(table.size()) - mydos::bitmapOfs) * 8 - 1;
        const unsigned stated = readLe16(table.data() + mydos::usableOfs) + mydos::fixedSystemSectors + vtocSectors;
        const unsigned rootLast = ados::mainDirSector + ados::dirSectorCount - 1;
        last = std::min({maxSect, described, stated > rootLast ? stated : maxSect});
        return true;
    }

    bool bit(unsigned s) const {
        const unsigned byte = mydos::bitmapOfs + s / 8;
        return byte < table.size() && ((table[byte] >> (7 - s % 8)) & 1);
    }

    int isFree(unsigned s) const override { return s > last ? -1 : bit(s) ? 1 : 0; }

    bool isSystem(unsigned s) const override {
        return (s >= 1 && s <= ados::bootSectorCount) ||
               (s >= mydos::vtocLast(vtocSectors) && s <= ados::mainDirSector + ados::dirSectorCount - 1);
    }

    bool mayBeUnowned(unsigned s) const override { return isSystem(s) || s > last; }

    bool longLinks(uchar flags) const override { return (flags & mydos::flagLongLinks) != 0; }

    void checkCounts() override {
        unsigned marked = 0;
        for (unsigned s = 1; s <= last; ++s) {
            marked += bit(s) ? 1 : 0;
        }
        const unsigned count = readLe16(table.data() + mydos::freeOfs);
        if (count != marked) {
            warn("free-count-mismatch",
                 formatted("The VTOC gives %u free sectors, but its bitmap marks %u free", count, marked),
                 {mydos::vtocFirst});
        }
        const unsigned usable = readLe16(table.data() + mydos::usableOfs);
        const unsigned expected = mydos::usableFor(last, vtocSectors);
        if (usable != expected) {
            warn("usable-count-mismatch",
                 formatted("The VTOC gives %u usable sectors, but a disk of %u sectors has %u", usable, last, expected),
                 {mydos::vtocFirst});
        }
        std::vector<unsigned> past;
        for (unsigned s = last + 1; mydos::bitmapOfs + s / 8 < table.size() && s <= mydos::maxSectors; ++s) {
            if (bit(s)) past.push_back(s);
        }
        if (!past.empty()) {
            warn("free-past-disk",
                 formatted("The VTOC marks %u sectors past the disk's last (%u) free", static_cast<unsigned>(past.size()),
                           last),
                 past);
        }
    }

    unsigned vtocSectors = 1;
    unsigned last = 0;
    std::vector<uchar> table;
};

}  // namespace

std::vector<TFinding> CheckMydosVolume(TSectorIO& io, TSectorCensus* census) {
    return MydosChecker(io).run(census);
}
