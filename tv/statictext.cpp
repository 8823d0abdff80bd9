/*
 * Breaks text into lines by screen cells and paints them, and lets a caption pass the focus to a
 * linked control. Drawing wraps the text afresh each time: wrap splits it at newlines,
 * wrapParagraph handles the centring mark and spaces, and lineEnd finds each break. TLabel reuses
 * the stored text but draws it as a single line with a marked shortcut, and follows its link's
 * focus through broadcasts.
 */
#include "statictext.h"

#include <algorithm>
#include <string_view>

#include "group.h"
#include "hotkey.h"
#include "utf8.h"

// --- wrapping -------------------------------------------------------------------

namespace {

// End of the next line of paragraph p that starts at `start`: whole words while
// they fit in width cells, else as much of an overlong first word as fits (at least
// one character, so that every line makes progress).
std::size_t lineEnd(const std::string& p, std::size_t start, std::size_t width) {
    const std::string_view rest = std::string_view(p).substr(start);
    std::size_t end = 0;
    std::size_t i = 0;
    std::size_t used = 0;  // cells of rest up to i
    while (i < rest.size()) {
        // Each turn measures a run of spaces with the word after it, and end moves only if both
        // fit. For "one two three" in 8 cells, used goes 3, 7, 13, so the line ends after "two".
        const std::size_t from = i;
        while (i < rest.size() && rest[i] == ' ') ++i;
        while (i < rest.size() && rest[i] != ' ') i = utf8::nextUnit(rest, i);
        used += static_cast<std::size_t>(utf8::cells(rest.substr(from, i - from)));
        if (used > width) break;
        end = i;
    }
    if (end > 0) {
        return start + end;
    }
    // Nothing fitted whole, so the text is cut by cells. A wide character that would cross the
    // edge is left for the next line, unless it is the first: then it is taken all the same, or
    // the caller would never advance.
    const std::size_t cut = utf8::skipCells(rest, static_cast<int>(width));
    const std::size_t fits =
        utf8::cells(rest.substr(0, cut)) > static_cast<int>(width) ? utf8::prevUnit(rest, cut) : cut;
    return start + (fits > 0 ? fits : utf8::nextUnit(rest, 0));
}

void wrapParagraph(std::string p, std::size_t width, std::vector<TStaticText::Line>& out) {
    // The mark is removed before measuring, and the flag applies to every line the paragraph wraps
    // into.
    bool centred = !p.empty() && p[0] == '\x03';
    if (centred) {
        p.erase(0, 1);
    }
    std::size_t pos = 0;
    // The body runs at least once, so an empty paragraph still yields an empty line and blank
    // lines in the text survive.
    do {
        std::size_t end = lineEnd(p, pos, width);
        std::string line = p.substr(pos, end - pos);
        // For a line of spaces only, find_last_not_of gives npos; adding 1 wraps to 0 and the
        // whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out.push_back({line, centred});
        pos = end;
        while (pos < p.size() && p[pos] == ' ') ++pos;
    } while (pos < p.size());
}

}  // namespace

std::vector<TStaticText::Line> TStaticText::wrap(const std::string& text, int width) {
    std::vector<Line> lines;
    // Must come before the cast to an unsigned width below, which would turn a negative value into
    // a huge one.
    if (width <= 0) {
        return lines;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = text.find('\n', start);
        wrapParagraph(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start),
                      static_cast<std::size_t>(width), lines);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

// --- TStaticText ------------------------------------------------------------------

TStaticText::TStaticText(const TRect& bounds, const char* aText)
    : TView(bounds), text(aText != nullptr ? aText : "") {}

TPalette& TStaticText::getPalette() const {
    static TPalette p = TV_PALETTE("\x06");
    return p;
}

std::string TStaticText::getText() const {
    return text;
}

void TStaticText::draw() {
    auto color = static_cast<std::uint8_t>(getColor(1));
    std::vector<Line> lines = wrap(getText(), size.x);
    for (int y = 0; y < size.y; ++y) {
        TDrawBuffer b;
        b.moveChar(0, ' ', color, size.x);
        if (static_cast<std::size_t>(y) < lines.size()) {
            const Line& l = lines[static_cast<std::size_t>(y)];
            int len = utf8::cells(l.text);
            // A text of 7 cells in a view of 20 starts at column 6.
            int x = l.centred ? std::max((size.x - len) / 2, 0) : 0;
            b.moveUtf8(x, l.text, color, size.x - x);
        }
        writeLine(0, y, size.x, 1, b);
    }
}

// --- TLabel -----------------------------------------------------------------------

TLabel::TLabel(const TRect& bounds, const char* aText, TView* aLink) : TStaticText(bounds, aText), link(aLink) {
    // Keys normally go to the focused view; these options let the label see them before and after
    // it, so its shortcut works from another control.
    options |= ofPreProcess | ofPostProcess;
    eventMask |= evBroadcast;
}

TPalette& TLabel::getPalette() const {
    static TPalette p = TV_PALETTE("\x07\x08\x09\x09");
    return p;
}

void TLabel::draw() {
    // Entries: normal text, highlighted text, shortcut, shortcut when highlighted.
    std::uint16_t colors = getColor(light ? 0x0402 : 0x0301);
    TDrawBuffer b;
    // The low byte of colors is the text's attribute, the high byte the shortcut's; blanks take
    // the low one.
    b.moveChar(0, ' ', static_cast<std::uint8_t>(colors), size.x);
    b.moveCUtf8(1, text, colors);
    writeLine(0, 0, size.x, 1, b);
    if (size.y > 1) {
        TDrawBuffer blank;
        blank.moveChar(0, ' ', static_cast<std::uint8_t>(colors), size.x);
        writeLine(0, 1, size.x, size.y - 1, blank);
    }
}

void TLabel::focusLink(TEvent& event) {
    if (link != nullptr && (link->options & ofSelectable) && (link->state & sfDisabled) == 0) {
        link->focus();
    }
    // The event is used up even when the link is missing, disabled or not selectable.
    clearEvent(event);
}

void TLabel::handleEvent(TEvent& event) {
    TStaticText::handleEvent(event);
    if (event.what == evMouseDown) {
        focusLink(event);
    } else if (event.what == evKeyDown) {
        if (matchesHotKey(event, hotKey(text.c_str()), inPostProcess(this))) {
            focusLink(event);
        }
    } else if (event.what == evBroadcast && link != nullptr &&
               (event.message.command == cmReceivedFocus || event.message.command == cmReleasedFocus)) {
        // The link's own state is read, whichever view sent the broadcast, and a redraw follows
        // only on a real change.
        bool lit = (link->state & sfFocused) != 0;
        if (lit != light) {
            light = lit;
            drawView();
        }
    }
}

void TLabel::shutDown() {
    link = nullptr;
    TStaticText::shutDown();
}
