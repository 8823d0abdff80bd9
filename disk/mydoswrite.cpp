// MyDOS writing: storing a PC file as a chain in the directory listed last,
// deleting a file or an empty subdirectory (layouts in mydoslayout.h).
//
// Each operation works on the VTOC in memory and writes the file's sectors, the
// VTOC and the entry (a delete: the entry, then the VTOC) within a command of
// the disk (TWriteCommand), whose writes reach the medium together or not at
// all: an operation that fails returns 0 and leaves it to the command to
// forget what it wrote, after which the VTOC is read again (Reload).
#include "disk/mydosvolume.h"

#include "disk/atarinames.h"
#include "disk/mydoslayout.h"
#include "disk/pcfiles.h"
#include "disk/report.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace {

const char* const noSectorsText = "No more sectors available\n";

bool inUse(uchar flags) {
    return flags != 0 && !(flags & mydos::flagDeleted);
}

}  // namespace

// --- the VTOC and the DOS's own sectors --------------------------------------------------

// Loads the VTOC for an operation, with the sectors that no file may be given.
int MydosVolume::loadForWriting() {
    if (!LoadMap()) {
        return 0;
    }
    markSystemSectors();
    return 1;
}

// After writes were forgotten: the VTOC as the sectors hold it now.
void MydosVolume::Reload() {
    LoadMap();
    ownersFound = false;
}

// Sector 0, the three boot sectors, the VTOC, the root directory, every
// directory reached from it and the sectors past the file system; and the last
// sector that the boot record counts as its own (3 at least), up to which
// allocatable gives none.
void MydosVolume::markSystemSectors() {
    system.assign(static_cast<std::size_t>(sectors) + 1, false);
    system[0] = true;
    bootEnd = dos2::bootRecordEnd(io);
    for (unsigned s = 1; s <= std::min<unsigned>(ados::bootSectorCount, sectors); ++s) system[s] = true;
    for (unsigned s = mydos::vtocLast(vtocSectors); s <= mydos::vtocFirst; ++s) system[s] = true;
    markDirectoryTree();
}

// The root directory and the subdirectories below it, each once: a tree of
// directories that leads back into itself is walked no further.
void MydosVolume::markDirectoryTree() {
    std::deque<unsigned> pending{ados::mainDirSector};
    std::vector<bool> seen(system.size(), false);
    uchar b[maxBPS];
    while (!pending.empty()) {
        const unsigned first = pending.front();
        pending.pop_front();
        if (first == 0 || first + ados::dirSectorCount - 1 > sectors || seen[first]) {
            continue;
        }
        seen[first] = true;
        for (unsigned i = 0; i < ados::dirSectorCount; ++i) {
            system[first + i] = true;
        }
        bool ended = false;
        for (unsigned i = 0; i < ados::dirSectorCount && !ended; ++i) {
            if (!io.PeekSect(static_cast<ushort>(first + i), b)) break;
            for (unsigned e = 0; e < ados::entriesPerDirSector && !ended; ++e) {
                const uchar* entry = b + e * ados::entryLen;
                const uchar flags = entry[ados::entFlagsOfs];
                ended = flags == 0;
                if (inUse(flags) && (flags & mydos::flagSubDir)) {
                    pending.push_back(readLe16(entry + ados::entStartOfs));
                }
            }
        }
    }
}

bool MydosVolume::allocatable(unsigned s) const {
    return s > bootEnd && releasable(s);
}

// A file's sector that a delete marks free: one that a file may be given, or one
// of the sectors past the third that the boot record counts as its own, which a
// file held before (none is given out again while the record counts it).
bool MydosVolume::releasable(unsigned s) const {
    return s >= 1 && s <= sectors && s < system.size() && !system[s];
}

unsigned MydosVolume::nextAllocatable(unsigned from) const {
    for (unsigned s = std::max(from, 1u); s <= sectors; ++s) {
        if (bitFree(s) && allocatable(s)) {
            return s;
        }
    }
    return 0;
}

unsigned MydosVolume::available() const {
    unsigned count = 0;
    for (unsigned s = nextAllocatable(1); s != 0; s = nextAllocatable(s + 1)) {
        ++count;
    }
    return count;
}

// The lowest free sectors first, at most want of them, marked in use in the
// VTOC in memory and counted.
std::vector<ushort> MydosVolume::allocate(std::size_t want) {
    std::vector<ushort> chain;
    for (unsigned s = nextAllocatable(1); s != 0 && chain.size() < want; s = nextAllocatable(s + 1)) {
        setBit(s, false);
        chain.push_back(static_cast<ushort>(s));
    }
    freeCount = readLe16(vtoc.data() + mydos::freeOfs);
    freeCount = freeCount > chain.size() ? freeCount - static_cast<unsigned>(chain.size()) : 0;
    writeLe16(vtoc.data() + mydos::freeOfs, freeCount);
    return chain;
}

