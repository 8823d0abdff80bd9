// TInputLine: a one-line text editor with selection and horizontal scrolling.
#pragma once

#include <string>

#include "view.h"

class TInputLine : public TView {
public:
    // Holds at most aMaxLen bytes of UTF-8 text; its data record is aMaxLen + 1 bytes,
    // a 0-terminated string.
    TInputLine(const TRect& bounds, int aMaxLen);

    void draw() override;
    TPalette& getPalette() const override;
    void handleEvent(TEvent& event) override;
    void setState(std::uint16_t aState, bool enable) override;

    std::size_t dataSize() override;
    // Copies the text and a terminating 0: at most maxLen bytes, never part of a
    // character.
    void getData(void* rec) override;
    // Takes a 0-terminated string, cut to maxLen bytes at a character boundary, and
    // selects it all.
    void setData(void* rec) override;

    // Replaces the text (cut to maxLen) and puts the cursor at its end.
    void setText(const std::string& s);
    // Selects the whole text (cursor at its end) or nothing (cursor at the start).
    void selectAll(bool enable);
    bool overwriting() const { return (state & sfCursorIns) != 0; }

    // The text, UTF-8. Code that changes it directly redraws the view afterwards; the
    // view copes with a text longer than maxLen, but never lets typing make it so.
    // The cursor, the selection and scrolling go by character (a character with its
    // combining marks); the positions are byte offsets into data at character
    // boundaries.
    std::string data;
    int maxLen;
    int curPos = 0;    // cursor position in data
    int firstPos = 0;  // first character shown
    int selStart = 0;  // selection [selStart, selEnd)
    int selEnd = 0;

    static char leftArrow;
    static char rightArrow;

private:
    int length() const { return static_cast<int>(data.size()); }
    int shownWidth() const { return size.x > 2 ? size.x - 2 : 0; }
    // Cells the text from byte `from` to byte `to` takes.
    int cellsBetween(int from, int to) const;
    int nextChar(int pos) const;
    int prevChar(int pos) const;
    int nextWord(int pos) const;
    int prevWord(int pos) const;
    bool isWordChar(int pos) const;
    bool canScroll(int delta) const;
    bool hasSelection() const { return selStart < selEnd; }
    void clampPositions();
    void makeCursorVisible();
    void deleteSelection();
    void insertText(const std::string& s);
    void moveCursor(int to, bool extend);
    bool editKey(const TEvent& event);
    void trackMouse(TEvent& event);
    int mousePos(const TEvent& event) const;
    int anchor = 0;
};
