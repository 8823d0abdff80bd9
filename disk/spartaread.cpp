// SpartaDOS reading: boot sector, directories and files through their sector
// maps (layouts in spartalayout.h).
#include "disk/disk.h"

#include "disk/atarinames.h"
#include "disk/spartalayout.h"
#include "disk/spartamap.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

char translateStatus(uchar status) {
    unsigned state = 0;
    if (status & sparta::stInUse) state |= fsInUse;
    if (status & sparta::stDeleted) state |= fsDeleted;
    if (status & sparta::stLocked) state |= fsLocked;
    if (status & sparta::stSubDir) state |= fsSubDir;
    return static_cast<char>(state);
}

} // namespace

int TAtariDisk::Sparta_ReadBootSectors() {
    if (!ReadSect(1)) {
        Sparta.main_sect_map = sparta::defaultMainMap;
        Sparta.first_bit_map = sparta::defaultFirstBitMap;
        return 0;
    }
    const uchar* b = SectBuf;
    Sparta.main_sect_map = static_cast<ushort>(readLe16(b + sparta::bootMainMapOfs));
    // A boot sector may claim more sectors than the image holds; those could
    // never be read.
    MaxSect = static_cast<ushort>(std::min<unsigned>(readLe16(b + sparta::bootSectorsOfs), device->SectorCount()));
    FreeSect = static_cast<ushort>(readLe16(b + sparta::bootFreeOfs));
    Sparta.num_bit_maps = b[sparta::bootBitMapsOfs];
    Sparta.first_bit_map = static_cast<ushort>(readLe16(b + sparta::bootFirstBitMapOfs));
    Sparta.data_sect_1st = static_cast<ushort>(readLe16(b + sparta::bootDataSectOfs));
    Sparta.dir_sect_1st = static_cast<ushort>(readLe16(b + sparta::bootDirSectOfs));
    std::memcpy(Sparta.vol_name, b + sparta::bootVolNameOfs, sizeof Sparta.vol_name);
    Sparta.tracks = b[sparta::bootTracksOfs];
    Sparta.sect_size_flag = b[sparta::bootSectSizeOfs];
    Sparta.sd_rev = b[sparta::bootRevisionOfs];
    Sparta.default_drive = b[sparta::bootDefDriveOfs];
    Sparta.vol_seq_num = b[sparta::bootSeqNumOfs];
    Sparta.vol_ran_num = b[sparta::bootRanNumOfs];
    Sparta.boot_sect_map = static_cast<ushort>(readLe16(b + sparta::bootBootMapOfs));
    return 1;
}

int TAtariDisk::Sparta_ReadDir(int /*showDeleted*/, int firstSector) {
    Sparta_ReadBootSectors();
    ushort map = firstSector != 0 ? static_cast<ushort>(firstSector) : Sparta.main_sect_map;
    dirSect = map;
    Sparta.firstfree = 0;
    uchar header[sparta::headerLen];
    if (!Sparta_ReadFileChunk(map, sparta::headerLen, 0, sparta::headerLen, header)) {
        return 1;
    }
    Sparta.dl = static_cast<ushort>(readLe24(header + sparta::hdrLengthOfs) & 0xFFFF);
    char name[13];
    // Some writers leave the name's extension field as zero bytes: no extension.
    const char* ext = reinterpret_cast<const char*>(header + sparta::hdrExtOfs);
    compactFName(name, reinterpret_cast<const char*>(header + sparta::hdrNameOfs), ext[0] == '\0' ? "   " : ext);
    SetDirName(name);
    MapCursor cur = mapCursor(map, Sparta.dl);
    uchar entry[sparta::entryLen];
    for (std::uint32_t o = sparta::headerLen; o < Sparta.dl; o += sparta::entryLen) {
        if (!readChunk(cur, o, sparta::entryLen, entry)) {
            break;
        }
        ushort slot = static_cast<ushort>((o - sparta::headerLen) / sparta::entryLen);
        if (entry[sparta::entStatusOfs] & sparta::stInUse) {
            listSpartaEntry(entry, slot);
        } else {
            Sparta.firstfree = static_cast<ushort>(o);
        }
        FileCount = static_cast<ushort>(slot + 1);
    }
    return 1;
}

void TAtariDisk::listSpartaEntry(const uchar* entry, ushort slot) {
    uchar status = entry[sparta::entStatusOfs];
    std::uint32_t length = (status & sparta::stSubDir) ? 0 : readLe24(entry + sparta::entLengthOfs);
    insertEntry(newEntryFile(translateStatus(status), entry + sparta::entNameOfs, entry + sparta::entExtOfs, slot,
                             length, static_cast<ushort>(readLe16(entry + sparta::entMapOfs)),
                             entry + sparta::entDateOfs, entry + sparta::entTimeOfs));
}