// Writes the V sectors of the VTOC. The sector buffer keeps what it held.
int MydosVolume::writeVtoc() {
    uchar kept[maxBPS];
    std::memcpy(kept, io.SectorBuffer(), bps);
    int ok = 1;
    for (unsigned written = 0; written < vtocSectors && ok; ++written) {
        std::memcpy(io.SectorBuffer(), vtoc.data() + written * bps, bps);
        ok = io.WriteSect(static_cast<ushort>(mydos::vtocFirst - written));
    }
    std::memcpy(io.SectorBuffer(), kept, bps);
    return ok;
}

// --- deleting ---------------------------------------------------------------------------

// Walks the chain of the file of slot (its entry) in its form, as far as it is
// the file's: through sectors that a file may hold and that the VTOC marks in
// use, with the slot as file number where the form has one. With release the
// sectors are marked free in memory. Returns those of the sectors walked that
// can be handed out afterwards (not those that a long boot record counts).
unsigned MydosVolume::walkFile(int slot, const uchar* entry, bool release, int* readFailed) {
    const uchar flags = entry[ados::entFlagsOfs];
    unsigned walked = 0;
    unsigned reusable = 0;
    auto enter = [&](unsigned s) { return releasable(s) && !bitFree(s); };
    auto visit = [&](unsigned s) {
        ++walked;
        reusable += allocatable(s) ? 1 : 0;
        if (release) setBit(s, true);
    };
    *readFailed = dos2::walkChain(io, readLe16(entry + ados::entStartOfs), formOf(flags), slot, enter, visit) ? 0 : 1;
    if (release) {
        freeCount = readLe16(vtoc.data() + mydos::freeOfs) + walked;
        writeLe16(vtoc.data() + mydos::freeOfs, freeCount);
    }
    return reusable;
}

// 1 when the subdirectory lists nothing but deleted entries.
int MydosVolume::subdirectoryEmpty(unsigned first, int* readFailed) {
    *readFailed = 0;
    uchar b[maxBPS];
    for (unsigned i = 0; i < ados::dirSectorCount; ++i) {
        if (!io.PeekSect(static_cast<ushort>(first + i), b)) {
            *readFailed = 1;
            return 0;
        }
        for (unsigned e = 0; e < ados::entriesPerDirSector; ++e) {
            const uchar flags = b[e * ados::entryLen + ados::entFlagsOfs];
            if (flags == 0) return 1;
            if (inUse(flags)) return 0;
        }
    }
    return 1;
}

// Pre: loadForWriting. The entry of slot (original, as the disk has it) is
// marked deleted and written, then the VTOC with its sectors free; a
// subdirectory's 8 sectors go only when it is empty.
int MydosVolume::deleteEntry(int slot, const uchar* original) {
    const uchar flags = original[ados::entFlagsOfs];
    const unsigned start = readLe16(original + ados::entStartOfs);
    int readFailed = 0;
    if (flags & mydos::flagSubDir) {
        if (start == 0 || start + ados::dirSectorCount - 1 > sectors || !subdirectoryEmpty(start, &readFailed)) {
            return 0;
        }
        for (unsigned s = start; s < start + ados::dirSectorCount; ++s) {
            if (!bitFree(s)) {
                setBit(s, true);
                writeLe16(vtoc.data() + mydos::freeOfs, readLe16(vtoc.data() + mydos::freeOfs) + 1);
            }
        }
        freeCount = readLe16(vtoc.data() + mydos::freeOfs);
    } else {
        walkFile(slot, original, true, &readFailed);
    }
    if (readFailed) {
        return 0;
    }
    uchar entry[ados::entryLen];
    std::memcpy(entry, original, ados::entryLen);
    entry[ados::entFlagsOfs] = mydos::flagDeleted;
    return dos2::putEntry(io, listing.first, slot, entry) && writeVtoc();
}

// The entry is checked against the listing first: a slot that no longer holds
// the entry (another first sector, deleted already) is refused.
int MydosVolume::Delete(TFile& file) {
    if (!loadForWriting()) {
        return 0;
    }
    uchar original[ados::entryLen];
    if (!dos2::readEntry(io, listing.first, file.Num, original) || !inUse(original[ados::entFlagsOfs]) ||
        readLe16(original + ados::entStartOfs) != file.Start) {
        return 0;
    }
    if (!deleteEntry(file.Num, original)) {
        return 0;
    }
    file.State = static_cast<signed char>(mydos::flagDeleted);
    ownersFound = false;
    return 1;
}

