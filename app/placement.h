// Where Korvan's windows open on a desktop of a given size.
//
// On the desktop of an 80 by 50 screen (80 by 46) the windows lie as Korvan was
// laid out for: the directory at (1, 1), the VTOC window at (30, 1), both 20 rows
// high, the sector window below them at (7, 23), the viewer at (1, 1), 42 by 26.
// A smaller desktop moves them up and left so that each lies wholly on it: they
// overlap, and a window with more rows than the desktop has is cut to the
// desktop's height (the sector window and the VTOC map then scroll their rows).
// A larger desktop gives its room to the directory and the viewer: extra rows
// lengthen the directory (the sector window moves down with it), and where the
// screen is wide enough the sector window stands beside the others at the top,
// the directory then reaching down to the desktop's last row.
#pragma once

#include "tv/geometry.h"

class TAtariDisk;

enum class TKvWindow { directory, vtoc, sector, viewer };

// The desktop that the design lays out: the screen of 80 by 50 without the menu
// bar, the info line and the status line.
constexpr TPoint designDesktop{80, 46};

// What of a disk decides where its windows go: the directory window's width
// (TDirWin::widthFor its volume), whether it has a VTOC window (a sector map to
// show) and its sector size (the sector window's rows).
struct TDiskShape {
    int dirWidth;
    bool sectorMap;
    int bps;
};

// The shape of the disk's windows; without a disk, those of a single-density
// Atari DOS 2.x disk.
TDiskShape diskShapeOf(const TAtariDisk* disk);

// The bounds of the window on a desktop of the size desk, for a disk of the
// shape. Every rectangle lies inside the desktop.
TRect windowBounds(TKvWindow w, TPoint desk, const TDiskShape& disk);

// The rectangle r made to lie inside a desktop of the size desk: no larger than
// it, moved left and up as far as needed.
TRect keptInside(const TRect& r, TPoint desk);
