// Fuzz target: the directory, sector and VTOC windows on the headless screen over
// the bytes of an image file, opened as fuzz_image opens them. The windows are
// opened as the application opens them (the VTOC window on Atari DOS 2.x only)
// and drawn while the sector window steps through sectors: the first and the
// last, past both ends, the VTOC, the directory and the chain of the first file.
// Then the image's last bytes are run as a script of keys and clicks
// (windowscript.h) in the application's loop, which carries out the commands
// that the windows send as the application does. Nothing may read outside the
// sector buffer, the VTOC table or the listing; the sanitizers watch.
#include "disk/atarinames.h"
#include "disk/disk.h"
#include "disk/memdev.h"
#include "disk/report.h"
#include "tests/fuzz/windowscript.h"
#include "tv/codepage.h"
#include "tv/headless.h"
#include "tv/tv.h"
#include "views/dirwin.h"
#include "views/secwin.h"
#include "views/vtocwin.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace windowscript;

// The application's own commands that the fuzz application binds to keys.
enum : ushort {
    cmFuzzNextSect = 200,
    cmFuzzPrevSect = 201,
    cmFuzzTrace = 202,
};

// Sectors of a file's chain that the sector window is stepped through.
constexpr unsigned maxTraceSteps = 16;

// The key that a step of the script presses.
ushort keyCodeOf(Key k) {
    switch (k) {
        case keyUp: return kbUp;
        case keyDown: return kbDown;
        case keyLeft: return kbLeft;
        case keyRight: return kbRight;
        case keyPgUp: return kbPgUp;
        case keyPgDn: return kbPgDn;
        case keyHome: return kbHome;
        case keyEnd: return kbEnd;
        case keyEnter: return kbEnter;
        case keyBack: return kbBack;
        case keySpace: return kbSpace;
        case keyGrayPlus: return kbGrayPlus;
        case keyGrayMinus: return kbGrayMinus;
        case keyGrayStar: return kbGrayStar;
        case keyNextSector: return kbCtrlPgDn;
        case keyPrevSector: return kbCtrlPgUp;
        case keyTrace: return kbAltF4;
        case keyNextWindow: return kbF6;
        case keyClose: return kbAltF3;
        case keyEsc: return kbEsc;
        case keyDigit0: return keyCodeOfChar('0');
        case keyDigit7: return keyCodeOfChar('7');
        case keyLetterA: return keyCodeOfChar('A');
        case keyLetterf: return keyCodeOfChar('f');
        case keyLetterx: return keyCodeOfChar('x');
        case keyCount: break;
    }
    return kbEsc;
}

// The application's bounds of the windows.
const TRect adosDirBounds(1, 1, 35, 21);
const TRect spartaDirBounds(1, 1, 53, 21);
const TRect vtocBounds(30, 1, 80, 21);

TRect sectBounds(int bps) {
    return TRect(7, 23, 73, bps / 16 + 25);
}

class TFuzzApp : public TApplication {
public:
    TFuzzApp(TAtariDisk& d, int deleted)
        : TApplication(&TFuzzApp::makeStatusLine, &TProgram::initMenuBar, &TProgram::initDeskTop),
          disk(d),
          showDeleted(deleted) {}

    static TStatusLine* makeStatusLine(TRect r) {
        r.a.y = r.b.y - 1;
        return new TStatusLine(r, *new TStatusDef(0, 0xFFFF) + *new TStatusItem("~F6~ Next", kbF6, cmNext) +
                                      *new TStatusItem("~Alt-F3~ Close", kbAltF3, cmClose) +
                                      *new TStatusItem(nullptr, kbCtrlPgDn, cmFuzzNextSect) +
                                      *new TStatusItem(nullptr, kbCtrlPgUp, cmFuzzPrevSect) +
                                      *new TStatusItem(nullptr, kbAltF4, cmFuzzTrace));
    }

    // As the application lists a directory: one that cannot be read is empty.
    void list(ushort first) {
        if (disk.ReadDir(showDeleted, first) == 0) disk.GetDir()->freeAll();
    }

    void openWindows(bool atasciiSector) {
        list(0);
        dirWin = new TDirWin(disk.GetDosType() == 'S' ? spartaDirBounds : adosDirBounds, &disk, this);
        deskTop->insert(dirWin);
        if (disk.GetDosType() != 'S') {
            disk.ReadVTOC();
            vtocWin = new TVTOCWin(vtocBounds, &disk);
            deskTop->insert(vtocWin);
        }
        disk.ReadSect(disk.GetCurSector());
        sectWin = new TSectWin(sectBounds(disk.GetBPS()), &disk, atasciiSector);
        deskTop->insert(sectWin);
        flushScreen();
    }

    void showSector(unsigned n) {
        if (n <= 0xFFFF) disk.ReadSect(static_cast<ushort>(n));
        drawSectorViews();
    }

    // The sector window's walk before the script.
    void stepSectors() {
        const unsigned last = disk.GetMaxSector();
        showSector(1);
        disk.ReadPrev();
        drawSectorViews();
        showSector(last);
        disk.ReadNext();
        drawSectorViews();
        showSector(last + 1);
        showSector(360);
        showSector(disk.GetDirSect());
        TDirColl* listing = disk.GetDir();
        for (ccIndex i = 0; i < listing->getCount(); ++i) {
            const TFile* f = listing->at(i);
            if (f->State & fsSubDir) continue;
            showSector(f->Start);
            for (unsigned k = 0; k < maxTraceSteps && disk.TraceFile(); ++k) drawSectorViews();
            break;
        }
        deskTop->redraw();
        flushScreen();
    }

