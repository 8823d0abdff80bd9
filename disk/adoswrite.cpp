// Atari DOS 2.x writing: the VTOC bitmap, directory entries, storing a PC file as
// a sector chain, deleting a file (layouts in adoslayout.h).
//
// The VTOC changes in memory while an operation runs and reaches the disk once,
// at its end. The operations write in an order whose failure at any one write
// can be undone: the directory entry is put back as it was read and the VTOC
// sectors already written are written again as they were read, so that a disk
// that refuses a write is left as the operation found it.
#include "disk/adosvolume.h"

#include "disk/adoslayout.h"

#include "disk/adosvtoc.h"
#include "disk/atarinames.h"
#include "disk/pcfiles.h"
#include "disk/report.h"

#include <algorithm>
#include <cstring>

namespace {

// The entry of a file whose data are being written: open for output, as the
// DOSes mark a file they write. Never 0x03, which on DOS 2.5 is a closed file.
constexpr uchar flagWriting = 0x43;
constexpr uchar flagWritten = 0x42;       // a file written here
constexpr uchar flagWrittenHigh = 0x03;   // the same on DOS 2.5, with a sector above 719

const char* const noSectorsText = "No more sectors available\n";
const char* const vtocReadText = "Error : Cannot read VTOC sector";

uchar* entryIn(uchar* sector, int slot) {
    return sector + (static_cast<unsigned>(slot) % ados::entriesPerDirSector) * ados::entryLen;
}

// The name and extension fields of two entries, padded, are the same.
bool sameNameFields(const char* a, const char* b) {
    return std::memcmp(a, b, nameFieldLen + extFieldLen) == 0;
}

}  // namespace

// --- the VTOC in memory -------------------------------------------------------------

// Loads the VTOC for an operation that changes it, keeping a copy as read (the
// second VTOC's is kept by ReadVTOC).
int AdosVolume::loadVtoc() {
    forgetVtoc();
    if (!ReadVTOC()) {
        return 0;
    }
    std::memcpy(vtocAsRead, tabVTOC, sizeof vtocAsRead);
    vtocAsReadValid = true;
    return 1;
}

// The copies belong to one operation: the next one reads the disk again.
void AdosVolume::forgetVtoc() {
    vtocAsReadValid = false;
}

// Back to the VTOCs as the operation read them.
void AdosVolume::restoreVtoc() {
    if (vtocAsReadValid) {
        std::memcpy(tabVTOC, vtocAsRead, sizeof tabVTOC);
        std::memcpy(tabVTOC2, vtoc2AsRead, sizeof tabVTOC2);
        freeSect = static_cast<ushort>(readLe16(tabVTOC + ados::vtocFreeOfs));
    }
    forgetVtoc();
}

// Bytes of tabVTOC that the length code has ReadVTOC load.
unsigned AdosVolume::vtocLen() const {
    return std::min(ados::vtocSpan(tabVTOC[ados::vtocLengthOfs]) * bps, tableLen);
}

// A sector that a file may be given: in the file system, named by a link (10
// bits on disks up to 1040 sectors), described by a bitmap, not one of the
// DOS's own. On DOS 2.5 the second VTOC describes sectors 721-1023 (and 720
// where its total counts it).
bool AdosVolume::allocatable(unsigned s) const {
    if (s == 0 || s > managedEnd() || (maxSect <= ados::smallDiskLimit && s > ados::smallLinkMax)) {
        return false;
    }
    if (ados::isSystemSector(s, ados::vtocSpan(tabVTOC[ados::vtocLengthOfs]), dos25)) {
        return false;
    }
    if (dos25 && s >= ados::vtoc2HighFirst) {
        return ados::inVtoc2High(s) && !strayDos25Sector(s);
    }
    return ados::vtocBitmapOfs + s / 8 < vtocLen();
}

