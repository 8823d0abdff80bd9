// A small program that shows the framework at work: a menu bar, a status line with
// hints, two windows that report the keys and clicks they receive, and a modal
// dialog. The end-to-end tests drive it in a terminal.
#include <cstdio>
#include <deque>
#include <string>

#include "tv/button.h"
#include "tv/cluster.h"
#include "tv/dialog.h"
#include "tv/filedialog.h"
#include "tv/history.h"
#include "tv/inputline.h"
#include "tv/listviewer.h"
#include "tv/msgbox.h"
#include "tv/scrollbar.h"
#include "tv/sortedcoll.h"
#include "tv/statictext.h"
#include "tv/tv.h"

namespace {

enum : std::uint16_t { cmAbout = 200, cmShowDialog = 201, cmControls = 202, cmOpenFile = 203, cmAsk = 204, cmRename = 205 };
// These values start at 300 to fall in the second range of makeStatusLine, which has no items, so
// the status line is left to the hint.
enum : std::uint16_t { hcAbout = 300, hcShowDialog = 301, hcNextWin = 302, hcOpenFile = 303 };

// Lists the last events that reached it, newest at the bottom.
class TEventLog : public TView {
public:
    // The right and bottom edges follow the owner, so the log keeps filling a resized window.
    // ofFirstClick lets the click that selects the log also reach it and be listed.
    explicit TEventLog(const TRect& r) : TView(r) {
        growMode = gfGrowHiX | gfGrowHiY;
        options |= ofSelectable | ofFirstClick;
    }
    void draw() override {
        std::uint8_t color = static_cast<std::uint8_t>(getColor(1));
        for (int y = 0; y < size.y; ++y) {
            TDrawBuffer b;
            b.moveChar(0, ' ', color, size.x);
            int i = static_cast<int>(lines.size()) - size.y + y;
            if (i >= 0) {
                b.moveStr(0, lines[static_cast<std::size_t>(i)].c_str(), color, size.x);
            }
            writeLine(0, y, size.x, 1, b);
        }
    }
    // Clears the keys and clicks it lists, so nothing after it in the routing sees them. A view
    // that wants a key while the log is focused must take it earlier, as TDemoDialog does with
    // Enter.
    void handleEvent(TEvent& event) override {
        TView::handleEvent(event);
        char text[64];
        if (event.what == evKeyDown) {
            std::snprintf(text, sizeof text, "key %04X", event.keyDown.keyCode);
            add(text);
            clearEvent(event);
        } else if (event.what == evMouseDown) {
            TPoint p = makeLocal(event.mouse.where);
            std::snprintf(text, sizeof text, "mouse %d,%d%s", p.x, p.y,
                          (event.mouse.eventFlags & meDoubleClick) ? " double" : "");
            add(text);
            clearEvent(event);
        }
    }
    void add(const std::string& s) {
        lines.push_back(s);
        // Holds the log at 100 lines: the 101st pushes out the oldest.
        if (lines.size() > 100) lines.pop_front();
        drawView();
    }
    // The palette has one entry, which is why draw asks for colour 1; it leads to entry 6 of the
    // owner's palette.
    TPalette& getPalette() const override {
        static TPalette p = TV_PALETTE("\x06");
        return p;
    }

private:
    std::deque<std::string> lines;
};

class TDemoWindow : public TWindow {
public:
    // Shrinking by one cell on each side leaves the frame uncovered: a window of 36 by 18 gets a
    // log of 34 by 16.
    TDemoWindow(const TRect& r, const char* aTitle, short aNumber) : TWindow(r, aTitle, aNumber) {
        TRect inner = getExtent();
        inner.grow(-1, -1);
        insert(new TEventLog(inner));
    }
};

class TDemoStatusLine : public TStatusLine {
public:
    using TStatusLine::TStatusLine;
    const char* hint(std::uint16_t ctx) override {
        switch (ctx) {
            case hcAbout: return "Tells what this program is";
            case hcShowDialog: return "Opens a modal dialog";
            case hcNextWin: return "Moves to the next window";
            case hcOpenFile: return "Chooses a file in the file dialog";
            default: return "";
        }
    }
};

// A modal dialog that a command closes.
class TDemoDialog : public TWindow {
public:
    // The window is 40 by 8 cells and its log 36 by 3, placed clear of the frame.
    TDemoDialog() : TWindow(TRect(20, 8, 60, 16), "Dialog", wnNoNumber) {
        flags = wfMove | wfClose;
        palette = wpGrayWindow;
        insert(new TEventLog(TRect(2, 2, 38, 5)));
    }
    void handleEvent(TEvent& event) override {
        // Enter must be caught before the base class routes it to the focused log, which would
        // list the key and clear it.
        if (event.what == evKeyDown && event.keyDown.keyCode == kbEnter) {
            endModal(cmOK);
            clearEvent(event);
            return;
        }
        TWindow::handleEvent(event);
        // Checked after the base call, so a command that the window or its subviews have already
        // cleared does not end the dialog.
        if (event.what == evCommand && (event.message.command == cmOK || event.message.command == cmCancel)) {
            endModal(event.message.command);
            clearEvent(event);
        }
    }
};

// Every control in one dialog; its data comes back in one record, whose fields
// follow the order in which the data-bearing controls are inserted.
struct ControlsData {
    TListBoxRec list;
    // This size goes with the 21 given to the input line in makeControlsDialog; change the two
    // together, or the fields after it no longer line up.
    char name[22];
    // One bit per check box: Locked is 1 and Hidden is 2, so both together give 3.
    std::uint16_t options;
    // Index of the chosen radio button: 0 for Single, 1 for Double.
    std::uint16_t choice;
};

// The list box is inserted first because its record opens ControlsData; moving a control that
// holds data means moving its field too. Insertion order also sets the order in which Tab visits
// the controls.
TDialog* makeControlsDialog() {
    auto* d = new TDialog(TRect(10, 5, 70, 25), "Controls");
    // Made before the list, whose constructor takes it, and placed in the column just right of the
    // list over the same rows.
    auto* bar = new TScrollBar(TRect(57, 7, 58, 15));
    auto* list = new TListBox(TRect(42, 7, 57, 15), 1, bar);
    d->insert(list);
    d->insert(bar);
    d->insert(new TStaticText(TRect(2, 2, 58, 3), "\x03" "Every control of the framework"));
    auto* name = new TInputLine(TRect(14, 4, 40, 5), 21);
    d->insert(name);
    d->insert(new TLabel(TRect(2, 4, 13, 5), "~N~ame", name));
    // Works on the same input line. History list 10 is separate from list 11 of the file dialog,
    // so names typed in one are not offered in the other.
    d->insert(new THistory(TRect(40, 4, 43, 5), name, 10));
    auto* boxes = new TCheckBoxes(TRect(2, 7, 20, 9), new TSItem("~L~ocked", new TSItem("~H~idden", nullptr)));
    d->insert(boxes);
    auto* radios = new TRadioButtons(TRect(22, 7, 40, 9), new TSItem("~S~ingle", new TSItem("~D~ouble", nullptr)));
    d->insert(radios);
    d->insert(new TButton(TRect(14, 16, 26, 18), "O~K~", cmOK, bfDefault));
    d->insert(new TButton(TRect(30, 16, 42, 18), "Cancel", cmCancel, bfNormal));
    // Puts the focus on the name field when the dialog opens, whatever the insertions left
    // current.
    name->select();
    return d;
}

class TDemoApp : public TApplication {
public:
    // The makers are static because the base constructor calls them before a TDemoApp exists.
    // deskTop is set by the time the body runs, so the windows can go in here.
    TDemoApp() : TApplication(&TDemoApp::makeStatusLine, &TDemoApp::makeMenuBar, &TProgram::initDeskTop) {
        deskTop->insert(new TDemoWindow(TRect(2, 2, 38, 20), "Left", 1));
        deskTop->insert(new TDemoWindow(TRect(40, 2, 76, 20), "Right", 2));
    }