// --- copy-in ------------------------------------------------------------------------------

int MydosVolume::CopyIn(const char* pcPath, const TAtariName& name, std::unique_ptr<TFile>* written) {
    if (!loadForWriting()) {
        return 0;
    }
    ownersFound = false;
    return copyIn(pcPath, name.compact().c_str(), written);
}

int MydosVolume::CopyInBytes(const uchar* bytes, std::size_t n, const TAtariName& name,
                             std::unique_ptr<TFile>* written) {
    if (!loadForWriting()) {
        return 0;
    }
    ownersFound = false;
    return store(bytes, n, false, name.compact().c_str(), written);
}

// The PC file is read first; a file of its name that the listing did not show
// is deleted then, as an overwrite deletes one. A file that the free sectors
// cannot hold whole is not stored at all, and the command is told so.
int MydosVolume::copyIn(const char* pcPath, const char* name, std::unique_ptr<TFile>* written) {
    const std::size_t per = bps - ados::linkLen;
    const std::size_t limit = (static_cast<std::size_t>(sectors) + 1) * per;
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
int MydosVolume::store(const uchar* bytes, std::size_t n, bool more, const char* name,
                       std::unique_ptr<TFile>* written) {
    const std::size_t per = bps - ados::linkLen;
    char full[nameFieldLen + extFieldLen + 1];
    fullFName(name, full);
    bool named = false;
    int slot = dos2::findSlot(io, listing.first, full, &named);
    uchar original[ados::entryLen];
    if (slot < 0 || !dos2::readEntry(io, listing.first, slot, original)) {
        return 0;
    }
    if (named && inUse(original[ados::entFlagsOfs])) {
        if ((original[ados::entFlagsOfs] & mydos::flagSubDir) || !deleteEntry(slot, original)) {
            return 0;
        }
        original[ados::entFlagsOfs] = mydos::flagDeleted;
    }
    const std::size_t want = n == 0 ? 1 : (n + per - 1) / per;
    const std::vector<ushort> chain = more ? std::vector<ushort>{} : allocate(want);
    if (chain.size() < want) {
        putMessage(noSectorsText, mfError | mfCancelButton);
        return 0;
    }
    const dos2::LinkForm form = newFileForm();
    uchar entry[ados::entryLen] = {};
    entry[ados::entFlagsOfs] = form == dos2::LinkForm::long16 ? mydos::flagsClosedLong : mydos::flagsClosed;
    writeLe16(entry + ados::entCountOfs, static_cast<unsigned>(chain.size()));
    writeLe16(entry + ados::entStartOfs, chain[0]);
    std::memcpy(entry + ados::entNameOfs, full, nameFieldLen + extFieldLen);
    if (!dos2::writeChain(io, bytes, n, chain, form, static_cast<unsigned>(slot)) || !writeVtoc() ||
        !dos2::putEntry(io, listing.first, slot, entry)) {
        return 0;
    }
    if (written != nullptr) {
        written->reset(newEntryFile(static_cast<char>(entry[ados::entFlagsOfs]), entry + ados::entNameOfs,
                                    entry + ados::entExtOfs, static_cast<ushort>(slot),
                                    static_cast<std::uint32_t>(chain.size()), chain[0]));
    }
    return 1;
}

// A file of bytes bytes: its sectors against those that can be handed out and
// those that deleting replaced gives back, and a slot, replaced's own or a free one.
TVolume::TRoom MydosVolume::Room(std::uint64_t bytes, const TFile* replaced) {
    TRoom room;
    if (!loadForWriting()) {
        room.told = true;  // the VTOC's read said why
        return room;
    }
    const std::uint64_t per = bps - ados::linkLen;
    room.need = bytes == 0 ? 1 : (bytes + per - 1) / per;
    std::uint64_t have = available();
    if (replaced != nullptr) {
        uchar entry[ados::entryLen];
        int readFailed = 0;
        if (dos2::readEntry(io, listing.first, replaced->Num, entry) && inUse(entry[ados::entFlagsOfs]) &&
            !(entry[ados::entFlagsOfs] & mydos::flagSubDir)) {
            have += walkFile(replaced->Num, entry, false, &readFailed);
        }
    } else if (!dos2::hasFreeSlot(io, listing.first)) {
        room.noSlot = true;
        return room;
    }
    room.have = have;
    room.fits = room.need <= room.have ? 1 : 0;
    return room;
}

unsigned MydosVolume::Allocatable() {
    return loadForWriting() ? available() : 0;
}