// 1 when the bitmap that describes s marks it free, 0 when in use, -1 when none
// describes it (on DOS 2.5 sectors 720-1023 are the second VTOC's).
int AdosVolume::isFree(unsigned s) const {
    if (dos25 && ados::inVtoc2High(s)) {
        return ados::bitmapBit(tabVTOC2, ados::vtoc2FirstSector, s);
    }
    if (ados::vtocBitmapOfs + s / 8 >= vtocLen()) {
        return -1;
    }
    return ados::bitmapBit(tabVTOC + ados::vtocBitmapOfs, 0, s);
}

// Marks s free or in use in the bitmap that describes it, and counts it in that
// bitmap's free count. Pre: allocatable(s).
void AdosVolume::markSector(unsigned s, bool free) {
    const bool high = dos25 && ados::inVtoc2High(s);
    uchar* bitmap = high ? tabVTOC2 : tabVTOC + ados::vtocBitmapOfs;
    uchar* count = high ? tabVTOC2 + ados::vtoc2FreeOfs : tabVTOC + ados::vtocFreeOfs;
    ados::setBitmapBit(bitmap, high ? ados::vtoc2FirstSector : 0, s, free);
    const unsigned n = readLe16(count);
    writeLe16(count, free ? n + 1 : (n > 0 ? n - 1 : 0));
}

// The lowest sector from on that a bitmap marks free and that a file may be
// given (allocatable); 0 when there is none. Those below 720 come first on DOS
// 2.5 too: its second VTOC's sectors lie above them.
unsigned AdosVolume::nextAllocatable(unsigned from) const {
    const unsigned last = std::min(managedEnd(), (tableLen - ados::vtocBitmapOfs) * 8 - 1);
    for (unsigned s = std::max(from, 1u); s <= last; ++s) {
        if (isFree(s) == 1 && allocatable(s)) {
            return s;
        }
    }
    return 0;
}

// Free sectors that Alloc can hand out.
unsigned AdosVolume::available() const {
    unsigned count = 0;
    for (unsigned s = nextAllocatable(0); s != 0; s = nextAllocatable(s + 1)) {
        ++count;
    }
    return count;
}

// The lowest free sector first. Sectors that the bitmap marks free but that no
// file may be given are passed over, so that a damaged VTOC cannot hand out the
// directory or a sector beyond the disk, and a free sector above 1023 on a disk
// of 10-bit links does not count.
int AdosVolume::Alloc() {
    unsigned s = nextAllocatable(0);
    if (s == 0) {
        return 0;
    }
    markSector(s, false);
    return static_cast<int>(s);
}

// Walks the chain from start as a delete frees it, and with release frees it.
// The walk ends at the last sector, at a link past the disk, and where the chain
// is damaged: at a sector that no file may hold, one that the bitmap already marks
// free or that the walk has met, and on disks of 10-bit links at a sector of
// another file number than fileNo (the first sector's when fileNo < 0). What
// follows such a place belongs to no one the walk can tell, and stays as it is.
// Sector 720 of DOS 2.5, which no bitmap describes, is walked through and left
// as it is. Returns the sectors that Alloc can hand out afterwards; *readFailed
// is 1 when a sector of the chain could not be read.
unsigned AdosVolume::chainWalk(unsigned start, int fileNo, bool release, int* readFailed) {
    unsigned reusable = 0;
    auto enter = [&](unsigned s) { return allocatable(s) ? isFree(s) == 0 : strayDos25Sector(s); };
    auto visit = [&](unsigned s) {
        if (allocatable(s)) {
            ++reusable;
            if (release) {
                markSector(s, true);
            }
        }
    };
    *readFailed = dos2::walkChain(io, start, linkForm(), fileNo, enter, visit) ? 0 : 1;
    if (release) {
        freeSect = static_cast<ushort>(readLe16(tabVTOC + ados::vtocFreeOfs));
    }
    return reusable;
}

int AdosVolume::WriteVTOC() {
    int ok = writeVtocSectors();
    forgetVtoc();
    return ok;
}

