#include "kvapp.h"

#include <unistd.h>

#include <algorithm>

#include "app/commands.h"
#include "app/iniconf.h"
#include "app/paths.h"
#include "app/shell.h"
#include "convert/atascii.h"
#include "disk/disk.h"
#include "tv/codepage.h"
#include "tv/desktop.h"
#include "tv/filedialog.h"
#include "tv/msgbox.h"
#include "tv/screen.h"
#include "views/dirwin.h"
#include "views/infoline.h"
#include "views/tools.h"

// The directory window sends the application's commands by value.
static_assert(dirwinCommands::cmHideDir == cmHideDir && dirwinCommands::cmOpenFile == cmOpenFile &&
                  dirwinCommands::cmReadDir == cmReadDir && dirwinCommands::cmMarkFile == cmMarkFile &&
                  dirwinCommands::cmMarkWild == cmMarkWild && dirwinCommands::cmUnmarkWild == cmUnmarkWild &&
                  dirwinCommands::cmChangeMark == cmChangeMark,
              "the directory window's commands are the application's");

TKvApp::TKvApp(int targc, char** targv)
    : TApplication(&TKvApp::initStatusLine, &TKvApp::initMenuBar, &TKvApp::initDeskTop), nargc(targc), nargv(targv) {
    paramsData = std::make_unique<SparamsData>();
    loadOptions();
    // Korvan lays out for 80 columns and 50 rows: a smaller terminal is asked to
    // grow (a larger one keeps its size). A terminal that grants it reports a
    // resize, and the views follow it.
    if (TScreen::width() < 80 || TScreen::height() < 50) {
        setScreenSize(std::max(TScreen::width(), 80), std::max(TScreen::height(), 50));
    }
    SetAtascii(_exePath);
    if (codepage::atasciiOn()) {
        applyAtasciiIcons();
    }
    int w = deskTop->size.x;
    int h = deskTop->size.y;
    InfoLine = new TInfoLine(TRect(0, h + 1, w, h + 3));
    insert(InfoLine);
    GetProfileString("Ogolne", "Katalog_roboczy", _exePath, curDir, IniName);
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
    return ::loadOptions(*paramsData, IniName, _exePath);
}

int TKvApp::saveOptions() {
    ::saveOptions(*paramsData, IniName);
    return 1;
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
    std::string path = "*.ATR";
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
    closeViews(0);
    AtariDisk.reset();
    AtariDisk = std::make_unique<TAtariDisk>(path.c_str());
    if (*AtariDisk) {
        DiskOpened = true;
        openViews(paramsData->showOnOpen);
    } else {
        DiskOpened = false;
        AtariDisk.reset();
    }
    rememberWorkingDirectory(path);
}

void TKvApp::rememberWorkingDirectory(const std::string& imagePath) {
    curDir = directoryOf(imagePath);
    if (chdir(curDir.c_str()) == 0) {
        WriteProfileString("Ogolne", "Katalog_roboczy", curDir, IniName);
    }
}

void TKvApp::openViews(int which) {
    if (which & wpDirWin) {
        message(this, evCommand, cmShowDir, nullptr);
    }
    if (AtariDisk != nullptr && AtariDisk->GetDosType() != 'S' && (which & wpVTOCWin)) {
        message(this, evCommand, cmShowVTOC, nullptr);
    }
    if (which & wpSectWin) {
        message(this, evCommand, cmShowSect, nullptr);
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
    for (Bit b : {Bit{wpDirWin, DirWin}, Bit{wpVTOCWin, reinterpret_cast<TView*>(VTOCWin)},
                  Bit{wpSectWin, reinterpret_cast<TView*>(SectWin)}}) {
        if ((presWin & b.bit) && b.win != nullptr) {
            message(b.win, evCommand, cmClose, nullptr);
        }
    }
}

bool TKvApp::dispatch(std::uint16_t command) {
    switch (command) {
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
        // The printout comes with the diskette work (TAtariDisk::PrintDir); the
        // directory window is then shown afresh, since it lists the main directory.
        case cmPrintDir: return true;
        // File and image commands whose operations are still to come: carried out as
        // nothing, cleared, and the desktop redrawn.
        case cmImpoFile: return true;
        case cmViewFile: return true;
        case cmViewFileCust: return true;
        case cmExport: return true;
        case cmDeleteFile: return true;
        case cmNewImage: return true;
        case cmImpoDisk: return true;
        case cmConvDCM: return true;
        case cmHideSect: presWin &= static_cast<std::uint16_t>(~wpSectWin); return true;
        case cmHideVTOC: presWin &= static_cast<std::uint16_t>(~wpVTOCWin); return true;
        default: return false;
    }
}

void TKvApp::handleEvent(TEvent& event) {
    if (event.what == evCommand && event.message.command == cmQuit) {
        if (messageBox("Press OK button to exit Korvan", mfConfirmation | mfOKButton | mfCancelButton) == cmCancel) {
            clearEvent(event);
        }
    }
    TApplication::handleEvent(event);
    if (event.what == evCommand) {
        if (!dispatch(event.message.command)) {
            return;
        }
    }
    clearEvent(event);
    deskTop->redraw();
}
