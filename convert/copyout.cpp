// Link bytes of an Atari DOS 2.x data sector (the disk decodes them; here only
// the size of the data area counts):
//   BPS-3  file number and high bits of the next sector
//   BPS-2  next sector, low byte
//   BPS-1  data bytes used in the sector
#include "convert/copyout.h"

#include <algorithm>
#include <vector>

#include "convert/pcfile.h"
#include "disk/disk.h"

namespace {

constexpr unsigned linkBytes = 3;
// SpartaDOS files are read at most this many bytes at a time (a multiple of both
// sector sizes, so that no sector is read twice).
constexpr std::uint32_t spartaChunk = 1 << 20;

}  // namespace

TCopyOut copyAdosChain(TAtariDisk& disk, ushort first, TPcFileWriter& out,
                       const std::function<void(std::uint32_t)>& progress) {
    const unsigned dataArea = disk.GetBPS() - linkBytes;
    const ushort last = disk.GetMaxSector();
    std::vector<bool> seen(static_cast<std::size_t>(last) + 1, false);
    TCopyOut r{0, CopyEnd::done};
    ushort sector = first;
    do {
        if (sector <= last && seen[sector]) {
            r.end = CopyEnd::readFailed;
            return r;
        }
        if (!disk.ReadSect(sector)) {
            r.end = CopyEnd::readFailed;
            return r;
        }
        seen[sector] = true;
        ++r.count;
        if (progress) {
            progress(r.count);
        }
        unsigned used = std::min<unsigned>(disk.GetUsedBytes(), dataArea);
        if (!out.write(disk.GetSectCont(), used)) {
            r.end = CopyEnd::writeFailed;
            return r;
        }
        sector = disk.GetNextFileSect();
    } while (sector != 0 && sector <= last);
    return r;
}

TCopyOut copySpartaFile(TAtariDisk& disk, ushort map, std::uint32_t length, TPcFileWriter& out) {
    // No file holds more than its disk, so a damaged entry's length does not size
    // the buffer; a chunk stays a whole number of sectors.
    const std::uint32_t bps = disk.GetBPS();
    const std::uint32_t diskBytes = std::max<std::uint32_t>(disk.GetMaxSector(), 1) * bps;
    const std::uint32_t chunk = std::min(spartaChunk, diskBytes);
    std::vector<uchar> buffer(std::min(length, chunk));
    TCopyOut r{0, CopyEnd::done};
    while (r.count < length) {
        std::uint32_t n = std::min(length - r.count, chunk);
        if (!disk.Sparta_ReadFileChunk(map, length, r.count, n, buffer.data())) {
            r.end = CopyEnd::readFailed;
            return r;
        }
        if (!out.write(buffer.data(), n)) {
            r.end = CopyEnd::writeFailed;
            return r;
        }
        r.count += n;
    }
    return r;
}
