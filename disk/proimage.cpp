#include "disk/proimage.h"

#include <algorithm>

// File header (16 bytes); its 16-bit numbers are high byte first
//   offset size  field
//   0      2     R, the number of 140-byte records that follow
//   2      2     "P2" or "P3", the version
//   4      1     how a drive emulator plays phantom copies (not needed here)
//   6      2     version 3: V, the number of sectors; version 2: 0 (V is 1040
//                when R >= 1040, else 720)
// Record k at 16 + 140 k: records 0 to V - 1 are sectors 1 to V, the rest
// phantom copies
//   0      1     the drive's status byte
//   1      1     the controller's status, active low (FF: no error): bit 4 clear
//                no data, bit 3 CRC error, bit 5 deleted, bit 2 long sector
//   5      1     phantom copies of this sector, 0-5
//   7      5     their indexes, from 1: copy j is record V + index - 1
//   12     128   the sector's bytes

namespace {

constexpr unsigned versionOfs = 2;
constexpr uchar versionMark = 'P';
constexpr unsigned sectorCountOfs = 6;
constexpr unsigned version2Large = 1040;
constexpr unsigned version2Small = 720;

constexpr unsigned fdcStatusOfs = 1;
constexpr unsigned phantomCountOfs = 5;
constexpr unsigned phantomIndexOfs = 7;
constexpr unsigned maxPhantoms = 5;
constexpr unsigned recordDataOfs = 12;
constexpr ushort proSectorLen = 128;

// Active-low controller bits.
constexpr uchar fdcGood = 0xFF;
constexpr uchar fdcLong = 0x04;
constexpr uchar fdcCrc = 0x08;
constexpr uchar fdcNoData = 0x10;
constexpr uchar fdcDeleted = 0x20;
constexpr uchar fdcNamed = fdcLong | fdcCrc | fdcNoData | fdcDeleted;

bool hasVersion(const uchar* bytes, std::size_t size) {
    return size >= proHeaderLen && bytes[versionOfs] == versionMark &&
           (bytes[versionOfs + 1] == '2' || bytes[versionOfs + 1] == '3');
}

std::size_t recordOffset(std::size_t k) {
    return proHeaderLen + k * proRecordLen;
}

unsigned flagsOf(uchar status) {
    uchar low = static_cast<uchar>(~status);
    unsigned flags = (low & fdcNoData ? SectorFlags::missing : 0u) | (low & fdcCrc ? SectorFlags::crcError : 0u) |
                     (low & fdcDeleted ? SectorFlags::deleted : 0u) | (low & fdcLong ? SectorFlags::longSector : 0u);
    if ((low & ~fdcNamed & fdcGood) != 0) flags |= SectorFlags::driveError;
    return flags;
}

void addRecord(TProtectedImage& image, ushort n, std::size_t k) {
    const uchar* rec = image.FileBytes().data() + recordOffset(k);
    unsigned flags = flagsOf(rec[fdcStatusOfs]);
    std::uint32_t data = (flags & SectorFlags::missing) != 0
                             ? TProtectedImage::noData
                             : static_cast<std::uint32_t>(recordOffset(k) + recordDataOfs);
    image.AddCopy(n, flags, data);
}

// Sectors 1..min(V, records) from their records, with the phantoms each names.
void readSectors(TProtectedImage& image, std::size_t records, TParseNotes& notes) {
    const unsigned sectors = image.SectorCount();
    unsigned unnamed = 0;
    for (unsigned n = 1; n <= sectors && n <= records; ++n) {
        addRecord(image, static_cast<ushort>(n), n - 1u);
        const uchar* rec = image.FileBytes().data() + recordOffset(n - 1u);
        unsigned count = rec[phantomCountOfs];
        if (count > maxPhantoms) {
            notes.Add("sector " + std::to_string(n) + " claims " + std::to_string(count) +
                      " phantom copies; a record names five at most");
            count = maxPhantoms;
        }
        for (unsigned j = 0; j < count; ++j) {
            unsigned index = rec[phantomIndexOfs + j];
            std::size_t k = std::size_t{sectors} + index - 1u;
            if (index == 0 || k >= records) {
                ++unnamed;
                continue;
            }
            addRecord(image, static_cast<ushort>(n), k);
        }
        image.ChooseCopy(static_cast<ushort>(n), 0);
    }
    if (unnamed != 0) {
        notes.Add(std::to_string(unnamed) + " phantom cop" + (unnamed == 1 ? "y names" : "ies name") +
                  " no record of the file; ignored");
    }
}

}  // namespace

bool isProImage(const uchar* bytes, std::size_t size) {
    return hasVersion(bytes, size) && size >= recordOffset(1) && (size - proHeaderLen) % proRecordLen == 0 &&
           readBe16(bytes) == (size - proHeaderLen) / proRecordLen;
}

TProtectedParse parsePro(std::vector<uchar> bytes) {
    TProtectedParse r;
    if (!hasVersion(bytes.data(), bytes.size())) {
        r.error = "not a PRO image: its header lacks P2 or P3 at offset 2";
        return r;
    }
    const std::size_t stated = readBe16(bytes.data());
    const std::size_t held = (bytes.size() - proHeaderLen) / proRecordLen;
    const bool version3 = bytes[versionOfs + 1] == '3';
    unsigned sectors = version3                  ? readBe16(&bytes[sectorCountOfs])
                       : stated >= version2Large ? version2Large
                                                 : version2Small;
    if (sectors == 0) {
        r.error = "the PRO header gives no sectors";
        return r;
    }
    TParseNotes notes;
    if (held < stated) {
        notes.Add("truncated: the file holds " + std::to_string(held) + " of its " + std::to_string(stated) +
                  " records");
    } else if (bytes.size() != recordOffset(stated)) {
        notes.Add(std::to_string(bytes.size() - recordOffset(stated)) + " bytes after the last record are ignored");
    }
    const std::size_t records = std::min(held, stated);
    if (records < sectors) {
        notes.Add("sectors " + std::to_string(records + 1) + " to " + std::to_string(sectors) +
                  " have no record; they are missing");
    }
    r.image = std::make_unique<TProtectedImage>(std::move(bytes), proSectorLen, static_cast<ushort>(sectors), "PRO");
    readSectors(*r.image, records, notes);
    r.warnings = notes.Take();
    return r;
}
