// TSectorDevice: the medium under a TAtariDisk, seen as numbered sectors of one
// size: the container of one kind of image (an ATR or XFD file), a diskette, a
// test medium held in memory. They are interchangeable below the file systems;
// TAtariDisk keeps the sector buffer, the current sector and every message, a
// device only moves bytes.
#pragma once

#include "disk/bytes.h"

// The largest sector that any medium has.
constexpr unsigned maxBPS = 512;

// What a device knows of one sector besides its bytes.
enum class TSectorStatus {
    ok,
    missing,  // the container does not hold the sector (an image cut short)
};

class TSectorDevice {
public:
    virtual ~TSectorDevice() = default;

    // Sectors 1 to SectorCount() exist; the count is fixed for the device's life.
    virtual ushort SectorCount() const = 0;
    // Of those, the sectors that the container really holds, 1 to HeldSectors();
    // fewer than SectorCount() on an image cut short, whose other sectors fail
    // every read.
    virtual ushort HeldSectors() const { return SectorCount(); }
    // 128, 256 or 512.
    virtual ushort BytesPerSector() const = 0;
    // Nothing can be written: every WriteSector fails.
    virtual bool IsReadOnly() const = 0;
    // "ATR", "XFD", "diskette", "memory".
    virtual const char* KindName() const { return "medium"; }
    virtual TSectorStatus SectorStatus(ushort n) const {
        return n >= 1 && n <= HeldSectors() ? TSectorStatus::ok : TSectorStatus::missing;
    }

    // Fills the first BytesPerSector() bytes of buf with sector n; a medium that
    // stores the sector shorter (the first three sectors of a double-density ATR
    // image) gives zeros after its bytes. 1 on success; 0 when n is out of range
    // or the medium fails, buf then holding what the medium gave (zeros when
    // it gave nothing).
    virtual int ReadSector(ushort n, uchar* buf) = 0;
    // Stores the first BytesPerSector() bytes of buf (or the shorter stored
    // length) as sector n. 1 when all of it reached the medium, else 0.
    virtual int WriteSector(ushort n, const uchar* buf) = 0;

    // The error of the last operation that failed, never 0 after a failure (an
    // errno value for files and media in memory, the drive's BIOS status for a
    // diskette); 0 while nothing has failed.
    virtual int LastError() const = 0;
};
