// Copy-in and delete, the layer above every file system: it hands the work to
// the disk's volume and talks to the user.
//
// Each command is one transaction (TWriteCommand): a read-only image and a disk
// whose checker finds sectors held twice are refused before anything is asked
// or changed; each PC file is one step of the command, refused whole when it
// does not fit, and forgotten whole when its copy fails, while the files copied
// before it stay; the medium gets the command's writes at its end, and a
// failure there leaves it as it was and is reported once. CopyInFile gives 1
// only when every file that the pattern names was copied whole.
#include "disk/disk.h"
#include "disk/atarinames.h"

#include "disk/pcfiles.h"
#include "disk/report.h"
#include "disk/writeback.h"

#include <cerrno>
#include <cstring>
#include <unordered_map>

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
    copyStop,     // the user declined: the command ends (kvdisk: this file is passed over)
};

}  // namespace

// The files that a PC file of an Atari name would overwrite, by name: the
// listing's, not marked deleted, and those the command has copied in already.
class TAtariDisk::TNameIndex {
public:
    explicit TNameIndex(TDirColl* listing) {
        for (ccIndex i = 0; listing != nullptr && i < listing->getCount(); ++i) {
            Add(listing->at(i));
        }
    }
    void Add(TFile* f) {
        if (!(f->State & fsDeleted) && f->Name != nullptr && f->Extn != nullptr) {
            byName[fieldsKey(f->Name, f->Extn)] = f;
        }
    }
    TFile* Find(const TAtariName& a) const {
        auto it = byName.find(fieldsKey(a.nameField().c_str(), a.extField().c_str()));
        return it != byName.end() && !(it->second->State & fsDeleted) ? it->second : nullptr;
    }

private:
    std::unordered_map<std::string, TFile*> byName;
};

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

// A disk whose sectors two owners hold would have one of them overwritten by
// any write that frees or reuses them: the checker's first such finding is told.
// Within a command the disk is checked once, and a refusal told once.
int TAtariDisk::refuseDamagedDisk() {
    if (filesVerdict >= 0 && layer->InTransaction()) {
        return filesVerdict;
    }
    int verdict = 1;
    for (const TFinding& f : CheckVolume()) {
        if (f.severity == TSeverity::error && endangersWriting(f)) {
            const std::string text = "The disk has errors: " + f.text + ". Writing could destroy files.";
            putMessage(text.c_str(), mfError | mfOKButton);
            verdict = 0;
            break;
        }
    }
    filesVerdict = layer->InTransaction() ? verdict : -1;
    return verdict;
}

// 1 when the command may change files: a volume that writes them, on a medium
// that may be written, without sectors held twice; else 0 once told why.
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
    return refuseDamagedDisk();
}

// A command that a failed write ended says so once: an image here, a diskette in
// the dialog that its drive's error opened (Cancel, Retry or Ignore), which the
// user has answered already.
void TAtariDisk::ReportFailedWrite() {
    if (DiskType != dtRealDisk || (!commitText.empty() && !commitRestored)) {
        ReportWriteError();
    }
    ClearWriteError();
}

int TAtariDisk::CopyInFile(const char* pattern) {
    TWriteCommand command(*this);
    if (!MayWriteFiles()) {
        return command.Finish(0);
    }
    TPcFiles found = searchPcFiles(pattern);
    if (found.names.empty()) {
        putMessage("File not found ", mfError | mfCancelButton);
        return command.Finish(0);
    }
    std::vector<TPcSource> sources;
    for (const std::string& pcName : found.names) {
        sources.push_back(TPcSource{found.prefix + pcName, pcName});
    }
    const int result = copyAll(sources, true);
    if (!command.Finish(1)) {
        ReportFailedWrite();
        return 0;
    }
    return result;
}

int TAtariDisk::CopyInFiles(const std::vector<TPcSource>& sources) {
    TWriteCommand command(*this);
    if (!MayWriteFiles()) {
        return command.Finish(0);
    }
    const int result = copyAll(sources, false);
    if (!command.Finish(1)) {
        ReportFailedWrite();
        return 0;
    }
    return result;
}

int TAtariDisk::CopyInFileAs(const char* pcPath, const char* pcName) {
    return CopyInFiles({TPcSource{pcPath, pcName}});
}

struct TCopyInCommand::Files {
    explicit Files(TDirColl* listing) : names(listing) {}
    TAtariDisk::TNameIndex names;
    std::vector<TCopiedFile> copied;
};

TCopyInCommand::TCopyInCommand(TAtariDisk& d)
    : disk(d), command(d), files(std::make_unique<Files>(d.listing.entries.get())), ready(d.MayWriteFiles()) {}

TCopyInCommand::~TCopyInCommand() {
    if (!finished) {
        command.Finish(0);
    }
}

