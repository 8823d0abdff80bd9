// TImageFile: a disk image file as a sector device, in the ATR layout (16-byte
// header) or the raw XFD layout (see imagelayout.h for where sectors lie). The
// file is opened once and kept open for the device's life; every read and write
// goes to the file at once.
#pragma once

#include "disk/sectordev.h"

class TImageFile final : public TSectorDevice {
public:
    enum class Status {
        Opened,      // ready
        CannotOpen,  // the file could not be opened; LastError() tells why
        NotAtr,      // an ATR path whose header is not valid
    };

    // Opens path read-write, else read-only when write access is denied. A path
    // that contains ".atr" in any letter case is an ATR image, any other a raw one.
    explicit TImageFile(const char* path);
    ~TImageFile() override;
    TImageFile(const TImageFile&) = delete;
    TImageFile& operator=(const TImageFile&) = delete;

    Status GetStatus() const { return status; }

    ushort SectorCount() const override { return sectors; }
    ushort BytesPerSector() const override { return bps; }
    bool IsReadOnly() const override { return readOnly; }
    int ReadSector(ushort n, uchar* buf) override;
    int WriteSector(ushort n, const uchar* buf) override;
    int LastError() const override { return error; }

private:
    int openFile(const char* path);
    int readBytes(std::uint64_t offset, uchar* buf, unsigned len);
    int fail(int err);

    int fd;  // -1 when none
    Status status;
    bool readOnly;
    unsigned headLen;  // 16 for ATR, 0 for raw
    ushort bps;
    ushort sectors;
    int error;
};
