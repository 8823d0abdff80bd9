// TSectorDevice: the medium under a TAtariDisk, seen as numbered sectors of one
// size. An image file, a diskette and a test medium held in memory are
// interchangeable below the file systems; TAtariDisk keeps the sector buffer,
// the current sector and every message, a device only moves bytes.
#pragma once

#include "disk/bytes.h"

#include <cstddef>

class TSectorDevice {
public:
    virtual ~TSectorDevice() = default;

    // Sectors 1 to SectorCount() exist; the count is fixed for the device's life.
    virtual ushort SectorCount() const = 0;
    // 128 or 256.
    virtual ushort BytesPerSector() const = 0;
    // Nothing can be written: every WriteSector fails.
    virtual bool IsReadOnly() const = 0;

    // Fills the first BytesPerSector() bytes of buf with sector n; a medium that
    // stores the sector shorter (the first three sectors of a double-density ATR
    // image) gives zeros after its bytes. 1 on success; 0 when n is out of range
    // or the medium fails, buf then holding what the medium gave (zeros when
    // it gave nothing).
    virtual int ReadSector(ushort n, uchar* buf) = 0;
    // Stores the first BytesPerSector() bytes of buf (or the shorter stored
    // length) as sector n. 1 when all of it reached the medium, else 0.
    virtual int WriteSector(ushort n, const uchar* buf) = 0;

    // Sectors first to first + count - 1, one after another in buf (count *
    // BytesPerSector() bytes). A container whose sectors lie one after another in
    // a file moves a run in one call; these defaults go sector by sector. 1 when
    // every sector was moved, else 0: the sectors before the one that failed were
    // moved, LastError() tells why.
    virtual int ReadSectors(ushort first, unsigned count, uchar* buf) {
        for (unsigned i = 0; i < count; ++i) {
            if (!ReadSector(static_cast<ushort>(first + i), buf + std::size_t{i} * BytesPerSector())) return 0;
        }
        return 1;
    }
    virtual int WriteSectors(ushort first, unsigned count, const uchar* buf) {
        for (unsigned i = 0; i < count; ++i) {
            if (!WriteSector(static_cast<ushort>(first + i), buf + std::size_t{i} * BytesPerSector())) return 0;
        }
        return 1;
    }

    // The error of the last operation that failed, never 0 after a failure (an
    // errno value for files and media in memory, the drive's BIOS status for a
    // diskette); 0 while nothing has failed.
    virtual int LastError() const = 0;
};
