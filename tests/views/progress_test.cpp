// The progress and busy windows show every change on the screen at once, without
// the event loop turning, and the progress window only what changes its picture;
// the program's radio buttons.
#include <gtest/gtest.h>

#include <string>

#include "tests/tv/testapp.h"
#include "views/tools.h"

namespace {

// A 35 by 7 window centred on the 80 by 23 desktop (which starts on row 1) lies at
// column 22, screen row 9.
constexpr int winX = 22;
// (23 - 7) / 2 = 8 rows down the desktop, which itself starts on row 1. Across, (80 - 35) / 2 =
// 22.5 is cut to 22.
constexpr int winY = 9;
// The percentage: columns 16-19 of row 2; the bar: columns 2-32 of row 4.
constexpr int procX = winX + 16;
constexpr int procY = winY + 2;
constexpr int barX = winX + 2;
constexpr int barY = winY + 4;
constexpr int barWidth = 31;

// Counts cells and not bytes, since "▓" takes three bytes in UTF-8. A count of barWidth or more
// gives a full bar, 0 or less a blank one.
std::string bar(int filled) {
    std::string s;
    for (int i = 0; i < barWidth; ++i) s += i < filled ? "▓" : " ";
    return s;
}

// The application is declared after the screen, so it is destroyed first.
struct ProgressTest : ::testing::Test {
    HeadlessScreen hs;
    THeadlessBackend& screen = hs.screen;
    TTestApp app;
};

}  // namespace

TEST_F(ProgressTest, PercentageAndBarFollowEachValue) {
    struct Case {
        const char* name;
        int low;
        int high;
        int value;
        // Four characters, padded with blanks, so that digits left from a longer percentage would
        // show up as a difference.
        const char* percent;
        int filled;
    };
    // Both figures are cut, not rounded, and low plays no part in them: 360 * 100 / 720 = 50 and
    // 360 * 31 / 720 = 15.5, so 15 cells. 40000 of 65535 gives 61 and 18. For 800 of 720 the
    // percentage goes on to 111 while the bar stops at 31 cells. An upper value of 0 and the
    // negative range are set apart, as the formula would divide by zero or give 300 for -3 of -1.
    const Case cases[] = {
        {"the first value of a long range shows 0", 1, 720, 1, "0%  ", 0},
        {"half way: value * 100 / high", 1, 720, 360, "50% ", 15},
        {"the upper value: 100 and a full bar", 1, 720, 720, "100%", barWidth},
        {"above the upper value the bar stays full", 1, 720, 800, "111%", barWidth},
        {"a product beyond 16 bits", 1, 65535, 40000, "61% ", 18},
        {"the largest sector count", 1, 65535, 65535, "100%", barWidth},
        {"an upper value of 0 divides by nothing", 0, 0, 0, "100%", barWidth},
        {"a negative range short of its end", -5, -1, -3, "0%  ", 0},
    };
    for (const Case& c : cases) {
        auto* t = new TThermo(TRect(0, 0, 35, 7), "Copying", c.low, c.high);
        TProgram::deskTop->insert(t);
        // Counting flushes shows that makeProgress itself sends the picture out; no event loop
        // runs here to do it later.
        int flushes = screen.flushCount;
        t->makeProgress(c.value);
        EXPECT_GT(screen.flushCount, flushes) << c.name << ": shown before makeProgress returns";
        EXPECT_EQ(screen.text(procX, procY, 4), c.percent) << c.name;
        EXPECT_EQ(screen.text(barX, barY, barWidth), bar(c.filled)) << c.name;
        // Removes the window, so that the next case's window is not drawn among older ones.
        TObject::destroy(t);
    }
}

TEST_F(ProgressTest, AValueIsDrawnOnlyWhenItChangesThePercentageOrTheBar) {
    auto* t = new TThermo(TRect(0, 0, 35, 7), "Copying", 1, 720);
    TProgram::deskTop->insert(t);
    struct Step {
        const char* name;
        int value;
        bool drawn;
        const char* percent;
        int filled;
    };
    // 720 values on 31 cells: a cell fills every 23.2 values, a percent every 7.2.
    const Step steps[] = {
        {"the first value, though the window shows it already", 1, true, "0%  ", 0},
        {"the same value again", 1, false, "0%  ", 0},
        {"another value that shows the same", 2, false, "0%  ", 0},
        {"the percentage changes", 8, true, "1%  ", 0},
        {"the percentage changes, the bar not", 22, true, "3%  ", 0},
        {"neither changes", 23, false, "3%  ", 0},
        {"the bar alone changes", 24, true, "3%  ", 1},
        {"back to a smaller value", 8, true, "1%  ", 0},
        {"the upper value", 720, true, "100%", barWidth},
        {"beyond it: the percentage grows, the bar is full", 800, true, "111%", barWidth},
        {"beyond it, showing the same", 801, false, "111%", barWidth},
    };
    for (const Step& s : steps) {
        int flushes = screen.flushCount;
        t->makeProgress(s.value);
        // The picture alone could not tell a skipped drawing from a repeated one, as both leave
        // the same text; the flush count can.
        EXPECT_EQ(screen.flushCount > flushes, s.drawn) << s.name;
        EXPECT_EQ(screen.text(procX, procY, 4), s.percent) << s.name;
        EXPECT_EQ(screen.text(barX, barY, barWidth), bar(s.filled)) << s.name;
    }
    TObject::destroy(t);
}

