// The box of lines of text (linesbox.h).
#include "views/linesbox.h"

#include <algorithm>
#include <cstring>

#include "tv/button.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/listviewer.h"
#include "tv/msgbox.h"
#include "tv/program.h"
#include "tv/scrollbar.h"
#include "tv/statictext.h"
#include "tv/utf8.h"
#include "views/fileview.h"

namespace {

constexpr int boxWidth = 76;
constexpr int boxHeight = 18;
constexpr int buttonWidth = 12;
constexpr ccIndex linesLimit = 64;
constexpr ccIndex linesDelta = 64;
const char* const foldIndent = "  ";

// Allocates size + 1 bytes so the terminating zero is copied too. The list needs its own copies
// because the folded strings are gone once the filling loop ends.
char* copyOf(const std::string& s) {
    auto* c = new char[s.size() + 1];
    std::memcpy(c, s.c_str(), s.size() + 1);
    return c;
}

}  // namespace

// Cuts each line greedily, row by row. At width 10, "hello brave world" gives "hello", "  brave"
// and "  world". An empty line still gives one empty row.
std::vector<std::string> foldedLines(const std::vector<std::string>& lines, std::size_t width, TLinesText text) {
    std::vector<std::string> out;
    const std::size_t indent = std::strlen(foldIndent);
    const bool pc = text == TLinesText::pc;
    auto cells = [pc](const std::string& s) { return pc ? static_cast<std::size_t>(utf8::cells(s)) : s.size(); };
    auto upTo = [pc](const std::string& s, std::size_t n) {
        return pc ? utf8::skipCells(s, static_cast<int>(n)) : std::min(n, s.size());
    };
    for (const std::string& line : lines) {
        std::string rest = line;
        bool first = true;
        for (;;) {
            // Later rows lose two columns to the indent. Widths up to 3 skip the subtraction,
            // which at width 1 would wrap the unsigned value.
            const std::size_t room = first || width <= indent + 1 ? width : width - indent;
            const std::string lead = first ? "" : foldIndent;
            // Without the test for zero room, width 0 would cut nothing off and loop forever.
            if (cells(rest) <= room || room == 0) {
                out.push_back(lead + rest);
                break;
            }
            std::size_t cut = upTo(rest, room);
            // The search includes the position at the cut itself, so a word that exactly fills the
            // row stays whole. With no space after index 0, the word is split at the cut.
            const std::size_t space = rest.rfind(' ', cut);
            if (space != std::string::npos && space > 0) cut = space;
            out.push_back(lead + rest.substr(0, cut));
            rest = rest.substr(cut);
            while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
            first = false;
        }
    }
    return out;
}

std::uint16_t showLinesBox(const char* title, const std::string& heading, const std::vector<std::string>& lines,
                           const std::vector<TBoxButton>& buttons, TLinesText text, bool lastInView) {
    if (TProgram::deskTop == nullptr) {
        return cmCancel;
    }
    auto* d = new TDialog(centredOnDesktop(boxWidth, boxHeight), title);
    const int w = d->size.x;
    const int h = d->size.y;
    d->insert(new TStaticText(TRect(2, 2, std::max(3, w - 2), 3), heading.c_str()));
    // At height 18 the list covers rows 4 to 13; the minimum of 5 keeps one row on a low desktop.
    const int listBottom = std::max(5, h - 4);
    auto* bar = new TScrollBar(TRect(w - 3, 4, w - 2, listBottom));
    d->insert(bar);
    auto* list = new TListBox(TRect(2, 4, std::max(3, w - 3), listBottom), 1, bar);
    list->pcText = text == TLinesText::pc;
    auto* items = new TLineCollection(linesLimit, linesDelta);
    // At dialog width 76 the list is 71 columns wide and lines fold to 70.
    for (const std::string& line : foldedLines(lines, static_cast<std::size_t>(std::max(1, list->size.x - 1)), text)) {
        // Rows beyond the collection's limit are dropped, so the last row kept may not be the last
        // of the text.
        if (items->getCount() < maxCollectionSize) items->insert(copyOf(line));
    }
    const ccIndex count = items->getCount();
    list->newList(items);
    d->insert(list);
    if (lastInView && count > 0) {
        // The index is capped at 0x7FFF so that it fits a short.
        list->focusItem(static_cast<short>(std::min<ccIndex>(count - 1, 0x7FFF)));
    }
    const int n = static_cast<int>(buttons.size());
    // Centres the row of buttons: two at width 76 start at columns 26 and 38, each 10 wide with a
    // gap of 2.
    int x = w / 2 - (n * buttonWidth) / 2;
    for (std::size_t i = 0; i < buttons.size(); ++i, x += buttonWidth) {
        d->insert(new TButton(TRect(x, h - 3, x + buttonWidth - 2, h - 1), buttons[i].text, buttons[i].command,
                              i == 0 ? bfDefault : bfNormal));
    }
    d->selectNext(false);
    const std::uint16_t result = TProgram::deskTop->execView(d);
    TObject::destroy(d);
    return result;
}
