// SpartaDOS reading: boot sector, directories and files through their sector maps.
//
// Boot sector (sector 1), the bytes read:
//   offset size  field
//   9      2     first sector map of the main directory
//   11     2     sectors of the volume
//   13     2     free sectors
//   15     1     number of bitmap sectors
//   16     2     first bitmap sector
//   18     2     first sector searched for free data sectors
//   20     2     first sector searched for free map and directory sectors
//   22     8     volume name
//   30     1     tracks
//   31     1     sector size flag
//   32     1     file-system revision
//   34     1     default drive
//   38     1     volume sequence number
//   39     1     volume random number
//   40     2     boot sector map
//
// Sector map: BPS / 2 words. Word 0 the next map of the file (0 none), word 1 the
// previous one, words 2.. the data sectors in order (0 = no sector).
//
// Directory: a file whose first 23 bytes are a header (bytes 3-5 its length in
// bytes, 6-16 its name and extension), followed by 23-byte entries:
//   offset size  field
//   0      1     status: 0x08 in use, 0x10 deleted, 0x01 locked, 0x20 subdirectory
//   1      2     first sector map of the file
//   3      3     length in bytes
//   6      8     name, padded with spaces
//   14     3     extension, padded with spaces
//   17     3     date: day, month, year
//   20     3     time: hour, minute, second
#include "disk/disk.h"

#include "disk/atarinames.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned bootMainMapOfs = 9;
constexpr unsigned bootSectorsOfs = 11;
constexpr unsigned bootFreeOfs = 13;
constexpr unsigned bootBitMapsOfs = 15;
constexpr unsigned bootFirstBitMapOfs = 16;
constexpr unsigned bootDataSectOfs = 18;
constexpr unsigned bootDirSectOfs = 20;
constexpr unsigned bootVolNameOfs = 22;
constexpr unsigned bootTracksOfs = 30;
constexpr unsigned bootSectSizeOfs = 31;
constexpr unsigned bootRevisionOfs = 32;
constexpr unsigned bootDefDriveOfs = 34;
constexpr unsigned bootSeqNumOfs = 38;
constexpr unsigned bootRanNumOfs = 39;
constexpr unsigned bootBootMapOfs = 40;

constexpr ushort defaultMainMap = 5;
constexpr ushort defaultFirstBitMap = 4;

constexpr unsigned mapNextWord = 0;
constexpr unsigned mapFirstEntryWord = 2;

constexpr unsigned dirEntryLen = 23;
constexpr unsigned hdrLengthOfs = 3;
constexpr unsigned hdrNameOfs = 6;
constexpr unsigned hdrExtOfs = 14;
constexpr unsigned entStatusOfs = 0;
constexpr unsigned entMapOfs = 1;
constexpr unsigned entLengthOfs = 3;
constexpr unsigned entNameOfs = 6;
constexpr unsigned entExtOfs = 14;
constexpr unsigned entDateOfs = 17;
constexpr unsigned entTimeOfs = 20;
constexpr unsigned nameLen = 8;
constexpr unsigned extLen = 3;

constexpr uchar stLocked = 0x01;
constexpr uchar stInUse = 0x08;
constexpr uchar stDeleted = 0x10;
constexpr uchar stSubDir = 0x20;

char translateStatus(uchar status) {
    unsigned state = 0;
    if (status & stInUse) state |= fsInUse;
    if (status & stDeleted) state |= fsDeleted;
    if (status & stLocked) state |= fsLocked;
    if (status & stSubDir) state |= fsSubDir;
    return static_cast<char>(state);
}

} // namespace

// Place in the sector-map chain of one file. mapIndex counts the maps walked
// from the first; a walk of more maps than the disk has sectors is a loop.
struct TAtariDisk::MapCursor {
    ushort firstMap;
    std::uint32_t mapIndex;  // index of the map held in words; valid only when loaded
    bool loaded;
    uchar words[maxBPS];
};

int TAtariDisk::Sparta_ReadBootSectors() {
    if (!ReadSect(1)) {
        Sparta.main_sect_map = defaultMainMap;
        Sparta.first_bit_map = defaultFirstBitMap;
        return 0;
    }
    const uchar* b = SectBuf;
    Sparta.main_sect_map = static_cast<ushort>(readLe16(b + bootMainMapOfs));
    MaxSect = static_cast<ushort>(readLe16(b + bootSectorsOfs));
    FreeSect = static_cast<ushort>(readLe16(b + bootFreeOfs));
    Sparta.num_bit_maps = b[bootBitMapsOfs];
    Sparta.first_bit_map = static_cast<ushort>(readLe16(b + bootFirstBitMapOfs));
    Sparta.data_sect_1st = static_cast<ushort>(readLe16(b + bootDataSectOfs));
    Sparta.dir_sect_1st = static_cast<ushort>(readLe16(b + bootDirSectOfs));
    std::memcpy(Sparta.vol_name, b + bootVolNameOfs, sizeof Sparta.vol_name);
    Sparta.tracks = b[bootTracksOfs];
    Sparta.sect_size_flag = b[bootSectSizeOfs];
    Sparta.sd_rev = b[bootRevisionOfs];
    Sparta.default_drive = b[bootDefDriveOfs];
    Sparta.vol_seq_num = b[bootSeqNumOfs];
    Sparta.vol_ran_num = b[bootRanNumOfs];
    Sparta.boot_sect_map = static_cast<ushort>(readLe16(b + bootBootMapOfs));
    return 1;
}