// Writes tabVTOC to sector 360 and down, and on DOS 2.5 the second VTOC to
// sector 1024 with its copy of the bitmap of sectors 48-719 made sector 360's,
// so that Korvan leaves the two copies equal (sector 360's is the one that
// allocation follows). A write that fails has the sectors written before it put
// back as they were read. Without the VTOC as read for this operation (a
// caller that loaded it with ReadVTOC), the disk's sectors are read first:
// nothing has written them since. The sector buffer keeps what it held, unless
// sectors had to be read.
int AdosVolume::writeVtocSectors() {
    const unsigned span = vtocLen() / bps;
    if (!vtocAsReadValid) {
        for (unsigned i = 0; i < span + (dos25 ? 1 : 0); ++i) {
            const auto n = static_cast<ushort>(i < span ? ados::vtocSector - i : ados::vtoc2Sector);
            if (!io.ReadSect(n)) {
                putMessage(vtocReadText, mfError | mfOKButton);
                return 0;
            }
            std::memcpy(i < span ? vtocAsRead + i * bps : vtoc2AsRead, io.SectorBuffer(), bps);
        }
        vtocAsReadValid = true;
    }
    uchar kept[maxBPS];
    std::memcpy(kept, io.SectorBuffer(), bps);
    std::vector<std::pair<ushort, const uchar*>> writes;
    std::vector<const uchar*> before;
    for (unsigned i = 0; i < span; ++i) {
        writes.emplace_back(static_cast<ushort>(ados::vtocSector - i), tabVTOC + i * bps);
        before.push_back(vtocAsRead + i * bps);
    }
    if (dos25) {
        std::memcpy(tabVTOC2, tabVTOC + ados::vtoc2CopyFrom, ados::vtoc2CopyLen);
        writes.emplace_back(static_cast<ushort>(ados::vtoc2Sector), tabVTOC2);
        before.push_back(vtoc2AsRead);
    }
    int ok = 1;
    for (std::size_t i = 0; i < writes.size() && ok; ++i) {
        std::memcpy(io.SectorBuffer(), writes[i].second, bps);
        if (io.WriteSect(writes[i].first)) {
            continue;
        }
        ok = 0;
        for (std::size_t j = 0; j < i; ++j) {
            std::memcpy(io.SectorBuffer(), before[j], bps);
            io.WriteSect(writes[j].first);
        }
    }
    std::memcpy(io.SectorBuffer(), kept, bps);
    return ok;
}

// --- directory entries --------------------------------------------------------------

int AdosVolume::DirFind(const char* name) {
    return dirFind(name, nullptr);
}

// As DirFind; original receives the slot's 16 bytes as they were on the disk.
int AdosVolume::dirFind(const char* name, uchar* original) {
    char full[nameFieldLen + extFieldLen + 1];
    fullFName(name, full);
    bool matched = false;
    const int r = dos2::findSlot(io, listing.first, full, &matched);
    if (r < 0) {
        return -1;
    }
    uchar* entry = entryIn(io.SectorBuffer(), r);
    if (original != nullptr) {
        std::memcpy(original, entry, ados::entryLen);
    }
    if (!matched) {
        entry[ados::entFlagsOfs] = flagWriting;
        std::memcpy(entry + ados::entNameOfs, full, nameFieldLen + extFieldLen);
    }
    return r;
}

int AdosVolume::readEntry(int slot, uchar* entry) {
    return dos2::readEntry(io, listing.first, slot, entry);
}

int AdosVolume::putEntry(int slot, const uchar* entry) {
    return dos2::putEntry(io, listing.first, slot, entry);
}

// --- copy-in --------------------------------------------------------------------------

// The flags of a closed file of these sectors: on DOS 2.5 those that hide a
// file with a sector above 719 from DOS 2.0, which cannot reach it.
uchar AdosVolume::flagsOfChain(const std::vector<ushort>& chain) const {
    const bool high = dos25 && std::any_of(chain.begin(), chain.end(),
                                           [](ushort s) { return s > ados::dos20LastSector; });
    return high ? flagWrittenHigh : flagWritten;
}

