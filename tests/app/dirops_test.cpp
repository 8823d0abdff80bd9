// The directory side of Korvan on the headless screen: the directory window's life,
// entering subdirectories and going back, marking entries, Goto file, an unreadable
// directory, and the dispatch rows of these commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/kvapp.h"
#include "app/paths.h"
#include "disk/disk.h"
#include "disk/memdev.h"
#include "kvappfixture.h"
#include "tests/support/imagebuilder.h"
#include "tv/codepage.h"
#include "tv/tv.h"
#include "views/dirwin.h"
#include "views/secwin.h"
#include "views/tools.h"

namespace fs = std::filesystem;
using namespace imgbuild;

namespace {

// Atari DOS 2.x: two COM files, a text, a file without an extension, and a
// subdirectory whose own directory (sectors 400 to 407) holds one file.
DiskImage adosImage() {
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("GAME", "COM", patternBytes(200));
    b.addFile("TOOL", "COM", patternBytes(50));
    b.addFile("README", "TXT", patternBytes(20));
    b.addFile("NOTES", "", patternBytes(20));
    b.setEntry(4, 0x50, 8, 400, "SUB", "");
    std::uint8_t* inner = b.image().sector(400);
    const std::uint8_t entry[16] = {0x42, 1, 0, 4, 0, 'I', 'N', 'N', 'E', 'R', ' ', ' ', ' ', 'D', 'A', 'T'};
    std::copy(entry, entry + 16, inner);
    return b.image();
}

// SpartaDOS: a file, and a subdirectory holding two files.
DiskImage spartaImage() {
    SpartaBuilder b(256, 720);
    b.addFile(SpartaBuilder::mainDir, "FIRST", "COM", patternBytes(300));
    int games = b.addDir(SpartaBuilder::mainDir, "GAMES");
    b.addFile(games, "PACMAN", "XEX", patternBytes(1000));
    b.addFile(games, "ZORK", "", patternBytes(10));
    return b.build();
}

// A program directory of its own: the shipped settings file (every window opens),
// the fonts and the demo image.
class DirOpsTest : public KvAppTestBase {
protected:
    void SetUp() override {
        KvAppTestBase::SetUp();
        copyFromTree({"KORVAN.INI", "atascii.set", "atapcdd.set", "DEMO.ATR"});
    }
    // Starts Korvan on an image file in the test's directory.
    void startWith(const std::string& image) {
        startApp(image);
        // The directory window has the keys after a disk opens.
        if (app->DirWin != nullptr) {
            EXPECT_EQ(TProgram::deskTop->current, static_cast<TView*>(app->DirWin));
        }
    }
    void startOn(const DiskImage& img) {
        std::string path = (dir / "TEST.ATR").string();
        const Bytes bytes = img.atr();
        kvtest::writeFile(path, std::string(bytes.begin(), bytes.end()));
        startWith(path);
    }
    std::vector<TDirWin*> dirWindows() const {
        std::vector<TDirWin*> out;
        for (TView* v : TProgram::deskTop->subviews()) {
            if (auto* w = dynamic_cast<TDirWin*>(v)) out.push_back(w);
        }
        return out;
    }
    std::vector<int> marks() const {
        std::vector<int> out;
        TDirColl* d = app->AtariDisk->GetDir();
        for (int i = 0; i < d->getCount(); ++i) out.push_back(d->at(i)->mark);
        return out;
    }
    std::vector<std::string> listedNames() const {
        std::vector<std::string> out;
        TDirColl* d = app->AtariDisk->GetDir();
        for (int i = 0; i < d->getCount(); ++i) out.push_back(d->at(i)->Name);
        return out;
    }
};

// The window's first list row on the screen (window at (1, 1) on a desktop that
// begins on row 1) and a column inside the rows' names.
constexpr int firstRowY = 4;
constexpr int nameX = 8;

}  // namespace

