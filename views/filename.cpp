// The file-name dialog with its Browse button, and the file dialog behind Browse.
#include "views/tools.h"

#include <algorithm>

#include "tv/button.h"
#include "tv/desktop.h"
#include "tv/drawbuffer.h"
#include "tv/filedialog.h"
#include "tv/inputline.h"
#include "tv/msgbox.h"
#include "tv/program.h"

namespace {

constexpr int fnameWidth = 70;
constexpr int fnameHeight = 8;

// Runs d modally on the desktop; cmCancel when there is none.
ushort runOnDesktop(TDialog* d) {
    if (TProgram::deskTop == nullptr) {
        return cmCancel;
    }
    return TProgram::deskTop->execView(d);
}

// Puts text into the line whole: a longer text than the line's limit (a prefilled
// or browsed path) is kept, never cut, while typing still cannot lengthen it.
void showInLine(TInputLine* line, const std::string& text) {
    line->data = text;
    line->selectAll(true);
    line->drawView();
}

struct FNameDialog {
    TDialog* dialog;
    TInputLine* line;
};

FNameDialog buildFNameDialog(const TRect& bounds, const char* title, const char* label, int limit) {
    auto* d = new TDialog(bounds, title);
    const int w = d->size.x;
    const int h = d->size.y;
    const int l = label != nullptr ? cstrLen(label) : 0;
    auto* line = new TInputLine(TRect(l + 4, 2, std::max(w - 12, l + 4), 3), std::max(limit, 0));
    d->insert(line);
    d->insert(new TButton(TRect(w - 12, 2, w - 2, 4), "~B~rowse", cmBrowse, bfNormal));
    d->insert(new TLabel(TRect(2, 2, l + 3, 3), label, line));
    TRect r(w - 24, h - 4, w - 14, h - 2);
    d->insert(new TButton(r, MsgBoxText::okText, cmOK, bfDefault));
    r.move(12, 0);
    d->insert(new TButton(r, MsgBoxText::cancelText, cmCancel, bfNormal));
    d->selectNext(false);
    return {d, line};
}

}  // namespace

ushort inputFNameRect(const TRect& bounds, const char* title, const char* label, std::string& buffer, int limit) {
    FNameDialog f = buildFNameDialog(bounds, title, label, limit);
    showInLine(f.line, buffer);
    ushort result = runOnDesktop(f.dialog);
    // Browse starts from the buffer, not from what is being typed; a cancelled
    // Browse leaves the line as it was.
    while (result == cmBrowse) {
        if (getFileName(title, buffer, label) == 1) {
            showInLine(f.line, buffer);
        }
        result = runOnDesktop(f.dialog);
    }
    if (result != cmCancel) {
        buffer = f.line->data;
    }
    TObject::destroy(f.dialog);
    return result;
}

ushort inputFName(const char* title, const char* label, std::string& buffer, int limit) {
    return inputFNameRect(centredOnDesktop(fnameWidth, fnameHeight), title, label, buffer, limit) == cmCancel ? 0 : 1;
}

ushort getFileName(const char* title, std::string& buffer, const char* label) {
    auto* d = new TFileDialog(buffer.c_str(), title, label, fdOpenButton, hIdFileName);
    ushort result = runOnDesktop(d);
    if (result != cmCancel) {
        d->getFileName(buffer);
    }
    TObject::destroy(d);
    return result == cmCancel ? 0 : 1;
}
