// TDialog: a gray window that can be moved and closed, run modally for a result.
#pragma once

#include "window.h"

class TDialog : public TWindow {
public:
    TDialog(const TRect& bounds, const char* aTitle);

    TPalette& getPalette() const override;
    // Esc asks for cmCancel, Enter offers the key to the default button; while
    // modal, cmOK, cmCancel, cmYes and cmNo end the dialog with that command.
    void handleEvent(TEvent& event) override;
    // Cancelling is always allowed, whatever the controls hold.
    bool valid(std::uint16_t command) override;
};
