// TAtariDisk: opening a disk, its geometry, and sector access through its device.
#include "disk/disk.h"

#include "disk/dostype.h"
#include "disk/imagefile.h"
#include "disk/report.h"

#include <cerrno>
#include <cstring>

TAtariDisk::TAtariDisk(const char* path) : TAtariDisk(openImage(path), path) {}

TAtariDisk::TAtariDisk(std::unique_ptr<TSectorDevice> dev, const char* name)
    : SectBuf{}, TabVTOC{}, DriveNo(0), device(std::move(dev)), imgFileName(name != nullptr ? name : ""),
      DiskType(dtNoDisk), dirColl(std::make_unique<TDirColl>(dirEntryCount, 1)), FreeSect(0), FileCount(0),
      CurrentSector(1), SectInfo{0, 0, 0}, MaxSect(0), BPS(128), dirName{}, dosType('A'), Sparta{}, dirSect(0),
      vtocLoaded(0), bufferCurrent(0), writeErrno(0), sectorReads(0) {
    // The sector buffer holds the two sizes that Atari disks have.
    if (device == nullptr || (device->BytesPerSector() != 128 && device->BytesPerSector() != 256)) {
        device.reset();
        return;
    }
    BPS = device->BytesPerSector();
    MaxSect = device->SectorCount();
    SetDriveType(dtDiskImage);
    decideDosType();
}

TAtariDisk::~TAtariDisk() {
    restoreDriveParams();
}

// The image file's device, or null after the failure has been shown.
std::unique_ptr<TSectorDevice> TAtariDisk::openImage(const char* path) {
    auto image = std::make_unique<TImageFile>(path);
    switch (image->GetStatus()) {
        case TImageFile::Status::Opened: return image;
        case TImageFile::Status::CannotOpen:
            // The system's reason follows the number: "Permission denied", "Is a directory".
            putMessage(mfError | mfOKButton, "Error %d: Cannot open image file %s: %s", image->LastError(), path,
                       std::strerror(image->LastError()));
            return nullptr;
        case TImageFile::Status::NotAtr: break;
    }
    putMessage(mfError | mfOKButton, "Error: Not a valid ATR Image !");
    return nullptr;
}

// An Atari DOS 2.x disk has its main directory listed now; a SpartaDOS one when
// the application asks for it.
void TAtariDisk::decideDosType() {
    ReadSect(1);
    dosType = dosTypeOf(SectBuf, device->SectorCount());
    if (dosType == 'A') {
        ReadDir(1, 0);
    }
}

void TAtariDisk::ClrBuffer() {
    std::memset(SectBuf, 0, BPS);
}

int TAtariDisk::ReadSect(ushort n) {
    if (n == 0 || n > MaxSect || device == nullptr) {
        return 0;
    }
    if (DiskType == dtRealDisk) {
        // A read given up has changed the buffer; one accepted with Ignore is
        // the sector as the user took it.
        bufferCurrent = 0;
        if (!ReadDiskSect(n)) {
            return 0;
        }
        bufferCurrent = 1;
        SetCurSector(n);
        return 1;
    }
    ClrBuffer();
    ++sectorReads;
    bufferCurrent = 0;
    if (!device->ReadSector(n, SectBuf)) {
        return 0;
    }
    bufferCurrent = 1;
    if (dosType == 'A') {
        GetSectInfo();
    }
    SetCurSector(n);
    return 1;
}

int TAtariDisk::ReadNext() {
    return CurrentSector < MaxSect ? ReadSect(static_cast<ushort>(CurrentSector + 1)) : 0;
}

int TAtariDisk::ReadPrev() {
    return CurrentSector > 1 ? ReadSect(static_cast<ushort>(CurrentSector - 1)) : 0;
}

int TAtariDisk::WriteSect(ushort n) {
    if (n == 0 || n > MaxSect || device == nullptr) {
        return 0;
    }
    if (DiskType == dtRealDisk) {
        return WriteDiskSect(n);
    }
    if (!device->WriteSector(n, SectBuf)) {
        writeErrno = device->LastError() != 0 ? device->LastError() : EIO;
        return 0;
    }
    return 1;
}

void TAtariDisk::ReportWriteError() const {
    putMessage(mfError | mfOKButton, "Error %d: Cannot write image file %s", writeErrno, imgFileName.c_str());
}

// Takes f into the listing; an entry that the collection refuses is not kept.
void TAtariDisk::insertEntry(TFile* f) {
    if (dirColl->insert(f) < 0) {
        delete f;
    }
}
