// Atari DOS 2.x reading: directory, VTOC, the link bytes of data sectors and
// the bytes of a file (layouts in adoslayout.h).
#include "disk/adosvolume.h"

#include "disk/adoslayout.h"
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
    unsigned first = firstSector;
    if (firstSector == 0) {
        listing.setName("MAIN");
        first = ados::mainDirSector;
    }
    listing.first = static_cast<ushort>(first);
    int ended = 0;
    for (unsigned i = 0; i < ados::dirSectorCount && !ended; ++i) {
        bool last = i == ados::dirSectorCount - 1;
        if (!readDirSector(first + i, showDeleted, &ended) && !last) {
            return 0;
        }
    }
    ReadVTOC();
    return 1;
}

// Lists the entries of one directory sector; *ended becomes 1 at a never-used slot.
int AdosVolume::readDirSector(unsigned n, int showDeleted, int* ended) {
    if (n > maxSect || !io.ReadSect(static_cast<ushort>(n))) {
        *ended = 1;
        return 0;
    }
    for (unsigned e = 0; e < ados::entriesPerDirSector; ++e) {
        if (!listDirEntry(io.SectorBuffer() + e * ados::entryLen, showDeleted)) {
            *ended = 1;
            return 1;
        }
    }
    return 1;
}

// Returns 0 at the end of the directory. Every slot up to there counts in
// the listing's file count, listed or not, so that Num is always the slot number.
int AdosVolume::listDirEntry(const uchar* entry, int showDeleted) {
    uchar flags = entry[ados::entFlagsOfs];
    if (flags == 0) {
        return 0;
    }
    if (!(flags & ados::flagDeleted) || showDeleted == 1) {
        TFile* f = newEntryFile(static_cast<char>(flags), entry + ados::entNameOfs, entry + ados::entExtOfs,
                                listing.fileCount, readLe16(entry + ados::entCountOfs),
                                static_cast<ushort>(readLe16(entry + ados::entStartOfs)));
        if (listing.entries->insert(f) < 0) {
            delete f;
        }
    }
    ++listing.fileCount;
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
            freeSect = readLe16(tabVTOC + ados::vtocFreeOfs);
            vtocLoaded = 1;
            return 1;
        }
        --sector;
    }
}

TSectInfo AdosVolume::linksOf(const uchar* b) const {
    TSectInfo info{};
    DecodeLinks(b, info);
    return info;
}

void AdosVolume::DecodeLinks(const uchar* b, TSectInfo& info) const {
    uchar c = b[bps - ados::linkControlBack];
    uchar n = b[bps - ados::linkNextLowBack];
    if (maxSect <= ados::smallDiskLimit) {
        info.FileNo = static_cast<ushort>(c >> ados::linkFileNoShift);
        info.Next = static_cast<ushort>((c & ados::linkNextHighMask) << 8 | n);
    } else {
        info.FileNo = 0;
        info.Next = static_cast<ushort>(c << 8 | n);
    }
    info.UsedBytes = b[bps - ados::linkUsedBack];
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

int AdosVolume::MapFree(unsigned s) const {
    return vtocLoaded && s <= 0xFFFF && UsedSect(s) != 0 ? 1 : 0;
}

int AdosVolume::IsDirectorySector(unsigned n) const {
    return n >= ados::mainDirSector && n < ados::mainDirSector + ados::dirSectorCount ? 1 : 0;
}

// Disk menus write lines of their own into the directory: entries in use with
// no first sector and no sectors, which hold no file.
// 64 slots; a length is the 16-bit count of the file's sectors.
TEntryLimits AdosVolume::EntryLimits() const {
    constexpr std::uint32_t maxSectorCount = 0xFFFF;
    return {ados::dirSlotCount - 1, maxSectorCount};
}

bool AdosVolume::IsTitle(const TFile& f) const {
    auto state = static_cast<uchar>(f.State);
    return !(state & (ados::flagDeleted | ados::flagSubDir)) && f.Start == 0 && f.Length == 0;
}

// Reads the chain from the file's first sector and gives out each sector's
// data bytes, as many as its link bytes declare but never more than the
// sector's data area. The chain ends at a next link of 0 or above the last
// sector; a sector met a second time means a chain that would never end,
// which is a failed read. The bytes a sector declares count only when its
// file number is one of the listed directory's (as GetUsedBytes reads them).
TFileRead AdosVolume::ReadFile(const TFile& file, TByteSink& out,
                               const std::function<void(std::uint32_t)>& progress) {
    const unsigned dataArea = bps - ados::linkLen;
    const unsigned last = io.GetMaxSector();
    std::vector<bool> seen(static_cast<std::size_t>(last) + 1, false);
    TFileRead r{0, TReadEnd::done};
    unsigned sector = file.Start;
    do {
        if (sector <= last && seen[sector]) {
            r.end = TReadEnd::readFailed;
            return r;
        }
        if (!io.ReadSect(static_cast<ushort>(sector))) {
            r.end = TReadEnd::readFailed;
            return r;
        }
        seen[sector] = true;
        ++r.count;
        if (progress) {
            progress(r.count);
        }
        TSectInfo link = links();
        unsigned used = link.FileNo > listing.fileCount ? 0 : link.UsedBytes;
        used = std::min(used, dataArea);
        if (!out.write(io.SectorBuffer(), used)) {
            r.end = TReadEnd::writeFailed;
            return r;
        }
        sector = link.Next;
    } while (sector != 0 && sector <= last);
    return r;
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
    if (n == ados::vtocSector) {
        rows.first = formatted("#%3.3X VTOC sector", n);
    } else if (n <= ados::bootSectorCount) {
        rows.first = formatted(" Boot sector no. %1d", static_cast<int>(n));
    } else if (IsDirectorySector(n)) {
        rows.first = formatted("#%3.3X Directory sector", n);
    } else if (n == lastDos2Sector) {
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