TEST_F(DirOpsTest, OneDirectoryWindowSizedForItsFileSystem) {
    struct Case {
        const char* name;
        DiskImage img;
        TRect bounds;
    };
    const Case cases[] = {
        {"Atari DOS 2.x: 34 columns", adosImage(), TRect(1, 1, 35, 21)},
        {"SpartaDOS: 56 columns, room for the widest slot and length, dates and times", spartaImage(),
         TRect(1, 1, 57, 21)},
    };
    for (const Case& c : cases) {
        startOn(c.img);
        ASSERT_EQ(dirWindows().size(), 1u) << c.name;
        EXPECT_EQ(app->DirWin, dirWindows()[0]) << c.name;
        EXPECT_EQ(app->DirWin->getBounds(), c.bounds) << c.name;
        EXPECT_TRUE(app->presWin & wpDirWin) << c.name;
        command(cmShowDir);
        EXPECT_EQ(dirWindows().size(), 1u) << c.name << ": F5 again opens no second window";
        // The close box (a close request for the window) and F5 again.
        message(app->DirWin, evCommand, cmClose, app->DirWin);
        EXPECT_TRUE(dirWindows().empty()) << c.name;
        EXPECT_FALSE(app->presWin & wpDirWin) << c.name;
        EXPECT_EQ(app->DirWin, nullptr) << c.name;
        command(cmShowDir);
        ASSERT_EQ(dirWindows().size(), 1u) << c.name;
        EXPECT_EQ(app->DirWin, dirWindows()[0]) << c.name;
        EXPECT_TRUE(app->presWin & wpDirWin) << c.name;
        app.reset();
    }
}

// Opening another image closes the window of the old disk before that disk goes.
TEST_F(DirOpsTest, AnotherImageGetsAWindowOfItsOwn) {
    startOn(adosImage());
    const std::string other = (dir / "OTHER.ATR").string();
    const Bytes bytes = spartaImage().atr();
    kvtest::writeFile(other, std::string(bytes.begin(), bytes.end()));
    app->StartImage(other.c_str());
    ASSERT_EQ(dirWindows().size(), 1u);
    EXPECT_EQ(app->DirWin, dirWindows()[0]);
    EXPECT_EQ(app->DirWin->AtariDisk, app->AtariDisk.get());
    EXPECT_EQ(app->DirWin->getBounds(), TRect(1, 1, 57, 21));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"FIRST   ", "GAMES   "}));
}

// The title shows the whole path to the directory listed.
TEST_F(DirOpsTest, EnterWalksIntoASubdirectoryAndBackspaceBackToMain) {
    struct Case {
        const char* name;
        DiskImage img;
        int subdirRow;
        std::vector<std::string> main, inside;
        const char* title;
    };
    const Case cases[] = {
        {"Atari DOS 2.x",
         adosImage(),
         4,
         {"GAME    ", "TOOL    ", "README  ", "NOTES   ", "SUB     "},
         {"INNER   "},
         "MAIN/SUB"},
        {"SpartaDOS", spartaImage(), 1, {"FIRST   ", "GAMES   "}, {"PACMAN  ", "ZORK    "}, "MAIN/GAMES"},
    };
    for (const Case& c : cases) {
        startOn(c.img);
        ASSERT_EQ(listedNames(), c.main) << c.name;
        screen->pushKey(kbEnter);  // on a file: nothing
        screen->pushCall([&] { EXPECT_EQ(listedNames(), c.main) << c.name << ": a file is not entered"; });
        for (int i = 0; i < c.subdirRow; ++i) screen->pushKey(kbDown);
        screen->pushKey(kbEnter);
        std::string titleRow;
        screen->pushCall([&] {
            EXPECT_EQ(listedNames(), c.inside) << c.name;
            EXPECT_EQ(app->DirWin->title, c.title) << c.name;
            EXPECT_EQ(app->DirWin->DirBox->focused, 0) << c.name << ": the focus starts on the first entry";
            titleRow = screen->row(2);
        });
        screen->pushKey(kbBack);
        runScript();
        EXPECT_NE(titleRow.find(std::string(" ") + c.title + " "), std::string::npos) << c.name << "\n" << titleRow;
        EXPECT_EQ(listedNames(), c.main) << c.name;
        EXPECT_EQ(app->DirWin->title, "MAIN") << c.name;
        app.reset();
    }
}

