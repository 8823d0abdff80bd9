#include "views/fileview.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "disk/report.h"
#include "tv/codepage.h"
#include "tv/drawbuffer.h"
#include "tv/scrollbar.h"
#include "tv/utf8.h"

namespace {

constexpr ccIndex linesLimit = 5;
constexpr ccIndex linesDelta = 5;
constexpr unsigned char ctrlZ = 0x1A;
constexpr std::size_t readChunk = 1 << 16;
constexpr std::uint8_t cNormal = 1;

// Windows built so far; the next one gets the next number.
int windowsBuilt = 0;

// A zero-terminated heap copy of s.
char* copyOf(std::string_view s) {
    char* copy = new char[s.size() + 1];
    std::memcpy(copy, s.data(), s.size());
    copy[s.size()] = '\0';
    return copy;
}

// Bytes of the character at byte at of s: a well-formed UTF-8 sequence in UTF-8
// text, else one byte.
std::size_t charLength(std::string_view s, std::size_t at, bool utf8Text) {
    return utf8Text ? std::max<std::size_t>(utf8::sequenceLength(s, at), 1) : 1;
}

// Byte offset of character n of the UTF-8 text s (its end when shorter).
std::size_t charOffset(std::string_view s, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n && at < s.size(); ++i) {
        at += charLength(s, at, true);
    }
    return at;
}

// True when every byte of s belongs to a well-formed UTF-8 character. Converters
// write either UTF-8 or single-byte text (code page 437, 852); single-byte text
// read as UTF-8 would turn pairs such as "─┐" into other letters.
bool isUtf8Text(std::string_view s) {
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t n = utf8::sequenceLength(s, at);
        if (n == 0) {
            return false;
        }
        at += n;
    }
    return true;
}

// Cuts text, as text mode leaves it (no carriage returns, nothing after Ctrl-Z),
// into lines: a line feed ends a line, a character beyond the 256th begins the next
// one, a zero byte ends what its line shows. Returns the longest line's characters
// shown.
int splitLines(std::string_view text, bool utf8Text, TLineCollection& lines) {
    int longest = 0;
    std::size_t at = 0;
    while (at < text.size() && lines.getCount() < maxCollectionSize) {
        const std::size_t begin = at;
        std::size_t shownEnd = at;
        int chars = 0;
        int shownChars = 0;
        bool cut = false;
        while (at < text.size() && text[at] != '\n' && chars < maxViewerLine) {
            cut = cut || text[at] == '\0';
            at += charLength(text, at, utf8Text);
            ++chars;
            if (!cut) {
                shownEnd = at;
                ++shownChars;
            }
        }
        lines.insert(copyOf(text.substr(begin, shownEnd - begin)));
        longest = std::max(longest, shownChars);
        if (at < text.size() && text[at] == '\n') {
            ++at;
        }
    }
    return longest;
}

// Single-byte text as UTF-8: ASCII stays itself, bytes from 0x80 are code page 437.
std::string cp437AsUtf8(const char* s) {
    std::string out;
    for (const auto* u = reinterpret_cast<const unsigned char*>(s); *u != 0; ++u) {
        if (*u < 0x80) {
            out.push_back(static_cast<char>(*u));
        } else {
            out += codepage::utf8(codepage::cp437(*u));
        }
    }
    return out;
}

// Reads f in text mode: carriage returns are dropped and nothing after Ctrl-Z is
// read.
std::string readText(std::FILE* f) {
    std::string text;
    unsigned char buf[readChunk];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        for (std::size_t i = 0; i < got; ++i) {
            if (buf[i] == ctrlZ) {
                return text;
            }
            if (buf[i] != '\r') {
                text.push_back(static_cast<char>(buf[i]));
            }
        }
    }
    return text;
}

// Opens path for reading; a directory counts as a file that cannot be opened.
std::FILE* openText(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    struct stat st;
    if (f != nullptr && (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
        std::fclose(f);
        f = nullptr;
    }
    return f;
}

}  // namespace

