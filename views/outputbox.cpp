// The box that shows what a child program wrote when it failed.
#include "views/outputbox.h"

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
#include "views/fileview.h"

namespace {

constexpr int boxWidth = 76;
constexpr int boxHeight = 18;
constexpr ccIndex linesLimit = 64;
constexpr ccIndex linesDelta = 64;
constexpr int signalBase = 128;

char* copyOf(const std::string& s) {
    auto* c = new char[s.size() + 1];
    std::memcpy(c, s.c_str(), s.size() + 1);
    return c;
}

// The output's lines without their ends; tabs become spaces, other control
// characters are left out.
TLineCollection* linesOf(const std::string& output) {
    auto* lines = new TLineCollection(linesLimit, linesDelta);
    std::string line;
    auto flush = [&] {
        if (lines->getCount() < maxCollectionSize) {
            lines->insert(copyOf(line));
        }
        line.clear();
    };
    for (char c : output) {
        if (c == '\n') {
            flush();
        } else if (c == '\t') {
            line += ' ';
        } else if (static_cast<unsigned char>(c) >= 0x20 || c < 0) {
            line += c;
        }
    }
    if (!line.empty()) {
        flush();
    }
    return lines;
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string programEndText(const std::string& program, int status) {
    const std::string name = baseName(program);
    if (status > signalBase) {
        return name + " was ended by signal " + std::to_string(status - signalBase) + ".";
    }
    return name + " ended with status " + std::to_string(status) + ".";
}

void showProgramOutput(const std::string& program, int status, const std::string& output) {
    if (TProgram::deskTop == nullptr) {
        return;
    }
    auto* d = new TDialog(centredOnDesktop(boxWidth, boxHeight), "Error");
    const int w = d->size.x;
    const int h = d->size.y;
    d->insert(new TStaticText(TRect(2, 2, std::max(3, w - 2), 3), programEndText(program, status).c_str()));
    const int listBottom = std::max(5, h - 4);
    auto* bar = new TScrollBar(TRect(w - 3, 4, w - 2, listBottom));
    d->insert(bar);
    auto* list = new TListBox(TRect(2, 4, std::max(3, w - 3), listBottom), 1, bar);
    list->pcText = true;
    TLineCollection* lines = linesOf(output.empty() ? std::string("(no output)") : output);
    const ccIndex count = lines->getCount();
    list->newList(lines);
    d->insert(list);
    if (count > 0) {
        list->focusItem(static_cast<short>(std::min<ccIndex>(count - 1, 0x7FFF)));
    }
    d->insert(new TButton(TRect(w / 2 - 5, h - 3, w / 2 + 5, h - 1), MsgBoxText::okText, cmOK, bfDefault));
    d->selectNext(false);
    TProgram::deskTop->execView(d);
    TObject::destroy(d);
}