TEST_F(DirOpsTest, ADoubleClickEntersTheSubdirectoryUnderTheMouse) {
    startOn(spartaImage());
    const TPoint games{nameX, firstRowY + 1};
    screen->pushClick(games);
    screen->pushClick(games, true);
    runScript();
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"PACMAN  ", "ZORK    "}));
}

// Entries, in order: GAME.COM, TOOL.COM, README.TXT, NOTES, the subdirectory SUB.
TEST_F(DirOpsTest, MarkingByKeyMouseAndMask) {
    struct Case {
        const char* name;
        std::function<void(THeadlessBackend&)> script;
        std::vector<int> marks;
    };
    auto selectGroup = [](THeadlessBackend& s, ushort key, const char* mask) {
        s.pushKey(key);
        if (mask != nullptr) s.pushText(mask);
        s.pushKey(kbEnter);
    };
    const Case cases[] = {
        {"Space marks the focused entry", [](auto& s) { s.pushKey(kbSpace); }, {1, 0, 0, 0, 0}},
        {"Space twice unmarks it again",
         [](auto& s) {
             s.pushKey(kbSpace);
             s.pushKey(kbSpace);
         },
         {0, 0, 0, 0, 0}},
        {"a right click marks the row under the mouse",
         [](auto& s) {
             s.pushMouse(evMouseDown, {nameX, firstRowY + 2}, mbRightButton);
             s.pushMouse(evMouseUp, {nameX, firstRowY + 2}, 0);
         },
         {0, 0, 1, 0, 0}},
        {"keypad star inverts every mark, the subdirectory's too",
         [](auto& s) {
             s.pushKey(kbSpace);
             s.pushKey(kbGrayStar);
         },
         {0, 1, 1, 1, 1}},
        {"keypad star twice restores every mark",
         [](auto& s) {
             s.pushKey(kbSpace);
             s.pushKey(kbGrayStar);
             s.pushKey(kbGrayStar);
         },
         {1, 0, 0, 0, 0}},
        {"select group *.COM marks the COM files",
         [&](auto& s) { selectGroup(s, kbGrayPlus, "*.COM"); },
         {1, 1, 0, 0, 0}},
        {"select group with the proposed *.* marks every entry",
         [&](auto& s) { selectGroup(s, kbGrayPlus, nullptr); },
         {1, 1, 1, 1, 1}},
        {"letter case counts: *.com marks nothing",
         [&](auto& s) { selectGroup(s, kbGrayPlus, "*.com"); },
         {0, 0, 0, 0, 0}},
        {"a mask without a dot matches only a blank extension",
         [&](auto& s) { selectGroup(s, kbGrayPlus, "NOTES"); },
         {0, 0, 0, 1, 0}},
        {"? stands for one character, * for the rest",
         [&](auto& s) { selectGroup(s, kbGrayPlus, "?O*.*"); },
         {0, 1, 0, 1, 0}},
        {"deselect group with the proposed *.* clears every mark",
         [&](auto& s) {
             s.pushKey(kbGrayStar);
             selectGroup(s, kbGrayMinus, nullptr);
         },
         {0, 0, 0, 0, 0}},
        {"deselect group clears only the matching marks",
         [&](auto& s) {
             s.pushKey(kbGrayStar);
             selectGroup(s, kbGrayMinus, "*.COM");
         },
         {0, 0, 1, 1, 1}},
        {"Esc in the mask box changes nothing",
         [](auto& s) {
             s.pushKey(kbSpace);
             s.pushKey(kbGrayPlus);
             s.pushKey(kbEsc);
         },
         {1, 0, 0, 0, 0}},
        {"the main keyboard's + - * as the keypad's",
         [&](auto& s) {
             selectGroup(s, keyCodeOfChar('+'), "*.COM");
             s.pushKey(keyCodeOfChar('*'));
             selectGroup(s, keyCodeOfChar('-'), "NOTES");
         },
         {0, 0, 1, 0, 1}},
        {"the Directory menu's items do the same",
         [](auto& s) {
             s.pushEvent(TEvent::command(cmMarkFile));
             s.pushEvent(TEvent::command(cmChangeMark));
         },
         {0, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        startOn(adosImage());
        c.script(*screen);
        runScript();
        EXPECT_EQ(marks(), c.marks) << c.name;
        bool any = false;
        for (int m : c.marks) any = any || m != 0;
        EXPECT_EQ(app->AnyMarked() != 0, any) << c.name;
        app.reset();
    }
}

// The masks typed before are in the mask box's history, newest first.
TEST_F(DirOpsTest, TheMaskBoxOffersTheMasksTypedBefore) {
    startOn(adosImage());
    std::string offered;
    for (const char* mask : {"*.COM", "NOTES"}) {
        screen->pushKey(kbGrayPlus);
        screen->pushText(mask);
        screen->pushKey(kbEnter);
    }
    screen->pushKey(kbGrayMinus);
    screen->pushKey(kbDown);  // the line's history list, the line's own *.* first
    screen->pushCall([&] { offered = screen->dump(); });
    screen->pushKey(kbDown);
    screen->pushKey(kbDown);
    screen->pushKey(kbEnter);  // the oldest one, *.COM, into the line
    screen->pushKey(kbEnter);  // deselects the COM files
    runScript();
    const std::size_t notes = offered.find("NOTES");
    const std::size_t com = offered.find("*.COM");
    ASSERT_NE(notes, std::string::npos) << offered;
    ASSERT_NE(com, std::string::npos) << offered;
    EXPECT_LT(notes, com) << "the newest first";
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 1, 0}));
}

