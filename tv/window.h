// TWindow: a framed group that can be moved, resized, zoomed, numbered and closed.
#pragma once

#include <string>

#include "group.h"

class TFrame;
class TScrollBar;

enum : std::uint8_t {
    wfMove = 0x01,
    wfGrow = 0x02,
    wfClose = 0x04,
    wfZoom = 0x08,
};

enum : short {
    wpBlueWindow = 0,
    wpCyanWindow = 1,
    wpGrayWindow = 2,
};

constexpr short wnNoNumber = 0;

class TWindow : public TGroup {
public:
    TWindow(const TRect& bounds, const char* aTitle, short aNumber);
    ~TWindow() override;

    // A window that grows with its owner follows its grow mode; one that does not
    // (a dialog) keeps its size. Either is then moved to lie inside its owner as far
    // as its size allows, and goes back to where it stood once there is room again.
    void calcBounds(TRect& bounds, TPoint delta) override;
    virtual void close();
    // Run modally: the window first moves to lie inside its owner as far as its
    // size allows.
    std::uint16_t execute() override;
    TPalette& getPalette() const override;
    virtual const char* getTitle(short maxSize);
    void handleEvent(TEvent& event) override;
    void setState(std::uint16_t aState, bool enable) override;
    void sizeLimits(TPoint& min, TPoint& max) override;
    virtual void zoom();
    // A scroll bar along the right (sbVertical) or bottom (sbHorizontal) frame side.
    TScrollBar* standardScrollBar(std::uint16_t aOptions);

    static TFrame* initFrame(TRect r);

    std::uint8_t flags = wfMove | wfGrow | wfClose | wfZoom;
    TRect zoomRect;
    short number;
    short palette = wpBlueWindow;
    TFrame* frame = nullptr;
    std::string title;

    static TPoint minWinSize;
};
