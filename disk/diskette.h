// TDisketteDevice: an Atari double-density diskette in a PC drive, as the sector
// device under a TAtariDisk. The format is fixed: one side, 40 tracks of 18
// sectors of 256 bytes, 720 sectors, the first three as long as the others. An
// Atari drive stores the complement of every data byte, so the device
// complements what it reads and what it writes; the drive (floppy.h) sees the
// bytes as they lie on the medium.
//
// A failed request is not repeated here: LastError() then gives the drive's BIOS
// status (not an errno); TAskingDiskette, over it, asks the user what to do.
#pragma once

#include "disk/floppy.h"
#include "disk/sectordev.h"

#include <cstdint>
#include <memory>

constexpr ushort disketteSectors = 720;
constexpr ushort disketteBPS = 256;
constexpr unsigned disketteSectorsPerTrack = 18;

// Where Atari sector n lies: track (n - 1) / 18, sector (n - 1) mod 18 + 1.
struct TDiskettePlace {
    uchar track;
    uchar sector;
};
// Pre: 1 <= n <= 720.
TDiskettePlace diskettePlace(ushort n);

// The drive parameter table of the Atari format made of the table found: the
// sector size, the sectors per track and the gap lengths replaced.
void atariDriveTable(const uchar found[dptLen], uchar atari[dptLen]);

class TDisketteDevice final : public TSectorDevice {
public:
    // Pre: drive is not null.
    explicit TDisketteDevice(std::unique_ptr<TDisketteService> drive);

    ushort SectorCount() const override { return disketteSectors; }
    ushort BytesPerSector() const override { return disketteBPS; }
    // A write-protected diskette is found out only by writing to it.
    bool IsReadOnly() const override { return false; }
    const char* KindName() const override { return "diskette"; }
    // The buffer holds the complement of what the drive transferred, whatever
    // the status: all 0xFF when it transferred nothing.
    int ReadSector(ushort n, uchar* buf) override;
    int WriteSector(ushort n, const uchar* buf) override;
    // The BIOS status of the last request that failed.
    int LastError() const override { return status; }

    TDisketteService& Drive() { return *drive; }

private:
    std::unique_ptr<TDisketteService> drive;
    int status;
};

// The diskette as the disk object's layers see it: a request that fails is
// asked about in a box ("Sector 169 - Error: CRC error.", Retry, Ignore,
// Cancel), whoever makes it, the commit of a transaction included. Retry asks
// the drive again; Ignore takes a read as the drive gave it, and gives a write
// up; Cancel gives it up. A status without a text is repeated a few times
// without asking, then given up. LastError() is an errno: EROFS for a
// write-protected diskette, EIO for the rest.
class TAskingDiskette final : public TSectorDevice {
public:
    explicit TAskingDiskette(TDisketteDevice& diskette) : drive(diskette), error(0) {}

    ushort SectorCount() const override { return drive.SectorCount(); }
    ushort BytesPerSector() const override { return drive.BytesPerSector(); }
    bool IsReadOnly() const override { return drive.IsReadOnly(); }
    const char* KindName() const override { return drive.KindName(); }
    int ReadSector(ushort n, uchar* buf) override;
    int WriteSector(ushort n, const uchar* buf) override;
    int LastError() const override { return error; }

    // While on, a read that fails is given up without a question: a commit
    // reading what it is about to replace keeps a sector it cannot read as such.
    void SetQuietReads(bool on) { quietReads = on; }
    // Requests asked of the drive, repeats included.
    std::uint64_t Reads() const { return reads; }

private:
    int ask(ushort status, ushort n);

    TDisketteDevice& drive;
    int error;
    bool quietReads = false;
    unsigned silentRepeats = 0;
    std::uint64_t reads = 0;
};
