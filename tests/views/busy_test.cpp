// The disk layer's busy windows show as a TBusyBox on the desktop once the
// toolkit's boxes are installed.
#include <gtest/gtest.h>

#include <string>

#include "tests/tv/testapp.h"
#include "views/tools.h"

namespace {

// The 35 by 7 box centred on the 80 by 23 desktop, which starts on row 1.
constexpr int winX = 22;
constexpr int winY = 9;

struct BusySeamTest : ::testing::Test {
    BusySeamTest() { installMessageBoxes(); }
    ~BusySeamTest() override {
        setMessageHandler(nullptr);
        setBusyHandler({});
    }
    HeadlessScreen hs;
    THeadlessBackend& screen = hs.screen;
    TTestApp app;
};

}  // namespace

TEST_F(BusySeamTest, ABusyWindowOpensChangesItsLineAndCloses) {
    TProgram::deskTop->drawView();
    TProgram::application->flushScreen();
    std::string background = screen.text(winX, winY, 35);
    {
        TBusyWindow busy(TRect(0, 0, 35, 5), "Please wait");
        EXPECT_EQ(screen.text(winX, winY, 35), "╔═[■]══════ Please wait ══════════╗");
        int flushes = screen.flushCount;
        busy.Update("Copying : README.TXT");
        EXPECT_GT(screen.flushCount, flushes) << "shown before the work goes on";
        EXPECT_EQ(screen.text(winX + 2, winY + 2, 31), "Copying : README.TXT           ");
    }
    EXPECT_EQ(screen.text(winX, winY, 35), background) << "the box is gone with the window";
}
