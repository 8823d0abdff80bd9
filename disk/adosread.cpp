// Atari DOS 2.x reading: directory, VTOC, the link bytes of data sectors and
// the bytes of a file (layouts in adoslayout.h).
#include "disk/adosvolume.h"

#include "disk/adoslayout.h"
#include "disk/adosvtoc.h"
#include "disk/dos2family.h"
#include "disk/fscheck.h"
#include "disk/report.h"
#include "tv/strformat.h"

#include <algorithm>
#include <cstring>
#include <string>

static_assert(AdosVolume::tableLen == ados::vtocTableLen, "one VTOC table size");

AdosVolume::AdosVolume(TSectorIO& sectors, TListing& l)
    : io(sectors), listing(l), bps(sectors.GetBPS()), maxSect(sectors.GetMaxSector()) {}

int AdosVolume::ReadDir(int showDeleted, unsigned firstSector) {
    if (!dos2::listDirectory(io, listing, firstSector, showDeleted)) {
        return 0;
    }
    ReadVTOC();
    return 1;
}

int AdosVolume::ReadVTOC() {
    unsigned pos = 0;
    unsigned counter = 3;
    unsigned sector = ados::vtocSector;
    const unsigned maxCode = tableLen / bps + 2;
    vtocLoaded = 0;
    for (;;) {
        if (!io.ReadSect(static_cast<ushort>(sector))) {
            putMessage("Error : Cannot read VTOC sector", mfError | mfOKButton);
            return 0;
        }
        std::memcpy(tabVTOC + pos, io.SectorBuffer(), std::min(bps, tableLen - pos));
        pos += bps;
        unsigned k = tabVTOC[ados::vtocLengthOfs];
        if (k > maxCode) {
            putMessage(mfError | mfOKButton, "Error : Invalid drive, more than %d sectors", ados::vtocBitmapSectors);
            return 0;
        }
        ++counter;
        if (k < counter || pos >= tableLen) {
            if (!readVtoc2()) {
                return 0;
            }
            freeSect = readLe16(tabVTOC + ados::vtocFreeOfs);
            vtocLoaded = 1;
            return 1;
        }
        --sector;
    }
}

// The second VTOC of a disk whose sector 360 may be DOS 2.5's; whether the disk
// is one is decided here, once per load of the VTOC.
int AdosVolume::readVtoc2() {
    dos25 = false;
    dos25With720 = false;
    if (!ados::mayBeDos25(tabVTOC, maxSect, bps)) {
        return 1;
    }
    // Read aside: the current sector stays sector 360, as on every DOS 2.x disk.
    uchar b[maxBPS];
    if (!io.PeekSect(ados::vtoc2Sector, b)) {
        putMessage("Error : Cannot read VTOC sector", mfError | mfOKButton);
        return 0;
    }
    std::memcpy(tabVTOC2, b, vtoc2TableLen);
    dos25 = ados::isDos25(tabVTOC, tabVTOC2, maxSect, bps);
    dos25With720 = dos25 && ados::dos25Counts720(tabVTOC);
    return 1;
}

// As DOS 2.5 shows it: sector 360's count of the sectors below 720 and the
// second VTOC's of those above.
unsigned AdosVolume::FreeCount() const {
    return freeSect + (dos25 ? readLe16(tabVTOC2 + ados::vtoc2FreeOfs) : 0);
}

// The form of the design: file numbers on disks up to 1040 sectors.
dos2::LinkForm AdosVolume::linkForm() const {
    return maxSect <= ados::smallDiskLimit ? dos2::LinkForm::fileNumbers : dos2::LinkForm::long16;
}

void AdosVolume::DecodeLinks(const uchar* b, TSectInfo& info) const {
    dos2::decodeLinks(b, bps, linkForm(), info);
}

// Sector 720 has no bit of its own in the DOS 2.0 bitmap: it is reported through
// the bit of the non-existent sector 0. Sectors beyond the table count as in use.
int AdosVolume::UsedSect(unsigned s) const {
    unsigned bit = s == 720 ? 0 : s;
    unsigned byte = ados::vtocBitmapOfs + bit / 8;
    if (byte >= tableLen) {
        return 0;
    }
    return (tabVTOC[byte] >> (7 - bit % 8)) & 1;
}

// The last sector of the file system (see ados::lastManagedSector).
unsigned AdosVolume::managedEnd() const {
    return ados::lastManagedSector(tabVTOC, ados::vtocSpan(tabVTOC[ados::vtocLengthOfs]), maxSect, bps, dos25);
}

// Sector 720 of a DOS 2.5 disk whose total does not count it: in no bitmap,
// given to no file by DOS 2.5 (other programs set its bit, and one real disk
// has a file there).
bool AdosVolume::strayDos25Sector(unsigned s) const {
    return dos25 && !dos25With720 && s == ados::vtoc2HighFirst;
}

