// The application with the VTOC and sector windows on the headless screen: the
// windows' bounds and life, the command states by open windows and DOS type, the
// info line's description of the current sector, the sector commands, the Goto
// sector dialog and the write of the sector buffer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/kvapp.h"
#include "app/paths.h"
#include "disk/disk.h"
#include "disk/memdev.h"
#include "disk/report.h"
#include "kvappfixture.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tv/tv.h"
#include "views/infoline.h"
#include "views/secwin.h"
#include "views/vtocwin.h"

namespace fs = std::filesystem;
using imgbuild::Bytes;

namespace {

// A program directory of its own with a settings file that opens the windows
// named by okna; an image is written into it and named on the command line.
class DiskWindowsTest : public KvAppTestBase {
protected:
    DiskWindowsTest() : KvAppTestBase(false) {}
    void SetUp() override {
        KvAppTestBase::SetUp();
        // Message boxes are answered with cmOK at once and their text is recorded, so a test can
        // provoke an error without a modal box waiting for input. The handler found here is kept
        // for TearDown.
        previous = setMessageHandler([this](const TRect*, const std::string& text, ushort) {
            messages.push_back(text);
            return static_cast<ushort>(cmOK);
        });
    }
    void TearDown() override {
        // The application goes first, while the recording handler is still in place. That handler
        // captures this fixture, so it must be taken out before the fixture is destroyed.
        app.reset();
        setMessageHandler(previous);
        KvAppTestBase::TearDown();
    }
    // Starts Korvan on the image bytes with the window bits okna; a read-only
    // image file carries no write permission.
    void start(const Bytes& image, int okna, const std::string& name = "disk.atr", bool readOnly = false) {
        // An application from an earlier call is destroyed before its settings and image files are
        // rewritten, which lets one test call start several times. The ASSERT at the end leaves
        // only this function when it fails; the calling test goes on.
        app.reset();
        writeSettings(okna);
        imagePath = (dir / name).string();
        kvtest::writeBytes(imagePath, image);
        // The permission is taken away after the bytes are written and before the application
        // opens the file.
        if (readOnly) {
            ::chmod(imagePath.c_str(), 0444);
        }
        startApp(imagePath);
        ASSERT_NE(app->AtariDisk, nullptr);
    }
    // Hands the command straight to the application, past the event queue and past any check of
    // whether the command is enabled. Tests use this to send a disabled command on purpose. A
    // command that opens a modal dialog has to go through the screen's script instead, because
    // this call would not return until the dialog ends.
    void command(ushort c) {
        TEvent e = TEvent::command(c);
        app->handleEvent(e);
        EXPECT_EQ(e.what, evNothing) << "command " << c << " is carried out and cleared";
    }
    // Counts the windows on the desktop itself, so a second window of the same type shows up. A
    // pointer such as app->SectWin could not reveal it.
    int windowsOfType(bool (*is)(TView*)) const {
        int n = 0;
        for (TView* v : TProgram::deskTop->subviews()) n += is(v) ? 1 : 0;
        return n;
    }

    std::string imagePath;
    std::vector<std::string> messages;
    TMessageHandler previous;
};

bool isVTOCWin(TView* v) {
    return dynamic_cast<TVTOCWin*>(v) != nullptr;
}
bool isSectWin(TView* v) {
    return dynamic_cast<TSectWin*>(v) != nullptr;
}

// A DOS 2 sector of 128 bytes holds 125 bytes of data, so the 300 bytes fill 125 + 125 + 50 in
// sectors 4 to 6. The tests that write use sector 9, which lies behind the file and starts out as
// zeros.
Bytes singleDensity() {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    b.addFile("FIRST", "DAT", imgbuild::patternBytes(300));
    return b.atr();
}

Bytes sparta() {
    imgbuild::SpartaBuilder b(128, 720);
    b.addFile(imgbuild::SpartaBuilder::mainDir, "FIRST", "DAT", imgbuild::patternBytes(300));
    return b.build().atr();
}

}  // namespace