    // Keeps just the top row of r. An item belongs to the nearest TSubMenu before it in the chain,
    // so the order of the terms decides the menus. Strings such as "F2" are mere labels; the key
    // constant is what works, and the two must agree.
    static TMenuBar* makeMenuBar(TRect r) {
        r.b.y = r.a.y + 1;
        return new TMenuBar(r, *new TSubMenu("~F~ile", kbAltF) +
                                   *new TMenuItem("~A~bout", cmAbout, kbNoKey, hcAbout) +
                                   *new TMenuItem("~D~ialog", cmShowDialog, kbF2, hcShowDialog, "F2") +
                                   *new TMenuItem("~C~ontrols", cmControls, kbF4, hcNoContext, "F4") +
                                   *new TMenuItem("~O~pen file", cmOpenFile, kbF3, hcOpenFile, "F3") +
                                   *new TMenuItem("~Q~uestion", cmAsk, kbF7, hcNoContext, "F7") +
                                   *new TMenuItem("~R~ename", cmRename, kbF8, hcNoContext, "F8") + newLine() +
                                   *new TMenuItem("E~x~it", cmQuit, kbAltX, hcNoContext, "Alt-X") +
                                   *new TSubMenu("~W~indow", kbAltW) +
                                   *new TMenuItem("~N~ext", cmNext, kbTab, hcNextWin, "Tab") +
                                   *new TMenuItem("~Z~oom", cmZoom, kbCtrlF5, hcNoContext, "^F5") +
                                   *new TMenuItem("~C~lose", cmClose, kbAltF3, hcNoContext, "Alt-F3"));
    }
    // Keeps the bottom row of r. The first definition serves help contexts 0 to 299, including
    // hcNoContext; the second covers the rest without items.
    static TStatusLine* makeStatusLine(TRect r) {
        r.a.y = r.b.y - 1;
        return new TDemoStatusLine(r, *new TStatusDef(0, 299) + *new TStatusItem("~Alt-X~ Exit", kbAltX, cmQuit) +
                                          *new TStatusItem("~F2~ Dialog", kbF2, cmShowDialog) +
                                          *new TStatusItem("~F10~ Menu", kbF10, cmMenu) +
                                          *new TStatusDef(300, 0xFFFF));
    }

