#include "app/placement.h"

#include <algorithm>

#include "disk/disk.h"
#include "views/dirwin.h"

namespace {

// The design's rectangles (on the desktop of designDesktop).
constexpr int topBandTop = 1;
constexpr int topBandRows = 20;  // the directory and the VTOC window
constexpr int dirLeft = 1;
constexpr int vtocLeft = 30;
constexpr int vtocWidth = 50;
constexpr int sectorLeft = 7;
constexpr int sectorTop = 23;
constexpr int sectorWidth = 66;
constexpr int viewerLeft = 1;
constexpr int viewerTop = 1;
constexpr int viewerWidth = 42;
constexpr int viewerRows = 26;
// The widest viewer that extra columns make: 80 columns of text.
constexpr int viewerMaxWidth = 82;
// Without a disk the windows are placed for one of 128-byte sectors.
constexpr int defaultBps = 128;

// A rectangle of the size wanted at the origin wanted, made to lie inside desk:
// no larger than it, moved left and up as far as needed.
TRect inside(TPoint desk, int x, int y, int w, int h) {
    w = std::max(1, std::min(w, desk.x));
    h = std::max(1, std::min(h, desk.y));
    x = std::max(0, std::min(x, desk.x - w));
    y = std::max(0, std::min(y, desk.y - h));
    return TRect(x, y, x + w, y + h);
}

int sectorRows(int bps) {
    return bps / 16 + 2;
}

// The column right of the windows of the top band: where a sector window beside
// them begins.
int topBandRight(const TDiskShape& disk) {
    return disk.sectorMap ? std::max(vtocLeft + vtocWidth, dirLeft + disk.dirWidth) : dirLeft + disk.dirWidth;
}

// Whether the sector window stands beside the top band instead of below it.
bool sectorBeside(TPoint desk, const TDiskShape& disk) {
    return desk.x >= topBandRight(disk) + sectorWidth;
}

}  // namespace

TRect keptInside(const TRect& r, TPoint desk) {
    return inside(desk, r.a.x, r.a.y, r.b.x - r.a.x, r.b.y - r.a.y);
}

TDiskShape diskShapeOf(const TAtariDisk* disk) {
    if (disk == nullptr) {
        return TDiskShape{TDirWin::widthFor(nullptr), true, defaultBps};
    }
    const TVolume& volume = disk->Volume();
    return TDiskShape{TDirWin::widthFor(&volume, disk->ListsDeleted()), volume.Has(vfSectorMap), disk->GetBPS()};
}

TRect windowBounds(TKvWindow w, TPoint desk, const TDiskShape& disk) {
    const int extraRows = std::max(0, desk.y - designDesktop.y);
    // On a desktop too low for it the top band goes up to the first row.
    const int bandTop = std::max(0, std::min(topBandTop, desk.y - topBandRows));
    switch (w) {
        case TKvWindow::directory: {
            const int rows = sectorBeside(desk, disk) ? desk.y - bandTop : topBandRows + extraRows;
            // The window's size limits keep it a row lower than the desktop.
            return inside(desk, dirLeft, bandTop, disk.dirWidth, std::min(rows, desk.y - 1));
        }
        case TKvWindow::vtoc: return inside(desk, vtocLeft, bandTop, vtocWidth, topBandRows);
        case TKvWindow::sector:
            if (sectorBeside(desk, disk)) {
                return inside(desk, topBandRight(disk), bandTop, sectorWidth, sectorRows(disk.bps));
            }
            return inside(desk, sectorLeft, sectorTop + extraRows, sectorWidth, sectorRows(disk.bps));
        case TKvWindow::viewer: {
            const int width = std::min(viewerMaxWidth, viewerWidth + std::max(0, desk.x - designDesktop.x));
            return inside(desk, viewerLeft, viewerTop, width, viewerRows + extraRows);
        }
    }
    return TRect(0, 0, 0, 0);
}
