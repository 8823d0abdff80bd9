// TScroller: a view onto a larger area whose position follows a horizontal and a
// vertical scroll bar (either may be absent).
#pragma once

#include "view.h"

class TScrollBar;

class TScroller : public TView {
public:
    TScroller(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar);

    void changeBounds(const TRect& bounds) override;
    TPalette& getPalette() const override;
    // The wheel moves the view through its bars: up and down the vertical one,
    // left and right the horizontal one.
    void handleEvent(TEvent& event) override;
    // Takes the bars' values as the new delta and redraws when it changed.
    virtual void scrollDraw();
    void scrollTo(int x, int y);
    // The size of the whole area; the bars' ranges follow it and the view's size.
    void setLimit(int x, int y);
    void setState(std::uint16_t aState, bool enable) override;
    void shutDown() override;

    TPoint delta{0, 0};
    TPoint limit{0, 0};
    TScrollBar* hScrollBar;
    TScrollBar* vScrollBar;

protected:
    // While drawLock is non-zero a redraw is only noted in drawFlag.
    int drawLock = 0;
    bool drawFlag = false;
    void checkDraw();

private:
    void showSBar(TScrollBar* bar);
};