TAtariDisk::MapCursor TAtariDisk::mapCursor(ushort map, std::uint32_t length) const {
    const std::uint32_t perMap = sparta::entriesPerMap(BPS);
    std::uint32_t sectors = length / BPS + (length % BPS != 0 ? 1 : 0);
    std::uint32_t maps = sectors / perMap + (sectors % perMap != 0 ? 1 : 0);
    return MapCursor{map, std::max<std::uint32_t>(maps, 1), 0, false, {}, {}};
}

// Brings the map of the given index into cur, walking forward from the map held,
// or from the first map when the wanted one lies behind.
int TAtariDisk::mapSeek(MapCursor& cur, std::uint32_t mapIndex) {
    if (!cur.loaded || mapIndex < cur.mapIndex) {
        cur.loaded = false;
        cur.walked.clear();
        if (!ReadSect(cur.firstMap)) {
            return 0;
        }
        std::memcpy(cur.words, SectBuf, BPS);
        cur.mapIndex = 0;
        cur.loaded = true;
        cur.walked.push_back(cur.firstMap);
    }
    while (cur.mapIndex < mapIndex) {
        ushort next = static_cast<ushort>(readLe16(cur.words + 2 * sparta::mapNextWord));
        if (cur.mapIndex + 1 >= cur.mapLimit ||
            std::find(cur.walked.begin(), cur.walked.end(), next) != cur.walked.end()) {
            return 0;
        }
        cur.loaded = false;
        if (!ReadSect(next)) {
            return 0;
        }
        std::memcpy(cur.words, SectBuf, BPS);
        ++cur.mapIndex;
        cur.loaded = true;
        cur.walked.push_back(next);
    }
    return 1;
}

// Reads data sector number sectorIndex of the file into SectBuf. A file has
// fewer data sectors than its volume has sectors.
int TAtariDisk::readMappedSector(MapCursor& cur, std::uint32_t sectorIndex) {
    const std::uint32_t perMap = sparta::entriesPerMap(BPS);
    if (sectorIndex >= MaxSect || !mapSeek(cur, sectorIndex / perMap)) {
        return 0;
    }
    unsigned word = sparta::mapFirstEntryWord + sectorIndex % perMap;
    return ReadSect(static_cast<ushort>(readLe16(cur.words + 2 * word)));
}

int TAtariDisk::readChunk(MapCursor& cur, std::uint32_t offset, std::uint32_t count, uchar* buf) {
    std::uint32_t k = offset / BPS;
    std::uint32_t p = offset % BPS;
    while (count > 0) {
        if (!readMappedSector(cur, k)) {
            return 0;
        }
        std::uint32_t n = count < BPS - p ? count : BPS - p;
        std::memcpy(buf, SectBuf + p, n);
        buf += n;
        count -= n;
        p = 0;
        ++k;
    }
    return 1;
}

// length bounds the walk: no map beyond those that length needs is read.
int TAtariDisk::Sparta_ReadFileChunk(ushort map, std::uint32_t length, std::uint32_t offset, std::uint32_t count,
                                     uchar* buf) {
    // The map that holds the offset is reached first, even when nothing is to be
    // copied; it is the current sector after a read of no bytes.
    MapCursor cur = mapCursor(map, length);
    const std::uint32_t perMap = sparta::entriesPerMap(BPS);
    return mapSeek(cur, offset / BPS / perMap) && readChunk(cur, offset, count, buf);
}

// Copies the file one sector at a time; the map chain is walked once for the
// whole file. A failed read or write ends in 0 and leaves the partial file for
// the caller to delete.
int TAtariDisk::Sparta_CopyOutFile(ushort map, std::uint32_t length, int /*text*/, int /*toFile*/, const char* path) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        return 0;
    }
    MapCursor cur = mapCursor(map, length);
    uchar buffer[maxBPS];
    int ok = 1;
    for (std::uint32_t pos = 0; pos < length && ok; pos += BPS) {
        std::uint32_t n = length - pos < BPS ? length - pos : BPS;
        ok = readChunk(cur, pos, BPS, buffer) && std::fwrite(buffer, 1, n, out) == n;
        if (length - pos <= BPS) {
            break;
        }
    }
    if (std::fclose(out) != 0) {
        ok = 0;
    }
    return ok;
}

void TAtariDisk::Sparta_NormalizeFn(const char* src, char* name, char* ext) {
    std::memset(name, ' ', nameFieldLen);
    std::memset(ext, ' ', extFieldLen);
    char* field = name;
    unsigned limit = nameFieldLen;
    unsigned pos = 0;
    for (; *src != '\0'; ++src) {
        if (*src == '.') {
            if (field != ext) {
                field = ext;
                limit = extFieldLen;
                pos = 0;
            }
        } else if (pos < limit) {
            field[pos++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*src)));
        }
    }
}
