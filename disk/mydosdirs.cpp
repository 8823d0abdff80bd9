// MyDOS's subdirectories made: 8 sectors in a row, and the room that a PC
// tree copied as a new subdirectory takes (layouts in mydoslayout.h).
#include "disk/mydosvolume.h"

#include "disk/adoslayout.h"
#include "disk/atarinames.h"
#include "disk/dos2family.h"
#include "disk/mydoslayout.h"

#include <cstring>
#include <string>

// The first 8 sectors in a row that may be handed out, from the one after the
// root directory up, as MyDOS takes them: cleared (a directory of no entry),
// then the VTOC with them in use, then the entry, of flags 0x10 and count 8,
// all within the disk's command, which forgets them when one fails.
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
        return 0;
    }
    uchar entry[ados::entryLen] = {};
    entry[ados::entFlagsOfs] = mydos::flagsSubDir;
    writeLe16(entry + ados::entCountOfs, ados::dirSectorCount);
    writeLe16(entry + ados::entStartOfs, first);
    std::memcpy(entry + ados::entNameOfs, full, nameFieldLen + extFieldLen);
    return dos2::putEntry(io, listing.first, slot, entry);
}

namespace {

// The sectors of the tree's directories and files; why not, when a directory
// has more entries than MyDOS holds.
std::uint64_t treeSectors(const TPcTree& tree, unsigned bps, std::string& why) {
    const std::uint64_t entries = tree.files.size() + tree.dirs.size();
    if (entries > ados::dirSlotCount && why.empty()) {
        why = "The directory " + tree.path + " has " + std::to_string(entries) + " entries: a MyDOS directory holds " +
              std::to_string(ados::dirSlotCount) + ".";
    }
    const std::uint64_t per = bps - ados::linkLen;
    std::uint64_t need = ados::dirSectorCount;
    for (const TPcTree::File& f : tree.files) need += f.size == 0 ? 1 : (f.size + per - 1) / per;
    for (const TPcTree& d : tree.dirs) need += treeSectors(d, bps, why);
    return need;
}

}  // namespace

// The listed directory needs a free slot for the tree's own directory.
TVolume::TTreeRoom MydosVolume::TreeRoom(const TPcTree& tree) {
    TTreeRoom room;
    if (!loadForWriting()) {
        room.why = "The VTOC cannot be read.";
        return room;
    }
    room.need = treeSectors(tree, bps, room.why);
    if (room.why.empty() && !dos2::hasFreeSlot(io, listing.first)) {
        room.why = "The directory listed holds no more entries.";
    }
    room.have = available();
    room.fits = room.why.empty() && room.need <= room.have ? 1 : 0;
    return room;
}
