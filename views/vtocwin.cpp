#include "views/vtocwin.h"

#include <algorithm>
#include <cstdio>

#include "disk/disk.h"
#include "tv/program.h"

namespace {

// Entries of the window's palette (the standard blue window).
constexpr std::uint8_t cNormal = 1;   // frame passive
constexpr std::uint8_t cLabel = 6;    // scroller normal text: the sector in the bottom frame
constexpr std::uint8_t cCurrent = 7;  // scroller selected text: the current sector's cell

// Box columns: the first sector's number, the cells from column 4, the last
// sector's number; columns 3 and 44 stay blank.
constexpr int firstCellColumn = 4;
constexpr int lastLabelColumn = 45;
// Window columns of the cells (the box lies one column in from the frame).
constexpr int firstCellX = firstCellColumn + 1;
constexpr int lastCellX = firstCellX + TVTOCBox::cellsPerRow - 1;

}  // namespace

// --- the map ------------------------------------------------------------------------

TVTOCBox::TVTOCBox(const TRect& bounds, TAtariDisk* disk) : TView(bounds), AtariDisk(disk) {}

bool TVTOCBox::SectorFree(const TAtariDisk& disk, unsigned s) {
    return disk.Volume().MapFree(s) != 0;
}

unsigned TVTOCBox::PageFirst() const {
    const unsigned current = std::max<unsigned>(AtariDisk->GetCurSector(), 1);
    return (current - 1) / pageSectors * pageSectors + 1;
}

void TVTOCBox::draw() {
    const unsigned current = AtariDisk->GetCurSector();
    const unsigned last = AtariDisk->GetMaxSector();
    const unsigned pageFirst = PageFirst();
    // Numbers of four digits take the blank column beside the cells.
    const int digits = pageFirst + pageSectors - 1 > 0xFFF ? 4 : 3;
    for (int y = 0; y < size.y; ++y) {
        const int k = firstRow + y;
        TDrawBuffer b;
        b.moveChar(0, ' ', mapColor(cNormal), size.x);
        const unsigned first = pageFirst + static_cast<unsigned>(k * cellsPerRow);
        if (k < mapRows && first <= last) {
            char label[8];
            std::snprintf(label, sizeof label, "%*X", digits, first);
            b.moveStr(0, label, mapColor(cNormal));
            for (int j = 0; j < cellsPerRow; ++j) {
                unsigned s = first + static_cast<unsigned>(j);
                if (s > last) break;
                char mark = SectorFree(*AtariDisk, s) ? freeMark : usedMark;
                b.moveChar(firstCellColumn + j, mark, mapColor(s == current ? cCurrent : cNormal), 1);
            }
            std::snprintf(label, sizeof label, "%*X", digits, std::min(first + cellsPerRow - 1, last));
            b.moveStr(lastLabelColumn + 3 - digits, label, mapColor(cNormal));
        }
        writeLine(0, y, size.x, 1, b);
    }
}

// --- the window ---------------------------------------------------------------------

TVTOCWin::TVTOCWin(const TRect& bounds, TAtariDisk* disk) : TWindow(bounds, "VTOC", wnNoNumber), VTOCBox(nullptr) {
    flags = wfMove | wfClose;
    TRect inside = getExtent();
    inside.grow(-1, -1);
    VTOCBox = new TVTOCBox(inside, disk);
    VTOCBox->growMode = gfGrowHiY;
    insert(VTOCBox);
}

void TVTOCWin::sizeLimits(TPoint& min, TPoint& max) {
    min = {TWindow::minWinSize.x, 3};
    max = {firstCellX + TVTOCBox::cellsPerRow + 5, TVTOCBox::mapRows + 2};
}

unsigned TVTOCWin::sectorAt(TPoint at, int height, int firstRow) {
    const int row = at.y + firstRow;
    if (at.y < 1 || at.y > height - 2 || row > TVTOCBox::mapRows || at.x < firstCellX || at.x > lastCellX) {
        return 0;
    }
    return static_cast<unsigned>(TVTOCBox::cellsPerRow * row + at.x - lastCellX);
}

void TVTOCWin::draw() {
    // The current sector's row stays in view on a window lower than the map.
    const int shown = std::max(1, size.y - 2);
    const unsigned sector = VTOCBox->AtariDisk->GetCurSector();
    int& top = VTOCBox->firstRow;
    if (sector >= 1) {
        const int row = static_cast<int>((sector - VTOCBox->PageFirst()) / TVTOCBox::cellsPerRow);
        if (row < top) {
            top = row;
        } else if (row >= top + shown) {
            top = row - shown + 1;
        }
    }
    top = std::clamp(top, 0, std::max(0, TVTOCBox::mapRows - shown));
    TWindow::draw();
    char label[16];
    std::snprintf(label, sizeof label, "Sector:%3.3X", VTOCBox->AtariDisk->GetCurSector());
    writeStr(2, size.y - 1, label, cLabel);
}

void TVTOCWin::handleEvent(TEvent& event) {
    if (event.what == evCommand && event.message.command == cmClose &&
        (event.message.infoPtr == nullptr || event.message.infoPtr == this)) {
        message(TProgram::application, evCommand, cmdHide, nullptr);
        // The window is destroyed here; nothing of it may be touched afterwards.
        TWindow::handleEvent(event);
        return;
    }
    if (event.what == evKeyDown && (event.keyDown.keyCode == kbPgDn || event.keyDown.keyCode == kbPgUp)) {
        TAtariDisk* disk = VTOCBox->AtariDisk;
        const unsigned now = disk->GetCurSector();
        const unsigned last = disk->GetMaxSector();
        const unsigned to = event.keyDown.keyCode == kbPgDn
                                ? std::min(now + TVTOCBox::pageSectors, last)
                                : (now > TVTOCBox::pageSectors ? now - TVTOCBox::pageSectors : 1);
        if (to != now && (!mayLeaveSector || mayLeaveSector()) && disk->GoToSector(static_cast<ushort>(to))) {
            putEvent(TEvent::command(cmdGoto));
        }
        clearEvent(event);
        return;
    }
    if (event.what != evMouseDown) {
        TWindow::handleEvent(event);
        return;
    }
    // The frame and the window see the press first (activation, moving, the
    // close icon); then a press on a cell makes its sector current.
    TPoint at = makeLocal(event.mouse.where);
    TWindow::handleEvent(event);
    const unsigned cell = sectorAt(at, size.y, VTOCBox->firstRow);
    if (cell != 0) {
        if (!mayLeaveSector || mayLeaveSector()) {
            // A cell past the disk's last sector reads nothing.
            const unsigned s = VTOCBox->PageFirst() + cell - 1;
            if (s <= VTOCBox->AtariDisk->GetMaxSector()) VTOCBox->AtariDisk->GoToSector(static_cast<ushort>(s));
            putEvent(TEvent::command(cmdGoto));
        }
        clearEvent(event);
    }
}
