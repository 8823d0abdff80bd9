// The Directory menu's commands that change the disk: Make directory, Remove
// directory, Rename, Lock and Unlock. Each acts on the directory that the
// window shows (its focused entry, or its marked ones for the locks) through
// the disk's directory commands, which tell why they refuse; the directory is
// listed again after each, with the focus on the entry concerned, and the
// sector shown before comes back.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/diskops.h"
#include "app/entry.h"
#include "app/kvapp.h"
#include "disk/disk.h"
#include "tv/msgbox.h"
#include "views/dirwin.h"
#include "views/tools.h"

namespace {

// An Atari name with its dot: NAME.EXT, 12 characters.
constexpr std::uint8_t nameLimit = 12;

bool hasState(const TFile& f, std::uint8_t bit) {
    return (static_cast<std::uint8_t>(f.State) & bit) != 0;
}

// The typed name, from what the box is given; false when cancelled.
bool askName(const char* title, const char* label, std::string& name) {
    char text[nameLimit + 1] = {};
    std::strncpy(text, name.c_str(), nameLimit);
    if (inputBox(title, label, text, nameLimit) == cmCancel) {
        return false;
    }
    name = text;
    return true;
}

}  // namespace

// The directory shown, listed again with the marks of marked (by slot) and
// the focus on the entry named focus when there is one; the current sector as
// it was before the command.
void TKvApp::afterDirectoryCommand(const TAtariDisk::TSectorState& before, const std::string& focus,
                                   const std::vector<ushort>& marked) {
    const ushort listed = dirPath.size() > 1 ? AtariDisk->GetDirSect() : 0;
    if (AtariDisk->ReadDir(paramsData->showDeleted, listed) == 0) {
        AtariDisk->GetDir()->freeAll();
    }
    TDirColl* dir = AtariDisk->GetDir();
    for (ccIndex i = 0; i < dir->getCount(); ++i) {
        TFile* f = dir->at(i);
        for (ushort num : marked) {
            if (f->Num == num) f->mark = 1;
        }
    }
    showDirectory();
    for (ccIndex i = 0; dirWindowOpen() && !focus.empty() && i < dir->getCount(); ++i) {
        const TFile& f = *dir->at(i);
        if (!hasState(f, fsDeleted) && compactName(f) == focus) {
            DirWin->DirBox->focusItem(static_cast<short>(i));
            break;
        }
    }
    putCurrentSectorBack(*AtariDisk, before);
}

void TKvApp::makeDirectory() {
    if (AtariDisk == nullptr || !dirWindowOpen()) {
        return;
    }
    std::string name;
    if (!askName("Make directory", "Name:", name)) {
        return;
    }
    const TAtariDisk::TSectorState before = AtariDisk->SaveSectorState();
    const TFile* focused = DirWin->GetFile();
    std::string focus = focused != nullptr ? compactName(*focused) : "";
    if (AtariDisk->MakeDirectory(name.c_str())) {
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        focus = name;
    }
    afterDirectoryCommand(before, focus);
}

void TKvApp::removeDirectory() {
    TFile* f = dirWindowOpen() && AtariDisk != nullptr ? DirWin->GetFile() : nullptr;
    if (f == nullptr) {
        return;
    }
    const std::string name = compactName(*f);
    if (!hasState(*f, fsSubDir)) {
        putMessage(mfError | mfOKButton, "%s is no directory.", name.c_str());
        return;
    }
    if (putMessage(mfConfirmation | mfYesButton | mfNoButton, "Remove the directory %s ?", name.c_str()) != cmYes) {
        return;
    }
    const TAtariDisk::TSectorState before = AtariDisk->SaveSectorState();
    // Refused, the directory keeps the focus.
    afterDirectoryCommand(before, AtariDisk->RemoveDirectory(f) ? "" : name);
}

void TKvApp::renameEntry() {
    TFile* f = dirWindowOpen() && AtariDisk != nullptr ? DirWin->GetFile() : nullptr;
    if (f == nullptr) {
        return;
    }
    const std::string old = compactName(*f);
    std::string name = old;
    if (!askName("Rename", ("New name of " + old + ":").c_str(), name)) {
        return;
    }
    const TAtariDisk::TSectorState before = AtariDisk->SaveSectorState();
    std::string focus = old;
    if (AtariDisk->RenameEntry(f, name.c_str())) {
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        focus = name;
    }
    afterDirectoryCommand(before, focus);
}

// The marked entries, or the focused one; those already so are left as they are.
void TKvApp::lockEntries(bool locked) {
    TFile* focused = dirWindowOpen() && AtariDisk != nullptr ? DirWin->GetFile() : nullptr;
    if (focused == nullptr) {
        return;
    }
    const bool marked = AnyMarked() != 0;
    const std::string focus = compactName(*focused);
    std::vector<TFile*> targets;
    std::vector<ushort> marks;
    TDirColl* dir = AtariDisk->GetDir();
    for (ccIndex i = 0; i < dir->getCount(); ++i) {
        TFile* f = dir->at(i);
        if (f->mark != 0) {
            marks.push_back(f->Num);
        }
        if ((marked ? f->mark != 0 : f == focused) && !hasState(*f, fsDeleted)) {
            targets.push_back(f);
        }
    }
    const TAtariDisk::TSectorState before = AtariDisk->SaveSectorState();
    for (TFile* f : targets) {
        if (!AtariDisk->LockEntry(f, locked)) {
            break;
        }
    }
    afterDirectoryCommand(before, focus, marks);
}

bool TKvApp::copyTreeIn(const std::string& spec) {
    struct stat st;
    if (spec.empty() || stat(spec.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    const TAtariDisk::TSectorState before = AtariDisk->SaveSectorState();
    const TFile* focused = dirWindowOpen() ? DirWin->GetFile() : nullptr;
    std::string focus = focused != nullptr ? compactName(*focused) : "";
    if (AtariDisk->CopyInTree(spec.c_str())) {
        std::string last = spec;
        while (last.size() > 1 && last.back() == '/') last.pop_back();
        const std::size_t slash = last.rfind('/');
        focus = atariNameOf(slash == std::string::npos ? last.c_str() : last.c_str() + slash + 1).compact();
        putMessage(mfInformation | mfOKButton, "Directory %s copied as %s.", spec.c_str(), focus.c_str());
    }
    afterDirectoryCommand(before, focus);
    return true;
}
