// SpartaDOS reading: boot sector, directories and files through their sector
// maps (layouts in spartalayout.h).
#include "disk/spartavolume.h"

#include "disk/fscheck.h"

#include "disk/atarinames.h"
#include "disk/spartalayout.h"
#include "disk/spartamap.h"
#include "disk/spartatables.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

char SpartaVolume::fileState(uchar status) {
    unsigned state = 0;
    if (status & sparta::stInUse) state |= fsInUse;
    if (status & sparta::stDeleted) state |= fsDeleted;
    if (status & sparta::stLocked) state |= fsLocked;
    if (status & sparta::stSubDir) state |= fsSubDir;
    return static_cast<char>(state);
}

int SpartaVolume::ReadBootSectors() {
    if (!io.ReadSect(1)) {
        sparta.main_sect_map = sparta::defaultMainMap;
        sparta.first_bit_map = sparta::defaultFirstBitMap;
        return 0;
    }
    const uchar* b = io.SectorBuffer();
    sparta.main_sect_map = static_cast<ushort>(readLe16(b + sparta::bootMainMapOfs));
    // A boot sector may claim more sectors than the image holds; those could
    // never be read.
    maxSect = std::min<unsigned>(readLe16(b + sparta::bootSectorsOfs), io.MediumSectors());
    freeSect = readLe16(b + sparta::bootFreeOfs);
    sparta.num_bit_maps = b[sparta::bootBitMapsOfs];
    sparta.first_bit_map = static_cast<ushort>(readLe16(b + sparta::bootFirstBitMapOfs));
    sparta.data_sect_1st = static_cast<ushort>(readLe16(b + sparta::bootDataSectOfs));
    sparta.dir_sect_1st = static_cast<ushort>(readLe16(b + sparta::bootDirSectOfs));
    std::memcpy(sparta.vol_name, b + sparta::bootVolNameOfs, sizeof sparta.vol_name);
    sparta.tracks = b[sparta::bootTracksOfs];
    sparta.sect_size_flag = b[sparta::bootSectSizeOfs];
    sparta.sd_rev = b[sparta::bootRevisionOfs];
    sparta.default_drive = b[sparta::bootDefDriveOfs];
    sparta.vol_seq_num = b[sparta::bootSeqNumOfs];
    sparta.vol_ran_num = b[sparta::bootRanNumOfs];
    sparta.boot_sect_map = static_cast<ushort>(readLe16(b + sparta::bootBootMapOfs));
    io.LimitSectors(static_cast<ushort>(maxSect));
    return 1;
}

// A directory's length is 16 bits of bytes: its header and up to 2848 entries
// after it (slots 0 to 2847); a file's length is 24 bits of bytes.
TEntryLimits SpartaVolume::EntryLimits() const {
    const unsigned entries = (sparta::maxDirLength - sparta::headerLen) / sparta::entryLen;
    return {entries - 1, sparta::maxFileLength};
}

// A deleted entry is listed with showDeleted when it keeps its first map, as
// SpartaDOS's own delete leaves it (with its name and length).
int SpartaVolume::ReadDir(int showDeleted, unsigned firstSector) {
    forgetSectors();
    ReadBootSectors();
    ushort map = firstSector != 0 ? static_cast<ushort>(firstSector) : sparta.main_sect_map;
    listing.first = map;
    sparta.firstfree = 0;
    uchar header[sparta::headerLen];
    MapCursor cur = mapCursor(map, sparta::headerLen);
    if (!readChunk(cur, 0, sparta::headerLen, header)) {
        return 1;
    }
    sparta.dl = static_cast<ushort>(readLe24(header + sparta::hdrLengthOfs) & 0xFFFF);
    char name[13];
    // Some writers leave the name's extension field as zero bytes: no extension.
    const char* ext = reinterpret_cast<const char*>(header + sparta::hdrExtOfs);
    compactFName(name, reinterpret_cast<const char*>(header + sparta::hdrNameOfs), ext[0] == '\0' ? "   " : ext);
    listing.setName(name);
    // An entry that the length cuts short is listed as far as the sectors hold it.
    std::uint32_t whole = sparta.dl;
    if (whole > sparta::headerLen) {
        whole = sparta::headerLen + (whole - sparta::headerLen + sparta::entryLen - 1) / sparta::entryLen * sparta::entryLen;
    }
    std::vector<uchar> dir;
    cur.mapLimit = mapCursor(map, whole).mapLimit;
    readDirectory(cur, whole, &dir);
    for (std::uint32_t o = sparta::headerLen; o + sparta::entryLen <= dir.size(); o += sparta::entryLen) {
        const uchar* entry = dir.data() + o;
        ushort slot = static_cast<ushort>((o - sparta::headerLen) / sparta::entryLen);
        const uchar status = entry[sparta::entStatusOfs];
        if (status & sparta::stInUse) {
            listSpartaEntry(entry, slot);
        } else {
            if (showDeleted == 1 && (status & sparta::stDeleted) && readLe16(entry + sparta::entMapOfs) != 0) {
                listSpartaEntry(entry, slot);
            }
            sparta.firstfree = static_cast<ushort>(o);
        }
        listing.fileCount = static_cast<ushort>(slot + 1);
    }
    return 1;
}