// The settings open both windows at the start, and the two commands then ask for them again. The
// count must stay at one each.
TEST_F(DiskWindowsTest, TheWindowsOpenWithTheirBoundsOnceEach) {
    struct Case {
        const char* name;
        Bytes image;
        bool vtoc;
        TRect sectBounds;
    };
    // The bounds differ only in height: 33 - 23 = 10 rows for sectors of 128 bytes and 41 - 23 =
    // 18 rows for 256 bytes. The extra 128 bytes take 8 more rows, 16 bytes to a row.
    const Case cases[] = {
        {"single density: a sector window of 10 rows", singleDensity(), true, TRect(7, 23, 73, 33)},
        {"double density: a sector window of 18 rows", imgbuild::AdosBuilder(256, 720).atr(), true,
         TRect(7, 23, 73, 41)},
        {"SpartaDOS: its bitmap in the VTOC window", sparta(), true, TRect(7, 23, 73, 33)},
    };
    for (const Case& c : cases) {
        start(c.image, wpVTOCWin | wpSectWin);
        command(cmShowVTOC);
        command(cmShowSect);
        EXPECT_EQ(windowsOfType(isVTOCWin), c.vtoc ? 1 : 0) << c.name;
        EXPECT_EQ(windowsOfType(isSectWin), 1) << c.name;
        EXPECT_EQ(app->presWin, c.vtoc ? wpVTOCWin | wpSectWin : wpSectWin) << c.name;
        if (c.vtoc) {
            EXPECT_EQ(app->VTOCWin->getBounds(), TRect(30, 1, 80, 21)) << c.name;
        }
        EXPECT_EQ(app->SectWin->getBounds(), c.sectBounds) << c.name;
    }
}

TEST_F(DiskWindowsTest, ClosingAWindowClearsItsBitAndItsCommandOpensItAgain) {
    start(singleDensity(), wpVTOCWin | wpSectWin);
    ASSERT_EQ(app->presWin, wpVTOCWin | wpSectWin);
    // Closing must do three things together: clear the window's bit in presWin, remove the view
    // from the desktop and null the application's pointer. A pointer left behind would refer to a
    // destroyed window.
    message(app->SectWin, evCommand, cmClose, nullptr);
    EXPECT_EQ(app->presWin, wpVTOCWin);
    EXPECT_EQ(windowsOfType(isSectWin), 0);
    EXPECT_EQ(app->SectWin, nullptr) << "the closed window is forgotten";
    message(app->VTOCWin, evCommand, cmClose, nullptr);
    EXPECT_EQ(app->presWin, 0);
    EXPECT_EQ(app->VTOCWin, nullptr) << "the closed window is forgotten";
    // The sector is read while no window is open. The window opened afterwards has to take its
    // title from the disk's current sector and not from what the closed window last showed.
    ASSERT_EQ(app->AtariDisk->ReadSect(5), 1);
    command(cmShowSect);
    EXPECT_EQ(windowsOfType(isSectWin), 1);
    EXPECT_EQ(app->SectWin->title, "Sector 5 : 00") << "a new window on the current sector";
    command(cmShowVTOC);
    EXPECT_EQ(app->presWin, wpVTOCWin | wpSectWin);
}

