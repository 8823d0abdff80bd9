// THistory: the small button beside an input line that drops down the line's
// history list (THistoryWindow with a THistoryViewer) and copies the entry chosen
// into the line.
#pragma once

#include <string>

#include "histlist.h"
#include "listviewer.h"
#include "window.h"

class TInputLine;

class THistoryViewer : public TListViewer {
public:
    THistoryViewer(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar, ushort aHistoryId);

    TPalette& getPalette() const override;
    void getText(char* dest, short item, short maxLen) override;
    // Enter or a double click chooses (cmOK), Esc cancels.
    void handleEvent(TEvent& event) override;
    void selectItem(short item) override;
    // Width of the longest entry.
    int historyWidth() const;

    ushort historyId;
};

class THistoryWindow : public TWindow {
public:
    THistoryWindow(const TRect& bounds, ushort historyId);

    TPalette& getPalette() const override;
    // A press outside the window cancels it.
    void handleEvent(TEvent& event) override;
    // The focused entry, or "" when the list is empty.
    virtual std::string getSelection();

    THistoryViewer* viewer;
};

class THistory : public TView {
public:
    THistory(const TRect& bounds, TInputLine* aLink, ushort aHistoryId);

    void draw() override;
    TPalette& getPalette() const override;
    // A click on the button, or Down while the link has the focus, opens the list
    // (the link's text is recorded first); a cmRecordHistory broadcast, and the focus
    // leaving the link, record the link's text.
    void handleEvent(TEvent& event) override;
    virtual THistoryWindow* initHistoryWindow(const TRect& bounds);
    virtual void recordHistory(const char* s);
    // A dialog ending with OK records the link's text.
    bool valid(std::uint16_t command) override;
    void shutDown() override;

    TInputLine* link;
    ushort historyId;

    // The button's picture; the part between tildes takes the second colour.
    static const char* icon;

private:
    void openList();
};
