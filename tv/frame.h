// TFrame: the border of a window with its title, number and icons; dragging the
// title row moves the window, dragging the lower right corner resizes it.
#pragma once

#include "view.h"

class TFrame : public TView {
public:
    explicit TFrame(const TRect& bounds);

    void draw() override;
    TPalette& getPalette() const override;
    void handleEvent(TEvent& event) override;
    void setState(std::uint16_t aState, bool enable) override;

    // Border characters chosen by which sides a cell joins: index = up 1 + right 2 +
    // down 4 + left 8, plus 16 for the active (double) look. 32 bytes and a 0.
    static char frameChars[33];
    // Icons as ~hotkey~ texts: the part between tildes gets the icon colour.
    static const char* closeIcon;
    static const char* zoomIcon;
    static const char* unZoomIcon;

private:
    void dragWindow(TEvent& event, std::uint8_t mode);
    bool onCloseIcon(TPoint local) const;
    bool onZoomIcon(TPoint local) const;
};
