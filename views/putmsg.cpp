// The message boxes behind putMessage and putMessageRect, and the busy box
// behind the disk layer's busy windows.
#include "views/tools.h"

#include <vector>

#include "tv/desktop.h"
#include "tv/msgbox.h"
#include "tv/program.h"

const char* PutMsgText::retryText = "~R~etry";
const char* PutMsgText::ignoreText = "~I~gnore";

namespace {

constexpr int boxWidth = 40;
constexpr int boxHeight = 9;

}  // namespace

TRect centredMessageRect() {
    return centredOnDesktop(boxWidth, boxHeight);
}

ushort putMessageDialog(const TRect& bounds, const std::string& text, ushort options) {
    // The framework's buttons, then Retry and Ignore.
    std::vector<TMsgButton> kinds = standardMsgButtons();
    kinds.push_back({mfRetryButton, PutMsgText::retryText, cmRetry});
    kinds.push_back({mfIgnoreButton, PutMsgText::ignoreText, cmIgnore});
    return messageBoxRect(bounds, text.c_str(), options, kinds);
}

namespace {

// The busy boxes open on the desktop, the last opened in front; a disk
// operation opens one at a time. The loop does not turn while it works, so the
// screen shows each box as soon as it opens and closes.
void showNow() {
    if (TProgram::application != nullptr) {
        TProgram::application->flushScreen();
    }
}

std::vector<TBusyBox*>& openBusyBoxes() {
    static std::vector<TBusyBox*> boxes;
    return boxes;
}

void openBusyBox(const TRect& bounds, const std::string& title) {
    if (TProgram::deskTop == nullptr) {
        openBusyBoxes().push_back(nullptr);
        return;
    }
    auto* box = new TBusyBox(bounds, title.c_str());
    TProgram::deskTop->insert(box);
    openBusyBoxes().push_back(box);
    showNow();
}

void updateBusyBox(const std::string& text) {
    if (!openBusyBoxes().empty() && openBusyBoxes().back() != nullptr) {
        openBusyBoxes().back()->Update(text.c_str());
    }
}

void closeBusyBox() {
    if (openBusyBoxes().empty()) {
        return;
    }
    TBusyBox* box = openBusyBoxes().back();
    openBusyBoxes().pop_back();
    if (box != nullptr) {
        TObject::destroy(box);
        showNow();
    }
}

}  // namespace

void installMessageBoxes() {
    setMessageHandler([](const TRect* bounds, const std::string& text, ushort options) {
        return putMessageDialog(bounds != nullptr ? *bounds : centredMessageRect(), text, options);
    });
    setBusyHandler(TBusyHandler{openBusyBox, updateBusyBox, closeBusyBox});
}
