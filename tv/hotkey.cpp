/*
 * Finds the hotkey marked in a text and tests key events against it.
 */
#include "hotkey.h"

#include <cctype>

#include "group.h"

namespace {

char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

char hotKey(const char* s) {
    if (s == nullptr) {
        return 0;
    }
    for (; *s != '\0'; ++s) {
        if (*s == '~') {
            // A '~' at the very end gives 0, since s[1] is then the terminator.
            return upper(s[1]);
        }
    }
    return 0;
}

bool matchesHotKey(const TEvent& event, char c, bool plainToo) {
    if (c == 0 || event.what != evKeyDown) {
        return false;
    }
    ushort alt = getAltCode(c);
    if (alt != 0 && event.keyDown.keyCode == alt) {
        return true;
    }
    char typed = static_cast<char>(event.keyDown.charScan.charCode);
    // Only the typed character is upper-cased, so c must be upper case already, as hotKey returns
    // it.
    return plainToo && typed != 0 && upper(typed) == c;
}

bool inPostProcess(const TView* v) {
    return v->owner != nullptr && v->owner->phase == phPostProcess;
}
