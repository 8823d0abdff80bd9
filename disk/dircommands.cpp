// The directory commands of every file system, the layer above the volumes:
// make and remove a directory, rename, lock and unlock. Each acts on entries of
// the directory listed last, is one command of the disk (its writes reach the
// medium together or not at all), tells why it refuses or fails, and leaves the
// listing to be listed again.
#include "disk/disk.h"

#include "disk/atarinames.h"
#include "disk/namerules.h"
#include "disk/report.h"

#include <cstring>

namespace {

std::string compactOf(const TFile& f) {
    char compact[nameFieldLen + extFieldLen + 2];
    compactFName(compact, f.Name != nullptr ? f.Name : "", f.Extn != nullptr ? f.Extn : "");
    return compact;
}

bool isDirectory(const TFile& f) {
    return (static_cast<uchar>(f.State) & fsSubDir) != 0;
}

bool isLocked(const TFile& f) {
    return (static_cast<uchar>(f.State) & fsLocked) != 0;
}

}  // namespace

// An entry of the listing other than except that has the name; null when none has.
TFile* TAtariDisk::listedByName(const TAtariName& name, const TFile* except) const {
    const std::string key = fieldsKey(name.nameField().c_str(), name.extField().c_str());
    TDirColl* dir = listing.entries.get();
    for (ccIndex i = 0; dir != nullptr && i < dir->getCount(); ++i) {
        TFile* f = dir->at(i);
        if (f != except && !(static_cast<uchar>(f->State) & fsDeleted) && fieldsKey(f->Name, f->Extn) == key) {
            return f;
        }
    }
    return nullptr;
}

// The name typed for an entry, by the volume's rules; false once told why not.
bool TAtariDisk::nameForEntry(const char* typed, TAtariName* name) {
    const std::string fault = atariNameFault(typed != nullptr ? typed : "", volume->NameRules(), name);
    if (!fault.empty()) {
        putMessage(fault.c_str(), mfError | mfOKButton);
        return false;
    }
    return true;
}

int TAtariDisk::MakeDirectory(const char* typed) {
    if (!volume->Has(vfWrite)) {
        putMessage(mfError | mfOKButton, "%s: Korvan writes no files on this disk: no directory is made.",
                   volume->Name());
        return 0;
    }
    if (!volume->Has(vfSubdirs)) {
        putMessage(mfError | mfOKButton, "%s has no directories within directories: none is made.", volume->Name());
        return 0;
    }
    TAtariName name{};
    if (!MayWriteFiles() || !nameForEntry(typed, &name)) {
        return 0;
    }
    if (listedByName(name, nullptr) != nullptr) {
        putMessage(mfError | mfOKButton, "%s is there already: no directory is made.", name.compact().c_str());
        return 0;
    }
    const std::string compact = name.compact();
    return runCommand([&] {
        if (volume->MakeDir(compact.c_str())) {
            return 1;
        }
        if (GetWriteError() == 0) {
            putMessage(mfError | mfOKButton, "Directory %s could not be made: the disk has no room for it.",
                       compact.c_str());
        }
        return 0;
    });
}

// The subdirectory is listed to tell an empty one; the listing is then the
// directory's own again, and the entry that one of it.
int TAtariDisk::RemoveDirectory(TFile* dir) {
    if (dir == nullptr) {
        return 0;
    }
    const std::string shown = compactOf(*dir);
    if (!isDirectory(*dir)) {
        putMessage(mfError | mfOKButton, "%s is no directory.", shown.c_str());
        return 0;
    }
    if (isLocked(*dir)) {
        putMessage(mfError | mfOKButton, "Directory %s is protected.", shown.c_str());
        return 0;
    }
    if (!MayWriteFiles()) {
        return 0;
    }
    const ushort parent = listing.first;
    const std::string parentName = listing.name;
    const ushort num = dir->Num;
    const ushort start = dir->Start;
    const int read = ReadDir(0, start);
    int entries = 0;
    for (ccIndex i = 0; read && i < listing.entries->getCount(); ++i) {
        entries += (static_cast<uchar>(listing.entries->at(i)->State) & fsDeleted) ? 0 : 1;
    }
    SetDirName(parentName.c_str());
    ReadDir(0, parent);
    TFile* again = nullptr;
    for (ccIndex i = 0; i < listing.entries->getCount(); ++i) {
        TFile* f = listing.entries->at(i);
        if (f->Num == num && f->Start == start && isDirectory(*f)) again = f;
    }
    if (!read || again == nullptr) {
        putMessage(mfError | mfOKButton, "Directory %s cannot be read: it is not removed.", shown.c_str());
        return 0;
    }
    if (entries > 0) {
        putMessage(mfError | mfOKButton, "Directory %s is not empty: it holds %d %s.", shown.c_str(), entries,
                   entries == 1 ? "entry" : "entries");
        return 0;
    }
    return runCommand([&] {
        if (volume->RemoveDir(*again)) {
            return 1;
        }
        if (GetWriteError() == 0) {
            putMessage(mfError | mfOKButton, "Directory %s could not be removed.", shown.c_str());
        }
        return 0;
    });
}

int TAtariDisk::RenameEntry(TFile* file, const char* typed) {
    if (file == nullptr) {
        return 0;
    }
    const std::string shown = compactOf(*file);
    if (isLocked(*file)) {
        putMessage(mfError | mfOKButton, "%s is protected: unlock it to rename it.", shown.c_str());
        return 0;
    }
    TAtariName name{};
    if (!MayWriteFiles() || !nameForEntry(typed, &name)) {
        return 0;
    }
    if (listedByName(name, file) != nullptr) {
        putMessage(mfError | mfOKButton, "%s is there already: %s is not renamed.", name.compact().c_str(),
                   shown.c_str());
        return 0;
    }
    if (fieldsKey(file->Name, file->Extn) == fieldsKey(name.nameField().c_str(), name.extField().c_str())) {
        return 1;
    }
    return runCommand([&] {
        if (volume->Rename(*file, name)) {
            return 1;
        }
        if (GetWriteError() == 0) {
            putMessage(mfError | mfOKButton, "%s could not be renamed: the disk no longer holds it as listed.",
                       shown.c_str());
        }
        return 0;
    });
}

int TAtariDisk::LockEntry(TFile* file, bool locked) {
    if (file == nullptr) {
        return 0;
    }
    if (isLocked(*file) == locked) {
        return 1;
    }
    if (!MayWriteFiles()) {
        return 0;
    }
    const std::string shown = compactOf(*file);
    return runCommand([&] {
        if (volume->SetLocked(*file, locked)) {
            return 1;
        }
        if (GetWriteError() == 0) {
            putMessage(mfError | mfOKButton, "%s could not be %s: the disk no longer holds it as listed.",
                       shown.c_str(), locked ? "locked" : "unlocked");
        }
        return 0;
    });
}

// One command of the disk around work, whose writes it forgets when work
// gives 0; a write that failed is told once.
int TAtariDisk::runCommand(const std::function<int()>& work) {
    TWriteCommand command(*this);
    if (!command.Finish(work())) {
        if (GetWriteError() != 0) {
            ReportFailedWrite();
        }
        return 0;
    }
    return 1;
}
