// TButton: a labelled push button with a shadow that issues a command.
#pragma once

#include <string>

#include "view.h"

enum : std::uint8_t {
    bfNormal = 0x00,
    bfDefault = 0x01,    // pressed by Enter unless another button holds the focus
    bfLeftJust = 0x02,   // title at the left instead of centred
    bfBroadcast = 0x04,  // press broadcasts the command to the owner instead of queueing it
    bfGrabFocus = 0x08,  // a mouse press takes the focus
};

class TButton : public TView {
public:
    // The last row and the last column of bounds hold the shadow.
    TButton(const TRect& bounds, const char* aTitle, std::uint16_t aCommand, std::uint8_t aFlags);

    void draw() override;
    // Draws the button raised or, with down set, pressed into its shadow.
    void drawState(bool down);
    TPalette& getPalette() const override;
    void handleEvent(TEvent& event) override;
    void setState(std::uint16_t aState, bool enable) override;
    // Becomes (or stops being) the button that Enter presses, taking that role from
    // (or giving it back to) the dialog's default button.
    void makeDefault(bool enable);
    // Issues the command: queued as evCommand with infoPtr = this, or broadcast.
    virtual void press();

    std::string title;
    std::uint16_t command;
    std::uint8_t flags;
    bool amDefault;

    // Shadow pictures: beside the first row, beside further rows, below the face.
    static const char* shadows;

private:
    void trackMouse(TEvent& event);
    void drawFace(TDrawBuffer& b, int row, int shift, std::uint16_t colors);
    void drawShadow(TDrawBuffer& b, int row, std::uint8_t color);
    TRect faceRect() const;
};
