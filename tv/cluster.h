// TCluster: a group of items with ~hotkeys~, one per row, in as many columns as the
// height needs; TCheckBoxes toggles a bit per item, TRadioButtons chooses one item.
#pragma once

#include <string>
#include <vector>

#include "view.h"

// A list of item texts, built as new TSItem("a", new TSItem("b", nullptr)).
struct TSItem {
    TSItem(const char* aValue, TSItem* aNext) : value(aValue != nullptr ? aValue : ""), next(aNext) {}
    std::string value;
    TSItem* next;
};

class TCluster : public TView {
public:
    // Takes the texts of the list and deletes its items.
    TCluster(const TRect& bounds, TSItem* aStrings);

    TPalette& getPalette() const override;
    void handleEvent(TEvent& event) override;
    void setState(std::uint16_t aState, bool enable) override;

    std::size_t dataSize() override;  // 2: the value as a 16-bit word
    void getData(void* rec) override;
    void setData(void* rec) override;

    // True when item is shown marked.
    virtual bool mark(int item);
    // Index into the markers of drawMultiBox; mark(item) ? 1 : 0 by default.
    virtual std::uint8_t multiMark(int item);
    // The user chose item (space, a click or its hotkey).
    virtual void press(int item);
    // The selection moved to item with the arrow keys.
    virtual void movedTo(int item);

    int itemCount() const { return static_cast<int>(strings.size()); }
    // The item at local point p, or -1.
    int findSel(TPoint p) const;
    // First column of the picture of item, and its row.
    int column(int item) const;
    int row(int item) const;

    std::uint16_t value = 0;
    int sel = 0;
    std::vector<std::string> strings;

protected:
    // Draws every item as icon (a 5-cell picture such as " [ ] ") with marker placed
    // in its middle cell when mark(item) holds, then the item's text.
    void drawBox(const char* icon, char marker);
    // The same with markers[multiMark(item)] in the middle cell.
    void drawMultiBox(const char* icon, const char* markers);

private:
    int rows() const { return size.y > 0 ? size.y : 1; }
    int columnEnd(int item) const;
    void moveSel(int to);
    void trackMouse(TEvent& event);
    bool arrowKey(ushort keyCode);
    bool hotKeyPressed(const TEvent& event);
};

class TCheckBoxes : public TCluster {
public:
    using TCluster::TCluster;
    void draw() override;
    bool mark(int item) override;
    void press(int item) override;

    static const char* button;
    static char check;
};

class TRadioButtons : public TCluster {
public:
    using TCluster::TCluster;
    void draw() override;
    bool mark(int item) override;
    void press(int item) override;
    void movedTo(int item) override;
    void setData(void* rec) override;

    static const char* button;
    static char check;
};