void SpartaVolume::listSpartaEntry(const uchar* entry, ushort slot) {
    uchar status = entry[sparta::entStatusOfs];
    std::uint32_t length = (status & sparta::stSubDir) ? 0 : readLe24(entry + sparta::entLengthOfs);
    TFile* f = newEntryFile(fileState(status), entry + sparta::entNameOfs, entry + sparta::entExtOfs, slot, length,
                            static_cast<ushort>(readLe16(entry + sparta::entMapOfs)), entry + sparta::entDateOfs,
                            entry + sparta::entTimeOfs);
    if (listing.entries->insert(f) < 0) {
        delete f;
    }
}

SpartaVolume::MapCursor SpartaVolume::mapCursor(ushort map, std::uint32_t length) const {
    const std::uint32_t perMap = sparta::entriesPerMap(bps);
    std::uint32_t sectors = length / bps + (length % bps != 0 ? 1 : 0);
    std::uint32_t maps = sectors / perMap + (sectors % perMap != 0 ? 1 : 0);
    return MapCursor{map, std::max<std::uint32_t>(maps, 1), 0, false, {}, {}};
}

// Brings the map of the given index into cur, walking forward from the map held,
// or from the first map when the wanted one lies behind.
int SpartaVolume::mapSeek(MapCursor& cur, std::uint32_t mapIndex) {
    if (!cur.loaded || mapIndex < cur.mapIndex) {
        cur.loaded = false;
        cur.walked.clear();
        if (!io.ReadSect(cur.firstMap)) {
            return 0;
        }
        std::memcpy(cur.words, io.SectorBuffer(), bps);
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
        if (!io.ReadSect(next)) {
            return 0;
        }
        std::memcpy(cur.words, io.SectorBuffer(), bps);
        ++cur.mapIndex;
        cur.loaded = true;
        cur.walked.push_back(next);
    }
    return 1;
}

// Reads data sector number sectorIndex of the file into io.SectorBuffer(). A file has
// fewer data sectors than its volume has sectors.
int SpartaVolume::readMappedSector(MapCursor& cur, std::uint32_t sectorIndex) {
    const std::uint32_t perMap = sparta::entriesPerMap(bps);
    if (sectorIndex >= maxSect || !mapSeek(cur, sectorIndex / perMap)) {
        return 0;
    }
    unsigned word = sparta::mapFirstEntryWord + sectorIndex % perMap;
    return io.ReadSect(static_cast<ushort>(readLe16(cur.words + 2 * word)));
}

int SpartaVolume::readChunk(MapCursor& cur, std::uint32_t offset, std::uint32_t count, uchar* buf) {
    std::uint32_t k = offset / bps;
    std::uint32_t p = offset % bps;
    while (count > 0) {
        if (!readMappedSector(cur, k)) {
            return 0;
        }
        std::uint32_t n = count < bps - p ? count : bps - p;
        std::memcpy(buf, io.SectorBuffer() + p, n);
        buf += n;
        count -= n;
        p = 0;
        ++k;
    }
    return 1;
}