int TAtariDisk::Sparta_ReadDir(int /*showDeleted*/, int firstSector) {
    Sparta_ReadBootSectors();
    ushort map = firstSector != 0 ? static_cast<ushort>(firstSector) : Sparta.main_sect_map;
    dirSect = map;
    Sparta.firstfree = 0;
    uchar header[dirEntryLen];
    if (!Sparta_ReadFileChunk(map, dirEntryLen, 0, dirEntryLen, header)) {
        return 1;
    }
    Sparta.dl = static_cast<ushort>(readLe24(header + hdrLengthOfs) & 0xFFFF);
    char name[13];
    compactFName(name, reinterpret_cast<const char*>(header + hdrNameOfs),
                 reinterpret_cast<const char*>(header + hdrExtOfs));
    SetDirName(name);
    uchar entry[dirEntryLen];
    for (std::uint32_t o = dirEntryLen; o < Sparta.dl; o += dirEntryLen) {
        if (!Sparta_ReadFileChunk(map, Sparta.dl, o, dirEntryLen, entry)) {
            break;
        }
        ushort slot = static_cast<ushort>(o / dirEntryLen - 1);
        if (entry[entStatusOfs] & stInUse) {
            listSpartaEntry(entry, slot);
        } else {
            Sparta.firstfree = static_cast<ushort>(o);
        }
        FileCount = static_cast<ushort>(slot + 1);
    }
    return 1;
}

void TAtariDisk::listSpartaEntry(const uchar* entry, ushort slot) {
    char name[nameLen + 1];
    char ext[extLen + 1];
    std::memcpy(name, entry + entNameOfs, nameLen);
    name[nameLen] = '\0';
    std::memcpy(ext, entry + entExtOfs, extLen);
    ext[extLen] = '\0';
    uchar status = entry[entStatusOfs];
    std::uint32_t length = (status & stSubDir) ? 0 : readLe24(entry + entLengthOfs);
    TFile* f = new TFile(translateStatus(status), name, ext, slot, length,
                         static_cast<ushort>(readLe16(entry + entMapOfs)), entry + entDateOfs,
                         entry + entTimeOfs);
    if (dirColl->insert(f) < 0) {
        delete f;
    }
}

// Brings the map of the given index into cur, walking forward from the map held,
// or from the first map when the wanted one lies behind.
int TAtariDisk::mapSeek(MapCursor& cur, std::uint32_t mapIndex) {
    if (!cur.loaded || mapIndex < cur.mapIndex) {
        if (!ReadSect(cur.firstMap)) {
            return 0;
        }
        std::memcpy(cur.words, SectBuf, BPS);
        cur.mapIndex = 0;
        cur.loaded = true;
    }
    while (cur.mapIndex < mapIndex) {
        if (cur.mapIndex + 1 >= MaxSect) {
            return 0;
        }
        ushort next = static_cast<ushort>(readLe16(cur.words + 2 * mapNextWord));
        cur.loaded = false;
        if (!ReadSect(next)) {
            return 0;
        }
        std::memcpy(cur.words, SectBuf, BPS);
        ++cur.mapIndex;
        cur.loaded = true;
    }
    return 1;
}

// Reads data sector number sectorIndex of the file into SectBuf.
int TAtariDisk::readMappedSector(MapCursor& cur, std::uint32_t sectorIndex) {
    const std::uint32_t perMap = BPS / 2 - mapFirstEntryWord;
    if (!mapSeek(cur, sectorIndex / perMap)) {
        return 0;
    }
    unsigned word = mapFirstEntryWord + sectorIndex % perMap;
    return ReadSect(static_cast<ushort>(readLe16(cur.words + 2 * word)));
}

int TAtariDisk::readChunk(MapCursor& cur, std::uint32_t offset, std::uint32_t count,
                          uchar* buf) {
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

int TAtariDisk::Sparta_ReadFileChunk(ushort map, std::uint32_t /*length*/, std::uint32_t offset,
                                     std::uint32_t count, uchar* buf) {
    // The map that holds the offset is reached first, even when nothing is to be
    // copied; it is the current sector after a read of no bytes.
    MapCursor cur{map, 0, false, {}};
    const std::uint32_t perMap = BPS / 2 - mapFirstEntryWord;
    return mapSeek(cur, offset / BPS / perMap) && readChunk(cur, offset, count, buf);
}

// Copies the file one sector at a time; the map chain is walked once for the
// whole file. A failed read or write ends in 0 and leaves the partial file for
// the caller to delete.
int TAtariDisk::Sparta_CopyOutFile(ushort map, std::uint32_t length, int /*text*/,
                                   int /*toFile*/, const char* path) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        return 0;
    }
    MapCursor cur{map, 0, false, {}};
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
    std::memset(name, ' ', nameLen);
    std::memset(ext, ' ', extLen);
    char* field = name;
    unsigned limit = nameLen;
    unsigned pos = 0;
    for (; *src != '\0'; ++src) {
        if (*src == '.') {
            if (field != ext) {
                field = ext;
                limit = extLen;
                pos = 0;
            }
        } else if (pos < limit) {
            field[pos++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*src)));
        }
    }
}
