// The info line's rows on the headless screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(InfoLine, UpdateTellsWhetherARowChanged) {
    HeadlessScreen hs(20, 25);
    TTestApp app;
    auto* info = new TInfoLine(TRect(0, 21, 20, 23));
    app.insert(info);
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool changed;
    };
    // One after another on the same line.
    const Case cases[] = {
        {"new texts", {"first", "second"}, true},
        {"the same texts", {"first", "second"}, false},
        {"the second row only", {"first", "other"}, true},
        {"a row without a string becomes empty", {"first"}, true},
        {"an empty row given as such", {"first", ""}, false},
        {"strings beyond the rows play no part", {"first", "", "third"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(info->Update(c.rows), c.changed) << c.name;
    }
    EXPECT_FALSE(info->Update("first", nullptr)) << "a null row is empty";
    EXPECT_TRUE(info->Update(nullptr, nullptr));
    EXPECT_EQ(info->row(0), "");
}
