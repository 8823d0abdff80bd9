/*
 * Holds a medium as one zero-filled array, sector n starting at byte (n - 1) * bps. Reads and
 * writes are numbered before any check, so refused ones use up numbers too, and a requested
 * failure is kept as the number of the operation it strikes. A success does not clear the last
 * error, so it means something only after a call that returned 0.
 */
#include "disk/memdev.h"

#include "disk/imagelayout.h"

#include <algorithm>
#include <cstring>

TMemoryDevice::TMemoryDevice(ushort bpsValue, ushort sectorCount)
    : bps(bpsValue),
      sectors(sectorCount),
      readOnly(false),
      error(0),
      reads(0),
      writes(0),
      medium(std::size_t{bpsValue} * sectorCount, 0) {}

std::unique_ptr<TMemoryDevice> TMemoryDevice::FromImage(const uchar* bytes, std::size_t size, bool atr,
                                                        TImageGeometry* geometry) {
    TImageGeometry geo;
    if (atr) {
        auto read = [bytes, size](std::uint64_t offset, uchar* buf, unsigned len) {
            // Testing offset first keeps size - offset from wrapping below zero.
            if (offset > size || size - offset < len) return false;
            std::memcpy(buf, bytes + offset, len);
            return true;
        };
        if (probeImage(read, size, &geo) != TImageKind::atr) {
            return nullptr;
        }
    } else {
        geo.sectors = geo.held = static_cast<unsigned>(std::min<std::size_t>(size / shortSectorLen, maxSectorNumber));
    }
    // Only sectors that the bytes hold whole: a file read would fail on the others.
    const unsigned count = geo.held;
    auto dev = std::make_unique<TMemoryDevice>(static_cast<ushort>(geo.bps), static_cast<ushort>(count));
    for (unsigned n = 1; n <= count; ++n) {
        SectorPlace place = sectorPlace(n, geo);
        // When place.length is less than bps, the rest of the sector keeps its zeros.
        std::memcpy(dev->Sector(static_cast<ushort>(n)), bytes + place.offset, place.length);
    }
    if (geometry != nullptr) *geometry = geo;
    return dev;
}

uchar* TMemoryDevice::Sector(ushort n) {
    // For n = 0 the unsigned subtraction wraps to a huge index, so callers check n first.
    return medium.data() + std::size_t{n - 1u} * bps;
}

const uchar* TMemoryDevice::Sector(ushort n) const {
    return medium.data() + std::size_t{n - 1u} * bps;
}

void TMemoryDevice::FailRead(unsigned k, int err, bool andAfter) {
    // Turns a count from now into an operation number: after 5 reads, k = 2 stores 7, so read 6
    // passes and read 7 fails. A new request replaces the one before.
    readFailure = Failure{k == 0 ? 0 : reads + k, err, andAfter};
}

void TMemoryDevice::FailWrite(unsigned k, int err, bool andAfter) {
    writeFailure = Failure{k == 0 ? 0 : writes + k, err, andAfter};
}

int TMemoryDevice::ReadSector(ushort n, uchar* buf) {
    ++reads;
    std::memset(buf, 0, bps);
    if (n == 0 || n > sectors) {
        error = EINVAL;
        return 0;
    }
    if (readFailure.hits(reads)) {
        // An err of 0 would look like no error to LastError, so EIO stands in.
        error = readFailure.err != 0 ? readFailure.err : EIO;
        return 0;
    }
    std::memcpy(buf, Sector(n), bps);
    return 1;
}

int TMemoryDevice::WriteSector(ushort n, const uchar* buf) {
    ++writes;
    if (n == 0 || n > sectors) {
        error = EINVAL;
        return 0;
    }
    // Tested before the requested failure: a write refused here reports EACCES even when its
    // number was the one due to fail.
    if (readOnly) {
        error = EACCES;
        return 0;
    }
    if (writeFailure.hits(writes)) {
        error = writeFailure.err != 0 ? writeFailure.err : EIO;
        return 0;
    }
    std::memcpy(Sector(n), buf, bps);
    return 1;
}
