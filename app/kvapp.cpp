#include "kvapp.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/commands.h"
#include "app/iniconf.h"
#include "app/paths.h"
#include "app/shell.h"
#include "convert/atascii.h"
#include "disk/disk.h"
#include "disk/imagenames.h"
#include "tv/codepage.h"
#include "tv/desktop.h"
#include "tv/filedialog.h"
#include "tv/strformat.h"
#include "tv/msgbox.h"
#include "tv/screen.h"
#include "views/dirwin.h"
#include "views/fileview.h"
#include "views/infoline.h"
#include "views/secwin.h"
#include "views/tools.h"
#include "views/vtocwin.h"

// The windows send the application's commands by number.
static_assert(TSectWin::cmdHide == cmHideSect && TSectWin::cmdChanged == cmSecChange &&
                  TSectWin::cmdWrite == cmWriteSec,
              "the sector window's commands");
static_assert(TVTOCWin::cmdGoto == cmGotoSect && TVTOCWin::cmdHide == cmHideVTOC, "the VTOC window's commands");

namespace {

const char* const sectorChangedText = "Sector changed. Write it ?";

}  // namespace

// The directory window sends the application's commands by value.
static_assert(dirwinCommands::cmHideDir == cmHideDir && dirwinCommands::cmOpenFile == cmOpenFile &&
                  dirwinCommands::cmReadDir == cmReadDir && dirwinCommands::cmMarkFile == cmMarkFile &&
                  dirwinCommands::cmMarkWild == cmMarkWild && dirwinCommands::cmUnmarkWild == cmUnmarkWild &&
                  dirwinCommands::cmChangeMark == cmChangeMark,
              "the directory window's commands are the application's");

TKvApp::TKvApp(int targc, char** targv)
    : TApplication(&TKvApp::initStatusLine, &TKvApp::initMenuBar, &TKvApp::initDeskTop), nargc(targc), nargv(targv) {
    // Every change of what the screen shows comes from an event: between events
    // the program waits for input without a time limit instead of waking up.
    eventTimeoutMs = -1;
    paramsData = std::make_unique<SparamsData>();
    loadOptions();
    // Korvan lays out for 80 columns and 50 rows: a smaller terminal is asked to
    // grow (a larger one keeps its size). A terminal that grants it reports a
    // resize, and the views follow it.
    if (TScreen::width() < 80 || TScreen::height() < 50) {
        setScreenSize(std::max(TScreen::width(), 80), std::max(TScreen::height(), 50));
    }
    SetAtascii(dataDirectory());
    if (codepage::atasciiOn()) {
        applyAtasciiIcons();
    }
    int w = deskTop->size.x;
    int h = deskTop->size.y;
    InfoLine = new TInfoLine(TRect(0, h + 1, w, h + 3));
    insert(InfoLine);
    GetProfileString("Ogolne", "Katalog_roboczy", defaultDirectory(_exePath), curDir, IniName);
    if (nargc >= 2) {
        ProcParams();
    } else {
        showAbout();
    }
    disableCommand(cmWriteSec);
}

TKvApp::~TKvApp() {
    paramsData.reset();
    AtariDisk.reset();
}

TStatusLine* TKvApp::initStatusLine(TRect r) {
    return makeKvStatusLine(r);
}

TMenuBar* TKvApp::initMenuBar(TRect r) {
    return makeKvMenuBar(r);
}

TDeskTop* TKvApp::initDeskTop(TRect r) {
    return makeKvDeskTop(r);
}

TPalette& TKvApp::getPalette() const {
    return TApplication::getPalette();
}

void TKvApp::showAbout() {
    TRect r(0, 0, 48, 11);
    r.move(deskTop->size.x / 2 - 24, deskTop->size.y / 2 - 6);
    messageBoxRect(r,
                   "\x03Korvan 2.5\n\x03Utility for 8-bit Atari ATR (XFD) disk images & 5.25 DD disks.\n"
                   "\x03Use with Atari emulators, SIO2PC, APE, etc.",
                   mfInformation | mfOKButton);
}

int TKvApp::loadOptions() {
    GetProfileString("Ogolne", "Viewer", "", viewerName, IniName);
    GetProfileString("Drukarka", "Urzadzenie", defaultPrinter, printerName, IniName);
    return ::loadOptions(*paramsData, IniName, defaultDirectory(_exePath));
}

