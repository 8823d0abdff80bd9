// Korvan's windows and dialogs on screens of every size from 80x24 up: where each
// opens, that each lies inside the desktop with its controls inside itself, that
// the focused window is the one in front, and how the windows follow a resize.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/kvapp.h"
#include "app/placement.h"
#include "disk/disk.h"
#include "disk/memdev.h"
#include "kvappfixture.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tv/tv.h"
#include "views/dirwin.h"
#include "views/fileview.h"
#include "views/secwin.h"
#include "views/vtocwin.h"

namespace fs = std::filesystem;
using imgbuild::Bytes;

namespace {

std::string str(const TRect& r) {
    std::ostringstream s;
    s << "(" << r.a.x << "," << r.a.y << ")-(" << r.b.x << "," << r.b.y << ")";
    return s.str();
}

bool inside(const TRect& inner, const TRect& outer) {
    TRect r = inner;
    r.intersect(outer);
    return r == inner;
}

const TPoint screenSizes[] = {{80, 24}, {100, 30}, {132, 43}, {80, 50}, {200, 60}};

struct Disk {
    const char* name;
    Bytes image;
    TDiskShape shape;
};

// The shape of the windows of the disk that the image holds, as its volume gives it.
TDiskShape shapeOf(const Bytes& atr) {
    TAtariDisk disk(TMemoryDevice::FromImage(atr.data(), atr.size(), true), "shape");
    return diskShapeOf(&disk);
}

std::vector<Disk> disks() {
    imgbuild::AdosBuilder sd(imgbuild::AdosBuilder::Density::Single);
    sd.addFile("FIRST", "DAT", imgbuild::patternBytes(300));
    imgbuild::AdosBuilder dd(imgbuild::AdosBuilder::Density::Double);
    dd.addFile("FIRST", "DAT", imgbuild::patternBytes(300));
    imgbuild::SpartaBuilder sp(256, 720);
    sp.addFile(imgbuild::SpartaBuilder::mainDir, "FIRST", "DAT", imgbuild::patternBytes(300));
    const Bytes sdImage = sd.atr();
    const Bytes ddImage = dd.atr();
    const Bytes spImage = sp.build().atr();
    return {{"Atari DOS 2.x, 128-byte sectors", sdImage, shapeOf(sdImage)},
            {"Atari DOS 2.x, 256-byte sectors", ddImage, shapeOf(ddImage)},
            {"SpartaDOS, 256-byte sectors", spImage, shapeOf(spImage)}};
}

}  // namespace

// The table itself: on the design's desktop the design's rectangles, on any
// other each window inside the desktop.
TEST(WindowPlaces, TheDesignsAt80x50AndInsideTheDesktopAtEverySize) {
    const std::vector<Disk> all = disks();
    const TDiskShape& ados128 = all[0].shape;
    const TDiskShape& ados256 = all[1].shape;
    const TDiskShape& sparta = all[2].shape;
    struct Design {
        TKvWindow w;
        TDiskShape disk;
        TRect bounds;
    };
    const Design design[] = {
        {TKvWindow::directory, ados128, TRect(1, 1, 35, 21)},
        {TKvWindow::directory, sparta, TRect(1, 1, 57, 21)},
        {TKvWindow::vtoc, ados128, TRect(30, 1, 80, 21)},
        {TKvWindow::sector, ados128, TRect(7, 23, 73, 33)},
        {TKvWindow::sector, ados256, TRect(7, 23, 73, 41)},
        {TKvWindow::viewer, ados128, TRect(1, 1, 43, 27)},
    };
    for (const Design& d : design) {
        EXPECT_EQ(str(windowBounds(d.w, designDesktop, d.disk)), str(d.bounds));
    }
    const TKvWindow kinds[] = {TKvWindow::directory, TKvWindow::vtoc, TKvWindow::sector, TKvWindow::viewer};
    for (int cols = 60; cols <= 220; cols += 4) {
        for (int rows = 16; rows <= 70; ++rows) {
            const TPoint desk{cols, rows - 4};
            const TRect whole(0, 0, desk.x, desk.y);
            for (TKvWindow w : kinds) {
                for (const Disk& d : all) {
                    const TRect r = windowBounds(w, desk, d.shape);
                    ASSERT_TRUE(inside(r, whole)) << cols << "x" << rows << ": " << str(r);
                    ASSERT_FALSE(r.empty()) << cols << "x" << rows;
                }
            }
        }
    }
}