// Pre: the VTOC is loaded (loadVtoc, or ReadVTOC for a table that the disk
// has). The PC file is read first; then the entry is written with its first
// sector and the state 0x43 (open), the data sectors in chain order, the entry
// with its closed flags and its count, and the VTOC. A file that the free sectors cannot hold
// whole is stored as far as they go, and the VTOC says so too. When a write
// fails, the entry is put back as it was and the VTOC in memory too; the
// failure is left in GetWriteError for the command to report. *written, when
// given, receives the entry of the file stored, whole or not.
int AdosVolume::copyIn(const char* pcPath, const char* name, std::unique_ptr<TFile>* written) {
    // No disk holds more than this; a byte more tells that the file is longer.
    const std::size_t limit = (static_cast<std::size_t>(maxSect) + 1) * (bps - ados::linkLen);
    std::vector<uchar> data;
    bool more = false;
    int err = 0;
    if (!readPcFile(pcPath, limit, data, &more, &err)) {
        putMessage(mfError | mfCancelButton, "%s: %s", pcPath, std::strerror(err));
        restoreVtoc();
        return 0;
    }
    return store(data.data(), data.size(), more, name, written);
}

// copyIn's work on the file's bytes; more: the file goes on beyond them.
int AdosVolume::store(const uchar* bytes, std::size_t n, bool more, const char* name,
                      std::unique_ptr<TFile>* written) {
    if (!vtocAsReadValid) {
        std::memcpy(vtocAsRead, tabVTOC, sizeof vtocAsRead);
        vtocAsReadValid = true;
    }
    const std::size_t per = bps - ados::linkLen;
    uchar original[ados::entryLen];
    int slot = dirFind(name, original);
    if (slot < 0) {
        restoreVtoc();
        return 0;
    }
    char full[nameFieldLen + extFieldLen + 1];
    fullFName(name, full);
    const uchar oldFlags = original[ados::entFlagsOfs];
    // An entry in use that carries the name (one that the listing did not show)
    // is deleted first, as an overwrite deletes it, and its slot taken then.
    if (oldFlags != 0 && !(oldFlags & ados::flagDeleted) &&
        sameNameFields(reinterpret_cast<const char*>(original + ados::entNameOfs), full)) {
        TFile old(static_cast<char>(oldFlags), nullptr, nullptr, static_cast<ushort>(slot),
                  readLe16(original + ados::entCountOfs), static_cast<ushort>(readLe16(original + ados::entStartOfs)));
        if (!DeleteFile(&old)) {
            restoreVtoc();
            return 0;
        }
        std::memcpy(vtocAsRead, tabVTOC, sizeof vtocAsRead);
        vtocAsReadValid = true;
        slot = dirFind(name, original);
        if (slot < 0) {
            restoreVtoc();
            return 0;
        }
    }
    std::size_t want = n == 0 ? 1 : (n + per - 1) / per;
    std::vector<ushort> chain;
    while (chain.size() < want) {
        int s = Alloc();
        if (s == 0) break;
        chain.push_back(static_cast<ushort>(s));
    }
    if (chain.empty()) {
        putMessage(noSectorsText, mfError | mfCancelButton);
        restoreVtoc();
        return 0;
    }
    bool whole = chain.size() == want && !more;
    std::size_t stored = std::min(n, chain.size() * per);

    uchar entry[ados::entryLen];
    std::memcpy(entry, original, ados::entryLen);
    entry[ados::entFlagsOfs] = flagWriting;
    std::memcpy(entry + ados::entNameOfs, full, nameFieldLen + extFieldLen);
    writeLe16(entry + ados::entStartOfs, chain[0]);
    if (!putEntry(slot, entry)) {
        restoreVtoc();
        return 0;
    }
    entry[ados::entFlagsOfs] = flagsOfChain(chain);
    writeLe16(entry + ados::entCountOfs, static_cast<unsigned>(chain.size()));
    if (!dos2::writeChain(io, bytes, stored, chain, linkForm(), static_cast<unsigned>(slot)) || !putEntry(slot, entry) || !writeVtocSectors()) {
        putEntry(slot, original);
        restoreVtoc();
        return 0;
    }
    freeSect = static_cast<ushort>(readLe16(tabVTOC + ados::vtocFreeOfs));
    forgetVtoc();
    if (written != nullptr) {
        written->reset(newEntryFile(static_cast<char>(entry[ados::entFlagsOfs]), entry + ados::entNameOfs, entry + ados::entExtOfs,
                                    static_cast<ushort>(slot), static_cast<std::uint32_t>(chain.size()), chain[0]));
    }
    if (!whole) {
        putMessage(noSectorsText, mfError | mfCancelButton);
        return 0;
    }
    return 1;
}

