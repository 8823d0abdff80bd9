// Atari DOS 2.x writing: the VTOC bitmap, directory entries, storing a PC file as
// a sector chain, deleting a file (layouts in adoslayout.h).
//
// The VTOC changes in memory while an operation runs and reaches the disk once,
// at its end. An operation runs within a command of the disk (TWriteCommand),
// whose writes reach the medium together or not at all: an operation that
// fails returns 0 and leaves it to the command to forget what it wrote, after
// which the VTOCs are read again (Reload).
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

uchar* entryIn(uchar* sector, int slot) {
    return sector + (static_cast<unsigned>(slot) % ados::entriesPerDirSector) * ados::entryLen;
}

// The name and extension fields of two entries, padded, are the same.
bool sameNameFields(const char* a, const char* b) {
    return std::memcmp(a, b, nameFieldLen + extFieldLen) == 0;
}

}  // namespace

// --- the VTOC in memory -------------------------------------------------------------

// Loads the VTOCs for an operation that changes them (ReadVTOC reads the second
// VTOC too), and finds the sectors that no file may be given whatever the
// bitmaps say.
int AdosVolume::loadVtoc() {
    if (!ReadVTOC()) {
        return 0;
    }
    findReserved();
    return 1;
}

// The boot record's own sectors (its byte 1 counts them, at least 3) and the
// sectors of every directory that the main one leads to; found once for the
// disk's command (no write of this volume makes or removes a directory).
void AdosVolume::findReserved() {
    if (reservedEpoch == io.WriteEpoch() && !reserved.empty()) {
        return;
    }
    reservedEpoch = io.WriteEpoch();
    reserved.assign(std::size_t{maxSect} + 1, false);
    bootEnd = dos2::bootRecordEnd(io);
    std::vector<unsigned> pending{ados::mainDirSector};
    while (!pending.empty()) {
        const unsigned first = pending.back();
        pending.pop_back();
        if (first == 0 || first + ados::dirSectorCount - 1 > maxSect || reserved[first]) {
            continue;
        }
        for (unsigned i = 0; i < ados::dirSectorCount; ++i) {
            reserved[first + i] = true;
        }
        for (unsigned i = 0; i < ados::dirSectorCount; ++i) {
            uchar sector[maxBPS];
            if (!io.PeekSect(static_cast<ushort>(first + i), sector)) {
                break;
            }
            bool ended = false;
            for (unsigned e = 0; e < ados::entriesPerDirSector && !ended; ++e) {
                const uchar* entry = sector + e * ados::entryLen;
                const uchar flags = entry[ados::entFlagsOfs];
                ended = flags == 0;
                if ((flags & ados::flagSubDir) && !(flags & ados::flagDeleted)) {
                    pending.push_back(readLe16(entry + ados::entStartOfs));
                }
            }
            if (ended) {
                break;
            }
        }
    }
}

// After writes were forgotten: the VTOCs as the sectors hold them now.
void AdosVolume::Reload() {
    ReadVTOC();
}

// Bytes of tabVTOC that the length code has ReadVTOC load.
unsigned AdosVolume::vtocLen() const {
    return std::min(ados::vtocSpan(tabVTOC[ados::vtocLengthOfs]) * bps, tableLen);
}

// A sector that a file may be given: in the file system, named by a link (10
// bits on disks up to 1040 sectors), described by a bitmap, not one of the
// DOS's own nor the boot record's. On DOS 2.5 the second VTOC describes sectors
// 721-1023 (and 720 where its total counts it).
bool AdosVolume::allocatable(unsigned s) const {
    return s > bootEnd && describedFileSector(s);
}

// A file's sector that a delete marks free: one that a file may be given, or one
// of the sectors past the third that the boot record counts as its own, which a
// file held before (none is given out again while the record counts it).
bool AdosVolume::releasable(unsigned s) const {
    return s > ados::bootSectorCount && describedFileSector(s);
}

