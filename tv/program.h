// TProgram and TApplication: the whole screen, its menu bar, desktop and status
// line, the event queue and the application's modal loop.
#pragma once

#include <deque>

#include "group.h"

class TDeskTop;
class TMenuBar;
class TStatusLine;
class TWindow;
class TDialog;

class TProgram : public TGroup {
public:
    using StatusLineFactory = TStatusLine* (*)(TRect);
    using MenuBarFactory = TMenuBar* (*)(TRect);
    using DeskTopFactory = TDeskTop* (*)(TRect);

    TProgram(StatusLineFactory cStatusLine = &TProgram::initStatusLine,
             MenuBarFactory cMenuBar = &TProgram::initMenuBar,
             DeskTopFactory cDeskTop = &TProgram::initDeskTop);
    ~TProgram() override;

    void getEvent(TEvent& event) override;
    void putEvent(const TEvent& event) override;
    TPalette& getPalette() const override;
    void handleEvent(TEvent& event) override;
    // Runs whenever no event is waiting: the status line follows the focus and a
    // changed command set is broadcast.
    virtual void idle();
    virtual void run();
    void eventError(TEvent& event) override;

    // Inserts a window into the desktop when it is valid (else destroys it).
    TWindow* insertWindow(TWindow* w);
    // Runs a dialog modally on the desktop with data transfer; destroys it.
    std::uint16_t executeDialog(TDialog* d, void* data = nullptr);
    // Returns p when it is valid; destroys it and returns null otherwise.
    TView* validView(TView* p);
    // Shows the screen now and places the cursor of the focused view.
    void flushScreen();
    // Takes the device's new size: the program and its views follow.
    virtual void screenResized();
    // Asks the device for a size; a device that grants it reports a resize.
    void setScreenSize(int cols, int rows);
    virtual void outOfMemory() {}

    static TStatusLine* initStatusLine(TRect r);
    static TMenuBar* initMenuBar(TRect r);
    static TDeskTop* initDeskTop(TRect r);

    static TProgram* application;
    static TDeskTop* deskTop;
    static TMenuBar* menuBar;
    static TStatusLine* statusLine;
    static int appPalette;
    // Milliseconds getEvent waits for input after an idle pass.
    static int eventTimeoutMs;

private:
    void placeCursor();
    std::deque<TEvent> pending;
    bool ownsScreen = false;
};

class TApplication : public TProgram {
public:
    TApplication(StatusLineFactory cStatusLine = &TProgram::initStatusLine,
                 MenuBarFactory cMenuBar = &TProgram::initMenuBar,
                 DeskTopFactory cDeskTop = &TProgram::initDeskTop);
    ~TApplication() override;
    // Gives the terminal to a child program and takes it back.
    virtual void suspend();
    virtual void resume();
};

// True when the focused view has no better use for the event: low memory never
// happens here.
inline bool lowMemory() { return false; }