// The directory's bytes up to length, each sector read once; a sector that
// cannot be read ends them (and the function gives 0): the bytes before it stay.
int SpartaVolume::readDirectory(ushort map, std::uint32_t length, std::vector<uchar>* bytes) {
    MapCursor cur = mapCursor(map, length);
    return readDirectory(cur, length, bytes);
}

int SpartaVolume::readDirectory(MapCursor& cur, std::uint32_t length, std::vector<uchar>* bytes) {
    bytes->assign(length, 0);
    std::uint32_t got = 0;
    while (got < length) {
        const std::uint32_t n = std::min<std::uint32_t>(bps - got % bps, length - got);
        if (!readChunk(cur, got, n, bytes->data() + got)) {
            bytes->resize(got);
            return 0;
        }
        got += n;
    }
    return 1;
}

// length bounds the walk: no map beyond those that length needs is read.
int SpartaVolume::ReadFileChunk(ushort map, std::uint32_t length, std::uint32_t offset, std::uint32_t count,
                                     uchar* buf) {
    // The map that holds the offset is reached first, even when nothing is to be
    // copied; it is the current sector after a read of no bytes.
    MapCursor cur = mapCursor(map, length);
    const std::uint32_t perMap = sparta::entriesPerMap(bps);
    return mapSeek(cur, offset / bps / perMap) && readChunk(cur, offset, count, buf);
}

// Copies the file one sector at a time; the map chain is walked once for the
// whole file. A failed read or write ends in 0 and leaves the partial file for
// the caller to delete.
int SpartaVolume::CopyOutFile(ushort map, std::uint32_t length, const char* path) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        return 0;
    }
    MapCursor cur = mapCursor(map, length);
    uchar buffer[maxBPS];
    int ok = 1;
    for (std::uint32_t pos = 0; pos < length && ok; pos += bps) {
        std::uint32_t n = length - pos < bps ? length - pos : bps;
        ok = readChunk(cur, pos, bps, buffer) && std::fwrite(buffer, 1, n, out) == n;
        if (length - pos <= bps) {
            break;
        }
    }
    if (std::fclose(out) != 0) {
        ok = 0;
    }
    return ok;
}

void SpartaVolume::NormalizeFn(const char* src, char* name, char* ext) {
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

SpartaVolume::SpartaVolume(TSectorIO& sectors, TListing& l)
    : io(sectors), listing(l), bps(sectors.GetBPS()), maxSect(sectors.GetMaxSector()) {}

SpartaVolume::~SpartaVolume() = default;

std::string SpartaVolume::Label() const {
    std::string name(sparta.vol_name, sizeof sparta.vol_name);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) {
        name.pop_back();
    }
    return name;
}

// Copies length bytes of the file, a chunk of whole sectors at a time.
TFileRead SpartaVolume::ReadFile(const TFile& file, TByteSink& out,
                                 const std::function<void(std::uint32_t)>& progress) {
    // No file holds more than its disk, so a damaged entry's length does not size
    // the buffer; a chunk stays a whole number of sectors.
    constexpr std::uint32_t chunkLimit = 1 << 20;
    const std::uint32_t length = file.Length;
    const std::uint32_t diskBytes = std::max<std::uint32_t>(maxSect, 1) * bps;
    const std::uint32_t chunk = std::min(chunkLimit, diskBytes);
    std::vector<uchar> buffer(std::min(length, chunk));
    TFileRead r{0, TReadEnd::done};
    while (r.count < length) {
        std::uint32_t n = std::min(length - r.count, chunk);
        if (!ReadFileChunk(file.Start, length, r.count, n, buffer.data())) {
            r.end = TReadEnd::readFailed;
            return r;
        }
        if (!out.write(buffer.data(), n)) {
            r.end = TReadEnd::writeFailed;
            return r;
        }
        r.count += n;
        if (progress) {
            progress(r.count);
        }
    }
    return r;
}

std::vector<TFinding> SpartaVolume::Check() {
    return CheckSpartaVolume(io);
}
