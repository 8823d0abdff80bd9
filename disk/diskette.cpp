// The diskette as a sector device, and the diskette half of TAtariDisk: opening
// it, the drive's parameter table, and asking the user about failed requests.
#include "disk/diskette.h"

#include "disk/commit.h"
#include "disk/disk.h"
#include "disk/journal.h"
#include "disk/report.h"
#include "disk/volumes.h"

#include <cerrno>
#include <cstring>

namespace {

// How often a request is repeated without asking when the drive answers with a
// status that has no text; then it fails as after Cancel.
constexpr unsigned kSilentRepeats = 3;

void complement(uchar* bytes, unsigned len) {
    for (unsigned i = 0; i < len; ++i) {
        bytes[i] = static_cast<uchar>(~bytes[i]);
    }
}

// What a failed diskette write leaves for the writing command, as an errno.
int writeErrnoOf(ushort status) {
    return status == bsWriteProtected ? EROFS : EIO;
}

}  // namespace

TDiskettePlace diskettePlace(ushort n) {
    unsigned i = n - 1u;
    return TDiskettePlace{static_cast<uchar>(i / disketteSectorsPerTrack),
                          static_cast<uchar>(i % disketteSectorsPerTrack + 1)};
}

TDisketteDevice::TDisketteDevice(std::unique_ptr<TDisketteService> d) : drive(std::move(d)), status(0) {}

int TDisketteDevice::ReadSector(ushort n, uchar* buf) {
    std::memset(buf, 0, disketteBPS);
    if (n == 0 || n > disketteSectors) {
        status = bsSectorNotFound;
        return 0;
    }
    TDiskettePlace at = diskettePlace(n);
    ushort got = drive->ReadSector(at.track, at.sector, buf, disketteBPS);
    complement(buf, disketteBPS);
    if (got != bsOK) {
        status = got;
        return 0;
    }
    return 1;
}

int TDisketteDevice::WriteSector(ushort n, const uchar* buf) {
    if (n == 0 || n > disketteSectors) {
        status = bsSectorNotFound;
        return 0;
    }
    uchar stored[disketteBPS];
    std::memcpy(stored, buf, disketteBPS);
    complement(stored, disketteBPS);
    TDiskettePlace at = diskettePlace(n);
    ushort put = drive->WriteSector(at.track, at.sector, stored, disketteBPS);
    if (put != bsOK) {
        status = put;
        return 0;
    }
    return 1;
}

// Pre: a read was given up or refused. 0: repeat the request; 1: accept it as
// it is; -1: give it up.
int TAskingDiskette::ask(ushort status, ushort n) {
    const char* text = disketteErrorText(status);
    if (text == nullptr) {
        if (silentRepeats < kSilentRepeats) {
            ++silentRepeats;
            return 0;
        }
        return -1;
    }
    switch (putMessage(mfError | mfRetIgnCancel, "Sector %3.3X - %s", n, text)) {
        case cmRetry: return 0;
        case cmIgnore: return 1;
        default: return -1;
    }
}

// A sector is taken when it was read or accepted with Ignore; after Cancel the
// buffer holds what the failure left.
int TAskingDiskette::ReadSector(ushort n, uchar* buf) {
    silentRepeats = 0;
    for (;;) {
        ++reads;
        if (drive.ReadSector(n, buf)) {
            return 1;
        }
        const auto status = static_cast<ushort>(drive.LastError());
        error = EIO;
        if (quietReads) {
            return 0;
        }
        switch (ask(status, n)) {
            case -1: return 0;
            case 1: return 1;
            default: break;
        }
    }
}

// Retry sends the same data again; Cancel and Ignore give the write up.
int TAskingDiskette::WriteSector(ushort n, const uchar* buf) {
    silentRepeats = 0;
    for (;;) {
        if (drive.WriteSector(n, buf)) {
            return 1;
        }
        const auto status = static_cast<ushort>(drive.LastError());
        if (ask(status, n) != 0) {
            error = writeErrnoOf(status);
            return 0;
        }
    }
}

TAtariDisk::TAtariDisk(uchar drive) : TAtariDisk(openDisketteService(drive), drive) {}

// The delegated constructor leaves an object without a device; the diskette's
// geometry is fixed, and a diskette is always read as Atari DOS 2.x. A diskette
// in a drive and a simulated drive's medium file keep their journals under the
// state directory, by the drive's or the file's name; a medium in memory needs none.
TAtariDisk::TAtariDisk(std::unique_ptr<TDisketteService> drive, uchar driveNo)
    : TAtariDisk(std::unique_ptr<TSectorDevice>(), "") {
    if (drive == nullptr) {
        return;
    }
    DriveNo = static_cast<signed char>(driveNo);
    imgFileName = drive->Name();
    diskDrive = drive.get();
    useAtariParams();
    const std::string shown = "the diskette in " + drive->Name();
    std::unique_ptr<TCommitStep> commitStep;
    if (drive->InMemory()) {
        commitStep = std::make_unique<TInPlaceCommit>(true);
    } else if (!drive->MediumFile().empty()) {
        const std::string file = drive->MediumFile();
        commitStep = std::make_unique<TRollbackJournal>(
            mediumJournalPlace("simulated diskette " + file, shown, file, false));
    } else {
        commitStep = std::make_unique<TRollbackJournal>(mediumJournalPlace("diskette " + drive->Name(), shown));
    }
    auto diskette = std::make_unique<TDisketteDevice>(std::move(drive));
    auto asking = std::make_unique<TAskingDiskette>(*diskette);
    askingDrive = asking.get();
    disketteDevice = std::move(diskette);
    BPS = disketteBPS;
    MaxSect = disketteSectors;
    CurrentSector = 1;
    SetDriveType(dtRealDisk);
    attachMedium(std::move(asking), std::move(commitStep));
    volume = makeAdosVolume(*this, listing);
    ReadVTOC();
    ReadDir(1, 0);
}

// The drive's table as found is kept for the destructor; the Atari format then
// replaces the sector size, the sectors per track and the gap lengths.
void atariDriveTable(const uchar found[dptLen], uchar atari[dptLen]) {
    std::memcpy(atari, found, dptLen);
    atari[dptSizeCode] = 1;
    atari[dptLastSector] = disketteSectorsPerTrack;
    atari[dptGapLength] = 0x1C;
    atari[dptFormatGap] = 0x18;
}

void TAtariDisk::useAtariParams() {
    diskDrive->GetParams(orgDPT);
    uchar atari[dptLen];
    atariDriveTable(orgDPT, atari);
    diskDrive->SetParams(atari);
    diskDrive->Reset();
}

void TAtariDisk::restoreDriveParams() {
    if (diskDrive != nullptr) {
        diskDrive->SetParams(orgDPT);
        diskDrive->Reset();
    }
}
