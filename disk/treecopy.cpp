// A PC directory copied whole as a new subdirectory of the directory listed
// last, with its files and subdirectories, each with copy-in's Atari name.
// Everything is refused before anything is written where the tree cannot be
// copied as it is: a disk without subdirectories, a name that the directory
// has already, a PC name that gives no Atari name or one that another gives,
// a directory or file more than the file system holds, or a tree that does
// not fit. The copy is one command of the disk: its writes reach the medium
// together or not at all.
#include "disk/disk.h"

#include "disk/pctree.h"
#include "disk/report.h"

int TAtariDisk::CopyInTree(const char* pcDir) {
    const std::string path = pcDir != nullptr ? pcDir : "";
    if (!volume->Has(vfWrite)) {
        putMessage(mfError | mfOKButton, "%s: Korvan writes no files on this disk: %s is not copied.",
                   volume->Name(), path.c_str());
        return 0;
    }
    if (!volume->Has(vfSubdirs)) {
        putMessage(mfError | mfOKButton, "%s has no directories within directories: %s is not copied.",
                   volume->Name(), path.c_str());
        return 0;
    }
    if (!MayWriteFiles()) {
        return 0;
    }
    TPcTree tree;
    const std::string unread = readPcTree(path, "", tree);
    if (!unread.empty()) {
        putMessage(mfError | mfOKButton, "%s: nothing is copied.", unread.c_str());
        return 0;
    }
    if (listedByName(tree.name, nullptr) != nullptr) {
        putMessage(mfError | mfOKButton, "%s is there already: %s is not copied.", tree.name.compact().c_str(),
                   path.c_str());
        return 0;
    }
    const TVolume::TTreeRoom room = volume->TreeRoom(tree);
    if (!room.why.empty()) {
        putMessage(mfError | mfOKButton, "%s Nothing is copied.", room.why.c_str());
        return 0;
    }
    if (!room.fits) {
        putMessage(mfError | mfOKButton,
                   "%s (%llu files in %llu directories, %llu bytes) needs %llu sectors; the disk has %llu free: "
                   "nothing is copied.",
                   path.c_str(), static_cast<unsigned long long>(tree.fileCount()),
                   static_cast<unsigned long long>(tree.dirCount()), static_cast<unsigned long long>(tree.bytes()),
                   static_cast<unsigned long long>(room.need), static_cast<unsigned long long>(room.have));
        return 0;
    }
    const ushort parent = listing.first;
    const std::string parentName = listing.name;
    TBusyWindow busy(TRect(0, 0, 35, 5), "Please wait");
    const int done = runCommand([&] { return copyTree(tree, busy); });
    SetDirName(parentName.c_str());
    ReadDir(0, parent);
    return done;
}

// Pre: the listing is the directory to hold the tree's own. The listing is
// then the new directory's, or, after a subdirectory, that one's.
int TAtariDisk::copyTree(const TPcTree& tree, TBusyWindow& busy) {
    const ushort parent = listing.first;
    const std::string parentName = listing.name;
    const std::string compact = tree.name.compact();
    if (!volume->MakeDir(compact.c_str())) {
        if (GetWriteError() == 0) {
            putMessage(mfError | mfOKButton, "Directory %s could not be made: nothing is copied.", compact.c_str());
        }
        return 0;
    }
    SetDirName(parentName.c_str());
    const TFile* made = ReadDir(0, parent) ? listedByName(tree.name, nullptr) : nullptr;
    if (made == nullptr) {
        putMessage(mfError | mfOKButton, "Directory %s cannot be read back: nothing is copied.", compact.c_str());
        return 0;
    }
    const ushort first = made->Start;
    SetDirName(compact.c_str());
    if (!ReadDir(0, first)) {
        return 0;
    }
    return copyEntries(tree, first, compact, busy);
}

// Pre: the listing is the directory first of that name, to hold the tree's
// entries. They are copied in the tree's order; the locks and dates that they
// keep are given to them after, once every directory below is filled.
int TAtariDisk::copyEntries(const TPcTree& tree, ushort first, const std::string& dirName, TBusyWindow& busy) {
    const std::size_t count = tree.files.size() + tree.dirs.size();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = tree.order.size() == count ? tree.order[k] : k;
        if (i < tree.files.size()) {
            const TPcTree::File& f = tree.files[i];
            const std::string shown = "Copying : " + f.pcName;
            busy.Update(shown.c_str());
            if (!volume->CopyIn(f.path.c_str(), f.name, nullptr)) {
                if (GetWriteError() == 0) {
                    putMessage(mfError | mfOKButton, "%s could not be copied: nothing is copied.", f.path.c_str());
                }
                return 0;
            }
            continue;
        }
        if (i >= count || !copyTree(tree.dirs[i - tree.files.size()], busy)) {
            return 0;
        }
        SetDirName(dirName.c_str());
        if (!ReadDir(0, first)) {
            return 0;
        }
    }
    return stampEntries(tree, first, dirName);
}

