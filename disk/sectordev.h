// TSectorDevice: the medium under a TAtariDisk, seen as numbered sectors of one
// size: the container of one kind of image (an ATR or XFD file), a diskette, a
// test medium held in memory. They are interchangeable below the file systems;
// TAtariDisk keeps the sector buffer, the current sector and every message, a
// device only moves bytes.
#pragma once

#include "disk/bytes.h"

#include <cstddef>

// The largest sector that any medium has.
constexpr unsigned maxBPS = 512;

// What a device knows of one sector besides its bytes. Images of copy-protected
// disks (ATX, PRO) record, for each sector number, every copy that the drive's
// controller found on the track and the status it gave (sectorstatus.h); an image
// cut short lacks its last sectors; any other medium's sectors are plain.
namespace SectorFlags {
constexpr unsigned missing = 0x01;     // no copy has data: the drive finds no such sector
constexpr unsigned crcError = 0x02;    // data stored, but the drive reports a CRC error
constexpr unsigned deleted = 0x04;     // the data carry a deleted data mark
constexpr unsigned weak = 0x08;        // bits from weakOffset on change from read to read
constexpr unsigned longSector = 0x10;  // longer than the sector size (the drive loses data)
constexpr unsigned driveError = 0x20;  // another error that the drive reported for it
// A sector with any of these fails to read.
constexpr unsigned unreadable = missing | crcError | deleted | weak | longSector | driveError;
}  // namespace SectorFlags

struct TSectorStatus {
    unsigned flags = 0;       // SectorFlags of the copy that reading gives
    unsigned copies = 1;      // copies of the sector number on its track; 0 when none is there
    unsigned weakOffset = 0;  // first unstable byte, when flags has SectorFlags::weak

    bool Plain() const { return flags == 0 && copies == 1; }
    bool Readable() const { return (flags & SectorFlags::unreadable) == 0; }
    bool Missing() const { return (flags & SectorFlags::missing) != 0; }
    bool operator==(const TSectorStatus& o) const {
        return flags == o.flags && copies == o.copies && weakOffset == o.weakOffset;
    }
    bool operator!=(const TSectorStatus& o) const { return !(*this == o); }
};

// The status of a sector that the medium does not hold.
constexpr TSectorStatus missingSector{SectorFlags::missing, 0, 0};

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
    // "ATR", "XFD", "ATX", "PRO", "DCM", "ATR.gz", "XFD.gz", "diskette", "memory".
    virtual const char* KindName() const { return "medium"; }
    // The medium's kind is one that is never written (ATX, PRO, DCM): IsReadOnly()
    // whatever the file would allow, and a write is refused for that reason.
    virtual bool NeverWritten() const { return false; }
    // Status of sector n, 1 <= n <= SectorCount(); a plain status for any other n.
    virtual TSectorStatus SectorStatus(ushort n) const {
        return n > HeldSectors() && n <= SectorCount() ? missingSector : TSectorStatus{};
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

    // Makes every write so far reach the medium's file. A device that writes
    // through at once has nothing to do; one that holds its sectors in memory (a
    // compressed image) writes the whole file anew here. A device over another
    // passes it on. 1 when the writes are in the file (or there were none); 0 with
    // LastError() set, the file then as before them.
    virtual int Flush() { return 1; }

    // The error of the last operation that failed, never 0 after a failure (an
    // errno value for files and media in memory, the drive's BIOS status for a
    // diskette); 0 while nothing has failed.
    virtual int LastError() const = 0;
};
