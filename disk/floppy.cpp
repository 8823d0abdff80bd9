// The statuses' texts, and the choice between the real and the simulated drive.
#include "disk/floppy.h"

#include "disk/floppylinux.h"
#include "disk/simdrive.h"

#include <cstdlib>

const uchar standardDPT[dptLen] = {0xDF, 0x02, 0x25, 0x02, 0x09, 0x2A, 0xFF, 0x50, 0xF6, 0x0F};

// Entry i belongs to the status at errorCodes[i], so both tables must keep the same order and
// length.
const char* const _ErrorStr[errorStrCount] = {
    "No error",
    "Error: Bad command for controller.",
    "Error: Address marker not found.",
    "Error: Diskette is write protected.",
    "Error: Sector not found.",
    "Error: Reset error.",
    "Error: Diskette changed.",
    "Error: DMA transmission error.",
    "Error: CRC error.",
    "Error: Controller failure.",
    "Error: Track not found.",
    "Error: Drive is not responding.",
    "Error: Drive is not ready.",
    "Error: Unknown error.",
};

namespace {

// The status that selects each entry of _ErrorStr.
const ushort errorCodes[errorStrCount] = {
    bsOK,       bsBadCommand, bsAddressMark,       bsWriteProtected, bsSectorNotFound, bsResetError, bsDisketteChanged,
    bsDmaError, bsCrcError,   bsControllerFailure, bsTrackNotFound,  bsNotResponding,  bsNotReady,   bsUnknownError,
};

}  // namespace

// The search starts at 1, so bsOK gives null like an unlisted status. For example, 0x10 is found
// at index 8 and gives the CRC text. HandleError takes a null as the sign to repeat without
// asking.
const char* disketteErrorText(ushort status) {
    for (unsigned i = 1; i < errorStrCount; ++i) {
        if (errorCodes[i] == status) {
            return _ErrorStr[i];
        }
    }
    return nullptr;
}

std::string floppyDeviceName(unsigned driveNo) {
    return "/dev/fd" + std::to_string(driveNo);
}

// The variable is read at each call, so a change affects only drives opened later. While it is
// set, driveNo alters just the name passed along, and drives 0 and 1 get the same medium file.
std::unique_ptr<TDisketteService> openDisketteService(unsigned driveNo) {
    const char* medium = std::getenv(floppySimVariable);
    if (medium != nullptr && *medium != '\0') {
        return std::make_unique<TSimDrive>(medium, floppyDeviceName(driveNo));
    }
    return openLinuxFloppy(driveNo);
}
