// The floppy controller's answer to one read or write, turned into the BIOS
// status code that the diskette object understands (floppy.h). A pure function,
// so that every row of the mapping can be tried without a drive.
#pragma once

#include "disk/bytes.h"

// What the controller and its driver said about one command.
struct TFdcResult {
    int sysError = 0;          // errno of a request the driver refused or failed (0: none)
    bool hardFailure = false;  // the controller had to be reset, or did not answer in time
    bool diskChanged = false;  // the drive's disk-change line was set
    unsigned replyCount = 0;   // result bytes the controller gave (7 after a read or write)
    uchar st0 = 0;             // status registers 0 to 2 of the result phase
    uchar st1 = 0;
    uchar st2 = 0;
};

// Status register bits of the controller (a uPD765-compatible one).
namespace fdc {
constexpr uchar st0Interrupt = 0xC0;  // interrupt code: how the command ended
constexpr uchar icNormal = 0x00;
constexpr uchar icAbnormal = 0x40;  // the command started but did not end well
constexpr uchar icInvalid = 0x80;   // the controller did not know the command
constexpr uchar icReadyChanged = 0xC0;
constexpr uchar st0NotReady = 0x08;
constexpr uchar st0EquipmentCheck = 0x10;  // track 0 not found on recalibration
constexpr uchar st1MissingAddressMark = 0x01;
constexpr uchar st1NotWritable = 0x02;
constexpr uchar st1NoData = 0x04;
constexpr uchar st1Overrun = 0x10;
constexpr uchar st1Crc = 0x20;
constexpr uchar st1EndOfCylinder = 0x80;
constexpr uchar st2MissingDataMark = 0x01;
constexpr uchar st2BadCylinder = 0x02;
constexpr uchar st2WrongCylinder = 0x10;
}  // namespace fdc

// bsOK for a command that ended well, else the status that names the first
// cause found: the controller's result bytes when it gave them, else the
// driver's error.
ushort fdcStatus(const TFdcResult& r);
