// TConv::Convert: one Atari file out into a PC file, straight or through a
// converter program.
#include "convert/convert.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "convert/copyout.h"
#include "convert/exepath.h"
#include "convert/launch.h"
#include "convert/pcfile.h"
#include "convert/tempfile.h"
#include "disk/disk.h"
#include "disk/report.h"
#include "disk/sidefile.h"
#include "tv/desktop.h"
#include "views/tools.h"

namespace {

const char* const tempPrefix = "~kvd";
const char* const openError = "Error opening temporary file !";
const char* const readError = "Error reading imported file.";

TRect progressBounds() {
    return TRect(0, 0, 35, 7);
}

// Step 1: an existing outName is deleted only when the user agrees.
bool mayWrite(const char* outName) {
    if (!pathExists(outName)) {
        return true;
    }
    if (!mayReplaceTarget(outName)) {
        putMessage(mfError | mfOKButton, "Error: %s %s", outName, notRegularFileText);
        return false;
    }
    std::string question = std::string("File ") + outName + " already exists. Press OK to overwrite it.";
    if (putMessage(question.c_str(), mfWarning | mfOKButton | mfCancelButton) != cmOK) {
        return false;
    }
    unlink(outName);
    return true;
}

void tellWriteError(const TPcFileWriter& out) {
    std::string text = "Error writing file " + out.path() + ": " + std::strerror(out.error());
    putMessage(text.c_str(), mfError | mfOKButton);
}

// The file to write: the temporary file when converting, else outName.
bool openOutput(TPcFileWriter& out, TTempFile* temp, const char* outName) {
    bool ok;
    if (temp != nullptr) {
        out.adopt(temp->release(), temp->path());
        ok = true;
    } else {
        ok = out.create(outName);
    }
    if (!ok) {
        putMessage(openError, mfError | mfOKButton);
    }
    return ok;
}

// A copy that did not end well: the partial file goes and the user hears why.
void discard(TPcFileWriter& out, TTempFile* temp, CopyEnd end) {
    out.close();
    if (temp != nullptr) {
        temp->remove();
    } else {
        unlink(out.path().c_str());
    }
    if (end == CopyEnd::writeFailed) {
        tellWriteError(out);
    } else {
        putMessage(readError, mfError | mfOKButton);
    }
}

// Closes a copy that reached its end; a failed close is a failed write.
CopyEnd finish(TPcFileWriter& out, CopyEnd end) {
    if (end == CopyEnd::done && !out.close()) {
        return CopyEnd::writeFailed;
    }
    return end;
}

// Step 6 for a volume whose lengths are sectors (Atari DOS 2.x): the number of sectors read, 0 after a failure (the
// remembered sector is then read again).
std::uint32_t readAdos(TAtariDisk& disk, const TFile& file, TPcFileWriter& out, TTempFile* temp, const char* outName,
                       const std::string& text, ushort remembered, TDeskTop* deskTop) {
    TProgressWindow<TThermo> thermo(deskTop,
                                    new TThermo(progressBounds(), text.c_str(), 1, static_cast<int>(file.Length)));
    if (!openOutput(out, temp, outName)) {
        return 0;
    }
    TCopyOut r = copyFile(disk, file, out, [&thermo](std::uint32_t count) {
        if (thermo.window != nullptr) {
            thermo.window->makeProgress(static_cast<int>(count));
        }
    });
    CopyEnd end = finish(out, r.end);
    if (end != CopyEnd::done) {
        discard(out, temp, end);
        disk.ReadSect(remembered);
        return 0;
    }
    return r.count;
}

// Step 6 for a volume whose lengths are bytes (SpartaDOS): 1 when the whole file was copied. After a failed read the
// disk's current sector stays where the read failed.
bool readSparta(TAtariDisk& disk, const TFile& file, TPcFileWriter& out, TTempFile* temp, const char* outName,
                const std::string& text, ushort remembered, TDeskTop* deskTop) {
    TProgressWindow<TBusyBox> busy(deskTop, new TBusyBox(progressBounds(), "Please wait"));
    if (busy.window != nullptr) {
        busy.window->Update(text.c_str());
    }
    if (!openOutput(out, temp, outName)) {
        return false;
    }
    TCopyOut r = copyFile(disk, file, out, nullptr);
    CopyEnd end = finish(out, r.end);
    if (end != CopyEnd::done) {
        discard(out, temp, end);
        if (end == CopyEnd::writeFailed) {
            disk.ReadSect(remembered);
        }
        return false;
    }
    return true;
}

}  // namespace

int TConv::Convert(TAtariDisk* disk, TFile* file, const char* converter, const char* outName, TDeskTop* deskTop) {
    if (disk == nullptr || file == nullptr || outName == nullptr || !mayWrite(outName)) {
        return 0;
    }
    std::unique_ptr<TTempFile> temp;
    const bool converting = converter != nullptr && converter[0] != '\0';
    if (converting) {
        temp = std::make_unique<TTempFile>(tempPrefix);
        if (!temp->ok()) {
            putMessage(openError, mfError | mfOKButton);
            return 0;
        }
    }
    const std::string text = std::string("Reading ") + (file->Name != nullptr ? file->Name : "") + "." +
                             (file->Extn != nullptr ? file->Extn : "");
    const ushort remembered = disk->GetCurSector();
    TPcFileWriter out;
    std::uint32_t count = 0;
    if (!disk->Volume().Has(vfByteLengths)) {
        count = readAdos(*disk, *file, out, temp.get(), outName, text, remembered, deskTop);
    } else {
        count = readSparta(*disk, *file, out, temp.get(), outName, text, remembered, deskTop) ? file->Length : 0;
    }
    if (count == 0) {
        return 0;
    }
    disk->ReadSect(remembered);
    if (converting) {
        if (runChildProgram(converter, {converter, temp->path(), outName}) < 0) {
            count = 0;
        }
        temp->remove();
    }
    return count == file->Length ? 1 : 0;
}
