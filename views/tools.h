// Korvan's toolkit on top of the framework: message boxes with Retry and Ignore,
// the file-name dialog with Browse, the progress and busy windows, the program's
// radio buttons, and (re-exported) the Atari file-name functions.
#pragma once

#include <cstdint>
#include <string>

#include "disk/atarinames.h"
#include "disk/report.h"
#include "tv/cluster.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/scrollbar.h"
#include "tv/statictext.h"

// --- message boxes --------------------------------------------------------------

// Texts of the two buttons the framework's boxes do not have.
class PutMsgText {
public:
    static const char* retryText;
    static const char* ignoreText;
};

// The box behind putMessage and putMessageRect: the kind (options & 3) picks the
// title, the button bits pick Yes, No, OK, Cancel, Retry and Ignore, laid out in that
// order. Returns the command of the button chosen; Esc and the close icon give
// cmCancel. bounds are desktop coordinates.
ushort putMessageDialog(const TRect& bounds, const std::string& text, ushort options);
// The 40 by 9 rectangle centred on the desktop that putMessage uses.
TRect centredMessageRect();
// Makes putMessage and putMessageRect show putMessageDialog from anywhere, and
// the disk layer's busy windows show as a TBusyBox on the desktop.
void installMessageBoxes();

// --- file-name input ------------------------------------------------------------

// History list of the file dialog opened by Browse.
constexpr std::uint8_t hIdFileName = 1;
// Command of the Browse button: it shares cmYes's value, so it ends the dialog.
constexpr ushort cmBrowse = 12;

// Asks for a file name in a dialog of the given bounds, prefilled from buffer; the
// input line takes limit characters (more only when Browse chooses a longer path).
// Returns cmOK or cmCancel. On cmOK buffer holds the line's text; on cmCancel it
// holds its value from before the call or the last path chosen with Browse.
ushort inputFNameRect(const TRect& bounds, const char* title, const char* label, std::string& buffer, int limit);
// The same in a 70 by 8 dialog centred on the desktop; 0 when cancelled, else 1.
ushort inputFName(const char* title, const char* label, std::string& buffer, int limit);
// Runs the file dialog with buffer as its wildcard. Returns 0 on cancel, leaving
// buffer alone; else stores the chosen full path in buffer and returns 1.
ushort getFileName(const char* title, std::string& buffer, const char* label);

// --- progress and busy windows ------------------------------------------------------

// A static text whose contents can be replaced; it shows the new text at once.
class TChangingText : public TStaticText {
public:
    TChangingText(const TRect& bounds, const char* aText);
    // Stores a copy of text, draws it and puts it on the screen before returning.
    void ChangeText(const char* text);
};

// The bar of TThermo: cells 0 .. value * width / max - 1 filled, the rest blank.
// It takes no input.
class TThermoScrollBar : public TScrollBar {
public:
    explicit TThermoScrollBar(const TRect& bounds);
    void draw() override;
    // Filled cells of a bar of width cells at value v of maximum m (0 .. width).
    static int filledCells(int v, int m, int width);
};

// A modeless progress window: a bar and a percentage. The caller inserts it into
// a group, calls makeProgress as the work proceeds and destroys it at the end.
class TThermo : public TDialog {
public:
    TThermo(const TRect& bounds, const char* aTitle, int low, int high);
    // Shows value on the bar and value * 100 / high as a percentage, at once; a
    // value that changes neither (the same percentage, as many cells filled) is
    // not drawn again, so that work of many steps is not held up by putting the
    // same picture on the screen. The first value is always shown.
    void makeProgress(int value);
    // The percentage shown for value with the upper value high.
    static int percentOf(int value, int high);

    int curValue = 0;
    TThermoScrollBar* IndicSB;
    TChangingText* Proc;

private:
    int highValue;
    int shownCells = -1;  // filled cells last shown; -1 before the first value
};

// A modeless window with one line that the caller changes while it works.
class TBusyBox : public TDialog {
public:
    TBusyBox(const TRect& bounds, const char* aTitle);
    // Shows text as the window's line, at once.
    void Update(const char* text);

    TChangingText* Proc;
};

// The rectangle of the progress and busy windows for the given bounds: at least 25
// columns to the right edge, always 7 rows.
TRect toolWindowRect(const TRect& bounds);

// A progress or busy window inserted into the desktop for the time of the object,
// then destroyed. Without a desktop there is none: the window is deleted at once
// and window is null.
template <class W>
class TProgressWindow {
public:
    TProgressWindow(TDeskTop* deskTop, W* w) : window(deskTop != nullptr ? w : nullptr) {
        if (window != nullptr) {
            deskTop->insert(window);
        } else {
            delete w;
        }
    }
    ~TProgressWindow() { TObject::destroy(window); }
    TProgressWindow(const TProgressWindow&) = delete;
    TProgressWindow& operator=(const TProgressWindow&) = delete;

    W* window;
};

// --- radio buttons ------------------------------------------------------------------

// Radio buttons as the program's dialogs show them: " < > " with a filled middle.
class TKvRadioButtons : public TRadioButtons {
public:
    using TRadioButtons::TRadioButtons;
    void draw() override;

    static const char* button;
    static char check;
};
