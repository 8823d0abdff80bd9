/*
 * Feeds a queue of scripted steps to the program as its input and compares what the program
 * flushes with a copy of the previous flush. The push methods append steps at the back of the
 * queue, and getEvent takes them from the front, running callbacks on the way to the next event.
 * The text methods read the copy, so they see nothing drawn since the last flush.
 */
#include "headless.h"

#include <algorithm>

#include "codepage.h"
#include "keydecode.h"
#include "utf8.h"

THeadlessBackend::THeadlessBackend(int c, int r) : cols(c), rows(r) {
    screen.resize(c, r);
}

void THeadlessBackend::requestSize(int c, int r) {
    // A headless screen keeps the size a test gave it; it notes what was asked.
    requested = {c, r};
}

void THeadlessBackend::flush(const TScreenBuffer& s) {
    ++flushCount;
    // Counts only cells that differ, so flushing an unchanged screen adds 0; after a size change
    // the cells cannot be paired and the whole buffer counts.
    if (s.width == screen.width && s.height == screen.height) {
        for (std::size_t i = 0; i < s.cells.size(); ++i) {
            if (s.cells[i] != screen.cells[i]) {
                ++cellsWritten;
            }
        }
    } else {
        cellsWritten += s.cells.size();
    }
    screen = s;
}

bool THeadlessBackend::getEvent(TEvent& event, int timeoutMs) {
    if (timeoutMs == 0) {
        return false;
    }
    while (!script.empty() && script.front().call) {
        // The step leaves the queue before its function runs, so a function that pushes more steps
        // does not disturb the one being run.
        auto call = std::move(script.front().call);
        script.pop_front();
        call();
    }
    if (script.empty()) {
        // With the limit at 200, the 201st waiting poll in a row that finds no event throws. The
        // count restarts here and at each delivered event, and a limit of 0 skips the counting
        // altogether.
        if (emptyPollLimit > 0 && ++emptyPolls > emptyPollLimit) {
            emptyPolls = 0;
            throw TScriptExhausted();
        }
        return false;
    }
    emptyPolls = 0;
    event = script.front().event;
    script.pop_front();
    return true;
}

bool THeadlessBackend::takeResize() {
    bool r = resized;
    resized = false;
    return r;
}

void THeadlessBackend::pushKey(ushort keyCode, ushort ctrlState) {
    pushEvent(TEvent::key(keyCode, ctrlState));
}

void THeadlessBackend::pushText(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t n = utf8::decode(text, i, c);
        if (n > 0) {
            pushEvent(charKeyEvent(c));
            i += n;
            continue;
        }
        const auto b = static_cast<uchar>(text[i++]);
        pushKey(b == '\n' ? ushort(kbEnter) : keyCodeOfChar(b));
    }
}

void THeadlessBackend::pushMouse(ushort what, TPoint where, uchar buttons, uchar flags) {
    pushEvent(TEvent::mouseEv(what, where, buttons, flags));
}

void THeadlessBackend::pushClick(TPoint where, bool doubleClick) {
    pushMouse(evMouseDown, where, mbLeftButton, doubleClick ? meDoubleClick : 0);
    pushMouse(evMouseUp, where, 0);
}

void THeadlessBackend::pushEvent(const TEvent& event) {
    script.push_back(Step{event, nullptr});
}

void THeadlessBackend::pushCall(std::function<void()> f) {
    script.push_back(Step{TEvent(), std::move(f)});
}

void THeadlessBackend::resizeTo(int c, int r) {
    // Only the reported size changes here; the kept screen has its old dimensions until the next
    // flush replaces it.
    cols = c;
    rows = r;
    resized = true;
}

std::string THeadlessBackend::text(int x, int y, int w) const {
    std::string s;
    if (y < 0 || y >= screen.height) {
        return s;
    }
    for (int i = std::max(x, 0); i < x + w && i < screen.width; ++i) {
        const TScreenCell& c = screen.at(i, y);
        // As the terminal shows them: a wide character's halves as one character.
        if (c.uc == kWideRightHalf) {
            // With a wide character in columns 4 and 5, reading from column 4 gives it once, while
            // reading from column 5 gives a space for its right half.
            s += i > x && showsWide(screen.at(i - 1, y), c) ? "" : " ";
        } else if (c.uc != 0) {
            const bool cut =
                utf8::charWidth(c.uc) == 2 && (i + 1 >= screen.width || !showsWide(c, screen.at(i + 1, y)));
            s += cut ? std::string("?") : utf8::encode(c.uc);
        } else {
            s += codepage::utf8(codepage::toUnicode(c.ch));
        }
    }
    return s;
}

std::string THeadlessBackend::region(int x0, int y0, int x1, int y1) const {
    std::string s;
    for (int y = y0; y < y1; ++y) {
        if (y > y0) {
            s += '\n';
        }
        s += text(x0, y, x1 - x0);
    }
    return s;
}

std::uint8_t THeadlessBackend::attrAt(int x, int y) const {
    return screen.at(x, y).attr;
}

std::uint8_t THeadlessBackend::charAt(int x, int y) const {
    return screen.at(x, y).ch;
}

bool THeadlessBackend::contains(const std::string& s) const {
    for (int y = 0; y < screen.height; ++y) {
        if (row(y).find(s) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string THeadlessBackend::dump() const {
    return region(0, 0, screen.width, screen.height);
}