int TKvApp::saveOptions() {
    const std::string& file = settingsFileForWriting();
    int ok = ::saveOptions(*paramsData, file);
    ok = WriteProfileString("Ogolne", "Viewer", viewerName, file) == 0 && ok;
    ok = WriteProfileString("Drukarka", "Urzadzenie", printerName, file) == 0 && ok;
    return ok ? 1 : 0;
}

void TKvApp::ProcParams() {
    // The name is used as given: file names are case-sensitive here.
    if (nargc >= 2 && nargv[1] != nullptr) {
        StartImage(nargv[1]);
    }
}

int TKvApp::getFileName(const char* title, std::string& wild, const char* inText) {
    auto* d = new TFileDialog(wild.c_str(), title, inText, fdOpenButton, hIdFileName);
    std::uint16_t result = deskTop->execView(d);
    if (result != cmCancel) {
        std::string chosen;
        d->getFileName(chosen);
        wild = chosen;
    }
    TObject::destroy(d);
    return result != cmCancel ? 1 : 0;
}

void TKvApp::StartImage(const char* nimage) {
    // The dialog lists every kind of image that opens, in any letter case.
    std::string path = imageNameWildcard();
    if (nimage != nullptr) {
        path = nimage;
    } else {
        if (chdir(curDir.c_str()) != 0) {
            char* cwd = getcwd(nullptr, 0);
            curDir = cwd != nullptr ? cwd : ".";
            std::free(cwd);
        }
        if (getFileName("Open disk image", path, "Image file name:") == 0) {
            return;
        }
    }
    openDisk([&] { return std::make_unique<TAtariDisk>(path.c_str()); });
    rememberWorkingDirectory(path);
}

void TKvApp::openDisk(const std::function<std::unique_ptr<TAtariDisk>()>& make) {
    if (!SectorMayChange()) {
        return;
    }
    // The old disk goes first: a diskette gives its drive back in its destructor.
    closeViews(0);
    AtariDisk.reset();
    // What the info line said was about a sector of the old disk; a SpartaDOS
    // disk, which it does not describe, must not show it as its own.
    InfoLine->Update("", "");
    InfoLine->drawView();
    AtariDisk = make();
    if (AtariDisk != nullptr && *AtariDisk) {
        DiskOpened = true;
        openViews(paramsData->showOnOpen);
    } else {
        DiskOpened = false;
        AtariDisk.reset();
    }
}

void TKvApp::rememberWorkingDirectory(const std::string& imagePath) {
    curDir = absoluteDirectoryOf(imagePath);
    if (chdir(curDir.c_str()) == 0) {
        WriteProfileString("Ogolne", "Katalog_roboczy", curDir, settingsFileForWriting());
    }
}

void TKvApp::openViews(int which) {
    if (which & wpDirWin) {
        message(this, evCommand, cmShowDir, nullptr);
    }
    if (AtariDisk != nullptr && AtariDisk->Volume().Has(vfSectorMap) && (which & wpVTOCWin)) {
        message(this, evCommand, cmShowVTOC, nullptr);
    }
    if (which & wpSectWin) {
        message(this, evCommand, cmShowSect, nullptr);
    }
    // The directory is what a disk is opened for: its window takes the keys.
    if (dirWindowOpen()) {
        DirWin->select();
    }
}

void TKvApp::closeViews(int which) {
    if (which != 0) {
        return;
    }
    struct Bit {
        std::uint16_t bit;
        TView* win;
    };
    for (Bit b : {Bit{wpDirWin, DirWin}, Bit{wpVTOCWin, VTOCWin}, Bit{wpSectWin, SectWin}}) {
        if ((presWin & b.bit) && b.win != nullptr) {
            message(b.win, evCommand, cmClose, nullptr);
        }
    }
}

