// The floppy controller's answers as BIOS statuses: the mapping that the Linux
// floppy backend applies to every raw command.
#include "disk/fdcstatus.h"
#include "disk/floppy.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Builds the result of a command that the controller answered with its seven bytes. Fields not set
// here keep the defaults of TFdcResult, so a row gives just the status bits it is about.
TFdcResult replied(uchar st0, uchar st1 = 0, uchar st2 = 0) {
    TFdcResult r;
    r.replyCount = 7;
    r.st0 = st0;
    r.st1 = st1;
    r.st2 = st2;
    return r;
}

// Builds the result of a command that brought no reply: replyCount keeps its default, and the
// mapping has to go by the system error and the two flags.
TFdcResult refused(int err, bool hard = false, bool changed = false) {
    TFdcResult r;
    r.sysError = err;
    r.hardFailure = hard;
    r.diskChanged = changed;
    return r;
}

TEST(FdcStatus, ControllerResultsBecomeBiosStatuses) {
    using namespace fdc;
    // The rows also fix the order in which causes are looked at. ST1 with both "not writable" and
    // "no data" gives write protection, and "no data" gives "track not found" once ST2 reports a
    // wrong cylinder. End of cylinder counts as success when nothing else is set. EIO has three
    // meanings: with both flags the drive is not ready, with the hard failure alone it is not
    // responding, and with neither the error is unknown.
    struct Case {
        const char* what;
        TFdcResult result;
        ushort status;
    } cases[] = {
        {"a normal end is success", replied(0x00), bsOK},
        {"the drive unit and head in ST0 do not matter", replied(0x05), bsOK},
        {"an invalid command", replied(icInvalid), bsBadCommand},
        {"the ready line changed: the diskette went away", replied(icReadyChanged), bsNotReady},
        {"not ready", replied(icAbnormal | st0NotReady), bsNotReady},
        {"track 0 not found on recalibration", replied(icAbnormal | st0EquipmentCheck), bsTrackNotFound},
        {"the diskette is write protected", replied(icAbnormal, st1NotWritable), bsWriteProtected},
        {"a CRC error in the ID field", replied(icAbnormal, st1Crc), bsCrcError},
        {"a CRC error in the data field", replied(icAbnormal, st1Crc, 0x20), bsCrcError},
        {"a data overrun", replied(icAbnormal, st1Overrun), bsDmaError},
        {"no such sector on the track", replied(icAbnormal, st1NoData), bsSectorNotFound},
        {"the sector IDs name another track", replied(icAbnormal, st1NoData, st2WrongCylinder), bsTrackNotFound},
        {"a bad cylinder", replied(icAbnormal, 0, st2BadCylinder), bsTrackNotFound},
        {"no address mark (an unformatted track)", replied(icAbnormal, st1MissingAddressMark), bsAddressMark},
        {"no data address mark", replied(icAbnormal, 0, st2MissingDataMark), bsAddressMark},
        {"write protection comes before the other causes", replied(icAbnormal, st1NotWritable | st1NoData),
         bsWriteProtected},
        {"end of track alone: the sector was transferred", replied(icAbnormal, st1EndOfCylinder), bsOK},
        {"end of track with a CRC error", replied(icAbnormal, st1EndOfCylinder | st1Crc), bsCrcError},
        {"an abnormal end without a cause", replied(icAbnormal), bsControllerFailure},
        {"the device has no drive", refused(ENXIO), bsNotReady},
        {"no permission", refused(EACCES), bsNotReady},
        {"the driver does not know the request", refused(ENOTTY), bsBadCommand},
        {"no diskette: the change line stays set", refused(EIO, true, true), bsNotReady},
        {"the controller timed out or was reset", refused(EIO, true), bsNotResponding},
        {"another failure without a reply", refused(EIO), bsUnknownError},
        {"no reply and no error", refused(0), bsControllerFailure},
    };
    for (const Case& c : cases) {
        // The row's text is added to the message, because the loop runs many cases through this
        // one check.
        EXPECT_EQ(fdcStatus(c.result), c.status) << c.what;
    }
}

}  // namespace
