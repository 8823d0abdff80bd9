// The message boxes behind putMessage and putMessageRect.
#include "views/tools.h"

#include <algorithm>
#include <vector>

#include "tv/button.h"
#include "tv/desktop.h"
#include "tv/msgbox.h"
#include "tv/program.h"

const char* PutMsgText::retryText = "~R~etry";
const char* PutMsgText::ignoreText = "~I~gnore";

namespace {

constexpr int buttonWidth = 10;
constexpr int buttonHeight = 2;
constexpr int buttonGap = 2;
constexpr int boxWidth = 40;
constexpr int boxHeight = 9;

struct ButtonKind {
    ushort option;
    const char* text;
    ushort command;
};

const char* titleOf(ushort options) {
    const char* titles[] = {MsgBoxText::warningText, MsgBoxText::errorText, MsgBoxText::informationText,
                            MsgBoxText::confirmText};
    return titles[options & 3];
}

// The buttons the options ask for, in the order they are laid out.
std::vector<TButton*> makeButtons(ushort options) {
    const ButtonKind kinds[] = {
        {mfYesButton, MsgBoxText::yesText, cmYes},    {mfNoButton, MsgBoxText::noText, cmNo},
        {mfOKButton, MsgBoxText::okText, cmOK},       {mfCancelButton, MsgBoxText::cancelText, cmCancel},
        {mfRetryButton, PutMsgText::retryText, cmRetry}, {mfIgnoreButton, PutMsgText::ignoreText, cmIgnore},
    };
    std::vector<TButton*> buttons;
    for (const ButtonKind& k : kinds) {
        if (options & k.option) {
            buttons.push_back(new TButton(TRect(0, 0, buttonWidth, buttonHeight), k.text, k.command, bfNormal));
        }
    }
    return buttons;
}

// Centres the row of buttons on the dialog's row height - 3.
void insertButtons(TDialog* d, const std::vector<TButton*>& buttons) {
    int total = -buttonGap;
    for (const TButton* b : buttons) {
        total += b->size.x + buttonGap;
    }
    int x = (d->size.x - total) / 2;
    for (TButton* b : buttons) {
        b->moveTo(x, d->size.y - 3);
        d->insert(b);
        x += b->size.x + buttonGap;
    }
}

}  // namespace

TRect centredMessageRect() {
    TRect r(0, 0, boxWidth, boxHeight);
    if (TProgram::deskTop != nullptr) {
        TPoint d = TProgram::deskTop->size;
        r.move((d.x - boxWidth) / 2, (d.y - boxHeight) / 2);
    }
    return r;
}

ushort putMessageDialog(const TRect& bounds, const std::string& text, ushort options) {
    auto* d = new TDialog(bounds, titleOf(options));
    TPoint s = d->size;
    d->insert(new TStaticText(TRect(3, 2, std::max(s.x - 2, 3), std::max(s.y - 3, 2)), text.c_str()));
    insertButtons(d, makeButtons(options));
    // From the static text on to the first button: the one Enter presses.
    d->selectNext(false);
    ushort result = cmCancel;
    if (TProgram::deskTop != nullptr) {
        result = TProgram::deskTop->execView(d);
    }
    TObject::destroy(d);
    return result;
}

void installMessageBoxes() {
    setMessageHandler([](const TRect* bounds, const std::string& text, ushort options) {
        return putMessageDialog(bounds != nullptr ? *bounds : centredMessageRect(), text, options);
    });
}