    // The application redraws the whole desktop after a command; here the
    // windows that show what the command changed are redrawn, which is quicker.
    void handleEvent(TEvent& event) override {
        TApplication::handleEvent(event);
        if (event.what != evCommand || !dispatch(event.message.command)) return;
        clearEvent(event);
        if (sectWin != nullptr) sectWin->drawView();
        if (vtocWin != nullptr) vtocWin->drawView();
    }

private:
    // The parts that show the sector buffer and the VTOC table; the frames follow
    // at the next whole redraw.
    void drawSectorViews() {
        if (sectWin != nullptr) {
            sectWin->ByteBox->drawView();
            sectWin->AsciiBox->drawView();
        }
        if (vtocWin != nullptr) vtocWin->VTOCBox->drawView();
    }

    bool dispatch(ushort command) {
        switch (command) {
            case cmFuzzNextSect: disk.ReadNext(); return true;
            case cmFuzzPrevSect: disk.ReadPrev(); return true;
            case cmFuzzTrace: disk.TraceFile(); return true;
            case dirwinCommands::cmOpenFile: openFocused(); return true;
            case dirwinCommands::cmReadDir: relist(0); return true;
            case dirwinCommands::cmMarkFile: markFocused(); return true;
            case dirwinCommands::cmMarkWild:
            case dirwinCommands::cmUnmarkWild:
            case dirwinCommands::cmChangeMark: markAll(command); return true;
            case dirwinCommands::cmHideDir: dirWin = nullptr; return true;
            case TVTOCWin::cmdHide: vtocWin = nullptr; return true;
            case TSectWin::cmdHide: sectWin = nullptr; return true;
            case TVTOCWin::cmdGoto:
            case TSectWin::cmdChanged: return true;
            default: return false;
        }
    }

    void relist(ushort first) {
        list(first);
        if (dirWin != nullptr) dirWin->Update(&disk);
    }

    void openFocused() {
        TFile* f = dirWin != nullptr ? dirWin->GetFile() : nullptr;
        if (f == nullptr || !(f->State & fsSubDir)) return;
        char name[13];
        compactFName(name, f->Name != nullptr ? f->Name : "", f->Extn != nullptr ? f->Extn : "   ");
        disk.SetDirName(name);
        relist(f->Start);
    }

    void markFocused() {
        TFile* f = dirWin != nullptr ? dirWin->GetFile() : nullptr;
        if (f != nullptr) f->mark = f->mark == 0 ? 1 : 0;
    }

    void markAll(ushort command) {
        TDirColl* listing = disk.GetDir();
        for (ccIndex i = 0; i < listing->getCount(); ++i) {
            TFile* f = listing->at(i);
            f->mark = command == dirwinCommands::cmMarkWild     ? 1
                      : command == dirwinCommands::cmUnmarkWild ? 0
                                                                : (f->mark == 0 ? 1 : 0);
        }
    }

    TAtariDisk& disk;
    int showDeleted;
    TDirWin* dirWin = nullptr;
    TVTOCWin* vtocWin = nullptr;
    TSectWin* sectWin = nullptr;
};

void pushStep(THeadlessBackend& screen, std::uint8_t kind, std::uint8_t arg) {
    TPoint at{arg % screenCols, (kind >> 2) % screenRows};
    switch (kind & 3) {
        case stepKey: {
            screen.pushKey(keyCodeOf(static_cast<Key>(arg % keyCount)));
            break;
        }
        case stepClick: screen.pushClick(at); break;
        case stepDoubleClick: screen.pushClick(at, true); break;
        default:
            screen.pushMouse(evMouseDown, at, mbRightButton);
            screen.pushMouse(evMouseUp, at, 0);
            break;
    }
}

// The script's steps, then a release of the mouse and Esc, which end any wait
// for a key or a drag that a step began, and the end of the loop.
void runScript(TFuzzApp& app, THeadlessBackend& screen, const std::uint8_t* script, std::size_t len) {
    for (std::size_t i = 1; i + 1 < len; i += 2) pushStep(screen, script[i], script[i + 1]);
    screen.pushMouse(evMouseUp, TPoint{0, 0}, 0);
    screen.pushKey(kbEsc);
    screen.pushCall([] { TProgram::application->endModal(cmQuit); });
    try {
        app.run();
    } catch (const TScriptExhausted&) {
        // A loop of its own (a drag) that outlived the script: the script's end, not a fault.
    }
}

// The screen for one input, removed after it whatever happened.
struct Screen {
    Screen() : backend(TScreen::initHeadless(screenCols, screenRows)) {
        TCommandSet all;
        TView::setCommands(all);
    }
    ~Screen() { TScreen::done(); }
    THeadlessBackend& backend;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every message is answered as a box closed with OK, without a word on the screen.
    setMessageHandler([](const TRect*, const std::string&, ushort) -> ushort { return cmOK; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<TMemoryDevice> device = TMemoryDevice::FromImage(data, size, true);
    if (device == nullptr) device = TMemoryDevice::FromImage(data, size, false);
    TAtariDisk disk(std::move(device), "fuzz.atr");
    if (!disk) return 0;
    const std::size_t len = std::min(size, scriptLen);
    const std::uint8_t* script = data + size - len;
    const std::uint8_t settings = len > 0 ? script[0] : 0;
    codepage::setAtascii((settings & atasciiFont) != 0);
    Screen screen;
    {
        TFuzzApp app(disk, (settings & showDeleted) ? 1 : 0);
        app.openWindows((settings & atasciiSector) != 0);
        app.stepSectors();
        runScript(app, screen.backend, script, len);
    }
    codepage::setAtascii(false);
    return 0;
}
