/*
 * Copies an open disk sector by sector into an image file and works out the ATR header that goes
 * in front. Sizes and write lengths both come from sectorPlace, so the header's size field and the
 * data agree. WriteImageFile drives the copy: header unless raw, then each sector through
 * readForCopy, which also collects the losses, then the commit that puts the file in place.
 */
#include "disk/atrwrite.h"

#include "disk/disk.h"
#include "disk/imagelayout.h"
#include "disk/sectorstatus.h"
#include "disk/sidefile.h"

#include <cstring>

namespace {

constexpr unsigned sizeLowOfs = 2;
constexpr unsigned sizeHighOfs = 6;
constexpr unsigned paragraph = 16;

}  // namespace

namespace {

unsigned headerSectorSize(unsigned bps) {
    return bps != 256 && bps != 512 ? shortSectorLen : bps;
}

// The bytes of the sector data, after the header.
std::uint64_t sectorData(unsigned bps, unsigned sectors) {
    if (sectors == 0) return 0;
    // The end of the last sector is the size of all: 720 sectors of 256 bytes give 3 * 128 + 717 *
    // 256 = 183936. Sector numbers start at 1, so zero sectors have no last one to ask about.
    SectorPlace last = sectorPlace(sectors, 0, headerSectorSize(bps));
    return last.offset + last.length;
}

}  // namespace

std::uint64_t atrImageSize(unsigned bps, unsigned sectors) {
    return atrHeaderSize + sectorData(bps, sectors);
}

void atrHeaderFor(uchar* header, unsigned bps, unsigned sectors) {
    std::memset(header, 0, atrHeaderSize);
    writeLe16(header + atrMagicOfs, atrMagic);
    const std::uint64_t bytes = sectorData(bps, sectors);
    bps = headerSectorSize(bps);
    // 183936 bytes are 11496 units, which fit the low word; from 1048576 bytes on, the high byte
    // is needed too.
    std::uint64_t units = bytes / paragraph;
    writeLe16(header + sizeLowOfs, static_cast<unsigned>(units & 0xFFFF));
    writeLe16(header + atrSectorSizeOfs, bps);
    header[sizeHighOfs] = static_cast<uchar>((units >> 16) & 0xFF);
}

std::string sectorLossText(const TSectorLoss& loss) {
    const std::string head =
        "sector " + std::to_string(loss.sector) + " (" + sectorStatusText(loss.status) + ") is carried over as ";
    // Tested before Readable(), so that a sector without data is reported as zeros and not as
    // stored bytes.
    if (loss.status.Missing()) return head + "zeros";
    const char* copy = loss.status.copies > 1 ? " of the copy a drive reads first" : "";
    if (!loss.status.Readable()) return head + "the bytes" + copy + " that the image holds, a sector that reads";
    return head + "the copy a drive reads first";
}

int readForCopy(TAtariDisk& disk, ushort n, bool carryStatus, std::vector<TSectorLoss>& losses) {
    const int read = carryStatus ? disk.GoToSector(n) : disk.ReadSect(n);
    if (!read) {
        return 0;
    }
    // A successful read can still be a loss, as with a sector that has several copies.
    const TSectorStatus status = disk.GetSectorStatus(n);
    if (!status.Plain()) {
        losses.push_back({n, status});
    }
    return 1;
}

TAtrWrite WriteAtrImage(TAtariDisk& disk, const std::string& path, const std::function<void(ushort)>& progress) {
    return WriteImageFile(disk, path, TImageWriteOptions{}, progress);
}

TAtrWrite WriteImageFile(TAtariDisk& disk, const std::string& path, const TImageWriteOptions& options,
                         const std::function<void(ushort)>& progress) {
    TSideFile out(path, TSideFile::Permissions::keep);
    if (!out.ok()) {
        return {AtrWriteEnd::cannotCreate, 0, out.error()};
    }
    const unsigned bps = disk.GetBPS();
    const ushort last = disk.GetMaxSector();
    if (!options.raw) {
        uchar header[atrHeaderSize];
        atrHeaderFor(header, bps, last);
        if (!out.write(header, sizeof header)) {
            return {AtrWriteEnd::writeFailed, 0, out.error()};
        }
    }
    TAtrWrite r{AtrWriteEnd::done, 0, 0};
    // The counter is wider than ushort: with last at 65535 a ushort would wrap to 0 and the loop
    // would not end.
    for (unsigned n = 1; n <= last; ++n) {
        if (!readForCopy(disk, static_cast<ushort>(n), options.carryStatus, r.losses)) {
            // A failure returns a fresh result, so the losses gathered in r are dropped.
            return {AtrWriteEnd::readFailed, static_cast<ushort>(n), 0};
        }
        if (!out.write(disk.GetSectCont(), sectorPlace(n, 0, bps).length)) {
            return {AtrWriteEnd::writeFailed, 0, out.error()};
        }
        if (progress) progress(static_cast<ushort>(n));
    }
    if (!out.commit()) {
        return {AtrWriteEnd::writeFailed, 0, out.error()};
    }
    return r;
}
