// The VTOC window: the sector map of an Atari DOS 2.x or MyDOS disk, one cell
// per sector for a page of 720 sectors (1 to 720, 721 to 1440, ...), the page
// of the current sector, free or in use as the VTOC in memory says, with the
// current sector highlighted and its number in the bottom frame. A click on a
// cell makes that sector current; PgDn and PgUp make the sector a page on or
// back current.
//
// A window lower than the map shows as many of its rows as fit, scrolled so that
// the current sector's row is among them.
#pragma once

#include <functional>

#include "tv/window.h"

class TAtariDisk;

// 18 rows of 40 cells: row k holds the sectors 40k + 1 to 40k + 40 of the
// page, between the numbers in hexadecimal of its first and its last on the
// disk; cells of no sector of the disk stay blank.
class TVTOCBox : public TView {
public:
    TVTOCBox(const TRect& bounds, TAtariDisk* disk);
    void draw() override;

    // The first sector of the page shown: that of the current sector.
    unsigned PageFirst() const;

    // Whether the map shows sector s as free: the VTOC's bit of s is set. A VTOC
    // that could not be read marks no sector free.
    static bool SectorFree(const TAtariDisk& disk, unsigned s);

    static constexpr int mapRows = 18;
    static constexpr int cellsPerRow = 40;
    static constexpr unsigned pageSectors = mapRows * cellsPerRow;
    static constexpr char freeMark = '.';
    static constexpr char usedMark = '\x14';

    TAtariDisk* AtariDisk;  // not owned
    int firstRow = 0;  // the map row shown on the box's first row
};

class TVTOCWin : public TWindow {
public:
    // The commands the window sends; the application's table has the same values.
    static constexpr ushort cmdGoto = 134;  // a click made a sector current
    static constexpr ushort cmdHide = 140;  // the window is closing

    // Pre: disk is open and its VTOC has been read.
    TVTOCWin(const TRect& bounds, TAtariDisk* disk);

    void draw() override;
    void handleEvent(TEvent& event) override;
    // The user cannot resize it; the program gives it from one map row to all of
    // them.
    void sizeLimits(TPoint& min, TPoint& max) override;

    // The cell at window position (x, y) of a window of the given height whose
    // first row shows map row firstRow: 1 to 720 in the page; 0 for none.
    static unsigned sectorAt(TPoint at, int height, int firstRow = 0);

    TVTOCBox* VTOCBox;
    // Asked before a click or a page key makes another sector current; false
    // leaves the current one. Without one they always do.
    std::function<bool()> mayLeaveSector;
};