// The bitmap that describes s says it is free: on DOS 2.5 the second VTOC for
// sectors 720-1023 (sector 720 only where the total counts it); the sectors
// outside the file system are in use.
int AdosVolume::MapFree(unsigned s) const {
    if (!vtocLoaded || s == 0 || s > managedEnd()) {
        return 0;
    }
    if (dos25 && ados::inVtoc2High(s)) {
        return strayDos25Sector(s) ? 0 : ados::bitmapBit(tabVTOC2, ados::vtoc2FirstSector, s) ? 1 : 0;
    }
    return UsedSect(s) != 0 ? 1 : 0;
}

int AdosVolume::IsDirectorySector(unsigned n) const {
    return n >= ados::mainDirSector && n < ados::mainDirSector + ados::dirSectorCount ? 1 : 0;
}

// On DOS 2.5 the flags of a closed file with a sector above 719 leave the bit
// "in use" clear, so that DOS 2.0 passes it by: flags & 0xC3 of 0x03.
bool AdosVolume::IsInUse(const TFile& f) const {
    constexpr uchar formBits = 0xC3;
    constexpr uchar closedAbove719 = 0x03;
    const auto flags = static_cast<uchar>(f.State);
    return TVolume::IsInUse(f) || (dos25 && (flags & formBits) == closedAbove719);
}

TEntryLimits AdosVolume::EntryLimits() const {
    return dos2::entryLimits();
}

// Disk menus write lines of their own into the directory: entries in use with
// no first sector and no sectors, which hold no file.
bool AdosVolume::IsTitle(const TFile& f) const {
    auto state = static_cast<uchar>(f.State);
    return !(state & (ados::flagDeleted | ados::flagSubDir)) && f.Start == 0 && f.Length == 0;
}

// The chain from the file's first sector, as dos2::readChain reads it; the
// bytes a sector declares count only when its file number is one of the listed
// directory's (as GetUsedBytes reads them).
TFileRead AdosVolume::ReadFile(const TFile& file, TByteSink& out,
                               const std::function<void(std::uint32_t)>& progress) {
    return dos2::readChain(io, file.Start, linkForm(), listing.fileCount, out, progress);
}

namespace {

// The last sector of a single-density disk, which DOS 2.0 never gives a file.
constexpr unsigned lastDos2Sector = 720;

// A link to sector 0 ends the file; so does one beyond the disk, which no
// trace can follow.
std::string continuationRow(unsigned next, unsigned last, bool& continues) {
    continues = next != 0 && next <= last;
    return continues ? formatted(" File continuation at : %3.3X", next) : std::string(" Last file sector");
}


}  // namespace

bool AdosVolume::DescribeSector(unsigned n, const TSectInfo& link, TSectorDescription& rows) const {
    const unsigned fileCount = listing.fileCount;
    const unsigned usedBytes = link.FileNo > fileCount ? 0 : link.UsedBytes;
    const bool dataSector720 = dos25With720 && n == lastDos2Sector;
    if (n == ados::vtocSector || (dos25 && n == ados::vtoc2Sector)) {
        rows.first = formatted("#%3.3X VTOC sector", n);
    } else if (n <= ados::bootSectorCount) {
        rows.first = formatted(" Boot sector no. %1d", static_cast<int>(n));
    } else if (IsDirectorySector(n)) {
        rows.first = formatted("#%3.3X Directory sector", n);
    } else if ((n == lastDos2Sector && !dataSector720) || n > managedEnd() ||
               (dos25 && n > ados::vtoc2LastSector)) {
        rows.first = " Not a DOS 2.x sector";
    } else if (io.GetMaxSector() <= ados::smallDiskLimit && n <= ados::smallLinkMax) {
        // The links of these disks carry file numbers; the VTOC map and the file
        // numbers describe the sectors that a link can name (below 1024).
        if (MapFree(n)) {
            rows.first = formatted("#%3.3X Free sector", n);
            return true;
        }
        const unsigned f = link.FileNo < fileCount ? link.FileNo : ados::dirSlotCount;
        const TDirColl* dir = listing.entries.get();
        const TFile* user = nullptr;
        // A sector that no listed file owns has a number no entry carries: the
        // search finds none.
        for (ccIndex i = 0; dir != nullptr && i < dir->getCount(); ++i) {
            if (dir->at(i)->Num == f) {
                user = dir->at(i);
                break;
            }
        }
        if (user == nullptr) {
            return true;
        }
        rows.first = formatted(" Sector no. : %3.3X    Used by file : %s.%s    Bytes used by file : %3.3d", n,
                               user->Name != nullptr ? user->Name : "", user->Extn != nullptr ? user->Extn : "",
                               usedBytes);
        rows.second = continuationRow(link.Next, io.GetMaxSector(), rows.continues);
    } else if (usedBytes != 0) {
        rows.first = formatted(" Sector no. : %3.3X                                   Bytes used by file : %3.3d", n,
                               usedBytes);
        rows.second = continuationRow(link.Next, io.GetMaxSector(), rows.continues);
    } else {
        rows.first = formatted(" Sector no. : %3.3X", n);
    }
    return true;
}

std::vector<TFinding> AdosVolume::Check() {
    return CheckAdosVolume(io);
}
