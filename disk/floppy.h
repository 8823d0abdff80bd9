// TDisketteService: a PC diskette drive seen as the BIOS diskette service sees
// it. One sector is read or written by track and sector number (head 0) and
// every request answers with a BIOS status code (0 for success, the codes of
// the table below for failures). The drive parameter table, whose sector size,
// last sector and gap lengths every request uses, is read, set and restored
// whole. Two drives stand behind it: the Linux floppy driver and a simulated
// drive for tests and for users without a drive (simdrive.h).
#pragma once

#include "disk/bytes.h"

#include <memory>
#include <string>

// BIOS status codes that have a text.
enum : ushort {
    bsOK = 0x00,
    bsBadCommand = 0x01,
    bsAddressMark = 0x02,
    bsWriteProtected = 0x03,
    bsSectorNotFound = 0x04,
    bsResetError = 0x05,
    bsDisketteChanged = 0x06,
    bsDmaError = 0x08,
    bsCrcError = 0x10,
    bsControllerFailure = 0x20,
    bsTrackNotFound = 0x40,
    bsNotResponding = 0x80,
    bsNotReady = 0xAA,
    bsUnknownError = 0xBB,
};

// The drive parameter table, the part of it that is saved and restored.
//
// | Byte | Meaning                                   | Atari value |
// |------|-------------------------------------------|-------------|
// | 0, 1 | controller timings (step, head load)      | kept        |
// | 2    | motor-off delay                           | kept        |
// | 3    | sector size code: 128 << code bytes       | 1 (256)     |
// | 4    | last sector number on a track             | 18          |
// | 5    | gap length for reading and writing        | 0x1C        |
// | 6    | data length when the size code is 0       | kept        |
// | 7    | gap length for formatting                 | 0x18        |
// | 8    | fill byte for formatting                  | kept        |
// | 9    | head settle time                          | kept        |
constexpr unsigned dptLen = 10;
enum : unsigned {
    dptSizeCode = 3,
    dptLastSector = 4,
    dptGapLength = 5,
    dptDataLength = 6,
    dptFormatGap = 7,
    dptFillByte = 8,
};
// The table a PC keeps for a double-density 5.25-inch drive (512-byte sectors,
// 9 to a track): what a drive holds before a diskette object changes it.
extern const uchar standardDPT[dptLen];

class TDisketteService {
public:
    virtual ~TDisketteService() = default;

    // The sector on head 0, of the size that the table's size code gives. A read
    // fills at most len bytes of buf (what a failed read transferred, if
    // anything); a write sends len bytes, zeros after them when the sector is
    // longer.
    virtual ushort ReadSector(uchar track, uchar sector, uchar* buf, unsigned len) = 0;
    virtual ushort WriteSector(uchar track, uchar sector, const uchar* buf, unsigned len) = 0;

    virtual void GetParams(uchar table[dptLen]) const = 0;
    virtual void SetParams(const uchar table[dptLen]) = 0;
    // Puts the drive and its controller into a known state, so that a changed
    // table takes effect at once.
    virtual void Reset() = 0;

    // Formats track (head 0) with the sectors 1 to the table's last sector, of the
    // table's size code, with its format gap and fill byte: every sector of the
    // track exists afterwards, whatever it held. A drive that cannot format
    // answers bsBadCommand and CanFormat() is false.
    virtual bool CanFormat() const { return false; }
    virtual ushort FormatTrack(uchar /*track*/) { return bsBadCommand; }

    // The drive as the user knows it ("/dev/fd0").
    virtual std::string Name() const = 0;
    // Where the medium lies when it is not a diskette: the file of a simulated
    // drive, "" for a diskette or a medium in memory; and whether it lies in
    // memory, so that nothing of it outlives the program.
    virtual std::string MediumFile() const { return ""; }
    virtual bool InMemory() const { return false; }
};

// _ErrorStr: entry 0 "No error" (never shown), then the texts of the statuses
// in the order of the enumeration above.
constexpr unsigned errorStrCount = 14;
extern const char* const _ErrorStr[errorStrCount];
// The text shown for a failed request's status; null for 0 and for a status
// without a text.
const char* disketteErrorText(ushort status);

// The Linux device of drive driveNo (0 for A:, 1 for B:): "/dev/fd0", "/dev/fd1".
std::string floppyDeviceName(unsigned driveNo);

// The environment variable that names a medium file for the simulated drive.
constexpr const char* floppySimVariable = "KORVAN_FLOPPY_SIM";

// The drive for diskette driveNo: the simulated drive on the medium file named by
// KORVAN_FLOPPY_SIM when that is set and not empty, else the Linux floppy driver.
// Never null: a drive that cannot be reached answers every request with
// bsNotReady.
std::unique_ptr<TDisketteService> openDisketteService(unsigned driveNo);