TEST_F(ProgressTest, ThermoWindowAsInserted) {
    auto* t = new TThermo(TRect(0, 0, 35, 7), "Copying", 1, 720);
    TProgram::deskTop->insert(t);
    // Nothing has called makeProgress yet, so the flush is done here. The window already shows 0%
    // before its first value.
    TProgram::application->flushScreen();
    EXPECT_EQ(screen.region(winX, winY, winX + 35, winY + 7),
              "╔═[■]════════ Copying ════════════╗\n"
              "║                                 ║\n"
              "║                 0%              ║\n"
              "║                                 ║\n"
              "║ " + bar(0) + " ║\n"
              "║                                 ║\n"
              "╚═════════════════════════════════╝");
    t->makeProgress(720);
    // Filled and blank cells share the bar's colour.
    EXPECT_EQ(screen.attrAt(barX, barY), t->IndicSB->mapColor(1));
    // Half way fills 15 of the 31 cells, which makes the last cell, checked next, a blank one.
    t->makeProgress(360);
    EXPECT_EQ(screen.attrAt(barX + barWidth - 1, barY), t->IndicSB->mapColor(1));
    TObject::destroy(t);
}

TEST_F(ProgressTest, WindowRectangleKeepsItsMinimumSize) {
    struct Case {
        TRect bounds;
        TPoint size;
    };
    // The width grows to at least 25 and larger ones are kept. The height comes out as 7 in every
    // case, even from bounds 25 rows tall.
    const Case cases[] = {
        {TRect(0, 0, 35, 7), {35, 7}},
        {TRect(0, 0, 10, 3), {25, 7}},
        {TRect(0, 5, 60, 30), {60, 7}},
    };
    for (const Case& c : cases) {
        // Built on the stack and not inserted: the size is settled by the constructor alone.
        TThermo t(c.bounds, "t", 0, 10);
        TBusyBox b(c.bounds, "b");
        EXPECT_EQ(t.size.x, c.size.x);
        EXPECT_EQ(t.size.y, c.size.y);
        EXPECT_EQ(b.size.x, c.size.x);
        EXPECT_EQ(b.size.y, c.size.y);
    }
}

TEST_F(ProgressTest, DegenerateBoundsNeverCrash) {
    // The right edge left of the left one: the window has no room inside.
    auto* t = new TThermo(TRect(40, 0, 10, 7), "t", 1, 100);
    auto* b = new TBusyBox(TRect(40, 0, 10, 7), "b");
    TProgram::deskTop->insert(t);
    TProgram::deskTop->insert(b);
    // There is nothing to compare: the test passes if drawing, updating and destroying the windows
    // all return.
    t->makeProgress(50);
    b->Update("Copying : DOS.SYS");
    TObject::destroy(b);
    TObject::destroy(t);
}

TEST_F(ProgressTest, BusyBoxShowsEachUpdateAtOnce) {
    auto* b = new TBusyBox(TRect(0, 0, 35, 7), "Please wait");
    TProgram::deskTop->insert(b);
    // The last text is shorter than the one before it, so letters left over from "Reading
    // AUTORUN.SYS" would be seen.
    const char* texts[] = {"Copying : DOS.SYS", "Reading AUTORUN.SYS", "Copying : X"};
    for (const char* text : texts) {
        int flushes = screen.flushCount;
        b->Update(text);
        EXPECT_GT(screen.flushCount, flushes) << text;
        std::string line = screen.text(winX + 2, winY + 2, 31);
        // The rest of the 31 columns must be blank. The texts have to be ASCII and no longer than
        // 31 characters for this count to hold.
        EXPECT_EQ(line, std::string(text) + std::string(31 - std::string(text).size(), ' '));
    }
    EXPECT_EQ(screen.text(winX, winY, 35), "╔═[■]══════ Please wait ══════════╗");
    TObject::destroy(b);
}

TEST_F(ProgressTest, KvRadioButtonsMarkThePressedItem) {
    auto* d = new TDialog(TRect(0, 0, 30, 6), "Density");
    auto* r = new TKvRadioButtons(TRect(2, 2, 28, 4), new TSItem("~S~ingle", new TSItem("~D~ouble", nullptr)));
    d->insert(r);
    // Gives the radio buttons the focus, so that the plain letter below reaches them.
    d->selectNext(false);
    std::string before;
    std::string after;
    // The dialog lies at desktop (0, 0), screen row 1: the items on rows 3 and 4.
    screen.pushCall([&] { before = screen.region(2, 3, 13, 5); });
    // The letter marked by the tildes in "~D~ouble" presses that item without Alt.
    screen.pushKey(keyCodeOfChar('d'));
    screen.pushCall([&] { after = screen.region(2, 3, 13, 5); });
    screen.pushKey(kbEsc);
    // Plays the queued script until Esc ends the dialog. The dialog itself survives, so r may
    // still be read until the destroy below.
    TProgram::deskTop->execView(d);
    EXPECT_EQ(before, " <¶> Single\n < > Double");
    EXPECT_EQ(after, " < > Single\n <¶> Double");
    EXPECT_EQ(r->value, 1);
    TObject::destroy(d);
}