// The locks and dates that the tree's entries keep, given to them in the
// directory first; 1 when each was.
int TAtariDisk::stampEntries(const TPcTree& tree, ushort first, const std::string& dirName) {
    std::vector<std::pair<const TAtariName*, const TEntryStamp*>> stamped;
    for (const TPcTree::File& f : tree.files) stamped.emplace_back(&f.name, &f.stamp);
    for (const TPcTree& d : tree.dirs) stamped.emplace_back(&d.name, &d.stamp);
    const bool dates = volume->Has(vfDates);
    for (const auto& [name, stamp] : stamped) {
        if (!stamp->locked && !(stamp->dated && dates)) {
            continue;
        }
        SetDirName(dirName.c_str());
        TFile* entry = ReadDir(0, first) ? listedByName(*name, nullptr) : nullptr;
        if (entry == nullptr || (stamp->dated && dates && !volume->SetDate(*entry, stamp->date, stamp->time)) ||
            (stamp->locked && !volume->SetLocked(*entry, true))) {
            if (GetWriteError() == 0) {
                putMessage(mfError | mfOKButton, "%s could not be given its lock or date: nothing is copied.",
                           name->compact().c_str());
            }
            return 0;
        }
    }
    SetDirName(dirName.c_str());
    return ReadDir(0, first);
}

// The tree's entries into the listed directory itself, as on a new disk made
// of a PC directory: refused, before anything is written, where the volume has
// no subdirectories and the tree has some, the directory has one of the names
// already, or the tree does not fit (counted on a volume with subdirectories:
// the tree's sectors but those of its own directory, which is the listed one).
int TAtariDisk::CopyInTreeEntries(const TPcTree& tree) {
    if (!tree.dirs.empty() && !volume->Has(vfSubdirs)) {
        putMessage(mfError | mfOKButton, "%s has no directories within directories: %s is not copied.",
                   volume->Name(), tree.dirs.front().path.c_str());
        return 0;
    }
    if (!MayWriteFiles()) {
        return 0;
    }
    for (const TPcTree::File& f : tree.files) {
        if (listedByName(f.name, nullptr) != nullptr) {
            putMessage(mfError | mfOKButton, "%s is there already: nothing is copied.", f.name.compact().c_str());
            return 0;
        }
    }
    for (const TPcTree& d : tree.dirs) {
        if (listedByName(d.name, nullptr) != nullptr) {
            putMessage(mfError | mfOKButton, "%s is there already: nothing is copied.", d.name.compact().c_str());
            return 0;
        }
    }
    if (!volume->Has(vfSubdirs) && !tree.files.empty() && !volume->Fits(tree.bytes(), nullptr)) {
        // One file of all the bytes would take no more sectors than the files do.
        putMessage(mfError | mfOKButton, "%s (%llu files, %llu bytes) needs more than the %u sectors free: nothing is copied.",
                   tree.path.c_str(), static_cast<unsigned long long>(tree.files.size()),
                   static_cast<unsigned long long>(tree.bytes()), volume->FreeCount());
        return 0;
    }
    if (volume->Has(vfSubdirs)) {
        const TVolume::TTreeRoom room = volume->TreeRoom(tree);
        const std::uint64_t own = volume->TreeRoom(TPcTree{}).need;
        const std::uint64_t need = room.need > own ? room.need - own : 0;
        if (!room.why.empty()) {
            putMessage(mfError | mfOKButton, "%s Nothing is copied.", room.why.c_str());
            return 0;
        }
        if (need > room.have) {
            putMessage(mfError | mfOKButton,
                       "%s (%llu files in %llu directories, %llu bytes) needs %llu sectors; the disk has %llu free: "
                       "nothing is copied.",
                       tree.path.c_str(), static_cast<unsigned long long>(tree.fileCount()),
                       static_cast<unsigned long long>(tree.dirCount() - 1),
                       static_cast<unsigned long long>(tree.bytes()), static_cast<unsigned long long>(need),
                       static_cast<unsigned long long>(room.have));
            return 0;
        }
    }
    const ushort first = listing.first;
    const std::string name = listing.name;
    TBusyWindow busy(TRect(0, 0, 35, 5), "Please wait");
    const int done = runCommand([&] { return copyEntries(tree, first, name, busy); });
    SetDirName(name.c_str());
    ReadDir(0, first);
    return done;
}
