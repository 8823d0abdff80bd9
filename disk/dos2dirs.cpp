// The directory commands of the DOS 2 family's volumes (Atari DOS 2.x and
// MyDOS) that change one entry: renaming it and setting its lock flag. Both
// check the slot against the listing first, and write the one directory
// sector that holds the entry. MyDOS also makes and removes subdirectories.
#include "disk/adosvolume.h"
#include "disk/mydosvolume.h"

#include "disk/adoslayout.h"
#include "disk/atarinames.h"
#include "disk/dos2family.h"
#include "disk/mydoslayout.h"

#include <cstring>

namespace {

int renameEntry(TSectorIO& io, unsigned first, TFile& file, const TAtariName& name) {
    return dos2::changeEntry(io, first, file, [&](uchar* entry) { dos2::setEntryName(entry, name); });
}

int lockEntry(TSectorIO& io, unsigned first, TFile& file, bool locked) {
    const int done = dos2::changeEntry(io, first, file, [&](uchar* entry) {
        uchar& flags = entry[ados::entFlagsOfs];
        flags = static_cast<uchar>(locked ? flags | ados::flagLocked : flags & ~ados::flagLocked);
    });
    if (done) {
        const auto state = static_cast<uchar>(file.State);
        file.State = static_cast<signed char>(locked ? state | fsLocked : state & ~fsLocked);
    }
    return done;
}

}  // namespace

int AdosVolume::Rename(TFile& file, const TAtariName& name) {
    return renameEntry(io, listing.first, file, name);
}

int AdosVolume::SetLocked(TFile& file, bool locked) {
    return lockEntry(io, listing.first, file, locked);
}

int MydosVolume::Rename(TFile& file, const TAtariName& name) {
    return renameEntry(io, listing.first, file, name);
}

int MydosVolume::SetLocked(TFile& file, bool locked) {
    return lockEntry(io, listing.first, file, locked);
}

// The delete of a subdirectory, which refuses one that lists a file.
int MydosVolume::RemoveDir(TFile& dir) {
    return (static_cast<uchar>(dir.State) & fsSubDir) != 0 ? Delete(dir) : 0;
}

// The first 8 sectors in a row that may be handed out, from the one after the
// root directory up, as MyDOS takes them: cleared (a directory of no entry),
// then the VTOC with them in use, then the entry, of flags 0x10 and count 8.
int MydosVolume::MakeDir(const char* name) {
    if (!loadForWriting()) {
        return 0;
    }
    ownersFound = false;
    char full[nameFieldLen + extFieldLen + 1];
    fullFName(name, full);
    bool named = false;
    const int slot = dos2::findSlot(io, listing.first, full, &named);
    uchar original[ados::entryLen];
    if (slot < 0 || !dos2::readEntry(io, listing.first, slot, original) ||
        (named && original[ados::entFlagsOfs] != 0 && !(original[ados::entFlagsOfs] & mydos::flagDeleted))) {
        return 0;
    }
    unsigned first = 0;
    for (unsigned s = ados::mainDirSector + ados::dirSectorCount; first == 0 && s + ados::dirSectorCount - 1 <= sectors;
         ++s) {
        unsigned run = 0;
        while (run < ados::dirSectorCount && bitFree(s + run) && allocatable(s + run)) ++run;
        if (run == ados::dirSectorCount) {
            first = s;
        } else {
            s += run;
        }
    }
    if (first == 0) {
        return 0;
    }
    for (unsigned s = first; s < first + ados::dirSectorCount; ++s) {
        setBit(s, false);
    }
    const unsigned free = readLe16(vtoc.data() + mydos::freeOfs);
    freeCount = free > ados::dirSectorCount ? free - ados::dirSectorCount : 0;
    writeLe16(vtoc.data() + mydos::freeOfs, freeCount);
    int ok = 1;
    for (unsigned s = first; ok && s < first + ados::dirSectorCount; ++s) {
        std::memset(io.SectorBuffer(), 0, bps);
        ok = io.WriteSect(static_cast<ushort>(s));
    }
    if (!ok || !writeVtoc()) {
        restoreTables();
        return 0;
    }
    uchar entry[ados::entryLen] = {};
    entry[ados::entFlagsOfs] = mydos::flagsSubDir;
    writeLe16(entry + ados::entCountOfs, ados::dirSectorCount);
    writeLe16(entry + ados::entStartOfs, first);
    std::memcpy(entry + ados::entNameOfs, full, nameFieldLen + extFieldLen);
    if (!dos2::putEntry(io, listing.first, slot, entry)) {
        putVtocBack();
        restoreTables();
        return 0;
    }
    vtocAsRead = vtoc;
    return 1;
}
