// The pieces of Korvan's screen: the menu bar, the status line with its hints and
// the desktop.
#pragma once

#include "tv/desktop.h"
#include "tv/menus.h"
#include "tv/statusline.h"

class TCommandLine : public TStatusLine {
public:
    TCommandLine(const TRect& bounds, TStatusDef& defs);
    const char* hint(std::uint16_t aHelpCtx) override;
};

class TKvDeskTop : public TDeskTop {
public:
    explicit TKvDeskTop(const TRect& bounds);
    void handleEvent(TEvent& event) override;
};

// The bar takes the top row of r.
TMenuBar* makeKvMenuBar(TRect r);
// The status line takes the bottom row of r.
TStatusLine* makeKvStatusLine(TRect r);
// From row 1 to the fourth-last row: two rows stay free for the info line.
TDeskTop* makeKvDeskTop(TRect r);
