// The info line's rows on the headless screen.
#include <gtest/gtest.h>

#include "tests/tv/testapp.h"
#include "views/infoline.h"

TEST(InfoLine, RowsShowPathsAsTheirCharactersCutAtTheRightEdge) {
    HeadlessScreen hs(20, 25);
    TTestApp app;
    auto* info = new TInfoLine(TRect(0, 21, 20, 23));
    app.insert(info);
    info->Update("Plik /dyski/żółw.atr", "x日本語日本語日本語日本語");
    info->drawView();
    TScreen::flush();
    // The second row fits nine double-width characters; the tenth would need the
    // cell after the last.
    EXPECT_EQ(hs.screen.region(0, 21, 20, 23), "Plik /dyski/żółw.atr\nx日本語日本語日本語 ");
}
