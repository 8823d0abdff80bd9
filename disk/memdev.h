// TMemoryDevice: a medium held in memory, whole sectors of one size, that fails
// a chosen read or write on request. Tests build disks on it to prove that a
// failure met at any point is reported and leaves the disk consistent; parsers
// of outside image bytes can open those bytes on it without a file.
#pragma once

#include "disk/imagelayout.h"
#include "disk/sectordev.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TMemoryDevice final : public TSectorDevice {
public:
    // A blank medium of the given geometry. Pre: bps is 128, 256 or 512.
    TMemoryDevice(ushort bps, ushort sectors);
    // The sectors of an image file's bytes, ATR (atr true) or raw, as opening
    // the file would give them, in any of the ATR layouts; sectors that the
    // bytes do not hold whole are left out. Null when the bytes have no valid
    // ATR header. *geometry, when given, receives where the bytes hold the sectors.
    static std::unique_ptr<TMemoryDevice> FromImage(const uchar* bytes, std::size_t size, bool atr,
                                                    TImageGeometry* geometry = nullptr);

    ushort SectorCount() const override { return sectors; }
    ushort BytesPerSector() const override { return bps; }
    bool IsReadOnly() const override { return readOnly; }
    const char* KindName() const override { return "memory"; }
    int ReadSector(ushort n, uchar* buf) override;
    int WriteSector(ushort n, const uchar* buf) override;
    int LastError() const override { return error; }

    // The medium itself, BytesPerSector() bytes. Pre: 1 <= n <= SectorCount().
    uchar* Sector(ushort n);
    const uchar* Sector(ushort n) const;

    void SetReadOnly(bool on) { readOnly = on; }
    // The k-th read (write) from now fails with err, k = 1 being the next one;
    // with andAfter every later one fails too, as when the medium goes away.
    // k = 0 takes the request back. A failed read leaves zeros in the buffer, a
    // failed write stores nothing.
    void FailRead(unsigned k, int err = EIO, bool andAfter = false);
    void FailWrite(unsigned k, int err = EIO, bool andAfter = false);

    // Operations asked of the medium so far, failed ones included.
    std::uint64_t Reads() const { return reads; }
    std::uint64_t Writes() const { return writes; }

private:
    struct Failure {
        std::uint64_t at = 0;  // operation number that fails; 0 for none
        int err = EIO;
        bool andAfter = false;
        bool hits(std::uint64_t op) const { return at != 0 && (op == at || (andAfter && op > at)); }
    };

    ushort bps;
    ushort sectors;
    bool readOnly;
    int error;
    std::uint64_t reads;
    std::uint64_t writes;
    Failure readFailure;
    Failure writeFailure;
    std::vector<uchar> medium;
};
