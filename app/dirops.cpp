// The directory side of the application: the directory window, entering a
// subdirectory and going back to the main directory, and marking entries.
#include "app/dirops.h"

#include <cstring>

#include "app/entry.h"
#include "app/kvapp.h"
#include "disk/disk.h"
#include "tv/desktop.h"
#include "tv/msgbox.h"
#include "views/dirwin.h"
#include "views/tools.h"

namespace {

// The window's place on the desktop: wide enough for dates and times on SpartaDOS.
const TRect adosDirBounds(1, 1, 35, 21);
const TRect spartaDirBounds(1, 1, 53, 21);

constexpr std::uint8_t maskBoxLimit = 13;  // 12 characters and the terminator

}  // namespace

void changemarkFile(void* entry, void*) {
    TFile* f = entryOf(entry);
    f->mark = f->mark == 0 ? 1 : 0;
}

void markWild(void* entry, void* prms) {
    TFile* f = entryOf(entry);
    const auto* p = static_cast<const SMarkPrms*>(prms);
    if (f->Name == nullptr || f->Extn == nullptr) {
        return;
    }
    if (fieldsMatchMask(f->Name, f->Extn, p->mask)) {
        f->mark = p->mark;
    }
}

void anyMarked(void* entry, void* found) {
    if (entryOf(entry)->mark != 0) {
        *static_cast<int*>(found) = 1;
    }
}

bool TKvApp::dirWindowOpen() const {
    return (presWin & wpDirWin) != 0 && DirWin != nullptr;
}

void TKvApp::listDirectory(ushort firstSector) {
    // A directory that cannot be read is shown as empty: no command acts on the
    // part of it that was read before the failure.
    if (AtariDisk->ReadDir(paramsData->showDeleted, firstSector) == 0) {
        AtariDisk->GetDir()->freeAll();
    }
}

void TKvApp::DirWindow() {
    if (AtariDisk == nullptr || !*AtariDisk) {
        return;
    }
    if (dirWindowOpen()) {
        // Only one directory window: the one there is comes to the front.
        DirWin->select();
        return;
    }
    listDirectory(0);
    // Dates, or the one line of a disk without a file system, need the wider window.
    const TVolume& volume = AtariDisk->Volume();
    TRect bounds = volume.Has(vfDates) || !volume.Found().empty() ? spartaDirBounds : adosDirBounds;
    DirWin = new TDirWin(bounds, AtariDisk.get(), this);
    deskTop->insert(DirWin);
    presWin |= wpDirWin;
}

void TKvApp::OpenFile() {
    if (AtariDisk == nullptr || !dirWindowOpen()) {
        return;
    }
    TFile* f = DirWin->GetFile();
    if (f == nullptr || (static_cast<std::uint8_t>(f->State) & fsSubDir) == 0) {
        return;
    }
    AtariDisk->SetDirName(compactName(*f).c_str());
    listDirectory(f->Start);
    DirWin->Update(AtariDisk.get());
}

void TKvApp::ReadDir(int flag) {
    if (flag == 0 && AtariDisk != nullptr) {
        listDirectory(0);
    }
    if (dirWindowOpen()) {
        DirWin->Update(AtariDisk.get());
    }
}

void TKvApp::MarkFiles(int opt) {
    if (AtariDisk == nullptr) {
        return;
    }
    TDirColl* dir = AtariDisk->GetDir();
    if (opt == 3) {
        dir->forEach(changemarkFile, nullptr);
        return;
    }
    if (opt != 1 && opt != 2) {
        return;
    }
    char buffer[maskBoxLimit] = "*.*";
    if (inputBox(opt == 1 ? "Select files" : "Deselect files", "Enter mask", buffer, maskBoxLimit) == cmCancel) {
        return;
    }
    SMarkPrms prms{};
    prms.mark = opt == 1 ? 1 : 0;
    fullFName(buffer, prms.mask);
    dir->forEach(markWild, &prms);
}

int TKvApp::AnyMarked() {
    int found = 0;
    if (AtariDisk != nullptr) {
        AtariDisk->GetDir()->forEach(anyMarked, &found);
    }
    return found;
}

// --- the rows of the dispatch ------------------------------------------------------

void TKvApp::markFocused() {
    if (!dirWindowOpen()) {
        return;
    }
    TFile* f = DirWin->GetFile();
    if (f != nullptr) {
        changemarkFile(f, nullptr);
        DirWin->drawView();
    }
}

void TKvApp::markByMask(int opt) {
    if (!dirWindowOpen()) {
        return;
    }
    MarkFiles(opt);
    DirWin->drawView();
}

void TKvApp::gotoFile() {
    if (AtariDisk == nullptr || !dirWindowOpen()) {
        return;
    }
    if (TFile* f = DirWin->GetFile()) {
        AtariDisk->GoToSector(f->Start);
    }
}