// F5 with the directory window open brings it to the front with the keys.
TEST_F(DirOpsTest, F5BringsTheOpenDirectoryWindowForward) {
    startOn(adosImage());
    ASSERT_NE(app->SectWin, nullptr);
    app->SectWin->select();
    ASSERT_EQ(TProgram::deskTop->current, static_cast<TView*>(app->SectWin));
    screen->pushKey(kbF5);
    runScript();
    EXPECT_EQ(TProgram::deskTop->current, static_cast<TView*>(app->DirWin));
    EXPECT_EQ(TProgram::deskTop->first(), static_cast<TView*>(app->DirWin));
    EXPECT_EQ(dirWindows().size(), 1u);
}

TEST_F(DirOpsTest, AMarkShowsInItsRowAndIsDrawnAtOnce) {
    startOn(adosImage());
    std::string row;
    screen->pushKey(kbDown);
    screen->pushKey(kbSpace);
    screen->pushCall([&] { row = screen->text(2, firstRowY + 1, 14); });
    runScript();
    EXPECT_EQ(row, " ▶ 1│ TOOL    ") << "the ATASCII font is loaded: code 127 is its triangle";
}

TEST_F(DirOpsTest, DirectoryCommandsDoNothingWithoutTheWindow) {
    startOn(adosImage());
    message(app->DirWin, evCommand, cmClose, nullptr);
    ASSERT_EQ(app->DirWin, nullptr);
    ushort before = app->AtariDisk->GetCurSector();
    for (std::uint16_t c : {cmMarkFile, cmMarkWild, cmUnmarkWild, cmChangeMark, cmOpenFile, cmGotoFile, cmReadDir}) {
        command(c);  // a mask box would wait for keys that never come
        EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 0, 0})) << c;
        EXPECT_EQ(app->AtariDisk->GetCurSector(), before) << c;
        EXPECT_TRUE(dirWindows().empty()) << c;
    }
}

