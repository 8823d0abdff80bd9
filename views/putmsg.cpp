// The message boxes behind putMessage and putMessageRect.
#include "views/tools.h"

#include <vector>

#include "tv/msgbox.h"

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

void installMessageBoxes() {
    setMessageHandler([](const TRect* bounds, const std::string& text, ushort options) {
        return putMessageDialog(bounds != nullptr ? *bounds : centredMessageRect(), text, options);
    });
}