bool AdosVolume::describedFileSector(unsigned s) const {
    if (s == 0 || s > managedEnd() || (maxSect <= ados::smallDiskLimit && s > ados::smallLinkMax)) {
        return false;
    }
    if (ados::isSystemSector(s, ados::vtocSpan(tabVTOC[ados::vtocLengthOfs]), dos25) ||
        (s < reserved.size() && reserved[s])) {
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
// bitmap's free count. Pre: releasable(s).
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
    auto enter = [&](unsigned s) { return releasable(s) ? isFree(s) == 0 : strayDos25Sector(s); };
    auto visit = [&](unsigned s) {
        if (releasable(s)) {
            reusable += allocatable(s) ? 1 : 0;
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
    return writeVtocSectors();
}

// Writes tabVTOC to sector 360 and down, and on DOS 2.5 the second VTOC to
// sector 1024 with its copy of the bitmap of sectors 48-719 made sector 360's,
// so that Korvan leaves the two copies equal (sector 360's is the one that
// allocation follows). The sector buffer keeps what it held.
int AdosVolume::writeVtocSectors() {
    const unsigned span = vtocLen() / bps;
    uchar kept[maxBPS];
    std::memcpy(kept, io.SectorBuffer(), bps);
    std::vector<std::pair<ushort, const uchar*>> writes;
    for (unsigned i = 0; i < span; ++i) {
        writes.emplace_back(static_cast<ushort>(ados::vtocSector - i), tabVTOC + i * bps);
    }
    if (dos25) {
        std::memcpy(tabVTOC2, tabVTOC + ados::vtoc2CopyFrom, ados::vtoc2CopyLen);
        writes.emplace_back(static_cast<ushort>(ados::vtoc2Sector), tabVTOC2);
    }
    int ok = 1;
    for (std::size_t i = 0; i < writes.size() && ok; ++i) {
        std::memcpy(io.SectorBuffer(), writes[i].second, bps);
        ok = io.WriteSect(writes[i].first);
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
// with its closed flags and its count, and the VTOC. A file that the free
// sectors cannot hold whole is not stored at all ("No more sectors
// available"); nothing is written before that is known. A failed write fails
// the operation, and the command forgets what it wrote. *written, when given,
// receives the entry of the file stored.
int AdosVolume::copyIn(const char* pcPath, const char* name, std::unique_ptr<TFile>* written) {
    // No disk holds more than this; a byte more tells that the file is longer.
    const std::size_t limit = (static_cast<std::size_t>(maxSect) + 1) * (bps - ados::linkLen);
    std::vector<uchar> data;
    bool more = false;
    int err = 0;
    if (!readPcFile(pcPath, limit, data, &more, &err)) {
        putMessage(mfError | mfCancelButton, "%s: %s", pcPath, std::strerror(err));
        return 0;
    }
    return store(data.data(), data.size(), more, name, written);
}

// copyIn's work on the file's bytes; more: the file goes on beyond them.
int AdosVolume::store(const uchar* bytes, std::size_t n, bool more, const char* name,
                      std::unique_ptr<TFile>* written) {
    findReserved();
    const std::size_t per = bps - ados::linkLen;
    uchar original[ados::entryLen];
    int slot = dirFind(name, original);
    if (slot < 0) {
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
            return 0;
        }
        slot = dirFind(name, original);
        if (slot < 0) {
            return 0;
        }
    }
    std::size_t want = n == 0 ? 1 : (n + per - 1) / per;
    std::vector<ushort> chain;
    while (chain.size() < want && !more) {
        int s = Alloc();
        if (s == 0) break;
        chain.push_back(static_cast<ushort>(s));
    }
    if (chain.size() < want || more) {
        putMessage(noSectorsText, mfError | mfCancelButton);
        return 0;
    }

    uchar entry[ados::entryLen];
    std::memcpy(entry, original, ados::entryLen);
    entry[ados::entFlagsOfs] = flagWriting;
    std::memcpy(entry + ados::entNameOfs, full, nameFieldLen + extFieldLen);
    writeLe16(entry + ados::entStartOfs, chain[0]);
    if (!putEntry(slot, entry)) {
        return 0;
    }
    entry[ados::entFlagsOfs] = flagsOfChain(chain);
    writeLe16(entry + ados::entCountOfs, static_cast<unsigned>(chain.size()));
    if (!dos2::writeChain(io, bytes, n, chain, linkForm(), static_cast<unsigned>(slot)) || !putEntry(slot, entry) ||
        !writeVtocSectors()) {
        return 0;
    }
    freeSect = static_cast<ushort>(readLe16(tabVTOC + ados::vtocFreeOfs));
    if (written != nullptr) {
        written->reset(newEntryFile(static_cast<char>(entry[ados::entFlagsOfs]), entry + ados::entNameOfs, entry + ados::entExtOfs,
                                    static_cast<ushort>(slot), static_cast<std::uint32_t>(chain.size()), chain[0]));
    }
    return 1;
}

// A file of bytes bytes needs (bytes + bps - 4) / (bps - 3) sectors, at least
// one, against those Alloc can hand out and those that deleting replaced gives
// back; and a slot, replaced's own or a free one. Pre: the VTOC is loaded.
TVolume::TRoom AdosVolume::roomFor(std::uint64_t bytes, const TFile* replaced) {
    const std::uint64_t per = bps - ados::linkLen;
    TRoom room;
    room.need = bytes == 0 ? 1 : (bytes + per - 1) / per;
    room.have = available();
    if (replaced != nullptr) {
        int readFailed = 0;
        room.have += chainWalk(replaced->Start, replaced->Num, false, &readFailed);
    } else if (!dos2::hasFreeSlot(io, listing.first)) {
        room.noSlot = true;
        return room;
    }
    room.fits = room.need <= room.have ? 1 : 0;
    return room;
}

// --- delete ---------------------------------------------------------------------------

// The entry is checked against the listing first: a slot that no longer holds
// the file (another start sector, deleted already) or that holds a
// subdirectory, whose sectors are no chain, is refused. The chain is freed as
// far as it is the file's, then the entry is marked deleted and the VTOC
// written.
int AdosVolume::DeleteFile(TFile* file) {
    if (!loadVtoc()) {
        return 0;
    }
    const int slot = file->Num;
    uchar original[ados::entryLen];
    if (!readEntry(slot, original) || original[ados::entFlagsOfs] == 0 ||
        (original[ados::entFlagsOfs] & (ados::flagDeleted | ados::flagSubDir)) ||
        readLe16(original + ados::entStartOfs) != file->Start) {
        return 0;
    }
    int readFailed = 0;
    chainWalk(file->Start, slot, true, &readFailed);
    if (readFailed) {
        return 0;
    }
    uchar entry[ados::entryLen];
    std::memcpy(entry, original, ados::entryLen);
    entry[ados::entFlagsOfs] = ados::flagDeleted;
    writeLe16(entry + ados::entCountOfs, file->Length & 0xFFFF);
    if (!putEntry(slot, entry) || !writeVtocSectors()) {
        return 0;
    }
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

TVolume::TRoom AdosVolume::Room(std::uint64_t bytes, const TFile* replaced) {
    if (!loadVtoc()) {
        TRoom room;
        room.told = true;  // the VTOC's read said why
        return room;
    }
    return roomFor(bytes, replaced);
}

unsigned AdosVolume::Allocatable() {
    findReserved();
    return available();
}