bool TKvApp::dispatch(std::uint16_t command) {
    switch (command) {
        case cmInitDisk: StartDiskette(); return true;
        case cmInitImage: StartImage(nullptr); return true;
        case cmOptions: setOptions(); return true;
        case cmShowDir: DirWindow(); return true;
        case cmHideDir:
            presWin &= static_cast<std::uint16_t>(~wpDirWin);
            DirWin = nullptr;
            return true;
        case cmOpenFile: OpenFile(); return true;
        case cmReadDir: ReadDir(0); return true;
        case cmMarkFile: markFocused(); return true;
        case cmMarkWild: markByMask(1); return true;
        case cmUnmarkWild: markByMask(2); return true;
        case cmChangeMark: markByMask(3); return true;
        case cmGotoFile: gotoFile(); return true;
        case cmPrintDir: printDir(); return true;
        case cmImpoFile: ImportFile(); return true;
        case cmViewFile: viewFile(1); return true;
        case cmViewFileCust: viewFile(0); return true;
        case cmExport: exportFile(); return true;
        case cmDeleteFile: DeleteFile(); return true;
        case cmMakeDir: makeDirectory(); return true;
        case cmRemoveDir: removeDirectory(); return true;
        case cmRenameEntry: renameEntry(); return true;
        case cmLockEntry: lockEntries(true); return true;
        case cmUnlockEntry: lockEntries(false); return true;
        case cmNewImage: NewImage(); return true;
        case cmImpoDisk: makeImageFile(); return true;
        case cmWriteDisk: WriteDiskette(); return true;
        case cmConvDCM: ConvertDCM(); return true;
        case cmCheckDisk: CheckDisk(); return true;
        case cmUndelete: Undelete(); return true;
        case cmRepairDisk: RepairDisk(); return true;
        case cmHideSect:
            presWin &= static_cast<std::uint16_t>(~wpSectWin);
            SectWin = nullptr;
            return true;
        case cmHideVTOC:
            presWin &= static_cast<std::uint16_t>(~wpVTOCWin);
            VTOCWin = nullptr;
            return true;
        case cmShowVTOC: VTOCWindow(); return true;
        case cmShowSect: SectWindow(); return true;
        case cmNextSect:
            if (AtariDisk != nullptr) AtariDisk->ReadNext();
            return true;
        case cmPrevSect:
            if (AtariDisk != nullptr) AtariDisk->ReadPrev();
            return true;
        case cmTraceFil:
            if (AtariDisk != nullptr) AtariDisk->TraceFile();
            return true;
        case cmGotoSect: return true;  // the VTOC window has made the sector current
        case cmReadSect: GotoSectorDialog(); return true;
        case cmSecChange: enableCommand(cmWriteSec); return true;
        case cmWriteSec: WriteSector(); return true;
        default: return false;
    }
}

void TKvApp::handleEvent(TEvent& event) {
    if (event.what == evCommand && event.message.command == cmQuit) {
        if (messageBox("Press OK button to exit Korvan", mfConfirmation | mfOKButton | mfCancelButton) == cmCancel ||
            !SectorMayChange()) {
            clearEvent(event);
        }
    }
    TApplication::handleEvent(event);
    if (event.what == evCommand) {
        // A command that reads other sectors through the buffer would drop an
        // edit that is not written: the user decides first.
        if (replacesSector(event.message.command) && !SectorMayChange()) {
            clearEvent(event);
            deskTop->redraw();
            return;
        }
        if (!dispatch(event.message.command)) {
            return;
        }
    }
    clearEvent(event);
    deskTop->redraw();
}

bool TKvApp::replacesSector(std::uint16_t command) {
    switch (command) {
        case cmNextSect:
        case cmPrevSect:
        case cmTraceFil:
        case cmReadSect:
        case cmGotoFile:
        case cmImpoFile:
        case cmViewFile:
        case cmViewFileCust:
        case cmExport:
        case cmDeleteFile:
        case cmUndelete:
        case cmRepairDisk:
        case cmMakeDir:
        case cmRemoveDir:
        case cmRenameEntry:
        case cmLockEntry:
        case cmUnlockEntry:
        case cmPrintDir:
        case cmImpoDisk:
        case cmReadDir: return true;
        case cmShowDir: return !dirWindowOpen();
        case cmShowVTOC: return (presWin & wpVTOCWin) == 0;
        case cmOpenFile: {
            const TFile* f = dirWindowOpen() ? DirWin->GetFile() : nullptr;
            return f != nullptr && (static_cast<std::uint8_t>(f->State) & fsSubDir) != 0;
        }
        default: return false;
    }
}

bool TKvApp::SectorMayChange() {
    if (AtariDisk == nullptr || SectWin == nullptr || !(presWin & wpSectWin) || !SectWin->unwritten) {
        return true;
    }
    // After a read that failed on the medium the buffer is no sector's: an edit
    // of it can never be written, so there is nothing to ask about.
    if (!AtariDisk->SectorBufferCurrent()) {
        SectWin->unwritten = false;
        return true;
    }
    switch (messageBox(sectorChangedText, mfConfirmation | mfYesButton | mfNoButton | mfCancelButton)) {
        case cmYes:
            WriteSector();
            return !SectWin->unwritten;
        case cmNo: DropSectorEdit(); return true;
        default: return false;
    }
}