TEST_F(DiskWindowsTest, CommandStatesFollowTheOpenWindowsAndTheDosType) {
    enum Disk { none, dos2, spartaDos };
    struct Case {
        const char* name;
        Disk disk;
        std::uint16_t windows;
        // Commands of the names table that are missing here are expected to be disabled, so a case
        // checks both directions.
        std::vector<ushort> enabled;  // of the commands below
    };
    // The map is ordered by command number, so the expected and the actual string below are built
    // in the same order. cmTraceFil appears in no case's list: the sector current after opening a
    // disk here is no file sector that continues.
    const std::map<ushort, const char*> names = {
        {cmShowDir, "ShowDir"},           {cmShowVTOC, "ShowVTOC"}, {cmShowSect, "ShowSect"}, {cmPrintDir, "PrintDir"},
        {cmImpoDisk, "ImpoDisk"},         {cmGotoFile, "GotoFile"}, {cmImpoFile, "ImpoFile"}, {cmViewFile, "ViewFile"},
        {cmViewFileCust, "ViewFileCust"}, {cmNextSect, "NextSect"}, {cmPrevSect, "PrevSect"}, {cmReadSect, "ReadSect"},
        {cmTraceFil, "TraceFil"},
    };
    const std::vector<ushort> fileCmds = {cmImpoFile, cmViewFile, cmViewFileCust};
    const std::vector<ushort> sectorCmds = {cmNextSect, cmPrevSect, cmReadSect};
    // Joins the groups into one list. Their order has no effect, since the list is only searched.
    auto all = [](std::initializer_list<std::vector<ushort>> parts) {
        std::vector<ushort> v;
        for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    const std::vector<ushort> diskCmds = {cmPrintDir, cmImpoDisk};
    // The cases pin down these rules: the file commands need the directory window, the sector
    // commands need the VTOC or the sector window, and Goto file needs the directory and sector
    // windows together on a DOS 2.x disk. The show commands for the VTOC and sector windows go off
    // once their window is open.
    const Case cases[] = {
        {"without a disk no command of the table is enabled", none, 0, {}},
        {"a DOS 2.x disk without windows offers the three windows", dos2, 0,
         all({{cmShowDir, cmShowVTOC, cmShowSect}, diskCmds})},
        {"only the VTOC window: the sector commands", dos2, wpVTOCWin,
         all({{cmShowDir, cmShowSect}, diskCmds, sectorCmds})},
        {"only the sector window: the sector commands", dos2, wpSectWin,
         all({{cmShowDir, cmShowVTOC}, diskCmds, sectorCmds})},
        // F5 stays on with the directory window open: it brings the window forward.
        {"only the directory window: the file commands but not Goto file", dos2, wpDirWin,
         all({{cmShowDir, cmShowVTOC, cmShowSect}, diskCmds, fileCmds})},
        {"directory and sector windows: Goto file too", dos2, wpDirWin | wpSectWin,
         all({{cmShowDir, cmShowVTOC}, diskCmds, {cmGotoFile}, fileCmds, sectorCmds})},
        {"all three windows: only the directory to bring forward", dos2, wpDirWin | wpVTOCWin | wpSectWin,
         all({{cmShowDir}, diskCmds, {cmGotoFile}, fileCmds, sectorCmds})},
        {"SpartaDOS without windows: the VTOC window shows its bitmap", spartaDos, 0,
         all({{cmShowDir, cmShowVTOC, cmShowSect}, diskCmds})},
        {"SpartaDOS with directory and sector windows: no Goto file", spartaDos, wpDirWin | wpSectWin,
         all({{cmShowDir, cmShowVTOC}, diskCmds, fileCmds, sectorCmds})},
    };
    // These stay enabled in all the cases, the one without a disk included.
    const std::vector<ushort> alwaysOn = {cmMarkFile, cmMarkWild, cmUnmarkWild, cmChangeMark, cmReadDir,  cmDeleteFile,
                                          cmExport,   cmOptions,  cmInitImage,  cmInitDisk,   cmNewImage, cmConvDCM};
    for (const Case& c : cases) {
        // start insists on an opened disk, so the state without one is made afterwards by dropping
        // the disk object and clearing DiskOpened along with it.
        if (c.disk == none) {
            start(singleDensity(), 0);
            app->AtariDisk.reset();
            app->DiskOpened = false;
        } else {
            start(c.disk == dos2 ? singleDensity() : sparta(), 0);
        }
        // Only the bits are set and no window is opened: commandsControl is tested on presWin
        // alone. It must run after the assignment, as the states are not derived again until it is
        // called.
        app->presWin = c.windows;
        app->commandsControl();
        std::string expected, got;
        for (const auto& [cmd, name] : names) {
            // The states are gathered into one string, such as "+ShowDir -ShowVTOC ", so a single
            // failure shows the whole set of commands side by side.
            bool want = std::find(c.enabled.begin(), c.enabled.end(), cmd) != c.enabled.end();
            expected += std::string(want ? "+" : "-") + name + " ";
            got += std::string(TView::commandEnabled(cmd) ? "+" : "-") + name + " ";
        }
        EXPECT_EQ(got, expected) << c.name;
        for (ushort cmd : alwaysOn) {
            EXPECT_TRUE(TView::commandEnabled(cmd)) << c.name << ": command " << cmd;
        }
    }
}

namespace {

// Slot 0 GONE.TXT, deleted but its sector 4 still in use; slot 1 SECOND.DAT in
// sectors 5 to 7; sector 100 in use with a file number beyond the listing,
// sector 101 of SECOND.DAT with a link beyond the disk.
Bytes infoDisk() {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    b.addFile("GONE", "TXT", imgbuild::patternBytes(100));
    // Only the directory entry is rewritten, with the deleted flag 0x80, a length of 1 sector and
    // start sector 4. The VTOC bit and the link bytes of sector 4 stay as addFile left them, which
    // gives a sector in use whose file is deleted.
    b.setEntry(0, 0x80, 1, 4, "GONE", "TXT");
    b.addFile("SECOND", "DAT", imgbuild::patternBytes(300));
    imgbuild::DiskImage& img = b.image();
    for (unsigned s : {100u, 101u}) {
        // The bitmap starts at byte 10 of the VTOC, highest bit first, and a cleared bit means in
        // use. Sector 100 is byte 10 + 12 = 22 with mask 0x80 >> 4 = 0x08; sector 101 is the same
        // byte with mask 0x04. Without this both sectors would be described as free and their
        // links never looked at.
        img.sector(360)[10 + s / 8] &= static_cast<std::uint8_t>(~(0x80 >> (s % 8)));
    }
    // The upper six bits of byte 125 are the file number, and the lower two are the high bits of
    // the next sector. 63 is the highest file number that fits, far behind the two entries of this
    // disk.
    img.sector(100)[125] = 63 << 2;
    // File number 1 is SECOND.DAT's slot. The two low bits and the 0xFF in byte 126 give 3 * 256 +
    // 255 = 1023, past the last sector 720. Byte 127 is the count of bytes used, here 5.
    img.sector(101)[125] = (1 << 2) | 3;  // next sector 0x3FF
    img.sector(101)[126] = 0xFF;
    img.sector(101)[127] = 5;
    return b.atr();
}

// 1440 sectors of 128 bytes: links carry no file number. Sector 1000 holds a
// link beyond the disk.
Bytes largeDisk() {
    imgbuild::AdosBuilder b(128, 1440);
    b.addFile("BIG", "DAT", imgbuild::patternBytes(300));
    // With no file number in the link, both bytes belong to the sector number: 0xFFFF is 65535,
    // far beyond 1440. The count of 9 bytes in byte 127 must still be shown.
    b.image().sector(1000)[125] = 0xFF;
    b.image().sector(1000)[126] = 0xFF;
    b.image().sector(1000)[127] = 9;
    return b.atr();
}

}  // namespace

TEST_F(DiskWindowsTest, TheInfoLineDescribesTheCurrentSector) {
    // The first two values use the same image and differ only in the listing read from it, with
    // deleted entries left out or included. The description of sector 4 depends on that listing.
    enum Image { withDeletedHidden, withDeletedListed, large, enhanced };
    struct Case {
        const char* name;
        Image image;
        ushort sector;
        const char* first;
        const char* second;
        bool trace;
    };
    // Sector numbers on the info line are hexadecimal and byte counts decimal: sector 101 reads
    // 065, 1000 reads 3E8, and the last sector of the 300-byte file reads 050. Trace is expected
    // just where the second row names a continuation.
    const Case cases[] = {
        {"the VTOC sector", withDeletedHidden, 360, "#168 VTOC sector", "", false},
        {"the first boot sector", withDeletedHidden, 1, " Boot sector no. 1", "", false},
        {"the third boot sector", withDeletedHidden, 3, " Boot sector no. 3", "", false},
        {"the first directory sector", withDeletedHidden, 361, "#169 Directory sector", "", false},
        {"the last directory sector", withDeletedHidden, 368, "#170 Directory sector", "", false},
        {"sector 720 has no bit of its own", withDeletedHidden, 720, " Not a DOS 2.x sector", "", false},
        {"a free sector", withDeletedHidden, 200, "#0C8 Free sector", "", false},
        {"a file's sector that continues", withDeletedHidden, 5,
         " Sector no. : 005    Used by file : SECOND  .DAT    Bytes used by file : 125", " File continuation at : 006",
         true},
        {"a file's last sector", withDeletedHidden, 7,
         " Sector no. : 007    Used by file : SECOND  .DAT    Bytes used by file : 050", " Last file sector", false},
        {"a sector of a deleted file whose entry is hidden says nothing", withDeletedHidden, 4, "", "", false},
        {"a sector of a deleted file whose entry is listed names it", withDeletedListed, 4,
         " Sector no. : 004    Used by file : GONE    .TXT    Bytes used by file : 100", " Last file sector", false},
        {"a file number beyond the listing says nothing", withDeletedHidden, 100, "", "", false},
        {"a link beyond the disk ends the file", withDeletedHidden, 101,
         " Sector no. : 065    Used by file : SECOND  .DAT    Bytes used by file : 005", " Last file sector", false},
        {"a large disk: the bytes used and the next sector", large, 4,
         " Sector no. : 004                                   Bytes used by file : 125", " File continuation at : 005",
         true},
        {"a large disk: a sector of no bytes", large, 0x4B0, " Sector no. : 4B0", "", false},
        {"a large disk: a link beyond the disk ends the file", large, 1000,
         " Sector no. : 3E8                                   Bytes used by file : 009", " Last file sector", false},
        {"an enhanced-density sector from 1024 on", enhanced, 1030, " Sector no. : 406", "", false},
    };
    // The initial value of current is arbitrary. The started flag forces the first start, so that
    // a table beginning with the same image would not run without an application.
    Image current = large;
    bool started = false;
    for (const Case& c : cases) {
        // Neighbouring cases on the same image share one application. Reordering the table keeps
        // the results but costs more restarts.
        if (!started || c.image != current) {
            switch (c.image) {
                case withDeletedHidden:
                case withDeletedListed: start(infoDisk(), wpSectWin); break;
                case large: start(largeDisk(), wpSectWin); break;
                case enhanced: start(imgbuild::AdosBuilder(imgbuild::AdosBuilder::Density::Enhanced).atr(), wpSectWin);
            }
            // The listing the directory window would show (deleted entries hidden or shown).
            app->AtariDisk->ReadDir(c.image == withDeletedListed ? 1 : 0, 0);
            current = c.image;
            started = true;
        }
        ASSERT_EQ(app->AtariDisk->ReadSect(c.sector), 1) << c.name;
        // Reading a sector directly on the disk object tells no view about it. The idle pass
        // brings the info line and the command states up to date, so the checks must follow it.
        app->idle();
        EXPECT_EQ(app->InfoLine->row(0), c.first) << c.name;
        EXPECT_EQ(app->InfoLine->row(1), c.second) << c.name;
        EXPECT_EQ(TView::commandEnabled(cmTraceFil), c.trace) << c.name;
    }
}

// Each command is set once by its rule: a pass that leaves every state as it
// was announces no change of the command set.
TEST_F(DiskWindowsTest, OnlyARealChangeOfTheCommandsIsAnnounced) {
    start(infoDisk(), wpSectWin);
    ASSERT_EQ(app->AtariDisk->ReadDir(0, 0), 1);
    ASSERT_EQ(app->AtariDisk->ReadSect(5), 1);  // SECOND.DAT continues on sector 6
    // The idle pass both enables Trace and announces the change, which clears commandSetChanged.
    // Without it the flag would still be set from the start and the next check would prove
    // nothing.
    app->idle();
    ASSERT_TRUE(TView::commandEnabled(cmTraceFil));
    ASSERT_FALSE(TView::commandSetChanged) << "the idle pass has announced its change";
    app->commandsControl();
    EXPECT_FALSE(TView::commandSetChanged) << "nothing changed";
    // Sector 7 ends the file, so Trace goes from enabled to disabled. commandsControl is called
    // instead of idle because an idle pass would announce the change and clear the flag before it
    // can be checked.
    ASSERT_EQ(app->AtariDisk->ReadSect(7), 1);  // its last sector
    app->commandsControl();
    EXPECT_TRUE(TView::commandSetChanged);
    EXPECT_FALSE(TView::commandEnabled(cmTraceFil));
}

TEST_F(DiskWindowsTest, TheInfoLineKeepsItsTextWithoutASectorView) {
    start(singleDensity(), wpSectWin);
    ASSERT_EQ(app->AtariDisk->ReadSect(360), 1);
    app->idle();
    ASSERT_EQ(app->InfoLine->row(0), "#168 VTOC sector");
    message(app->SectWin, evCommand, cmClose, nullptr);
    // Sector 4 belongs to FIRST.DAT, so an updated line could no longer speak of the VTOC sector.
    // The unchanged text shows that the line was left alone.
    ASSERT_EQ(app->AtariDisk->ReadSect(4), 1);
    app->idle();
    EXPECT_EQ(app->InfoLine->row(0), "#168 VTOC sector") << "no VTOC or sector window";
    EXPECT_FALSE(TView::commandEnabled(cmTraceFil));

    // SpartaDOS sectors are described as well; no file of them continues by links.
    start(sparta(), wpSectWin);
    // The marker text makes sure that the line read below was written by the idle pass on this
    // disk.
    app->InfoLine->Update("before", "");
    app->idle();
    EXPECT_EQ(app->InfoLine->row(0), " Boot sector no. 1") << "SpartaDOS";
    EXPECT_FALSE(TView::commandEnabled(cmTraceFil));
}

TEST_F(DiskWindowsTest, AnotherDiskOpenedNeverShowsTheOldDisksSectorOnTheInfoLine) {
    start(singleDensity(), wpSectWin);
    // The old disk's description has to be on the line first, or the test could not tell a stale
    // text from a fresh one.
    app->idle();
    ASSERT_EQ(app->InfoLine->row(0), "#168 VTOC sector");
    const std::string other = (dir / "sparta.atr").string();
    kvtest::writeBytes(other, sparta());
    app->StartImage(other.c_str());
    ASSERT_EQ(app->AtariDisk->GetDosType(), 'S');
    app->idle();
    // The new disk's sector, as its own volume describes it.
    EXPECT_EQ(app->InfoLine->row(0), " Boot sector no. 1");
    EXPECT_EQ(app->InfoLine->row(1), "");
}

TEST_F(DiskWindowsTest, SectorCommandsMakeAnotherSectorCurrent) {
    struct Case {
        const char* name;
        ushort from;
        ushort command;
        ushort to;
    };
    // The file runs through sectors 5, 6 and 7, and sector 101 links to 1023. The cases where
    // nothing moves also check, through command, that the event is consumed and not left for
    // another view.
    const Case cases[] = {
        {"next", 4, cmNextSect, 5},
        {"nothing after the last sector", 720, cmNextSect, 720},
        {"previous", 5, cmPrevSect, 4},
        {"nothing before sector 1", 1, cmPrevSect, 1},
        {"trace follows the file's link", 5, cmTraceFil, 6},
        {"trace stays on the file's last sector", 7, cmTraceFil, 7},
        {"trace stays on a link beyond the disk", 101, cmTraceFil, 101},
        {"a click in the VTOC map has made the sector current already", 9, cmGotoSect, 9},
    };
    start(infoDisk(), wpVTOCWin | wpSectWin);
    for (const Case& c : cases) {
        // Each case sets its own starting sector, so the cases do not depend on one another.
        ASSERT_EQ(app->AtariDisk->ReadSect(c.from), 1) << c.name;
        command(c.command);
        EXPECT_EQ(app->AtariDisk->GetCurSector(), c.to) << c.name;
    }
}

// A number that names no sector of the disk is told, with what the box takes,
// and the box asks again.
TEST_F(DiskWindowsTest, GotoSectorReadsTheHexadecimalNumberTyped) {
    struct Case {
        const char* name;
        const char* typed;  // nullptr: Esc
        ushort sector;      // current afterwards, from sector 1
        bool told;          // the box's answer is refused, and Esc ends the second one
    };
    // The numbers are hexadecimal: 168 is 256 + 96 + 8 = 360, 2CF is 719 and 2D0 is 720, the last
    // sector, so 2D1 is the first number too large. "1G" must not pass as 1 because of its leading
    // digit, nor "-1" wrap round to a large number.
    const Case cases[] = {
        {"168 is the VTOC sector 360", "168", 360, false},
        {"lower-case digits", "2cf", 719, false},
        {"blanks around the number", " 1A ", 26, false},
        {"the last sector", "2D0", 720, false},
        {"0 is refused", "0", 1, true},
        {"a number beyond the disk is refused", "2D1", 1, true},
        {"text that is no number is refused", "xyz", 1, true},
        {"a digit followed by other text is refused", "1G", 1, true},
        {"a sign is refused", "-1", 1, true},
        {"cancelling reads nothing", nullptr, 1, false},
    };
    start(singleDensity(), wpSectWin);
    for (const Case& c : cases) {
        // Starting from sector 1 makes a refused or cancelled entry visible: the current sector is
        // then still 1.
        ASSERT_EQ(app->AtariDisk->ReadSect(1), 1);
        messages.clear();
        bool asked = false;
        // Events, calls and keys are queued here and played in order by runScript. The command
        // goes through the queue because the box is modal and the rest of the script has to reach
        // it while it is open.
        screen->pushEvent(TEvent::command(cmReadSect));
        // Looks at the screen while the box is open. Without this check, a box that never appeared
        // would pass the cancelling case, since nothing is read there either.
        screen->pushCall([&] { asked = screen->contains("Enter sector # (hex)"); });
        if (c.typed != nullptr) {
            screen->pushText(c.typed);
            screen->pushKey(kbEnter);
        } else {
            screen->pushKey(kbEsc);
        }
        bool askedAgain = false;
        // The message about the wrong number is answered by the recording handler, and the box
        // then asks again. The extra Esc ends that second round; without it the script would run
        // out with the box still open.
        if (c.told) {
            screen->pushCall([&] { askedAgain = screen->contains("Enter sector # (hex)"); });
            screen->pushKey(kbEsc);
        }
        runScript();
        EXPECT_EQ(app->AtariDisk->GetCurSector(), c.sector) << c.name;
        EXPECT_EQ(messages, c.told ? std::vector<std::string>{"A sector # is a hexadecimal number from 1 to 2D0."}
                                   : std::vector<std::string>{})
            << c.name;
        EXPECT_TRUE(asked) << c.name;
        EXPECT_EQ(askedAgain, c.told) << c.name;
    }
}

TEST_F(DiskWindowsTest, GotoSectorPrefillsTheCurrentSectorInFourColumns) {
    start(singleDensity(), wpSectWin);
    ASSERT_EQ(app->AtariDisk->ReadSect(1), 1);
    std::string shown;
    screen->pushEvent(TEvent::command(cmReadSect));
    // The screen is copied while the box is open, since Esc removes it before runScript returns.
    screen->pushCall([&] { shown = screen->dump(); });
    screen->pushKey(kbEsc);
    runScript();
    EXPECT_NE(shown.find("Goto sector"), std::string::npos) << shown;
    // The number is right-aligned in four columns. The text searched for has four blanks, one more
    // than the padding, because a blank also stands before the field's text.
    EXPECT_NE(shown.find("    1 "), std::string::npos) << "three blanks and the digit 1 in the field:\n" << shown;
}

TEST_F(DiskWindowsTest, AByteTypedInTheSectorWindowIsWrittenByF2) {
    start(singleDensity(), wpSectWin);
    ASSERT_EQ(app->AtariDisk->ReadSect(9), 1);
    // Moves from byte 0 to byte 1 of the sector; the two hexadecimal digits typed next make the
    // byte 0x41.
    screen->pushKey(kbRight);
    screen->pushText("4");
    screen->pushText("1");
    bool enabledAfterEdit = false;
    // The state has to be taken between typing and F2, because a successful write disables the
    // command again.
    screen->pushCall([&] { enabledAfterEdit = TView::commandEnabled(cmWriteSec); });
    screen->pushKey(kbF2);
    runScript();
    EXPECT_TRUE(enabledAfterEdit);
    EXPECT_FALSE(TView::commandEnabled(cmWriteSec)) << "a successful write disables the command";
    Bytes file = imgbuild::readFileBytes(imagePath);
    // The file is read back from the file system, not through the disk object. The offset is 16
    // bytes of ATR header, 8 sectors of 128 bytes before sector 9, and 1 for the second byte:
    // 1041.
    EXPECT_EQ(file[16 + 8 * 128 + 1], 0x41);
    EXPECT_TRUE(messages.empty());
}

// A write that does not reach the medium is reported with the disk layer's
// message, and the edit stays writable; once the cause is gone it is written.
TEST_F(DiskWindowsTest, AWriteThatFailsIsReportedAndStaysWritable) {
    start(singleDensity(), 0);
    auto medium = TMemoryDevice::FromImage(singleDensity().data(), singleDensity().size(), true);
    // The device is moved into the disk object on the next line. The plain pointer stays usable
    // for injecting failures and looking at the medium only as long as the application keeps this
    // disk.
    TMemoryDevice* m = medium.get();
    app->AtariDisk = std::make_unique<TAtariDisk>(std::move(medium), "medium.atr");
    ASSERT_EQ(app->AtariDisk->ReadSect(9), 1);
    // Changes the buffer only. cmSecChange then tells the application of the edit, which is what
    // enables cmWriteSec; in the sector window typing does this.
    app->AtariDisk->setSectByte(0, 0x41);
    command(cmSecChange);
    // Makes one write fail with EIO, which is the 5 in the expected message. The write after it
    // goes through.
    m->FailWrite(1, EIO);
    command(cmWriteSec);
    EXPECT_EQ(messages, std::vector<std::string>{"Error 5: Cannot write image file medium.atr"});
    EXPECT_TRUE(TView::commandEnabled(cmWriteSec));
    EXPECT_EQ(m->Sector(9)[0], 0);
    messages.clear();
    // The byte is not set again, so the 0x41 found on the medium below proves that the edit
    // survived the failure in the buffer.
    command(cmWriteSec);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(TView::commandEnabled(cmWriteSec));
    EXPECT_EQ(m->Sector(9)[0], 0x41);
}

// A read that fails on the medium leaves the buffer as the failure did while
// the sector stays current: the edit is gone, and writing the buffer back would
// replace the sector with it.
TEST_F(DiskWindowsTest, AfterAFailedReadTheBufferIsNotWrittenOverTheCurrentSector) {
    start(singleDensity(), 0);
    auto medium = TMemoryDevice::FromImage(singleDensity().data(), singleDensity().size(), true);
    TMemoryDevice* m = medium.get();
    app->AtariDisk = std::make_unique<TAtariDisk>(std::move(medium), "medium.atr");
    ASSERT_EQ(app->AtariDisk->ReadSect(5), 1);
    // A copy is needed for the comparison, because the pointer shows the medium as it is at the
    // time of reading.
    const Bytes before(m->Sector(5), m->Sector(5) + 128);
    app->AtariDisk->setSectByte(0, 0x41);
    command(cmSecChange);
    // The next read, of sector 6, fails, so sector 5 stays current while the buffer no longer
    // holds its contents.
    m->FailRead(1, EIO);
    command(cmNextSect);
    ASSERT_EQ(app->AtariDisk->GetCurSector(), 5) << "the failed read keeps the sector current";
    app->idle();
    EXPECT_FALSE(TView::commandEnabled(cmWriteSec));
    // The command is sent although it is disabled. The handler itself must refuse to write, and
    // not rely on the menu or the key being blocked.
    command(cmWriteSec);
    EXPECT_EQ(Bytes(m->Sector(5), m->Sector(5) + 128), before);
    EXPECT_TRUE(messages.empty());
    // Reads sector 4. Both steps are needed: the successful read makes the buffer valid again, and
    // the edit after it enables the write.
    command(cmPrevSect);  // a read that succeeds: edits can be written again
    command(cmSecChange);
    app->idle();
    EXPECT_TRUE(TView::commandEnabled(cmWriteSec));
}

TEST_F(DiskWindowsTest, AWriteToAReadOnlyImageIsReportedAndChangesNothing) {
    // The bytes are kept to compare the whole file at the end, not just the sector that was
    // edited.
    Bytes image = singleDensity();
    start(image, 0, "ro.atr", true);
    ASSERT_TRUE(app->AtariDisk->IsReadOnly());
    ASSERT_EQ(app->AtariDisk->ReadSect(9), 1);
    app->AtariDisk->setSectByte(0, 0x41);
    command(cmSecChange);
    command(cmWriteSec);
    // 13 is EACCES, permission denied. The command stays enabled as after any failed write here,
    // so the edit is not given up.
    EXPECT_EQ(messages, std::vector<std::string>{"Error 13: Cannot write image file " + imagePath});
    EXPECT_TRUE(TView::commandEnabled(cmWriteSec));
    EXPECT_EQ(imgbuild::readFileBytes(imagePath), image);
}

TEST_F(DiskWindowsTest, AClickInTheVtocMapShowsThatSectorInTheSectorWindow) {
    start(singleDensity(), wpVTOCWin | wpSectWin);
    // Sector 0x169 (361): row 10 of the map, first cell; the window lies at (30, 1).
    screen->pushClick({30 + 5, 1 + 1 + 10});
    // The click, at column 35 and row 12 of the screen, passes through the event loop like a
    // user's. The test calls neither ReadSect nor idle, so the current sector, the window's title
    // and the info line must all follow from the click alone.
    runScript();
    EXPECT_EQ(app->AtariDisk->GetCurSector(), 361);
    EXPECT_EQ(app->SectWin->title, "Sector 169 : 00");
    EXPECT_EQ(app->InfoLine->row(0), "#169 Directory sector");
}