TEST_F(DirOpsTest, GotoFileReadsTheFocusedEntrysFirstSector) {
    auto img = adosImage();
    startOn(img);
    screen->pushKey(kbDown);
    screen->pushKey(kbCtrlF);
    runScript();
    const TFile* tool = app->AtariDisk->GetDir()->at(1);
    EXPECT_EQ(app->AtariDisk->GetCurSector(), tool->Start);
    const std::vector<std::uint8_t> first(img.sector(tool->Start), img.sector(tool->Start) + 128);
    const std::vector<std::uint8_t> shown(app->AtariDisk->GetSectCont(), app->AtariDisk->GetSectCont() + 128);
    EXPECT_EQ(shown, first) << "the sector buffer holds that sector";
}

// A directory sector that cannot be read leaves an empty list, and the commands
// that act on entries find none.
TEST_F(DirOpsTest, ADirectoryThatCannotBeReadShowsAnEmptyList) {
    startOn(adosImage());
    command(cmReadDir);
    ASSERT_EQ(listedNames().size(), 5u);
    AdosBuilder full(AdosBuilder::Density::Single);
    for (int i = 0; i < 12; ++i) full.addFile("F" + std::to_string(i), "DAT", patternBytes(10));
    const Bytes bytes = full.atr();
    auto dev = TMemoryDevice::FromImage(bytes.data(), bytes.size(), true);
    TMemoryDevice* medium = dev.get();
    app->closeViews(0);
    app->AtariDisk = std::make_unique<TAtariDisk>(std::move(dev), "damaged");
    ASSERT_TRUE(*app->AtariDisk);
    medium->FailRead(2);  // the second directory sector of the next listing
    command(cmShowDir);
    ASSERT_NE(app->DirWin, nullptr);
    EXPECT_TRUE(listedNames().empty());
    EXPECT_EQ(app->DirWin->GetFile(), nullptr);
    app->flushScreen();
    EXPECT_EQ(screen->text(2, firstRowY, 32), std::string(32, ' '));
    EXPECT_NE(screen->text(2, 20, 32).find("FREE SECTORS"), std::string::npos) << screen->text(2, 20, 32);
    for (std::uint16_t c : {cmMarkFile, cmChangeMark, cmOpenFile, cmGotoFile}) {
        command(c);
    }
    EXPECT_EQ(app->AnyMarked(), 0);
    // Once the sector reads again, Level up lists the whole directory.
    command(cmReadDir);
    EXPECT_EQ(listedNames().size(), 12u);
}

// Every row of these commands is carried out, cleared and followed by a redraw;
// the rows whose operations come later do nothing yet. Ins and the printout ask
// first, and are answered with Esc.
TEST_F(DirOpsTest, DispatchRowsAreClearedAndOtherCommandsPassUntouched) {
    startOn(adosImage());
    message(app->DirWin, evCommand, cmClose, nullptr);
    struct Case {
        std::uint16_t command;
        bool cleared;
    };
    // No window is open, so no view takes the framework's commands.
    const Case cases[] = {
        {cmZoom, false},    {151, false},         {cmOpenFile, true},     {cmReadDir, true},  {cmMarkFile, true},
        {cmMarkWild, true}, {cmUnmarkWild, true}, {cmChangeMark, true},   {cmGotoFile, true}, {cmPrintDir, true},
        {cmImpoFile, true}, {cmViewFile, true},   {cmViewFileCust, true}, {cmExport, true},   {cmDeleteFile, true},
        {cmNewImage, true}, {cmImpoDisk, true},   {cmConvDCM, true},      {cmShowDir, true},
    };
    for (const Case& c : cases) {
        // The image commands, Insert and the printout begin with a dialog: Esc cancels it.
        if (c.command == cmNewImage || c.command == cmImpoDisk || c.command == cmConvDCM || c.command == cmExport ||
            c.command == cmPrintDir) {
            screen->pushKey(kbEsc);
        }
        TEvent e = TEvent::command(c.command);
        app->handleEvent(e);
        EXPECT_EQ(e.what == evNothing, c.cleared) << c.command;
    }
    TEvent key = TEvent::key(kbF12);
    app->handleEvent(key);
    EXPECT_EQ(key.what, evNothing) << "an event no view wanted is cleared";
    EXPECT_EQ(dirWindows().size(), 1u) << "cmShowDir opened the window again";
}