    // The base class goes first and handles the framework's own commands such as cmQuit. What is
    // left as evCommand is compared with the demo's commands, and each one carried out is cleared.
    void handleEvent(TEvent& event) override {
        TApplication::handleEvent(event);
        if (event.what != evCommand) {
            return;
        }
        switch (event.message.command) {
            case cmShowDialog: {
                auto* d = new TDemoDialog;
                std::uint16_t result = deskTop->execView(d);
                // execView leaves the dialog alive, so it is destroyed here once the result is
                // known.
                TObject::destroy(d);
                lastDialogResult = result;
                clearEvent(event);
                break;
            }
            case cmControls: {
                // Zeroed, so the dialog opens with an empty name, no box checked and Single
                // chosen.
                ControlsData data{};
                // Room for exactly the ten names below; an eleventh would extend it by 5.
                auto* items = new TStringCollection(10, 5);
                for (const char* n : {"ALPHA.DAT", "BRAVO.DAT", "CHARLIE.DAT", "DELTA.DAT", "ECHO.DAT", "FOXTROT.DAT",
                                      "GOLF.DAT", "HOTEL.DAT", "INDIA.DAT", "JULIET.DAT"}) {
                    items->insert(newStr(n));
                }
                data.list.items = items;
                std::uint16_t result = executeDialog(makeControlsDialog(), &data);
                // With the name BOB, both boxes checked, Double chosen and the first file
                // selected, this reports "controls BOB 3 1 0".
                report(result == cmCancel ? std::string("controls cancelled")
                                          : "controls " + std::string(data.name) + " " + std::to_string(data.options) +
                                                " " + std::to_string(data.choice) + " " +
                                                std::to_string(data.list.selection));
                clearEvent(event);
                break;
            }
            case cmOpenFile: {
                auto* d = new TFileDialog("*", "Open a file", "~N~ame", fdOpenButton, 11);
                std::uint16_t result = deskTop->execView(d);
                std::string chosen;
                if (result != cmCancel) {
                    // The name has to be fetched before the dialog is destroyed below.
                    d->getFileName(chosen);
                }
                TObject::destroy(d);
                // The end of the path: what fits the log's width.
                if (chosen.size() > 28) {
                    // Three dots and the last 25 characters make 28; with "file " in front that is
                    // 33 cells, which fits the 34 of a demo window's log at its first size.
                    chosen = "..." + chosen.substr(chosen.size() - 25);
                }
                report(result == cmCancel ? std::string("no file") : "file " + chosen);
                clearEvent(event);
                break;
            }
            case cmRename: {
                // Room for an 8 + 1 + 3 character file name and its final null. inputBox gets the
                // array's size as its limit, so the two change together.
                char name[13] = "NEW.DAT";
                std::uint16_t result = inputBox("Rename", "New ~n~ame", name, sizeof name);
                report(result == cmCancel ? std::string("kept the name") : "renamed to " + std::string(name));
                clearEvent(event);
                break;
            }
            case cmAsk: {
                std::uint16_t result = messageBox("Keep going?", mfConfirmation | mfYesButton | mfNoButton | mfCancelButton);
                // An answer other than Yes or No counts as cancel.
                report(result == cmYes ? "answer yes" : result == cmNo ? "answer no" : "answer cancel");
                clearEvent(event);
                break;
            }
            default:
                break;
        }
    }

    // Shows a result in the focused window's log.
    void report(const std::string& text) {
        // The cast gives null when the desktop has no current view, and the text is then dropped.
        // Callers report after their dialog has ended, so current is a window again and not the
        // dialog.
        auto* w = dynamic_cast<TGroup*>(deskTop->current);
        if (w == nullptr) return;
        for (TView* v : w->subviews()) {
            // The window's frame is among the subviews too; the cast passes over it.
            if (auto* log = dynamic_cast<TEventLog*>(v)) log->add(text);
        }
    }

    std::uint16_t lastDialogResult = 0;
};

}  // namespace

int main() {
    TDemoApp app;
    // Returns when the program is told to quit; app is then destroyed on leaving main, which shuts
    // the framework down.
    app.run();
    return 0;
}
