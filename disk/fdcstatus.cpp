#include "disk/fdcstatus.h"

#include "disk/floppy.h"

#include <cerrno>

namespace {

// A command that started but ended abnormally: the first cause in the order of
// the result bytes, the most particular first.
ushort abnormalEnd(const TFdcResult& r) {
    using namespace fdc;
    const bool wrongTrack = (r.st2 & (st2WrongCylinder | st2BadCylinder)) != 0;
    if (r.st0 & st0NotReady) return bsNotReady;
    if (r.st0 & st0EquipmentCheck) return bsTrackNotFound;
    if (r.st1 & st1NotWritable) return bsWriteProtected;
    if (r.st1 & st1Crc) return bsCrcError;
    if (r.st1 & st1Overrun) return bsDmaError;
    if (r.st1 & st1NoData) return wrongTrack ? bsTrackNotFound : bsSectorNotFound;
    if ((r.st1 & st1MissingAddressMark) || (r.st2 & st2MissingDataMark)) return bsAddressMark;
    if (wrongTrack) return bsTrackNotFound;
    // Running on to the end of the track after the one sector asked for is how
    // a transfer without a terminal count ends: the sector was transferred.
    if (r.st1 & st1EndOfCylinder) return bsOK;
    return bsControllerFailure;
}

ushort driverError(const TFdcResult& r) {
    switch (r.sysError) {
        case ENXIO:
        case ENODEV:
        case ENOENT:
        case EACCES:
        case EPERM:
        case EBUSY: return bsNotReady;
        case EINVAL:
        case ENOTTY: return bsBadCommand;
        default: break;
    }
    if (r.diskChanged) return bsNotReady;  // the change line stays set without a diskette
    if (r.hardFailure) return bsNotResponding;
    return r.sysError != 0 ? bsUnknownError : bsControllerFailure;
}

}  // namespace

ushort fdcStatus(const TFdcResult& r) {
    if (r.replyCount < 3) {
        return driverError(r);
    }
    switch (r.st0 & fdc::st0Interrupt) {
        case fdc::icNormal: return bsOK;
        case fdc::icInvalid: return bsBadCommand;
        case fdc::icReadyChanged: return bsNotReady;
        default: return abnormalEnd(r);
    }
}
