// TStaticText: fixed text wrapped to the view; TLabel: the caption of a control,
// whose hotkey or a click focuses that control.
#pragma once

#include <string>
#include <vector>

#include "view.h"

class TStaticText : public TView {
public:
    // "\n" starts a new line; a line that begins with "\x03" is centred.
    TStaticText(const TRect& bounds, const char* aText);

    void draw() override;
    TPalette& getPalette() const override;
    virtual std::string getText() const;

    struct Line {
        std::string text;
        bool centred;
    };
    // Breaks text into lines of at most width cells, at spaces where it can.
    static std::vector<Line> wrap(const std::string& text, int width);

protected:
    std::string text;
};

class TLabel : public TStaticText {
public:
    TLabel(const TRect& bounds, const char* aText, TView* aLink);

    void draw() override;
    TPalette& getPalette() const override;
    void handleEvent(TEvent& event) override;
    void shutDown() override;

    TView* link;
    bool light = false;  // the linked control has the focus

private:
    void focusLink(TEvent& event);
};
