/*
 * Turns keys and button commands into the end of a modal dialog, and wraps a whole modal run in
 * executeDialog. Esc and Enter are not acted on directly: they go back into the queue as a command
 * or a broadcast and are handled on a later pass.
 */
#include "dialog.h"

#include "desktop.h"
#include "program.h"

TDialog::TDialog(const TRect& bounds, const char* aTitle) : TWindow(bounds, aTitle, wnNoNumber) {
    growMode = 0;
    flags = wfMove | wfClose;
    palette = wpGrayWindow;
}

TPalette& TDialog::getPalette() const {
    // The dialog entries 32..63 of the application palette.
    static TPalette gray = TV_PALETTE(
        "\x20\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2A\x2B\x2C\x2D\x2E\x2F"
        "\x30\x31\x32\x33\x34\x35\x36\x37\x38\x39\x3A\x3B\x3C\x3D\x3E\x3F");
    return gray;
}

namespace {

// Turns the key event into a queued event of another kind.
void requeue(TView* v, TEvent& event, ushort what, ushort command) {
    TEvent e = TEvent::command(command, nullptr, what);
    // The new event is queued before the key is cleared, so the key cannot be handled a second
    // time further on.
    v->putEvent(e);
    v->clearEvent(event);
}

}  // namespace

void TDialog::handleEvent(TEvent& event) {
    // The base class goes first; a key that the focused control has consumed no longer arrives
    // here as evKeyDown.
    TWindow::handleEvent(event);
    if (event.what == evKeyDown) {
        if (event.keyDown.keyCode == kbEsc) {
            requeue(this, event, evCommand, cmCancel);
        } else if (event.keyDown.keyCode == kbEnter) {
            requeue(this, event, evBroadcast, cmDefault);
        }
    } else if (event.what == evCommand) {
        switch (event.message.command) {
            case cmOK:
            case cmCancel:
            case cmYes:
            case cmNo:
                // Outside a modal run the command stays uncleared, for others to handle.
                if (state & sfModal) {
                    endModal(event.message.command);
                    clearEvent(event);
                }
                break;
            default:
                break;
        }
    }
}

bool TDialog::valid(std::uint16_t command) {
    return command == cmCancel || TWindow::valid(command);
}

std::uint16_t TProgram::executeDialog(TDialog* d, void* data) {
    if (validView(d) == nullptr) {
        return cmCancel;
    }
    // From here on the dialog belongs to this function, which destroys it on both paths.
    if (deskTop == nullptr) {
        destroy(d);
        return cmCancel;
    }
    if (data != nullptr) {
        d->setData(data);
    }
    std::uint16_t result = deskTop->execView(d);
    // A cancelled dialog leaves the caller's record as it was.
    if (result != cmCancel && data != nullptr) {
        d->getData(data);
    }
    destroy(d);
    return result;
}