// --- TLineCollection --------------------------------------------------------------

TLineCollection::TLineCollection(ccIndex aLimit, ccIndex aDelta) : TCollection(aLimit, aDelta) {}

TLineCollection::~TLineCollection() {
    freeAll();
}

void TLineCollection::freeItem(void* item) {
    delete[] static_cast<char*>(item);
}

// --- TFileViewer ------------------------------------------------------------------

TFileViewer::TFileViewer(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar, const char* aFileName)
    : TScroller(bounds, aHScrollBar, aVScrollBar) {
    growMode = gfGrowHiX | gfGrowHiY;
    isValid = true;
    readFile(aFileName);
}

TFileViewer::~TFileViewer() {
    delete[] fileName;
    delete fileLines;
}

void TFileViewer::readFile(const char* fName) {
    if (fName == nullptr) {
        fName = "";
    }
    delete[] fileName;
    fileName = copyOf(fName);
    longest = 0;
    limit.x = 0;
    delete fileLines;
    fileLines = new TLineCollection(linesLimit, linesDelta);
    cp437Lines.clear();
    std::FILE* f = openText(fName);
    if (f == nullptr) {
        putMessage("Invalid drive or directory", mfError | mfOKButton);
        isValid = false;
    } else {
        const std::string text = readText(f);
        std::fclose(f);
        const bool utf8Text = isUtf8Text(text);
        longest = splitLines(text, utf8Text, *fileLines);
        if (!utf8Text) {
            for (ccIndex i = 0; i < fileLines->getCount(); ++i) {
                cp437Lines.push_back(cp437AsUtf8(fileLines->at(i)));
            }
        }
        isValid = true;
    }
    setLimit(longest, fileLines->getCount());
}

bool TFileViewer::valid(std::uint16_t) {
    return isValid;
}

// Lines are drawn from the horizontal position on, as they are: tabs and other
// control codes are not expanded.
void TFileViewer::draw() {
    const auto color = static_cast<std::uint8_t>(getColor(cNormal));
    for (int i = 0; i < size.y; ++i) {
        TDrawBuffer b;
        b.moveChar(0, ' ', color, size.x);
        const ccIndex line = delta.y + i;
        if (fileLines != nullptr && line >= 0 && line < fileLines->getCount()) {
            // A single-byte file (the code page 437 output of a converter) shows
            // its lines as converted when read.
            const std::string_view text =
                cp437Lines.empty() ? std::string_view(fileLines->at(line)) : std::string_view(cp437Lines[line]);
            b.moveUtf8(0, text.substr(charOffset(text, delta.x)), color, size.x);
        }
        writeLine(0, i, size.x, 1, b);
    }
}

void TFileViewer::setState(std::uint16_t aState, bool enable) {
    TScroller::setState(aState, enable);
    if ((aState & sfExposed) && enable) {
        setLimit(longest, fileLines != nullptr ? fileLines->getCount() : 0);
    }
}

void TFileViewer::scrollDraw() {
    TScroller::scrollDraw();
    drawView();
}

// --- TFileWindow ------------------------------------------------------------------

TFileWindow::TFileWindow(const char* fileName, const char* aTitle)
    : TWindow(TRect(1, 1, 43, 27), aTitle, static_cast<short>(++windowsBuilt)) {
    TScrollBar* h = standardScrollBar(sbHorizontal | sbHandleKeyboard);
    TScrollBar* v = standardScrollBar(sbVertical | sbHandleKeyboard);
    TRect r = getExtent();
    r.grow(-1, -1);
    insert(new TFileViewer(r, h, v, fileName));
}

void TFileWindow::handleEvent(TEvent& event) {
    if (event.what == evKeyDown && event.keyDown.keyCode == kbEsc) {
        clearEvent(event);
        putEvent(TEvent::command(cmClose));
        return;
    }
    TWindow::handleEvent(event);
}