namespace {

// Korvan on a screen of the size, with every window the disk has and, in its
// program directory, a template and a converter for the choosers.
class PlacementTest : public KvAppTestBase {
protected:
    PlacementTest() : KvAppTestBase(true) {}

    void startAt(TPoint size, const Disk& disk) {
        app.reset();
        TScreen::done();
        screen = &TScreen::initHeadless(size.x, size.y);
        writeSettings(7, "[Ogolne]\nViewer=\n");
        fs::create_directories(dir / "TEMPLATE");
        kvtest::writeBytes((dir / "TEMPLATE" / "EMPTY.ATR").string(), disk.image);
        const std::string image = (dir / "disk.atr").string();
        kvtest::writeBytes(image, disk.image);
        startApp(image);
        ASSERT_TRUE(app->DiskOpened);
        what = std::string(disk.name) + " at " + std::to_string(size.x) + "x" + std::to_string(size.y);
    }

    // The window or dialog in front: inside the desktop, and each of its views
    // inside it (the buttons of a dialog on the screen).
    void expectFrontWhole(const std::string& name) const {
        TView* v = TProgram::deskTop->current;
        ASSERT_NE(v, nullptr) << what << ": " << name;
        EXPECT_EQ(TProgram::deskTop->first(), v) << what << ": " << name << " is in front";
        EXPECT_TRUE(inside(v->getBounds(), TProgram::deskTop->getExtent()))
            << what << ": " << name << " " << str(v->getBounds());
        if (auto* g = dynamic_cast<TGroup*>(v)) {
            for (TView* sub : g->subviews()) {
                if ((sub->state & sfVisible) == 0) continue;
                EXPECT_TRUE(inside(sub->getBounds(), g->getExtent()))
                    << what << ": " << name << ": a view at " << str(sub->getBounds()) << " of " << str(g->getExtent());
            }
        }
    }
    // Runs the command; check(name) when its first box waits, then the keys.
    void inBox(std::uint16_t command, const std::vector<std::pair<std::string, ushort>>& boxes) {
        screen->pushEvent(TEvent::command(command));
        for (const auto& [name, key] : boxes) {
            const std::string n = name;
            screen->pushCall([this, n] { expectFrontWhole(n); });
            screen->pushKey(key);
        }
        screen->pushCall([] { TProgram::application->endModal(cmQuit); });
        app->run();
    }

    std::string what;
};

}  // namespace

// After a disk opens every window lies inside the desktop and the directory
// window, which has the keys, is in front. On the design's screen they stand
// where the design puts them.
TEST_F(PlacementTest, TheDiskWindowsOpenInsideTheDesktopWithTheDirectoryInFront) {
    for (TPoint size : screenSizes) {
        for (const Disk& d : disks()) {
            ASSERT_NO_FATAL_FAILURE(startAt(size, d));
            const TPoint desk = TProgram::deskTop->size;
            ASSERT_TRUE(app->DirWin != nullptr && app->SectWin != nullptr) << what;
            EXPECT_EQ(TProgram::deskTop->current, app->DirWin) << what;
            EXPECT_EQ(TProgram::deskTop->first(), app->DirWin) << what;
            std::vector<std::pair<TView*, TKvWindow>> open = {{app->DirWin, TKvWindow::directory},
                                                               {app->SectWin, TKvWindow::sector}};
            if (d.shape.sectorMap) open.push_back({app->VTOCWin, TKvWindow::vtoc});
            for (const auto& [w, kind] : open) {
                ASSERT_NE(w, nullptr) << what;
                EXPECT_TRUE(inside(w->getBounds(), TProgram::deskTop->getExtent())) << what << ": " << str(w->getBounds());
                EXPECT_EQ(str(w->getBounds()), str(windowBounds(kind, desk, d.shape))) << what;
            }
            // The sector window shows its cursor's row, however few rows fit.
            EXPECT_LE(app->SectWin->firstRow(), app->SectWin->AsciiBox->cursor.y) << what;
            EXPECT_LT(app->SectWin->AsciiBox->cursor.y, app->SectWin->firstRow() + app->SectWin->size.y - 2) << what;
        }
    }
}

