// The commands that change what is on the disk or take it from elsewhere:
// copying PC files onto the disk, deleting files, opening the diskette, and the
// directory printout.
//
// The disk holds one sector buffer, which the sector window shows and F2 writes
// back. Copy-in, delete and the printout read and write other sectors through
// it; once one of them has used it, the current sector is read again, and an
// edit made before the command is gone: the write command goes off, so that F2
// cannot put another sector's bytes over the current one.
#include "app/diskops.h"

#include <algorithm>
#include <string>

#include "app/commands.h"
#include "app/entry.h"
#include "app/iniconf.h"
#include "app/kvapp.h"
#include "app/paths.h"
#include "disk/disk.h"
#include "tv/msgbox.h"
#include "views/dirwin.h"
#include "views/tools.h"

namespace {

// The printer when the settings file names none: the system's print command.
const char* const defaultPrinter = "|lpr";
constexpr int fileSpecLimit = 80;

bool hasState(const TFile* f, std::uint8_t bit) {
    return (static_cast<std::uint8_t>(f->State) & bit) != 0;
}

// Reads the current sector of before again when the command has left the buffer
// other than it found it.
void putCurrentSectorBack(TAtariDisk& disk, const TAtariDisk::TSectorState& before) {
    const bool untouched =
        disk.GetCurSector() == before.current && std::equal(before.buf, before.buf + disk.GetBPS(), disk.GetSectCont());
    if (untouched) {
        return;
    }
    disk.ReadSect(before.current);
    TView::disableCommand(cmWriteSec);
}

}  // namespace

void deleteFile(void* entry, void* prms) {
    TFile* f = entryOf(entry);
    auto* p = static_cast<SDelPrms*>(prms);
    if ((p->chkMark == 1 && f->mark == 0) || hasState(f, fsDeleted)) {
        return;
    }
    const std::string name = compactName(*f);
    if (hasState(f, fsLocked)) {
        putMessage(mfError | mfOKButton, "File %s is protected.", name.c_str());
        p->result = 0;
        return;
    }
    if (p->AtariDisk->DeleteFile(f) == 0) {
        putMessage(mfError | mfOKButton, "File %s could not be deleted.", name.c_str());
        p->result = 0;
    }
}

// CopyInFile copies into the directory listed last and says what went wrong
// with single files; the main directory is listed afterwards. A SpartaDOS disk
// opened without a directory window has none listed yet: its main one is.
void TKvApp::exportFile() {
    if (AtariDisk == nullptr) {
        return;
    }
    std::string spec = "*.*";
    if (inputFName("Copy PC file(s) to disk", "File spec:", spec, fileSpecLimit) == 0) {
        return;
    }
    if (AtariDisk->GetDirSect() == 0) {
        listDirectory(0);
    }
    const TAtariDisk::TSectorState before = AtariDisk->SaveSectorState();
    if (AtariDisk->CopyInFile(spec.c_str()) != 0) {
        putMessage("File(s) successfully copied.", mfInformation | mfOKButton);
    } else {
        putMessage("File(s) not copied.", mfError | mfCancelButton);
    }
    ReadDir(0);
    putCurrentSectorBack(*AtariDisk, before);
}

// The marked entries, or the focused one when none is marked; the entries are
// those the directory window shows, so without it there is nothing to delete.
void TKvApp::DeleteFile() {
    if (AtariDisk == nullptr || !dirWindowOpen()) {
        return;
    }
    const bool marked = AnyMarked() != 0;
    TFile* focused = DirWin->GetFile();
    if (!marked && focused == nullptr) {
        return;
    }
    if (putMessage("Are you sure to delete the file(s) ? ", mfConfirmation | mfYesButton | mfNoButton) != cmYes) {
        return;
    }
    const TAtariDisk::TSectorState before = AtariDisk->SaveSectorState();
    SDelPrms prms{AtariDisk.get(), 0, 1};
    // The files deleted are one command: on the disk together, or none of them.
    TWriteCommand command(*AtariDisk);
    if (!marked) {
        deleteFile(focused, &prms);
    } else {
        prms.chkMark = 1;
        AtariDisk->GetDir()->forEach(deleteFile, &prms);
    }
    if (!command.Finish(1)) {
        AtariDisk->ReportFailedWrite();
        prms.result = 0;
    }
    if (!marked) {
        if (prms.result == 1) {
            messageBox("File has been deleted.", mfInformation | mfOKButton);
        } else {
            messageBox("File has NOT been succesfully deleted.", mfWarning | mfOKButton);
        }
    } else {
        if (prms.result == 1) {
            messageBox("File(s) have been deleted.", mfInformation | mfOKButton);
        } else {
            messageBox("Some files have NOT been succesfully deleted.", mfWarning | mfOKButton);
        }
    }
    ReadDir(0);
    putCurrentSectorBack(*AtariDisk, before);
}

// The diskette object reads what it can and asks about the rest itself; it
// always stands for a disk. The working directory stays as it is.
void TKvApp::StartDiskette() {
    openDisk([&] { return std::make_unique<TAtariDisk>(static_cast<uchar>(paramsData->driveNo)); });
}

// The printout lists the main directory without deleted entries in the disk's
// listing, which the directory window then shows.
void TKvApp::printDir() {
    if (AtariDisk == nullptr) {
        return;
    }
    std::string printer;
    GetProfileString("Drukarka", "Urzadzenie", defaultPrinter, printer, IniName);
    const TAtariDisk::TSectorState before = AtariDisk->SaveSectorState();
    AtariDisk->PrintDir(printer.c_str());
    if (dirWindowOpen()) {
        DirWin->Update(AtariDisk.get());
    }
    putCurrentSectorBack(*AtariDisk, before);
}
