// A small application on the headless screen for framework tests.
#pragma once

#include <string>
#include <vector>

#include "tv/tv.h"

// Runs a complete application with menu bar, status line and desktop on a headless screen, so that
// tests can push keys and read back the picture and the commands. HeadlessScreen has to be
// declared before TTestApp: the application then finds a screen when it is built and is gone
// before the screen is taken down. Menu items and bound keys become command events, which TTestApp
// records after the framework has had its turn.
enum : std::uint16_t {
    cmOpenTest = 100,
    cmCloseTest = 101,
    cmTileTest = 102,
    cmCtrlLeftTest = 103,  // Ctrl-Left and Ctrl-Right are bound on the status line, as in Korvan
    cmCtrlRightTest = 104,
};
enum : std::uint16_t { hcOpenTest = 1000 };

class TTestStatusLine : public TStatusLine {
public:
    using TStatusLine::TStatusLine;
    const char* hint(std::uint16_t ctx) override { return ctx == hcOpenTest ? "Opens a thing" : ""; }
};

class TTestApp : public TApplication {
public:
    TTestApp() : TApplication(&TTestApp::makeStatusLine, &TTestApp::makeMenuBar, &TProgram::initDeskTop) {}

    // Takes the bottom row: from (0,0)-(80,25) it keeps row 24. Items with a null text show
    // nothing but still bind their key.
    static TStatusLine* makeStatusLine(TRect r) {
        r.a.y = r.b.y - 1;
        return new TTestStatusLine(r, *new TStatusDef(0, 999) + *new TStatusItem("~Alt-X~ Exit", kbAltX, cmQuit) +
                                          *new TStatusItem(nullptr, kbF10, cmMenu) +
                                          *new TStatusItem("~F6~ Next", kbF6, cmNext) +
                                          *new TStatusItem(nullptr, kbCtrlLeft, cmCtrlLeftTest) +
                                          *new TStatusItem(nullptr, kbCtrlRight, cmCtrlRightTest));
    }
    // Each item joins the submenu begun last, so the order of the chain decides what lies under
    // File and Window.
    static TMenuBar* makeMenuBar(TRect r) {
        r.b.y = r.a.y + 1;
        return new TMenuBar(r, *new TSubMenu("~F~ile", kbAltF) +
                                   *new TMenuItem("~O~pen", cmOpenTest, kbF3, hcOpenTest, "F3") +
                                   *new TMenuItem("~C~lose", cmCloseTest, kbNoKey) + newLine() +
                                   *new TMenuItem("E~x~it", cmQuit, kbAltX, hcNoContext, "Alt-X") +
                                   *new TSubMenu("~W~indow", kbAltW) +
                                   *new TMenuItem("~T~ile", cmTileTest, kbCtrlF5, hcNoContext, "^F5") +
                                   *new TMenuItem("~N~ext", cmNext, kbTab, hcNoContext, "Tab"));
    }

    void handleEvent(TEvent& event) override {
        TApplication::handleEvent(event);
        // The base class has gone first, so a command it cleared is no longer evCommand and is not
        // recorded. Codes 100 to 199 are kept in order of arrival.
        if (event.what == evCommand && event.message.command >= 100 && event.message.command < 200) {
            commands.push_back(event.message.command);
            clearEvent(event);
        }
    }

    std::vector<std::uint16_t> commands;
};

// Installs the headless screen for one test and removes it afterwards.
struct HeadlessScreen {
    explicit HeadlessScreen(int cols = 80, int rows = 25) : screen(TScreen::initHeadless(cols, rows)) {
        // The command set is shared by all views, so it is set anew lest one test's changes reach
        // the next.
        TCommandSet all;
        TView::setCommands(all);
    }
    ~HeadlessScreen() { TScreen::done(); }
    THeadlessBackend& screen;
};
