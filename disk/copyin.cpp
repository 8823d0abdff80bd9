// Copy-in and delete, the layer above every file system: it hands the work to
// the disk's volume and talks to the user.
//
// A read-only image is refused before anything is asked or changed. A write that
// the disk refuses ends the command with the disk layer's one message; the
// operation that met it has put back what it had written. CopyInFile gives 1
// only when every file that the pattern names was copied whole.
#include "disk/disk.h"

#include "disk/pcfiles.h"
#include "disk/report.h"

#include <strings.h>
#include <cerrno>
#include <cstring>

// The entry of a file copied in by the command under way, so that a later PC
// file of the same Atari name replaces it as it would a listed one.
struct TCopiedFile {
    std::unique_ptr<TFile> entry;
};

namespace {

// What became of one PC file of a command.
enum CopyOutcome {
    copyDone,
    copySkipped,  // its name keeps nothing that an Atari name can hold; told, nothing asked
    copyFailed,   // told; the command may go on
    copyStop,     // the command ends
};

bool sameName(const TFile* f, const TAtariName& a) {
    return f->Name != nullptr && f->Extn != nullptr && strcasecmp(f->Name, a.nameField().c_str()) == 0 &&
           strcasecmp(f->Extn, a.extField().c_str()) == 0;
}

// The entry that a PC file of this Atari name would overwrite: a file of the
// listing not marked deleted, or one that the command has copied in already.
TFile* existingEntry(TDirColl* listing, const TAtariName& a, std::vector<TCopiedFile>& copied) {
    for (ccIndex i = 0; i < listing->getCount(); ++i) {
        TFile* f = listing->at(i);
        if (!(f->State & fsDeleted) && sameName(f, a)) {
            return f;
        }
    }
    for (TCopiedFile& c : copied) {
        if (!(c.entry->State & fsDeleted) && sameName(c.entry.get(), a)) {
            return c.entry.get();
        }
    }
    return nullptr;
}

}  // namespace

// The disk layer's one message for a write refused, here before anything is done.
// An image cut short is never written, and says why.
void TAtariDisk::refuseReadOnly() {
    if (device != nullptr && device->NeverWritten()) {
        refuseKind();
        return;
    }
    if (HeldSectors() < MediumSectors()) {
        putMessage(mfError | mfOKButton, "The image %s holds %u of its %u sectors: it is not written",
                   imgFileName.c_str(), static_cast<unsigned>(HeldSectors()), static_cast<unsigned>(MediumSectors()));
        return;
    }
    writeErrno = EACCES;
    ReportWriteError();
    ClearWriteError();
}

// 1 when the command may change files: a volume that writes them, on a medium
// that may be written; else 0 once told why.
int TAtariDisk::MayWriteFiles() {
    ClearWriteError();
    if (!volume->Has(vfWrite)) {
        putMessage("Unknown DOS - cannot copy in.", mfError | mfCancelButton);
        return 0;
    }
    if (IsReadOnly()) {
        refuseReadOnly();
        return 0;
    }
    return 1;
}

// A command that a failed write ended says so once: an image here, a diskette in
// the dialog that its drive's error opened (Cancel, Retry or Ignore), which the
// user has answered already.
void TAtariDisk::reportFailedWrite() {
    if (DiskType != dtRealDisk) {
        ReportWriteError();
    }
    ClearWriteError();
}

int TAtariDisk::CopyInFile(const char* pattern) {
    TWriteCommand command(*this);
    return command.End(copyInFiles(pattern));
}

int TAtariDisk::CopyInFileAs(const char* pcPath, const char* pcName) {
    TWriteCommand command(*this);
    return command.End(copyInFileAs(pcPath, pcName));
}

int TAtariDisk::DeleteFile(TFile* file) {
    TWriteCommand command(*this);
    return command.End(deleteFile(file));
}

int TAtariDisk::copyInFiles(const char* pattern) {
    if (!MayWriteFiles()) {
        return 0;
    }
    TPcFiles found = searchPcFiles(pattern);
    if (found.names.empty()) {
        putMessage("File not found ", mfError | mfCancelButton);
        return 0;
    }
    TBusyWindow busy(TRect(0, 0, 35, 5), "Please wait");
    std::vector<TCopiedFile> copied;
    int result = 1;
    for (const std::string& pcName : found.names) {
        std::string path = found.prefix + pcName;
        std::string shown = "Copying : " + pcName;
        busy.Update(shown.c_str());
        int outcome = copyOneFile(path.c_str(), pcName.c_str(), copied);
        if (outcome == copyStop) {
            return 0;
        }
        if (outcome == copyFailed) {
            result = 0;
            if (GetWriteError() != 0) {
                reportFailedWrite();
                return 0;
            }
            // The file is named below the question.
            if (putMessage(mfError | mfOKButton | mfCancelButton, "Cannot copy file. Continue ?\n%s", pcName.c_str()) !=
                cmOK) {
                return 0;
            }
        }
        if (outcome == copySkipped) {
            result = 0;
        }
    }
    return result;
}

int TAtariDisk::copyInFileAs(const char* pcPath, const char* pcName) {
    if (!MayWriteFiles()) {
        return 0;
    }
    TBusyWindow busy(TRect(0, 0, 35, 5), "Please wait");
    std::string shown = std::string("Copying : ") + pcName;
    busy.Update(shown.c_str());
    std::vector<TCopiedFile> copied;
    int outcome = copyOneFile(pcPath, pcName, copied);
    if (outcome == copyFailed && GetWriteError() != 0) {
        reportFailedWrite();
    }
    return outcome == copyDone ? 1 : 0;
}

// One PC file of the command; returns its CopyOutcome.
int TAtariDisk::copyOneFile(const char* path, const char* pcName, std::vector<TCopiedFile>& copied) {
    TAtariName an = atariNameOf(pcName);
    if (an.empty()) {
        putMessage(mfError | mfOKButton, "File %s has no name that an Atari disk can keep: skipped.", pcName);
        return copySkipped;
    }
    std::uint64_t size = 0;
    int err = 0;
    if (!pcFileSize(path, &size, &err)) {
        putMessage(mfError | mfCancelButton, "%s: %s", path, std::strerror(err));
        return copyFailed;
    }
    TFile* existing = existingEntry(listing.entries.get(), an, copied);
    if (existing != nullptr) {
        if (putMessage(mfConfirmation | mfYesButton | mfNoButton,
                       "File %s already exists on the disk. Do you want to overwrite it ?", pcName) != cmYes) {
            return copyStop;
        }
        if (!volume->Fits(size, existing)) {
            putMessage("No more sectors available\n", mfError | mfCancelButton);
            return copyFailed;
        }
        if (!DeleteFile(existing)) {
            putMessage("Aborted: Cannot delete file", mfError | mfCancelButton);
            return copyStop;
        }
    }
    std::unique_ptr<TFile> written;
    int ok = volume->CopyIn(path, an, &written);
    if (written != nullptr) {
        copied.push_back(TCopiedFile{std::move(written)});
    }
    return ok ? copyDone : copyFailed;
}

int TAtariDisk::deleteFile(TFile* file) {
    if (file->State & fsDeleted) {
        return 1;
    }
    if (!volume->Has(vfWrite)) {
        return 0;
    }
    ClearWriteError();
    if (IsReadOnly()) {
        refuseReadOnly();
        return 0;
    }
    int result = volume->Delete(*file);
    if (!result && GetWriteError() != 0) {
        reportFailedWrite();
    }
    return result;
}
