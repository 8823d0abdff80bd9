// An edit of the sector window that is not written yet, on the headless screen:
// the window's title marks it, and every way of leaving the sector asks "Sector
// changed. Write it ?" first: Yes writes it and goes on, No drops it and goes on,
// Cancel stays, the edit kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/kvapp.h"
#include "disk/disk.h"
#include "kvappfixture.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tv/tv.h"
#include "views/dirwin.h"
#include "views/secwin.h"
#include "views/vtocwin.h"

namespace fs = std::filesystem;
using imgbuild::Bytes;

namespace {

constexpr ushort editedSector = 5;  // the second of FIRST.DAT's sectors 4, 5, 6
constexpr std::size_t atrHeader = 16;
constexpr std::size_t sectorSize = 128;

const char* const question = "Sector changed. Write it ?";

enum class Answer { yes, no, cancel };

const char* nameOf(Answer a) {
    return a == Answer::yes ? "Yes" : a == Answer::no ? "No" : "Cancel";
}

class UnwrittenEditTest : public KvAppTestBase {
protected:
    void start() {
        app.reset();
        // A screen of its own: what a run that ended left of its script is gone.
        TScreen::done();
        screen = &TScreen::initHeadless(80, 50);
        writeSettings(7);
        imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
        b.addFile("FIRST", "DAT", imgbuild::patternBytes(300));
        imagePath = (dir / "disk.atr").string();
        kvtest::writeBytes(imagePath, b.atr());
        other = (dir / "other.atr").string();
        kvtest::writeBytes(other, b.atr());
        before = kvtest::readBytes(imagePath);
        startApp(imagePath);
        ASSERT_NE(app->SectWin, nullptr);
        ASSERT_EQ(app->AtariDisk->ReadSect(editedSector), 1);
        app->SectWin->select();
    }
    // The first byte of the edited sector in the image file.
    std::uint8_t storedByte() const {
        return kvtest::readBytes(imagePath)[atrHeader + (editedSector - 1) * sectorSize];
    }
    void answer(Answer a) {
        screen->pushCall([this] { shown.push_back(frontBox()); });
        screen->pushText(a == Answer::yes ? "y" : a == Answer::no ? "n" : "");
        if (a == Answer::cancel) screen->pushKey(kbEsc);
    }

    std::string imagePath;
    std::string other;
    Bytes before;
    std::vector<std::string> shown;
};

}  // namespace

TEST_F(UnwrittenEditTest, TheTitleMarksTheEditUntilItIsWritten) {
    start();
    std::string titled;
    screen->pushText("41");
    screen->pushCall([&] { titled = app->SectWin->title; });
    screen->pushKey(kbF2);
    screen->pushCall([] { TProgram::application->endModal(cmQuit); });
    app->run();
    EXPECT_EQ(titled, "Sector 5 : 00 (changed)");
    EXPECT_EQ(app->SectWin->title, "Sector 5 : 00");
    EXPECT_EQ(storedByte(), 0x41);
}

