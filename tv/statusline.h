// The status line: key items that depend on the help context, and a hint text.
#pragma once

#include <string>

#include "view.h"

struct TStatusItem {
    // text may be null: the item then only gives its key a command.
    TStatusItem(const char* aText, std::uint16_t aKeyCode, std::uint16_t aCommand, TStatusItem* aNext = nullptr);
    TStatusItem* next;
    std::string text;
    bool hasText;
    std::uint16_t keyCode;
    std::uint16_t command;
};

// The items shown while the help context lies in min..max.
struct TStatusDef {
    TStatusDef(std::uint16_t aMin, std::uint16_t aMax, TStatusItem* someItems = nullptr, TStatusDef* aNext = nullptr);
    ~TStatusDef();
    TStatusDef(const TStatusDef&) = delete;
    TStatusDef& operator=(const TStatusDef&) = delete;
    TStatusDef* next;
    std::uint16_t min;
    std::uint16_t max;
    TStatusItem* items;
};

TStatusDef& operator+(TStatusDef& s1, TStatusItem& s2);
TStatusDef& operator+(TStatusDef& s1, TStatusDef& s2);

class TStatusLine : public TView {
public:
    TStatusLine(const TRect& bounds, TStatusDef& aDefs);
    ~TStatusLine() override;

    void draw() override;
    TPalette& getPalette() const override;
    void handleEvent(TEvent& event) override;
    // The text shown after the items for a help context ("" for none).
    virtual const char* hint(std::uint16_t aHelpCtx);
    // Follows the help context of the view that has the focus now.
    void update();

    TStatusItem* items = nullptr;
    TStatusDef* defs;

private:
    void findItems();
    TStatusItem* itemMouseIsIn(TPoint mouse);
    void drawSelect(TStatusItem* selected);
};