void TKvApp::DropSectorEdit() {
    if (SectWin != nullptr) {
        SectWin->unwritten = false;
    }
    AtariDisk->GoToSector(AtariDisk->GetCurSector());
    disableCommand(cmWriteSec);
}

TRect TKvApp::placeOf(TKvWindow kind) const {
    return windowBounds(kind, deskTop->size, diskShapeOf(AtariDisk.get()));
}

void TKvApp::screenResized() {
    struct Placed {
        TView* window;
        TKvWindow kind;
        bool atPlace;
    };
    std::vector<Placed> windows;
    auto note = [&](TView* w, TKvWindow kind) {
        if (w != nullptr) {
            windows.push_back({w, kind, w->getBounds() == placeOf(kind)});
        }
    };
    if (dirWindowOpen()) note(DirWin, TKvWindow::directory);
    if ((presWin & wpVTOCWin) != 0) note(VTOCWin, TKvWindow::vtoc);
    if ((presWin & wpSectWin) != 0) note(SectWin, TKvWindow::sector);
    for (TView* v : deskTop->subviews()) {
        if (dynamic_cast<TFileWindow*>(v) != nullptr) note(v, TKvWindow::viewer);
    }
    TApplication::screenResized();
    for (const Placed& p : windows) {
        TRect r = p.atPlace ? placeOf(p.kind) : keptInside(p.window->getBounds(), deskTop->size);
        p.window->locate(r);
    }
}

// --- the VTOC and sector windows -------------------------------------------------

void TKvApp::VTOCWindow() {
    if (AtariDisk == nullptr || !*AtariDisk || !AtariDisk->Volume().Has(vfSectorMap) || (presWin & wpVTOCWin)) {
        return;
    }
    AtariDisk->ReadVTOC();
    VTOCWin = new TVTOCWin(placeOf(TKvWindow::vtoc), AtariDisk.get());
    VTOCWin->mayLeaveSector = [this] { return SectorMayChange(); };
    deskTop->insert(VTOCWin);
    presWin |= wpVTOCWin;
}

void TKvApp::SectWindow() {
    if (AtariDisk == nullptr || !*AtariDisk || (presWin & wpSectWin)) {
        return;
    }
    AtariDisk->GoToSector(AtariDisk->GetCurSector());
    SectWin = new TSectWin(placeOf(TKvWindow::sector), AtariDisk.get(), true);
    SectWin->mayLeaveSector = [this] { return SectorMayChange(); };
    deskTop->insert(SectWin);
    presWin |= wpSectWin;
}

bool parseHexSector(const char* text, unsigned& sector) {
    const char* p = text;
    while (*p == ' ') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
        p += 2;
    }
    unsigned value = 0;
    int digits = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p, ++digits) {
        char c = *p;
        value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        if (value > 0xFFFF) {
            return false;
        }
    }
    while (*p == ' ') ++p;
    if (digits == 0 || *p != '\0') {
        return false;
    }
    sector = value;
    return true;
}

// A number that is no sector of the disk is told, and asked for again.
void TKvApp::GotoSectorDialog() {
    if (AtariDisk == nullptr) {
        return;
    }
    char number[6];
    std::snprintf(number, sizeof number, "%4X", AtariDisk->GetCurSector());
    for (;;) {
        if (inputBox("Goto sector", "Enter sector # (hex)", number, 5) == cmCancel) {
            return;
        }
        unsigned sector = 0;
        if (parseHexSector(number, sector) && sector >= 1 && sector <= AtariDisk->GetMaxSector()) {
            AtariDisk->GoToSector(static_cast<ushort>(sector));
            return;
        }
        putMessage(mfError | mfOKButton, "A sector # is a hexadecimal number from 1 to %X.",
                   static_cast<unsigned>(AtariDisk->GetMaxSector()));
    }
}

// A write that did not reach the disk whole (a read-only image, a refused or
// short write) is reported, and the edit stays writable for when the cause is gone.
// A diskette's failure has been answered in its own dialog already.
void TKvApp::WriteSector() {
    if (AtariDisk == nullptr || !AtariDisk->SectorBufferCurrent()) {
        return;
    }
    AtariDisk->ClearWriteError();
    if (AtariDisk->WriteSect(AtariDisk->GetCurSector())) {
        disableCommand(cmWriteSec);
        if (SectWin != nullptr) {
            SectWin->unwritten = false;
        }
    } else if (AtariDisk->GetDiskType() != dtRealDisk) {
        AtariDisk->ReportWriteError();
    }
}

