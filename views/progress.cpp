// The progress and busy windows and the changing text they show. Korvan runs long
// operations without turning the event loop, so every change is put on the screen
// before control returns to the caller.
#include "views/tools.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "tv/program.h"
#include "tv/screen.h"

namespace {

constexpr int minToolWidth = 25;
constexpr int toolHeight = 7;
constexpr char barFill = '\xB2';

// Shows the screen buffer now, through the program when there is one.
void showScreenNow() {
    if (TProgram::application != nullptr) {
        TProgram::application->flushScreen();
    } else {
        TScreen::flush();
    }
}

}  // namespace

TRect toolWindowRect(const TRect& bounds) {
    return TRect(bounds.a.x, bounds.a.y, std::max(bounds.b.x, minToolWidth), bounds.a.y + toolHeight);
}

// --- TChangingText --------------------------------------------------------------------

TChangingText::TChangingText(const TRect& bounds, const char* aText) : TStaticText(bounds, aText) {
    growMode = gfGrowHiX;
}

void TChangingText::ChangeText(const char* aText) {
    text = aText != nullptr ? aText : "";
    drawView();
    showScreenNow();
}

// --- TThermoScrollBar -----------------------------------------------------------------

TThermoScrollBar::TThermoScrollBar(const TRect& bounds) : TScrollBar(bounds) {
    eventMask = 0;
}

int TThermoScrollBar::filledCells(int v, int m, int width) {
    if (width <= 0) {
        return 0;
    }
    if (m <= 0) {
        // No work to measure: full once the end is reached, as the percentage.
        return v >= m ? width : 0;
    }
    std::int64_t filled = static_cast<std::int64_t>(v) * width / m;
    return static_cast<int>(std::clamp<std::int64_t>(filled, 0, width));
}

void TThermoScrollBar::draw() {
    auto color = static_cast<std::uint8_t>(getColor(1));
    int filled = filledCells(value, maxVal, size.x);
    TDrawBuffer b;
    b.moveChar(0, barFill, color, filled);
    b.moveChar(filled, ' ', color, size.x - filled);
    writeLine(0, 0, size.x, 1, b);
}

// --- TThermo --------------------------------------------------------------------------

TThermo::TThermo(const TRect& bounds, const char* aTitle, int low, int high)
    : TDialog(toolWindowRect(bounds), aTitle), highValue(high) {
    options |= ofCentered;
    const int w = size.x;
    IndicSB = new TThermoScrollBar(TRect(2, 4, std::max(w - 2, 2), 5));
    IndicSB->setParams(low, low, high, 1, 1);
    insert(IndicSB);
    Proc = new TChangingText(TRect(w / 2 - 1, 2, w / 2 + 3, 3), "  0%");
    insert(Proc);
}

int TThermo::percentOf(int value, int high) {
    if (high <= 0) {
        // Nothing to do: reaching the end is all of it.
        return value >= high ? 100 : 0;
    }
    return static_cast<int>(static_cast<std::int64_t>(value) * 100 / high);
}

void TThermo::makeProgress(int value) {
    const int percent = percentOf(value, highValue);
    const int onBar = std::clamp(value, IndicSB->minVal, IndicSB->maxVal);
    const int cells = TThermoScrollBar::filledCells(onBar, IndicSB->maxVal, IndicSB->size.x);
    if (cells == shownCells && percent == curValue) {
        return;
    }
    shownCells = cells;
    IndicSB->setValue(value);
    curValue = percent;
    std::string shown = std::to_string(curValue) + "%";
    Proc->ChangeText(shown.c_str());
}

// --- TBusyBox -------------------------------------------------------------------------

TBusyBox::TBusyBox(const TRect& bounds, const char* aTitle) : TDialog(toolWindowRect(bounds), aTitle) {
    options |= ofCentered;
    Proc = new TChangingText(TRect(2, 2, std::max(size.x - 2, 2), 3), " ");
    insert(Proc);
}

void TBusyBox::Update(const char* aText) {
    Proc->ChangeText(aText);
}
