#include "views/fileview.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "disk/report.h"
#include "tv/codepage.h"
#include "tv/drawbuffer.h"
#include "tv/scrollbar.h"

namespace {

constexpr ccIndex linesLimit = 5;
constexpr ccIndex linesDelta = 5;
constexpr unsigned char ctrlZ = 0x1A;
constexpr std::size_t readChunk = 1 << 16;
constexpr std::uint8_t cNormal = 1;

// Windows built so far; the next one gets the next number.
int windowsBuilt = 0;

// Bytes of the UTF-8 character that begins at s (n bytes at hand): 1 for ASCII
// and for a byte that begins no well-formed character, 0 when more bytes are
// needed to tell (never at the end of the text).
std::size_t unitLength(const unsigned char* s, std::size_t n, bool atEnd) {
    const unsigned char lead = s[0];
    std::size_t need = 1;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        lo = lead == 0xE0 ? 0xA0 : 0x80;
        hi = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        lo = lead == 0xF0 ? 0x90 : 0x80;
        hi = lead == 0xF4 ? 0x8F : 0xBF;
    }
    for (std::size_t k = 1; k < need; ++k) {
        if (k >= n) {
            return atEnd ? 1 : 0;
        }
        if (s[k] < lo || s[k] > hi) {
            return 1;
        }
        lo = 0x80;
        hi = 0xBF;
    }
    return need;
}

// Byte offset of character n of the zero-terminated text s (its end when shorter);
// a character is a UTF-8 sequence in UTF-8 text, else one byte.
std::size_t charOffset(const char* s, int n, bool utf8) {
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    const std::size_t len = std::strlen(s);
    std::size_t at = 0;
    for (int i = 0; i < n && at < len; ++i) {
        at += utf8 ? unitLength(u + at, len - at, true) : 1;
    }
    return at;
}

// True when every byte of s belongs to a well-formed UTF-8 character. Converters
// write either UTF-8 or single-byte text (code page 437, 852); single-byte text
// read as UTF-8 would turn pairs such as "─┐" into other letters.
bool isUtf8Text(const std::string& s) {
    const auto* u = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t n = unitLength(u + at, s.size() - at, true);
        if (n == 1 && u[at] >= 0x80) {
            return false;
        }
        at += n;
    }
    return true;
}

// Cuts the text of a file into lines by the viewer's rules. Fed the bytes that
// text mode leaves (no carriage returns, nothing after Ctrl-Z).
class LineSplitter {
public:
    LineSplitter(TLineCollection& aLines, bool aUtf8) : lines(aLines), utf8(aUtf8) {}

    void feed(unsigned char b) {
        pending.push_back(b);
        drain(false);
    }
    void finish() {
        drain(true);
        if (chars > 0) {
            store();
        }
    }
    bool full() const { return lines.getCount() >= maxCollectionSize; }
    int longest() const { return longestShown; }

private:
    void drain(bool atEnd) {
        std::size_t at = 0;
        while (at < pending.size()) {
            auto* u = reinterpret_cast<const unsigned char*>(pending.data() + at);
            std::size_t n = utf8 ? unitLength(u, pending.size() - at, atEnd) : 1;
            if (n == 0) {
                break;
            }
            take(pending.data() + at, n);
            at += n;
        }
        pending.erase(0, at);
    }

    // One character. A line feed ends the line; a character beyond the 256th
    // begins the next one.
    void take(const char* unit, std::size_t n) {
        if (n == 1 && unit[0] == '\n') {
            store();
            return;
        }
        if (chars == maxViewerLine) {
            store();
        }
        ++chars;
        if (n == 1 && unit[0] == '\0') {
            cut = true;
        }
        if (!cut) {
            shown.append(unit, n);
            ++shownChars;
        }
    }

    void store() {
        if (!full()) {
            char* copy = new char[shown.size() + 1];
            std::memcpy(copy, shown.c_str(), shown.size() + 1);
            lines.insert(copy);
            longestShown = std::max(longestShown, shownChars);
        }
        shown.clear();
        chars = 0;
        shownChars = 0;
        cut = false;
    }

    TLineCollection& lines;
    const bool utf8;      // characters are UTF-8 sequences, else single bytes
    std::string pending;  // bytes of a character not yet whole
    std::string shown;    // the line's text up to a zero byte
    int chars = 0;        // characters of the line, a zero byte and what follows it included
    int shownChars = 0;
    bool cut = false;
    int longestShown = 0;
};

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

// Reads f into lines; returns the longest line's characters. utf8 tells whether the
// text was taken as UTF-8 (else as single-byte screen codes).
int readLines(std::FILE* f, TLineCollection& lines, bool& utf8) {
    const std::string text = readText(f);
    utf8 = isUtf8Text(text);
    LineSplitter split(lines, utf8);
    for (std::size_t i = 0; i < text.size() && !split.full(); ++i) {
        split.feed(static_cast<unsigned char>(text[i]));
    }
    split.finish();
    return split.longest();
}

char* copyOf(const char* s) {
    std::size_t n = std::strlen(s);
    char* copy = new char[n + 1];
    std::memcpy(copy, s, n + 1);
    return copy;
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
    std::FILE* f = openText(fName);
    if (f == nullptr) {
        putMessage("Invalid drive or directory", mfError | mfOKButton);
        isValid = false;
    } else {
        longest = readLines(f, *fileLines, utf8Text);
        std::fclose(f);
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
            const char* text = fileLines->at(line);
            // UTF-8 text shows each character in its cell; single-byte text (the
            // code page 437 output of a converter) shows its bytes as code page 437.
            const char* from = text + charOffset(text, delta.x, utf8Text);
            b.moveUtf8(0, utf8Text ? std::string(from) : cp437AsUtf8(from), color, size.x);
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
