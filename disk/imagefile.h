// TImageFile: an ATR or XFD image file as a sector device (imagelayout.h says
// where sectors lie). The file is opened once and kept open for the device's
// life; every read and write goes to the file at once. Sectors that an image
// cut short does not hold fail every read, and such an image is never written.
#pragma once

#include "disk/imagelayout.h"
#include "disk/sectordev.h"

class TImageFile final : public TSectorDevice {
public:
    enum class Status {
        Opened,        // ready
        CannotOpen,    // the file could not be opened; LastError() tells why
        NotAtr,        // the ATR magic with a header that is not valid
        NotDiskImage,  // no image of a kind that this device reads
    };

    // Opens path as openContainer does, for an ATR or XFD file.
    explicit TImageFile(const char* path);
    // The open file fd (owned from now on) of the given geometry; kind is "ATR"
    // or "XFD". An image cut short is read-only whatever readOnly says.
    TImageFile(int fd, bool readOnly, const TImageGeometry& geometry, const char* kind);
    ~TImageFile() override;
    TImageFile(const TImageFile&) = delete;
    TImageFile& operator=(const TImageFile&) = delete;

    Status GetStatus() const { return status; }

    ushort SectorCount() const override { return static_cast<ushort>(geo.sectors); }
    ushort HeldSectors() const override { return static_cast<ushort>(geo.held); }
    ushort BytesPerSector() const override { return static_cast<ushort>(geo.bps); }
    bool IsReadOnly() const override { return readOnly; }
    const char* KindName() const override { return kind; }
    int ReadSector(ushort n, uchar* buf) override;
    int WriteSector(ushort n, const uchar* buf) override;
    // Sectors that lie one after another in the file, whole, move in one call.
    int ReadSectors(ushort first, unsigned count, uchar* buf) override;
    int WriteSectors(ushort first, unsigned count, const uchar* buf) override;
    int LastError() const override { return error; }

private:
    int readBytes(std::uint64_t offset, uchar* buf, std::size_t len);
    int writeBytes(std::uint64_t offset, const uchar* buf, std::size_t len);
    unsigned wholeRun(ushort first, unsigned count, std::uint64_t* offset) const;
    int fail(int err);

    int fd;  // -1 when none
    Status status;
    bool readOnly;
    TImageGeometry geo;
    const char* kind;
    int error;
};
