#include "views/dirwin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "disk/disk.h"
#include "tv/desktop.h"
#include "tv/program.h"
#include "tv/scrollbar.h"
#include "views/rowtext.h"
#include "views/tools.h"

namespace {

// The window's layout: the header on the first interior row, the list below it down
// to the row above the free-sector line, the scroll bar in the right frame column
// beside the list.
constexpr int headerRow = 1;
constexpr int listTop = 2;
constexpr int minWidth = 20;
constexpr int minHeight = 10;
// Without a disk: an Atari DOS 2.x row up to its length, its indent and the frame.
constexpr int adosMaxWidth = 34;
// A row stands one column in from the header; the frame takes a column each side.
constexpr std::size_t rowIndent = 1;
constexpr std::size_t frameWidth = 2;
const char* const foundIndent = " ";
constexpr std::size_t titleLen = 12;
const char* const readOnlyMark = " (read-only)";
const char* const cutMark = "..";

// The list's colours, as entries of the window's palette: normal and inactive rows
// in the passive frame's colour, the focused and selected row in the scroll bar's
// page colour, the column divider in the scroller's text colour.
const char boxPalette[] = "\x01\x01\x04\x04\x06";

}  // namespace

// --- TDirBox -------------------------------------------------------------------------

TDirBox::TDirBox(const TRect& bounds, TScrollBar* aScrollBar) : TListBox(bounds, 1, aScrollBar) {
    growMode = gfGrowHiX | gfGrowHiY;
}

TPalette& TDirBox::getPalette() const {
    static TPalette p = TV_PALETTE(boxPalette);
    return p;
}

void TDirBox::newDir(TDirColl* aList) {
    items = aList;
    showNewItems(items != nullptr ? items->getCount() : 0);
}

TFile* TDirBox::focusedEntry() const {
    // The collection may have been listed anew since the range was set: an index
    // past its end names no entry.
    if (items == nullptr || range <= 0) {
        return nullptr;
    }
    return items->at(focused);
}

void TDirBox::getText(char* dest, short item, short maxLen) {
    *dest = '\0';
    if (items == nullptr || maxLen <= 0) {
        return;
    }
    const TFile* f = items->at(item);
    if (f == nullptr) {
        return;
    }
    std::string row = dirRowText(*f, columns);
    std::size_t n = std::min(row.size(), static_cast<std::size_t>(maxLen));
    std::memcpy(dest, row.data(), n);
    dest[n] = '\0';
}

void TDirBox::handleEvent(TEvent& event) {
    if (event.what == evKeyDown) {
        ushort command = 0;
        switch (event.keyDown.keyCode) {
            case kbEnter: command = dirwinCommands::cmOpenFile; break;
            case kbBack: command = dirwinCommands::cmReadDir; break;
            case kbSpace: command = dirwinCommands::cmMarkFile; break;
            case kbGrayPlus: command = dirwinCommands::cmMarkWild; break;
            case kbGrayMinus: command = dirwinCommands::cmUnmarkWild; break;
            case kbGrayStar: command = dirwinCommands::cmChangeMark; break;
            default:
                switch (event.keyDown.charScan.charCode) {
                    case '+': command = dirwinCommands::cmMarkWild; break;
                    case '-': command = dirwinCommands::cmUnmarkWild; break;
                    case '*': command = dirwinCommands::cmChangeMark; break;
                    default: break;
                }
                break;
        }
        if (command != 0) {
            putEvent(TEvent::command(command));
            clearEvent(event);
            return;
        }
    } else if (event.what == evMouseDown) {
        if (event.mouse.eventFlags & meDoubleClick) {
            putEvent(TEvent::command(dirwinCommands::cmOpenFile));
            clearEvent(event);
            return;
        }
        if (event.mouse.buttons & mbRightButton) {
            // The focus moves to the row under the mouse as with the left button,
            // and that row's mark is toggled.
            event.mouse.buttons = mbLeftButton;
            TListBox::handleEvent(event);
            putEvent(TEvent::command(dirwinCommands::cmMarkFile));
            clearEvent(event);
            return;
        }
    }
    TListBox::handleEvent(event);
}

// --- TDirWin -------------------------------------------------------------------------

TDirWin::TDirWin(const TRect& bounds, TAtariDisk* disk, TApplication* application)
    : TWindow(bounds, std::string(titleLen, ' ').c_str(), wnNoNumber),
      AtariDisk(disk),
      Prog(application) {
    const int w = size.x;
    const int h = size.y;
    vert = new TScrollBar(TRect(w - 1, listTop, w, h - 2));
    vert->options |= ofPostProcess;  // it also sees the keys that the list leaves
    insert(vert);
    UpInfo = new TChangingText(TRect(1, headerRow, w - 1, headerRow + 1), "");
    insert(UpInfo);
    DirBox = new TDirBox(TRect(1, listTop, w - 1, h - 2), vert);
    insert(DirBox);
    // The free-sector line stays on the last interior row whatever the size.
    LoInfo = new TChangingText(TRect(1, h - 2, w - 1, h - 1), "");
    LoInfo->growMode = gfGrowLoY | gfGrowHiY | gfGrowHiX;
    insert(LoInfo);
    Update(disk);
}

