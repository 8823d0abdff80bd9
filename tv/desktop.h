// The desktop: the area between the menu bar and the status line that holds the
// windows, over a patterned background.
#pragma once

#include "group.h"

class TBackground : public TView {
public:
    TBackground(const TRect& bounds, char aPattern);
    void draw() override;
    TPalette& getPalette() const override;
    char pattern;
};

class TDeskTop : public TGroup {
public:
    explicit TDeskTop(const TRect& bounds, TBackground* (*cBackground)(TRect) = &TDeskTop::initBackground);
    void handleEvent(TEvent& event) override;
    static TBackground* initBackground(TRect r);

    TBackground* background = nullptr;
    static char defaultBkgrnd;
};
