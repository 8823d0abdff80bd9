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
    for (const TPcTree::File& f : tree.files) {
        const std::string shown = "Copying : " + f.pcName;
        busy.Update(shown.c_str());
        if (!volume->CopyIn(f.path.c_str(), f.name, nullptr)) {
            if (GetWriteError() == 0) {
                putMessage(mfError | mfOKButton, "%s could not be copied: nothing is copied.", f.path.c_str());
            }
            return 0;
        }
    }
    for (const TPcTree& d : tree.dirs) {
        if (!copyTree(d, busy)) {
            return 0;
        }
        SetDirName(compact.c_str());
        if (!ReadDir(0, first)) {
            return 0;
        }
    }
    return 1;
}