// Each way of leaving the sector, with each answer.
TEST_F(UnwrittenEditTest, EveryWayOfLeavingTheSectorAsksFirst) {
    struct Way {
        const char* name;
        std::function<void()> leave;  // pushes the action
        std::function<void()> goOn;   // what follows a Yes or No
        std::function<bool()> done;   // the action took place (null: Korvan ended)
    };
    auto nothing = [] {};
    auto current = [this](ushort s) { return [this, s] { return app->AtariDisk->GetCurSector() == s; }; };
    bool pathBox = false;
    const Way ways[] = {
        {"Read next (Ctrl-Right)", [this] { screen->pushKey(kbCtrlRight); }, nothing, current(6)},
        {"Read previous (Ctrl-Left)", [this] { screen->pushKey(kbCtrlLeft); }, nothing, current(4)},
        {"Trace file", [this] { screen->pushEvent(TEvent::command(cmTraceFil)); }, nothing, current(6)},
        {"Goto # (F9)", [this] { screen->pushKey(kbF9); },
         [this] {
             screen->pushText("10");
             screen->pushKey(kbEnter);
         },
         current(16)},
        {"Goto file (Ctrl-F)", [this] { screen->pushKey(kbCtrlF); }, nothing, current(4)},
        // Sector 20 is cell 20 of the VTOC map's first row: window column 24, row 1,
        // on the desktop at (30, 1), below the menu bar.
        {"a click in the VTOC map", [this] { screen->pushClick({30 + 24, 1 + 1 + 1}); }, nothing, current(20)},
        {"closing the sector window", [this] { screen->pushEvent(TEvent::command(cmClose)); }, nothing,
         [this] { return (app->presWin & wpSectWin) == 0; }},
        {"opening another disk (F4)",
         [this] {
             screen->pushKey(kbF4);
             screen->pushText(other);
             screen->pushKey(kbEnter);
         },
         nothing, [this] { return std::string(app->AtariDisk->GetImageName()) == other; }},
        {"Extract (F8), which reads other sectors", [this] { screen->pushKey(kbF8); },
         [this, &pathBox] {
             screen->pushCall([this, &pathBox] { pathBox = screen->contains("Extract from disk"); });
             screen->pushKey(kbEsc);
         },
         [&pathBox] { return pathBox; }},
        {"quitting",
         [this] {
             screen->pushEvent(TEvent::command(cmQuit));
             screen->pushKey(kbEnter);  // OK: exit
         },
         nothing, nullptr},
    };
    for (const Way& w : ways) {
        for (Answer a : {Answer::yes, Answer::no, Answer::cancel}) {
            const std::string what = std::string(w.name) + ", " + nameOf(a);
            ASSERT_NO_FATAL_FAILURE(start());
            shown.clear();
            pathBox = false;
            screen->pushText("41");
            w.leave();
            answer(a);
            if (a != Answer::cancel) w.goOn();
            bool ended = true;
            screen->pushCall([&ended] {
                ended = false;
                TProgram::application->endModal(cmQuit);
            });
            app->run();
            EXPECT_EQ(shown, std::vector<std::string>{question}) << what;
            EXPECT_EQ(storedByte(), a == Answer::yes ? 0x41 : before[atrHeader + (editedSector - 1) * sectorSize])
                << what;
            if (!w.done) {
                EXPECT_EQ(ended, a != Answer::cancel) << what << ": Korvan ends unless Cancel";
            } else {
                EXPECT_EQ(w.done(), a != Answer::cancel) << what;
            }
            if (a == Answer::cancel) {
                ASSERT_NE(app->SectWin, nullptr) << what;
                EXPECT_TRUE(app->SectWin->unwritten) << what << ": the edit stays";
                EXPECT_EQ(app->AtariDisk->GetCurSector(), editedSector) << what;
                EXPECT_EQ(app->AtariDisk->GetSectByte(0), 0x41) << what;
            }
        }
    }
}

// Nothing is asked where nothing is lost: without an edit, after a write, and
// for a command that reads no other sector.
TEST_F(UnwrittenEditTest, NothingIsAskedWithoutAnEditThatIsNotWritten) {
    start();
    screen->pushKey(kbCtrlRight);  // no edit
    screen->pushText("41");
    screen->pushKey(kbF2);
    screen->pushKey(kbCtrlLeft);  // written
    screen->pushText("42");
    screen->pushKey(kbRight);  // a cursor move reads no sector
    screen->pushCall([this] { shown.push_back(frontBox()); });
    screen->pushCall([] { TProgram::application->endModal(cmQuit); });
    app->run();
    EXPECT_EQ(shown, std::vector<std::string>{"(no box)"});
    EXPECT_EQ(app->AtariDisk->GetCurSector(), editedSector);
    EXPECT_TRUE(app->SectWin->unwritten);
}