// --- command states and the info line -------------------------------------------

void TKvApp::idle() {
    // The current sector is described once for the commands and the info line.
    const std::optional<SectorInfoRows> info = describeSector();
    commandsControl(info);
    updateDeskTop(info);
    TApplication::idle();
}

namespace {

void setCommandState(ushort command, bool enable) {
    if (enable) {
        TView::enableCommand(command);
    } else {
        TView::disableCommand(command);
    }
}

}  // namespace

void TKvApp::commandsControl() {
    commandsControl(describeSector());
}

// Every command is set once by its rule, so that only a real change of the set
// is announced.
void TKvApp::commandsControl(const std::optional<SectorInfoRows>& info) {
    const bool sectorMap = AtariDisk != nullptr && AtariDisk->Volume().Has(vfSectorMap);
    const bool fileLinks = AtariDisk != nullptr && AtariDisk->Volume().Has(vfFileLinks);
    const bool dirWin = (presWin & wpDirWin) != 0;
    const bool sectorView = (presWin & (wpVTOCWin | wpSectWin)) != 0;
    // With the window open, the command brings it to the front.
    setCommandState(cmShowDir, DiskOpened);
    setCommandState(cmShowVTOC, DiskOpened && sectorMap && !(presWin & wpVTOCWin));
    setCommandState(cmShowSect, DiskOpened && !(presWin & wpSectWin));
    for (ushort c : {cmPrintDir, cmImpoDisk, cmCheckDisk, cmRepairDisk}) {
        setCommandState(c, DiskOpened);
    }
    setCommandState(cmWriteDisk, DiskOpened && AtariDisk != nullptr && AtariDisk->GetDiskType() == dtDiskImage);
    setCommandState(cmGotoFile, dirWin && fileLinks && sectorView);
    for (ushort c : {cmImpoFile, cmViewFile, cmViewFileCust, cmUndelete}) {
        setCommandState(c, dirWin);
    }
    for (ushort c : {cmNextSect, cmPrevSect, cmReadSect}) {
        setCommandState(c, sectorView);
    }
    setCommandState(cmTraceFil, info.has_value() && info->continues);
    // The directory commands act on the directory window's entries; making and
    // removing directories wants a file system that has them, and says why not.
    const bool writes = dirWin && AtariDisk != nullptr && AtariDisk->Volume().Has(vfWrite);
    const bool subdirs = writes && AtariDisk->Volume().Has(vfSubdirs);
    for (ushort c : {cmMakeDir, cmRemoveDir}) {
        setCommandState(c, subdirs);
    }
    for (ushort c : {cmRenameEntry, cmLockEntry, cmUnlockEntry}) {
        setCommandState(c, writes);
    }
    std::string why;
    if (AtariDisk != nullptr && DiskOpened && !AtariDisk->Volume().Has(vfWrite)) {
        why = std::string(AtariDisk->Volume().Name()) + ": Korvan does not write this disk";
    } else if (AtariDisk != nullptr && DiskOpened && !AtariDisk->Volume().Has(vfSubdirs)) {
        why = std::string(AtariDisk->Volume().Name()) + " has no directories within directories";
    }
    setDirectoryHint(why.c_str());
    // After a read that failed on the medium the buffer holds what the failure
    // left, not the current sector: written back, it would replace the sector.
    if (AtariDisk != nullptr && !AtariDisk->SectorBufferCurrent()) {
        disableCommand(cmWriteSec);
    }
}

void TKvApp::updateDeskTop(const std::optional<SectorInfoRows>& info) {
    if (info.has_value() && InfoLine->Update(info->first.c_str(), info->second.c_str())) {
        InfoLine->drawView();
    }
}

// The volume describes its sectors; one that says nothing of them leaves the
// info line as it is.
std::optional<TKvApp::SectorInfoRows> TKvApp::describeSector() const {
    if (AtariDisk == nullptr || !(presWin & (wpVTOCWin | wpSectWin))) {
        return std::nullopt;
    }
    TSectorDescription d;
    if (!AtariDisk->DescribeCurrentSector(d)) {
        return std::nullopt;
    }
    SectorInfoRows rows;
    rows.first = d.first;
    rows.second = d.second;
    rows.continues = d.continues;
    return rows;
}
