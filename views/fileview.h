// Module FILEVIEW: a PC text file shown in a scrollable window.
//
// The window reads the whole file when it is built, so the caller may delete the
// file right after. Reading rules: carriage returns are dropped and a Ctrl-Z byte
// ends the text; a line ends at a line feed; a line of more than 256 characters
// goes on as further lines of 256, no character lost; a last line without a line
// feed is kept, no empty line follows a final line feed; a zero byte ends what is
// shown of its line. The text is PC text (UTF-8): a character is a whole UTF-8
// sequence, or a single byte that begins none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tv/collection.h"
#include "tv/scroller.h"
#include "tv/window.h"

// The most characters a line holds.
constexpr int maxViewerLine = 256;

// The lines of a file, each a zero-terminated heap copy that the collection owns.
class TLineCollection : public TCollection {
public:
    TLineCollection(ccIndex aLimit, ccIndex aDelta);
    ~TLineCollection() override;

    const char* at(ccIndex index) const { return static_cast<const char*>(TCollection::at(index)); }

protected:
    void freeItem(void* item) override;
};

class TFileViewer : public TScroller {
public:
    TFileViewer(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar, const char* aFileName);
    ~TFileViewer() override;

    // isValid, whatever the command: a viewer whose file could not be read refuses
    // even to close, so its window must not be kept (see TFileWindow).
    bool valid(std::uint16_t command) override;
    void draw() override;
    void setState(std::uint16_t aState, bool enable) override;
    void scrollDraw() override;
    // Reads fName into a new line collection; the limits become (the longest
    // line's characters, the number of lines). "Invalid drive or directory" when
    // it cannot be opened.
    void readFile(const char* fName);

    char* fileName = nullptr;
    TLineCollection* fileLines = nullptr;
    bool isValid = false;

private:
    int longest = 0;
    // A single-byte file's lines as UTF-8 (code page 437), drawn in their place;
    // none for UTF-8 text, whose lines are drawn as read.
    std::vector<std::string> cp437Lines;
};

// A 42 by 26 window at (1, 1) with the viewer and two scroll bars; each window built
// gets the next number. Whoever builds one checks valid(cmValid) and destroys it
// instead of inserting it when that fails.
class TFileWindow : public TWindow {
public:
    TFileWindow(const char* fileName, const char* aTitle);

    // Esc closes the window.
    void handleEvent(TEvent& event) override;
};
