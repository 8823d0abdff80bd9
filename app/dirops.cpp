// The directory side of the application: the directory window, entering a
// subdirectory and going back to the main directory, and marking entries.
#include "app/dirops.h"

#include <cstring>

#include "app/entry.h"
#include "app/kvapp.h"
#include "disk/disk.h"
#include "tv/button.h"
#include "tv/desktop.h"
#include "tv/history.h"
#include "tv/inputline.h"
#include "tv/msgbox.h"
#include "tv/statictext.h"
#include "views/dirwin.h"
#include "views/tools.h"

namespace {

constexpr int maskLimit = 12;
// The history list of the masks typed in Select group and Deselect group.
constexpr std::uint8_t hIdMask = 2;
const char* const pathSeparator = "/";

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

void TKvApp::listDirectory(ushort firstSector, const std::string& name) {
    // A directory that cannot be read is shown as empty: no command acts on the
    // part of it that was read before the failure.
    if (AtariDisk->ReadDir(paramsData->showDeleted, firstSector) == 0) {
        AtariDisk->GetDir()->freeAll();
    }
    if (firstSector == 0) {
        dirPath.assign(1, AtariDisk->GetDirName());
    } else {
        dirPath.push_back(name.empty() ? std::string(AtariDisk->GetDirName()) : name);
    }
}

void TKvApp::showDirectory() {
    if (!dirWindowOpen()) {
        return;
    }
    std::string path;
    for (const std::string& name : dirPath) {
        path += (path.empty() ? "" : pathSeparator) + name;
    }
    DirWin->Update(AtariDisk.get(), path);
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
    DirWin = new TDirWin(placeOf(TKvWindow::directory), AtariDisk.get(), this);
    deskTop->insert(DirWin);
    presWin |= wpDirWin;
    showDirectory();
}

void TKvApp::OpenFile() {
    if (AtariDisk == nullptr || !dirWindowOpen()) {
        return;
    }
    TFile* f = DirWin->GetFile();
    if (f == nullptr || (static_cast<std::uint8_t>(f->State) & fsSubDir) == 0) {
        return;
    }
    const std::string name = compactName(*f);
    AtariDisk->SetDirName(name.c_str());
    listDirectory(f->Start, name);
    showDirectory();
}

void TKvApp::ReadDir(int flag) {
    if (flag == 0 && AtariDisk != nullptr) {
        listDirectory(0);
    }
    showDirectory();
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
    std::string mask = "*.*";
    if (!askMask(opt == 1 ? "Select files" : "Deselect files", mask)) {
        return;
    }
    SMarkPrms prms{};
    prms.mark = opt == 1 ? 1 : 0;
    fullFName(mask.c_str(), prms.mask);
    dir->forEach(markWild, &prms);
}

// The framework's input box with a history list beside its line: the masks
// typed before are a Down key away.
bool TKvApp::askMask(const char* title, std::string& mask) {
    auto* d = new TDialog(centredOnDesktop(60, 8), title);
    const char* label = "Enter mask";
    const int l = cstrLen(label);
    auto* line = new TInputLine(TRect(4 + l, 2, d->size.x - 6, 3), maskLimit);
    d->insert(line);
    d->insert(new THistory(TRect(d->size.x - 6, 2, d->size.x - 3, 3), line, hIdMask));
    d->insert(new TLabel(TRect(2, 2, 3 + l, 3), label, line));
    TRect r(d->size.x - 24, d->size.y - 4, d->size.x - 14, d->size.y - 2);
    d->insert(new TButton(r, MsgBoxText::okText, cmOK, bfDefault));
    r.move(12, 0);
    d->insert(new TButton(r, MsgBoxText::cancelText, cmCancel, bfNormal));
    d->selectNext(false);
    line->data = mask;
    line->selectAll(true);
    const bool ok = deskTop->execView(d) != cmCancel;
    if (ok) {
        mask = line->data;
    }
    TObject::destroy(d);
    return ok;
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
