// TListViewer: a list of range items in one or more columns with a focused item,
// tied to scroll bars; TListBox: a list viewer over a collection of strings.
#pragma once

#include <cstddef>

#include "view.h"

class TScrollBar;
class TCollection;

class TListViewer : public TView {
public:
    TListViewer(const TRect& bounds, ushort aNumCols, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar);

    void changeBounds(const TRect& bounds) override;
    void draw() override;
    TPalette& getPalette() const override;
    void handleEvent(TEvent& event) override;
    void setState(std::uint16_t aState, bool enable) override;
    void shutDown() override;

    // Moves the focus to item (pre: 0 <= item < range) and scrolls it into view.
    virtual void focusItem(short item);
    // Text of item, at most maxLen characters, into dest (maxLen + 1 bytes).
    virtual void getText(char* dest, short item, short maxLen);
    virtual bool isSelected(short item);
    // The item was chosen (double click, Space): tells the owner with
    // cmListItemSelected.
    virtual void selectItem(short item);
    // Like focusItem, for any number: it is brought into 0 .. range - 1.
    virtual void focusItemNum(short item);
    void setRange(short aRange);
    // Moves the rows shown and the focus together by rows (one column of a list of
    // several columns counts as one row here), as one notch of the wheel does.
    void scrollRows(int rows);

    TScrollBar* hScrollBar;
    TScrollBar* vScrollBar;
    // The items are PC text (UTF-8, scrolled sideways by character), not screen codes.
    bool pcText = false;
    short numCols;
    short topItem = 0;
    short focused = 0;
    short range = 0;

protected:
    // Shows a new list of count items from its start: the first one focused,
    // the view drawn (a range keeps to 16 bits).
    void showNewItems(int count);
    // Width of one column, the divider included.
    int colWidth() const;
    // Number of items one page shows.
    int pageItems() const;
    // Page step of the vertical scroll bar.
    int barPage() const;

private:
    void drawItem(TDrawBuffer& b, int row, int col, int indent);
    bool handleKey(ushort keyCode, char charCode);
    void handleMouse(TEvent& event);
    short itemAt(TPoint local) const;
    void showBars();
};

// The record of a list box's data transfer.
struct TListBoxRec {
    TCollection* items;
    ushort selection;
};

class TListBox : public TListViewer {
public:
    TListBox(const TRect& bounds, ushort aNumCols, TScrollBar* aScrollBar);
    ~TListBox() override;

    std::size_t dataSize() override;
    // Gives the collection (still owned by the list box) and the focused item.
    void getData(void* rec) override;
    // Takes the collection of the record (owning it) and focuses its item.
    void setData(void* rec) override;
    void getText(char* dest, short item, short maxLen) override;
    // Shows aList, whose items are char* strings; the list box owns it and
    // destroys the list it held before.
    virtual void newList(TCollection* aList);
    TCollection* list() { return items; }

protected:
    TCollection* items = nullptr;
};