int TCopyInCommand::Copy(const char* pcPath, const char* pcName) {
    if (!ready || finished) {
        return 0;
    }
    return disk.copyOneFile(pcPath, pcName, files->names, files->copied) == copyDone ? 1 : 0;
}

int TCopyInCommand::Finish() {
    if (finished) {
        return 0;
    }
    finished = true;
    if (!command.Finish(ready)) {
        if (ready) {
            disk.ReportFailedWrite();
        }
        return 0;
    }
    return 1;
}

// The files one by one. ask: after a file that failed the user is asked whether
// to go on, and a declined overwrite ends the command; else (kvdisk) every file
// is tried and one declined is passed over.
int TAtariDisk::copyAll(const std::vector<TPcSource>& sources, bool ask) {
    TBusyWindow busy(TRect(0, 0, 35, 5), "Please wait");
    std::vector<TCopiedFile> copied;
    TNameIndex names(listing.entries.get());
    int result = 1;
    for (const TPcSource& s : sources) {
        std::string shown = "Copying : " + s.name;
        busy.Update(shown.c_str());
        const int outcome = copyOneFile(s.path.c_str(), s.name.c_str(), names, copied);
        if (outcome == copyDone) {
            continue;
        }
        result = 0;
        if (outcome == copyStop && ask) {
            break;
        }
        if (outcome == copyFailed && GetWriteError() != 0) {
            ReportFailedWrite();
            break;
        }
        // The file is named below the question.
        if (outcome == copyFailed && ask &&
            putMessage(mfError | mfOKButton | mfCancelButton, "Cannot copy file. Continue ?\n%s", s.name.c_str()) !=
                cmOK) {
            break;
        }
    }
    return result;
}

namespace {

std::string sectorsText(std::uint64_t n) {
    return std::to_string(n) + (n == 1 ? " sector" : " sectors");
}

}  // namespace

// One PC file of the command; returns its CopyOutcome. Nothing is written
// before the file is known to fit.
int TAtariDisk::copyOneFile(const char* path, const char* pcName, TNameIndex& names,
                            std::vector<TCopiedFile>& copied) {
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
    TFile* existing = names.Find(an);
    if (existing != nullptr &&
        putMessage(mfConfirmation | mfYesButton | mfNoButton,
                   "File %s already exists on the disk. Do you want to overwrite it ?", pcName) != cmYes) {
        return copyStop;
    }
    const TVolume::TRoom room = volume->Room(size, existing);
    if (!room.fits) {
        if (room.told) {
            // said already
        } else if (!room.unknown.empty()) {
            putMessage(mfError | mfCancelButton, "%s: nothing is copied", room.unknown.c_str());
        } else if (room.noSlot) {
            putMessage("No directory entries free\n", mfError | mfCancelButton);
        } else if (room.longest != 0 && room.need <= room.have) {
            putMessage(mfError | mfCancelButton, "%s is longer than a file of this disk can be (%llu bytes)", pcName,
                       static_cast<unsigned long long>(room.longest));
        } else {
            const std::string text = std::string(pcName) + " needs " + sectorsText(room.need) + ", " +
                                     std::to_string(room.have) + (room.have == 1 ? " is" : " are") + " free";
            putMessage(text.c_str(), mfError | mfCancelButton);
        }
        return copyFailed;
    }
    // The old file and the new one are one step: the old one goes only with
    // the new one written whole.
    TWriteCommand replacing(*this);
    const signed char oldState = existing != nullptr ? existing->State : 0;
    if (existing != nullptr && !volume->Delete(*existing)) {
        replacing.Finish(0);
        existing->State = oldState;
        putMessage("Aborted: Cannot delete file", mfError | mfCancelButton);
        return copyStop;
    }
    std::unique_ptr<TFile> entry;
    const int whole = volume->CopyIn(path, an, &entry);
    if (!replacing.Finish(whole)) {
        if (existing != nullptr) {
            existing->State = oldState;
        }
        return copyFailed;
    }
    if (entry != nullptr) {
        names.Add(entry.get());
        copied.push_back(TCopiedFile{std::move(entry)});
    }
    return copyDone;
}

int TAtariDisk::DeleteFile(TFile* file) {
    if (file->State & fsDeleted) {
        return 1;
    }
    if (!volume->Has(vfWrite)) {
        return 0;
    }
    TWriteCommand command(*this);
    ClearWriteError();
    if (IsReadOnly()) {
        refuseReadOnly();
        return command.Finish(0);
    }
    if (!refuseDamagedDisk()) {
        return command.Finish(0);
    }
    const signed char state = file->State;
    if (!command.Finish(volume->Delete(*file))) {
        file->State = state;
        if (GetWriteError() != 0) {
            ReportFailedWrite();
        }
        return 0;
    }
    return 1;
}