// 1 when a file of bytes bytes can be stored: it needs (bytes + bps - 4) / (bps - 3)
// sectors, at least one, against those Alloc can hand out and those that
// deleting replaced gives back; and a slot, replaced's own or a free one.
// Pre: the VTOC is loaded.
int AdosVolume::FitsFile(std::uint64_t bytes, const TFile* replaced) {
    const std::uint64_t per = bps - ados::linkLen;
    std::uint64_t need = bytes == 0 ? 1 : (bytes + per - 1) / per;
    std::uint64_t have = available();
    if (replaced != nullptr) {
        int readFailed = 0;
        have += chainWalk(replaced->Start, replaced->Num, false, &readFailed);
    } else if (!dos2::hasFreeSlot(io, listing.first)) {
        return 0;
    }
    return need <= have ? 1 : 0;
}

// --- delete ---------------------------------------------------------------------------

// The entry is checked against the listing first: a slot that no longer holds
// the file (another start sector, deleted already) or that holds a
// subdirectory, whose sectors are no chain, is refused. The chain is freed as
// far as it is the file's, then the entry is marked deleted and the VTOC
// written; a failed write puts back what was written before it.
int AdosVolume::DeleteFile(TFile* file) {
    if (!loadVtoc()) {
        return 0;
    }
    const int slot = file->Num;
    uchar original[ados::entryLen];
    if (!readEntry(slot, original) || original[ados::entFlagsOfs] == 0 ||
        (original[ados::entFlagsOfs] & (ados::flagDeleted | ados::flagSubDir)) ||
        readLe16(original + ados::entStartOfs) != file->Start) {
        restoreVtoc();
        return 0;
    }
    int readFailed = 0;
    chainWalk(file->Start, slot, true, &readFailed);
    if (readFailed) {
        restoreVtoc();
        return 0;
    }
    uchar entry[ados::entryLen];
    std::memcpy(entry, original, ados::entryLen);
    entry[ados::entFlagsOfs] = ados::flagDeleted;
    writeLe16(entry + ados::entCountOfs, file->Length & 0xFFFF);
    if (!putEntry(slot, entry)) {
        restoreVtoc();
        return 0;
    }
    if (!writeVtocSectors()) {
        putEntry(slot, original);
        restoreVtoc();
        return 0;
    }
    forgetVtoc();
    file->State = static_cast<signed char>(ados::flagDeleted);
    return 1;
}

// --- the volume's writing commands ------------------------------------------------------

int AdosVolume::CopyIn(const char* pcPath, const TAtariName& name, std::unique_ptr<TFile>* written) {
    return loadVtoc() && copyIn(pcPath, name.compact().c_str(), written);
}

int AdosVolume::CopyInBytes(const uchar* bytes, std::size_t n, const TAtariName& name,
                            std::unique_ptr<TFile>* written) {
    return loadVtoc() && store(bytes, n, false, name.compact().c_str(), written);
}

int AdosVolume::Fits(std::uint64_t bytes, const TFile* replaced) {
    return loadVtoc() && FitsFile(bytes, replaced);
}

unsigned AdosVolume::Allocatable() {
    return available();
}
