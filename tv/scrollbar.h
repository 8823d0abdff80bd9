// TScrollBar: a vertical or horizontal bar with two arrows, a page area and an
// indicator that shows a value between minVal and maxVal.
#pragma once

#include "view.h"

// Options of TWindow::standardScrollBar.
enum : std::uint16_t {
    sbHorizontal = 0x0000,
    sbVertical = 0x0001,
    sbHandleKeyboard = 0x0002,
};

// Parts of a scroll bar, as scrollStep receives them. Bit 0 set: towards maxVal;
// bit 1 set: a page step; bit 2 set: the vertical form.
enum : int {
    sbLeftArrow = 0,
    sbRightArrow = 1,
    sbPageLeft = 2,
    sbPageRight = 3,
    sbUpArrow = 4,
    sbDownArrow = 5,
    sbPageUp = 6,
    sbPageDown = 7,
    sbIndicator = 8,
};

// Characters of a bar: arrow towards minVal, arrow towards maxVal, page area,
// indicator, page area of a bar without range.
using TScrollChars = char[5];

class TScrollBar : public TView {
public:
    // Vertical when the bounds are one column wide, else horizontal.
    explicit TScrollBar(const TRect& bounds);

    void draw() override;
    TPalette& getPalette() const override;
    void handleEvent(TEvent& event) override;
    // Called after the value changed: tells the owner (cmScrollBarChanged).
    virtual void scrollDraw();
    // The change of value that clicking or keying part gives.
    virtual int scrollStep(int part);
    void setParams(int aValue, int aMin, int aMax, int aPgStep, int aArStep);
    void setRange(int aMin, int aMax);
    void setStep(int aPgStep, int aArStep);
    void setValue(int aValue);
    // One notch of the mouse wheel: up and left move towards minVal, down and right
    // towards maxVal, a vertical bar taking only up and down, a horizontal one only
    // left and right. False when the bar does not take the direction.
    bool wheelScroll(uchar direction);
    // How far one notch moves: three arrow steps, or a single one where a step is
    // larger than a line (a column of a list), never more than a page.
    int wheelStep() const;

    bool vertical() const { return size.x == 1; }

    int value = 0;
    int minVal = 0;
    int maxVal = 0;
    int pgStep = 1;
    int arStep = 1;

    static TScrollChars vChars;
    static TScrollChars hChars;

protected:
    void drawPos(int pos);
    // Cell of the indicator along the bar (1 .. length - 2).
    int getPos() const;
    // Length of the bar in cells (at least 3).
    int getSize() const;

private:
    int partAt(TPoint local) const;
    int valueAt(int pos) const;
    void clickArrowOrPage(TEvent& event, int part);
    void dragIndicator(TEvent& event);
    bool handleKey(ushort keyCode);
};