int TDirWin::widthFor(const TVolume* volume, bool withRecovery) {
    if (volume == nullptr) {
        return adosMaxWidth;
    }
    const TDirColumns columns = dirColumnsFor(volume->EntryLimits(), withRecovery);
    // Entries that carry no date or time are shown up to their length.
    const std::size_t row = volume->Has(vfDates) ? dirRowLen(columns) : dirRowShortLen(columns);
    // A disk without a file system that Korvan reads has its one line instead.
    const std::size_t line = volume->Found().size() + std::strlen(foundIndent);
    return static_cast<int>(std::max(row + rowIndent, line) + frameWidth);
}

void TDirWin::sizeLimits(TPoint& min, TPoint& max) {
    TWindow::sizeLimits(min, max);
    min = {minWidth, minHeight};
    max.x = AtariDisk != nullptr ? widthFor(&AtariDisk->Volume(), AtariDisk->ListsDeleted()) : widthFor(nullptr);
    max.y = TProgram::deskTop != nullptr ? TProgram::deskTop->size.y - 1 : max.y;
}

void TDirWin::handleEvent(TEvent& event) {
    if (event.what == evCommand && event.message.command == cmClose && (flags & wfClose) &&
        (event.message.infoPtr == nullptr || event.message.infoPtr == this) && Prog != nullptr) {
        message(Prog, evCommand, dirwinCommands::cmHideDir, nullptr);
    }
    TWindow::handleEvent(event);
}

const char* TDirWin::getTitle(short maxSize) {
    const bool readOnly = AtariDisk != nullptr && AtariDisk->IsReadOnly() != 0;
    const std::string mark = readOnly ? readOnlyMark : "";
    const std::size_t room = maxSize > 0 ? static_cast<std::size_t>(maxSize) : 0;
    std::string path = title;
    if (path.size() + mark.size() > room && room > mark.size() + 2 * std::strlen(cutMark)) {
        // The end of the path, where the current directory is, stays in view.
        const std::size_t keep = room - mark.size() - std::strlen(cutMark);
        path = cutMark + path.substr(path.size() - std::min(keep, path.size()));
    }
    shownTitle = path + mark;
    return shownTitle.c_str();
}

void TDirWin::Update(TAtariDisk* disk, const std::string& path) {
    AtariDisk = disk;
    std::string name = disk != nullptr ? disk->GetDirName() : "";
    title = path.empty() ? name.substr(0, titleLen) : path;
    const bool recovery = disk != nullptr && disk->ListsDeleted();
    const TDirColumns columns =
        dirColumnsFor(disk != nullptr ? disk->Volume().EntryLimits() : TEntryLimits{}, recovery);
    if (disk != nullptr && columns.recovery != DirBox->columns.recovery) {
        followRowWidth(widthFor(&disk->Volume(), !recovery), widthFor(&disk->Volume(), recovery));
    }
    DirBox->columns = columns;
    std::string header = dirHeaderText(columns);
    if (disk == nullptr || !disk->Volume().Has(vfDates)) {
        // Entries that carry no date or time have no columns for them.
        header.resize(dirHeaderShortLen(columns));
    }
    // Text wider than its view would be folded onto a second line.
    header.resize(std::min(header.size(), static_cast<std::size_t>(std::max(0, UpInfo->size.x))));
    UpInfo->ChangeText(header.c_str());
    DirBox->newDir(disk != nullptr ? disk->GetDir() : nullptr);
    // A disk without a file system that Korvan reads says what it is instead.
    const std::string found = disk != nullptr ? disk->Volume().Found() : "";
    char freeLine[40];
    std::snprintf(freeLine, sizeof freeLine, "  %u FREE SECTORS", disk != nullptr ? disk->GetFree() : 0u);
    LoInfo->ChangeText(found.empty() ? freeLine : (foundIndent + found).c_str());
    drawView();
}

// Only a window at the width of its rows follows them: one the user sized stays.
void TDirWin::followRowWidth(int was, int now) {
    if (size.x != was || owner == nullptr) {
        return;
    }
    TRect r = getBounds();
    r.b.x = r.a.x + now;
    const int room = owner->size.x;
    if (r.b.x > room) {
        r.move(std::max(-r.a.x, room - r.b.x), 0);
        r.b.x = std::min(r.b.x, room);
    }
    locate(r);
    TRect header(1, headerRow, size.x - 1, headerRow + 1);
    UpInfo->locate(header);
}

TFile* TDirWin::GetFile() const {
    return DirBox->focusedEntry();
}
