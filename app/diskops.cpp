// The commands that change what is on the disk or take it from elsewhere:
// copying PC files onto the disk, deleting files, opening the diskette, writing
// the open image onto the diskette, and the directory printout.
//
// The disk holds one sector buffer, which the sector window shows and F2 writes
// back. Copy-in, delete and the printout read and write other sectors through
// it; once one of them has used it, the current sector is read again, and an
// edit made before the command is gone: the write command goes off, so that F2
// cannot put another sector's bytes over the current one.
#include "app/diskops.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/entry.h"
#include "app/iniconf.h"
#include "app/kvapp.h"
#include "app/paths.h"
#include "disk/disk.h"
#include "disk/diskettewrite.h"
#include "tv/msgbox.h"
#include "tv/program.h"
#include "views/dirwin.h"
#include "views/tools.h"

namespace {

constexpr int fileSpecLimit = 80;

bool hasState(const TFile* f, std::uint8_t bit) {
    return (static_cast<std::uint8_t>(f->State) & bit) != 0;
}

}  // namespace

void putCurrentSectorBack(TAtariDisk& disk, const TAtariDisk::TSectorState& before) {
    const bool untouched =
        disk.GetCurSector() == before.current && std::equal(before.buf, before.buf + disk.GetBPS(), disk.GetSectCont());
    if (untouched) {
        return;
    }
    disk.GoToSector(before.current);
    TView::disableCommand(cmWriteSec);
}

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
    if (copyTreeIn(spec)) {
        return;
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

namespace {

// The entries that a delete acts on, by slot and name, which stay true when the
// directory is listed again between the deletes.
struct TDeleteTarget {
    ushort num;
    std::string name;
};

// "README.TXT", "README.TXT, GAMES.DAT" or, for more than namesShown, "12 files:
// A.TXT, B.TXT, C.TXT, ...".
constexpr std::size_t namesShown = 3;
std::string namesOf(const std::vector<TDeleteTarget>& targets) {
    std::string out = targets.size() > namesShown ? std::to_string(targets.size()) + " files: " : "";
    for (std::size_t i = 0; i < targets.size() && i < namesShown; ++i) {
        out += (i > 0 ? ", " : "") + targets[i].name;
    }
    return targets.size() > namesShown ? out + ", ..." : out;
}

TFile* entryOfTarget(TAtariDisk& disk, const TDeleteTarget& t) {
    TDirColl* dir = disk.GetDir();
    for (ccIndex i = 0; i < dir->getCount(); ++i) {
        TFile* f = dir->at(i);
        if (f->Num == t.num && compactName(*f) == t.name && !hasState(f, fsDeleted)) {
            return f;
        }
    }
    return nullptr;
}

// Questions that name files take a wider box than putMessage's.
constexpr int namingBoxWidth = 60;
constexpr int namingBoxHeight = 9;

}  // namespace

// The marked entries, or the focused one when none is marked; the entries are
// those the directory window shows, so without it there is nothing to delete.
// Locked ones are named first and left; the question names the others. The
// directory is listed again after each delete, so that the window shows what
// the disk holds while a failure is told.
void TKvApp::DeleteFile() {
    if (AtariDisk == nullptr || !dirWindowOpen()) {
        return;
    }
    const bool marked = AnyMarked() != 0;
    TFile* focused = DirWin->GetFile();
    if (!marked && focused == nullptr) {
        return;
    }
    std::vector<TDeleteTarget> targets;
    std::vector<TDeleteTarget> locked;
    TDirColl* dir = AtariDisk->GetDir();
    for (ccIndex i = 0; i < dir->getCount(); ++i) {
        TFile* f = dir->at(i);
        if ((marked ? f->mark == 0 : f != focused) || hasState(f, fsDeleted)) {
            continue;
        }
        (hasState(f, fsLocked) ? locked : targets).push_back({f->Num, compactName(*f)});
    }
    if (!locked.empty()) {
        putMessage(mfError | mfOKButton, locked.size() == 1 ? "File %s is protected." : "Files %s are protected.",
                   namesOf(locked).c_str());
    }
    if (targets.empty()) {
        return;
    }
    const std::string question = std::string("Are you sure to delete the file(s) ? \n") + namesOf(targets);
    if (putMessageDialog(centredOnDesktop(namingBoxWidth, namingBoxHeight), question,
                         mfConfirmation | mfYesButton | mfNoButton) != cmYes) {
        return;
    }
    const TAtariDisk::TSectorState before = AtariDisk->SaveSectorState();
    SDelPrms prms{AtariDisk.get(), 0, static_cast<std::int16_t>(locked.empty() ? 1 : 0)};
    // The directory shown, listed again by its first sector (0 for the main one).
    const ushort listed = dirPath.size() > 1 ? AtariDisk->GetDirSect() : 0;
    // The files deleted are one command: on the disk together, or none of them.
    TWriteCommand command(*AtariDisk);
    for (const TDeleteTarget& t : targets) {
        TFile* f = entryOfTarget(*AtariDisk, t);
        if (f == nullptr) {
            putMessage(mfError | mfOKButton, "File %s could not be deleted.", t.name.c_str());
            prms.result = 0;
            continue;
        }
        deleteFile(f, &prms);
        if (AtariDisk->ReadDir(paramsData->showDeleted, listed) == 0) {
            AtariDisk->GetDir()->freeAll();
        }
        showDirectory();
    }
    if (!command.Finish(1)) {
        AtariDisk->ReportFailedWrite();
        prms.result = 0;
    }
    const bool one = !marked;
    if (prms.result == 1) {
        messageBox(one ? "File has been deleted." : "File(s) have been deleted.", mfInformation | mfOKButton);
    } else {
        messageBox(one ? "File has NOT been succesfully deleted." : "Some files have NOT been succesfully deleted.",
                   mfWarning | mfOKButton);
    }
    ReadDir(0);
    putCurrentSectorBack(*AtariDisk, before);
}

// The diskette object reads what it can and asks about the rest itself; it
// always stands for a disk. The working directory stays as it is.
void TKvApp::StartDiskette() {
    openDisk([&] { return std::make_unique<TAtariDisk>(static_cast<uchar>(paramsData->driveNo)); });
}

// The progress window opens with the first sector written, once every question
// has been answered; the sector shown before comes back.
void TKvApp::WriteDiskette() {
    if (AtariDisk == nullptr || !*AtariDisk) {
        return;
    }
    const TAtariDisk::TSectorState before = AtariDisk->SaveSectorState();
    TDisketteWrite written;
    {
        std::unique_ptr<TProgressWindow<TThermo>> thermo;
        auto progress = [&](unsigned done, unsigned total) {
            if (thermo == nullptr) {
                thermo = std::make_unique<TProgressWindow<TThermo>>(
                    deskTop, new TThermo(TRect(0, 0, 35, 7), "Writing diskette...", 1, static_cast<int>(total)));
            }
            if (thermo->window != nullptr) {
                thermo->window->makeProgress(static_cast<int>(done));
            }
        };
        written = writeImageToDiskette(*AtariDisk, openDisketteService(paramsData->driveNo), progress);
    }
    putCurrentSectorBack(*AtariDisk, before);
    if (written.end != TDisketteWriteEnd::written) {
        return;
    }
    if (written.losses.empty()) {
        messageBox(written.formatted ? "The diskette has been formatted, written and read back."
                                     : "The diskette has been written and read back.",
                   mfInformation | mfOKButton);
    } else {
        putMessage(mfWarning | mfOKButton, "The diskette has been written and read back; %u sectors are no exact copies.",
                   static_cast<unsigned>(written.losses.size()));
    }
}

// The printout lists the main directory without deleted entries in the disk's
// listing, which the directory window then shows.
void TKvApp::printDir() {
    if (AtariDisk == nullptr) {
        return;
    }
    const TAtariDisk::TSectorState before = AtariDisk->SaveSectorState();
    AtariDisk->PrintDir(printerName.c_str());
    // The printout has listed the main directory.
    dirPath.assign(1, AtariDisk->GetDirName());
    showDirectory();
    putCurrentSectorBack(*AtariDisk, before);
}
