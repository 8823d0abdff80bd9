// The directory commands of the DOS 2 family's volumes (Atari DOS 2.x and
// MyDOS) that change one entry: renaming it and setting its lock flag. Both
// check the slot against the listing first, and write the one directory
// sector that holds the entry. MyDOS's removal of a subdirectory too; its
// making one is in mydosdirs.cpp.
#include "disk/adosvolume.h"
#include "disk/mydosvolume.h"

#include "disk/adoslayout.h"
#include "disk/dos2family.h"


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