TEST_F(PlacementTest, EveryDialogAndChooserOpensWholeOnTheDesktop) {
    const Disk d = disks()[0];
    for (TPoint size : screenSizes) {
        ASSERT_NO_FATAL_FAILURE(startAt(size, d));
        inBox(cmOptions, {{"the options", kbEsc}});
        inBox(cmImpoFile, {{"the output path", kbEnter}, {"the converter chooser", kbEsc}});
        inBox(cmNewImage, {{"the new image choice", kbEnter}, {"the template chooser", kbEsc}});
        inBox(cmReadSect, {{"Goto sector", kbEsc}});
        inBox(cmMarkWild, {{"the mask", kbEsc}});
        inBox(cmInitImage, {{"the file dialog", kbEsc}});
        inBox(cmQuit, {{"the question before quitting", kbEsc}});
        inBox(cmViewFile, {{"the converter chooser of View", kbEnter}, {"the viewer", kbEsc}});
    }
}

// The Extract dialog on a screen narrower than it: its buttons still show.
TEST_F(PlacementTest, AtSixtyBySixteenTheExtractDialogsButtonsShow) {
    ASSERT_NO_FATAL_FAILURE(startAt({60, 20}, disks()[0]));
    std::string shown;
    screen->pushEvent(TEvent::command(cmImpoFile));
    screen->pushCall([&] {
        expectFrontWhole("the output path");
        shown = screen->dump();
    });
    screen->pushKey(kbEsc);
    screen->pushCall([] { TProgram::application->endModal(cmQuit); });
    app->run();
    EXPECT_NE(shown.find("Browse"), std::string::npos) << shown;
    EXPECT_NE(shown.find("OK"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Cancel"), std::string::npos) << shown;
}

// Started small, then given the size asked for: the windows go to their places
// for the new size. One the user has moved keeps its place, on the desktop.
TEST_F(PlacementTest, AResizeTakesTheWindowsToTheirPlacesAndKeepsAMovedOneOnTheDesktop) {
    const Disk d = disks()[1];
    ASSERT_NO_FATAL_FAILURE(startAt({80, 24}, d));
    app->VTOCWin->moveTo(20, 0);
    screen->pushCall([this] { screen->resizeTo(80, 50); });
    screen->pushKey(kbNoKey);
    screen->pushCall([this, &d] {
        const TPoint desk = TProgram::deskTop->size;
        EXPECT_EQ(str(app->DirWin->getBounds()), str(windowBounds(TKvWindow::directory, desk, d.shape)));
        EXPECT_EQ(str(app->SectWin->getBounds()), str(TRect(7, 23, 73, 41)));
        EXPECT_EQ(app->VTOCWin->origin.x, 20) << "a moved window stays where it was put";
        EXPECT_TRUE(inside(app->VTOCWin->getBounds(), TProgram::deskTop->getExtent()));
    });
    screen->pushCall([this] { screen->resizeTo(80, 18); });
    screen->pushKey(kbNoKey);
    screen->pushCall([this] {
        for (TView* w : {static_cast<TView*>(app->DirWin), static_cast<TView*>(app->VTOCWin),
                         static_cast<TView*>(app->SectWin)}) {
            EXPECT_TRUE(inside(w->getBounds(), TProgram::deskTop->getExtent())) << str(w->getBounds());
        }
        EXPECT_EQ(app->SectWin->size.y, 14) << "the sector window is cut to the desktop and scrolls";
    });
    screen->pushCall([] { TProgram::application->endModal(cmQuit); });
    app->run();
}
