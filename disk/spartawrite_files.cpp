// SpartaDOS writing, files and directories: growing a file's sector maps,
// writing byte ranges, storing a PC file, adding it to the listed directory and
// deleting a file from it (layouts in spartalayout.h). A file is written with
// one walk of its map chain, each of its sectors once; the bitmap and the boot
// sector are written once, at the operation's end (spartatables.h). An
// operation that fails returns 0 and leaves it to the disk's command to forget
// what it wrote.
#include "disk/spartavolume.h"

#include "disk/atarinames.h"
#include "disk/pcfiles.h"
#include "disk/report.h"
#include "disk/spartalayout.h"
#include "disk/spartamap.h"
#include "disk/spartatables.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t pcBufferSize = 256 * 1024;

// Closes the file, then lets its buffer go (the C library keeps to the size of
// a buffer it is given; asked for a size alone, it takes the block size).
struct FileCloser {
    std::unique_ptr<char[]> buffer;
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using PcFile = std::unique_ptr<std::FILE, FileCloser>;

// A PC file that cannot be opened is told in an error box with the system's
// reason; text on the terminal would break the screen.
// Read through a buffer of 256 KB: a file of megabytes in few calls.
PcFile openPcFile(const char* pcPath) {
    PcFile in(std::fopen(pcPath, "rb"), FileCloser{std::make_unique<char[]>(pcBufferSize)});
    if (in == nullptr) {
        int err = errno;
        putMessage(mfError | mfOKButton, "%s: %s", pcPath, std::strerror(err));
        return in;
    }
    std::setvbuf(in.get(), in.get_deleter().buffer.get(), _IOFBF, pcBufferSize);
    return in;
}

std::uint32_t sectorsFor(std::uint64_t length, unsigned bps) {
    return static_cast<std::uint32_t>((length + bps - 1) / bps);
}

}  // namespace

// ---- Sector maps and byte ranges -------------------------------------------

// A walk for writing: it may go as far as the volume has sectors.
SpartaVolume::MapCursor SpartaVolume::spartaWriteCursor(ushort map, std::uint32_t length) const {
    MapCursor cur = mapCursor(map, length);
    cur.mapLimit = std::max<std::uint32_t>(cur.mapLimit, maxSect);
    return cur;
}

// The data sector of the given index, 0 when the chain does not list one.
ushort SpartaVolume::spartaMappedSector(MapCursor& cur, std::uint32_t index) {
    const std::uint32_t perMap = sparta::entriesPerMap(bps);
    if (!mapSeek(cur, index / perMap)) {
        return 0;
    }
    unsigned s = readLe16(cur.words + 2 * (sparta::mapFirstEntryWord + index % perMap));
    if (s == 0 || s > maxSect) {
        return 0;
    }
    return static_cast<ushort>(s);
}

// Links a new map, holding the first data sector of its own, after the map
// that cur holds (the last of the chain) and makes it the map held. A disk
// that has no room for both gets neither.
int SpartaVolume::spartaAppendMap(MapCursor& cur, std::uint32_t mapIndex) {
    ushort map = allocate(0);
    if (map == 0) {
        return 0;
    }
    ushort data = allocate(1);
    if (data == 0) {
        return 0;
    }
    ushort prev = cur.walked.back();
    uchar fresh[maxBPS] = {};
    writeLe16(fresh + 2 * sparta::mapPrevWord, prev);
    writeLe16(fresh + 2 * sparta::mapFirstEntryWord, data);
    std::memcpy(io.SectorBuffer(), fresh, bps);
    if (!spartaWrite(map)) {
        return 0;
    }
    writeLe16(cur.words + 2 * sparta::mapNextWord, map);
    std::memcpy(io.SectorBuffer(), cur.words, bps);
    if (!spartaWrite(prev)) {
        return 0;
    }
    std::memcpy(cur.words, fresh, bps);
    cur.mapIndex = mapIndex;
    cur.loaded = true;
    cur.walked.push_back(map);
    return 1;
}

// Gives the file its data sector of the given index, the one after its last.
// An entry that already names a sector is a damaged map: it is not overwritten.
int SpartaVolume::spartaAddSector(MapCursor& cur, std::uint32_t index) {
    const std::uint32_t perMap = sparta::entriesPerMap(bps);
    std::uint32_t mapIndex = index / perMap;
    unsigned word = sparta::mapFirstEntryWord + index % perMap;
    if (index % perMap == 0 && mapIndex > 0) {
        if (!mapSeek(cur, mapIndex - 1)) {
            return 0;
        }
        if (readLe16(cur.words + 2 * sparta::mapNextWord) == 0) {
            return spartaAppendMap(cur, mapIndex);
        }
    }
    if (!mapSeek(cur, mapIndex) || readLe16(cur.words + 2 * word) != 0) {
        return 0;
    }
    ushort s = allocate(1);
    if (s == 0) {
        return 0;
    }
    writeLe16(cur.words + 2 * word, s);
    std::memcpy(io.SectorBuffer(), cur.words, bps);
    return spartaWrite(cur.walked.back());
}

// From have data sectors to need.
int SpartaVolume::spartaGrow(MapCursor& cur, std::uint32_t have, std::uint32_t need) {
    for (std::uint32_t i = have; i < need; ++i) {
        if (!spartaAddSector(cur, i)) {
            return 0;
        }
    }
    return 1;
}

int SpartaVolume::spartaWriteChunk(MapCursor& cur, std::uint32_t length, std::uint32_t offset, std::uint32_t count,
                                 const uchar* buf) {
    std::uint64_t end = std::uint64_t{offset} + count;
    if (end > sparta::maxFileLength) {
        return 0;
    }
    if (end > length && !spartaGrow(cur, sectorsFor(length, bps), sectorsFor(end, bps))) {
        return 0;
    }
    std::uint32_t k = offset / bps;
    std::uint32_t p = offset % bps;
    while (count > 0) {
        std::uint32_t n = std::min<std::uint32_t>(bps - p, count);
        ushort s = spartaMappedSector(cur, k);
        if (s == 0) {
            return 0;
        }
        if (n < bps) {
            // A sector just allocated holds nobody's bytes: its rest is cleared.
            if (allocatedNow(s)) {
                std::memset(io.SectorBuffer(), 0, bps);
            } else if (!spartaRead(s)) {
                return 0;
            }
        }
        std::memcpy(io.SectorBuffer() + p, buf, n);
        if (!spartaWrite(s)) {
            return 0;
        }
        buf += n;
        count -= n;
        p = 0;
        ++k;
    }
    return 1;
}

int SpartaVolume::ExpandMap(ushort map, std::uint32_t length, std::uint32_t added) {
    std::uint64_t end = std::uint64_t{length} + added;
    if (end > sparta::maxFileLength) {
        return 0;
    }
    Operation op(*this);
    MapCursor cur = spartaWriteCursor(map, length);
    return op.Done(op.Ready() && spartaGrow(cur, sectorsFor(length, bps), sectorsFor(end, bps)));
}

int SpartaVolume::WriteFileChunk(ushort map, std::uint32_t length, std::uint32_t offset, std::uint32_t count,
                                      const uchar* buf) {
    Operation op(*this);
    MapCursor cur = spartaWriteCursor(map, length);
    return op.Done(op.Ready() && spartaWriteChunk(cur, length, offset, count, buf));
}

// ---- Storing a PC file ----------------------------------------------------------

// Stores the bytes of in from the start of the file whose first map is *map (a
// new one when it is 0). *length receives the file's length. 1 when all of in
// was stored; 0 when the volume ran out of sectors, in could not be read to its
// end, or a sector failed.
int SpartaVolume::spartaCopyIn(std::FILE* in, ushort* map, std::uint32_t* length) {
    if (*map == 0) {
        return spartaStream(in, map, length);
    }
    std::uint32_t len = *length;
    MapCursor cur = spartaWriteCursor(*map, len);
    uchar buf[maxBPS];
    std::uint32_t pos = 0;
    for (;;) {
        std::size_t n = std::fread(buf, 1, bps, in);
        if (n == 0) {
            *length = len;
            return std::ferror(in) ? 0 : 1;
        }
        if (pos + n > sparta::maxFileLength || !spartaWriteChunk(cur, len, pos, static_cast<std::uint32_t>(n), buf)) {
            *length = len;
            return 0;
        }
        pos += static_cast<std::uint32_t>(n);
        len = std::max(len, pos);
    }
}

// A new file, written as it is read: each data sector once, each map once it
// is full and the last one at the end. The sectors come as the general path
// (spartaAddSector) hands them out: the first map, then data sectors, and at
// every map's end the next map before its first data sector.
int SpartaVolume::spartaStream(std::FILE* in, ushort* map, std::uint32_t* length) {
    const std::uint32_t perMap = sparta::entriesPerMap(bps);
    const ushort first = allocate(0);
    if (first == 0) {
        return 0;
    }
    uchar words[maxBPS] = {};
    ushort current = first;
    uchar buf[maxBPS];
    std::uint32_t pos = 0;
    int whole = 1;
    for (std::uint32_t k = 0;; ++k) {
        std::size_t n = std::fread(buf, 1, bps, in);
        if (n == 0) {
            whole = std::ferror(in) ? 0 : 1;
            break;
        }
        if (pos + n > sparta::maxFileLength) {
            whole = 0;
            break;
        }
        if (k % perMap == 0 && k > 0) {
            const ushort next = allocate(0);
            if (next == 0) {
                return 0;
            }
            writeLe16(words + 2 * sparta::mapNextWord, next);
            std::memcpy(io.SectorBuffer(), words, bps);
            if (!spartaWrite(current)) {
                return 0;
            }
            std::memset(words, 0, bps);
            writeLe16(words + 2 * sparta::mapPrevWord, current);
            current = next;
        }
        const ushort data = allocate(1);
        if (data == 0) {
            return 0;
        }
        writeLe16(words + 2 * (sparta::mapFirstEntryWord + k % perMap), data);
        std::memcpy(io.SectorBuffer(), buf, n);
        std::memset(io.SectorBuffer() + n, 0, bps - n);
        if (!spartaWrite(data)) {
            return 0;
        }
        pos += static_cast<std::uint32_t>(n);
    }
    std::memcpy(io.SectorBuffer(), words, bps);
    if (!spartaWrite(current)) {
        return 0;
    }
    *map = first;
    *length = pos;
    return whole;
}

int SpartaVolume::CopyInFile(ushort* map, std::uint32_t* length, const char* pcPath) {
    if (*map == 0) {
        *length = 0;
    }
    PcFile in = openPcFile(pcPath);
    if (in == nullptr) {
        return 0;
    }
    Operation op(*this);
    return op.Done(op.Ready() && spartaCopyIn(in.get(), map, length));
}

// ---- The listed directory ------------------------------------------------------

// The offset of a free slot of the directory that dir walks: the one that the
// listing found, if it is still free, else a new one at the directory's end. 0
// when the directory cannot grow. Pre: sparta.dl is the directory's length.
std::uint32_t SpartaVolume::spartaTakeSlot(MapCursor& dir) {
    const std::uint32_t dl = sparta.dl;
    const std::uint32_t ofs = sparta.firstfree;
    uchar entry[sparta::entryLen];
    if (ofs >= sparta::headerLen && (ofs - sparta::headerLen) % sparta::entryLen == 0 && ofs + sparta::entryLen <= dl) {
        if (!readChunk(dir, ofs, sparta::entryLen, entry)) {
            return 0;
        }
        if (!(entry[sparta::entStatusOfs] & sparta::stInUse)) {
            return ofs;
        }
    }
    if (dl + sparta::entryLen > sparta::maxDirLength) {
        return 0;
    }
    // The new slot is cleared before the header counts it, so that it never
    // shows what the sector held before.
    const uchar blank[sparta::entryLen] = {};
    uchar header[sparta::headerLen];
    if (!spartaWriteChunk(dir, dl, dl, sparta::entryLen, blank)) {
        return 0;
    }
    if (!readChunk(dir, 0, sparta::headerLen, header)) {
        return 0;
    }
    writeLe24(header + sparta::hdrLengthOfs, dl + sparta::entryLen);
    if (!spartaWriteChunk(dir, dl + sparta::entryLen, 0, sparta::headerLen, header)) {
        return 0;
    }
    sparta.dl = static_cast<ushort>(dl + sparta::entryLen);
    return dl;
}


// The listed directory's header must still give the length of the listing:
// otherwise the listing is not this directory's, and nothing is written; a
// directory whose header cannot be read is said to be so. *written, when
// given, receives the entry of the file stored. A file that the volume cannot
// hold whole is not stored at all.
int SpartaVolume::AddFile(const char* pcPath, const char* name, std::unique_ptr<TFile>* written) {
    PcFile in = openPcFile(pcPath);
    return in != nullptr && addFrom(in.get(), name, written);
}

int SpartaVolume::addFrom(std::FILE* in, const char* name, std::unique_ptr<TFile>* written) {
    Operation op(*this);
    if (!op.Ready()) {
        return op.Done(0);
    }
    MapCursor dir = spartaWriteCursor(listing.first, sparta.dl);
    uchar header[sparta::headerLen];
    if (sparta.dl < sparta::headerLen || !readChunk(dir, 0, sparta::headerLen, header)) {
        const bool main = listing.first == sparta.main_sect_map;
        putMessage(mfError | mfOKButton, "The directory %s cannot be read (its sector map %u): nothing is copied",
                   main || listing.name[0] == '\0' ? "MAIN" : listing.name, static_cast<unsigned>(listing.first));
        return op.Done(0);
    }
    if (readLe24(header + sparta::hdrLengthOfs) != sparta.dl) {
        return op.Done(0);
    }
    std::uint32_t slot = spartaTakeSlot(dir);
    if (slot == 0) {
        return op.Done(0);
    }
    uchar entry[sparta::entryLen] = {};
    entry[sparta::entStatusOfs] = sparta::stInUse;
    NormalizeFn(name, reinterpret_cast<char*>(entry + sparta::entNameOfs),
                       reinterpret_cast<char*>(entry + sparta::entExtOfs));
    ushort map = 0;
    std::uint32_t length = 0;
    if (!spartaCopyIn(in, &map, &length)) {
        return op.Done(0);
    }
    writeLe16(entry + sparta::entMapOfs, map);
    writeLe24(entry + sparta::entLengthOfs, length);
    UpdateTime(entry);
    if (!spartaWriteChunk(dir, sparta.dl, slot, sparta::entryLen, entry)) {
        return op.Done(0);
    }
    sparta.firstfree = 0;
    if (!op.Done(1)) {
        return 0;
    }
    if (written != nullptr) {
        written->reset(newEntryFile(static_cast<char>(fsInUse), entry + sparta::entNameOfs, entry + sparta::entExtOfs,
                                    static_cast<ushort>(slot / sparta::entryLen - 1), length, map));
    }
    return 1;
}

// 1 when the directory whose first map is map lists no file.
int SpartaVolume::spartaDirEmpty(ushort map) {
    uchar header[sparta::headerLen];
    if (!ReadFileChunk(map, sparta::headerLen, 0, sparta::headerLen, header)) {
        return 0;
    }
    std::uint32_t length = readLe24(header + sparta::hdrLengthOfs);
    std::vector<uchar> dir;
    if (length > sparta::maxDirLength || !readDirectory(map, length, &dir)) {
        return 0;
    }
    for (std::uint32_t o = sparta::headerLen; o + sparta::entryLen <= length; o += sparta::entryLen) {
        if (dir[o + sparta::entStatusOfs] & sparta::stInUse) {
            return 0;
        }
    }
    return 1;
}

// The entry is written as deleted first and the file's sectors freed after;
// a subdirectory goes only when it is empty, so that no file is cut off from
// the directory tree with its sectors still in use.
int SpartaVolume::DeleteFile(TFile* file) {
    if (file == nullptr) {
        return 0;
    }
    if (file->State & fsDeleted) {
        return 1;
    }
    const std::uint32_t ofs = (std::uint32_t{file->Num} + 1) * sparta::entryLen;
    if (ofs + sparta::entryLen > sparta.dl) {
        return 0;
    }
    Operation op(*this);
    MapCursor dir = spartaWriteCursor(listing.first, sparta.dl);
    uchar entry[sparta::entryLen];
    if (!op.Ready() || !readChunk(dir, ofs, sparta::entryLen, entry)) {
        return op.Done(0);
    }
    // The listing must still match the disk.
    uchar status = entry[sparta::entStatusOfs];
    if (!(status & sparta::stInUse) || readLe16(entry + sparta::entMapOfs) != file->Start) {
        return op.Done(0);
    }
    if ((status & sparta::stSubDir) && !spartaDirEmpty(file->Start)) {
        return op.Done(0);
    }
    std::vector<ushort> sectors;
    if (!spartaCollectChain(file->Start, &sectors)) {
        return op.Done(0);
    }
    std::memset(entry, 0, sizeof entry);
    entry[sparta::entStatusOfs] = sparta::stDeleted;
    std::memset(entry + sparta::entNameOfs, ' ', nameFieldLen);
    std::memset(entry + sparta::entExtOfs, ' ', extFieldLen);
    UpdateTime(entry);
    if (!spartaWriteChunk(dir, sparta.dl, ofs, sparta::entryLen, entry) || !spartaFreeSectors(std::move(sectors))) {
        return op.Done(0);
    }
    if (!op.Done(1)) {
        return 0;
    }
    if (sparta.firstfree == 0) {
        sparta.firstfree = static_cast<ushort>(ofs);
    }
    file->State = static_cast<signed char>(fsDeleted);
    return 1;
}

// ---- Room for a file -------------------------------------------------------------

// Changes nothing on the disk. The sectors counted are those that allocation
// can hand out; a replaced file gives back its maps and data sectors and its
// slot.
TVolume::TRoom SpartaVolume::Room(std::uint64_t bytes, const TFile* replaced) {
    TRoom room;
    const std::uint64_t perMap = sparta::entriesPerMap(bps);
    const std::uint64_t data = (bytes + bps - 1) / bps;
    room.need = data + std::max<std::uint64_t>(1, (data + perMap - 1) / perMap);
    if (replaced == nullptr && sparta.firstfree == 0) {
        std::uint32_t dl = sparta.dl;
        if (dl + sparta::entryLen > sparta::maxDirLength) {
            room.noSlot = true;
            return room;
        }
        std::uint32_t have = sectorsFor(dl, bps);
        if (sectorsFor(dl + sparta::entryLen, bps) > have) {
            room.need += have > 0 && have % perMap == 0 ? 2 : 1;
        }
    }
    Operation op(*this);
    if (!op.Ready()) {
        room.unknown = op.Why();
        op.Done(0);
        return room;
    }
    room.have = tables->allocatable;
    if (replaced != nullptr && !(replaced->State & fsDeleted)) {
        std::vector<ushort> sectors;
        if (!spartaCollectChain(replaced->Start, &sectors)) {
            op.Done(0);
            return room;
        }
        std::sort(sectors.begin(), sectors.end());
        sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
        const unsigned last = spartaLastAllocatable();
        for (ushort s : sectors) {
            room.have += s <= last && !bitFree(s) && !tables->reserved[s] ? 1 : 0;
        }
    }
    op.Done(1);
    // No entry holds a length past 24 bits.
    if (bytes > sparta::maxFileLength) {
        room.longest = sparta::maxFileLength;
    }
    room.fits = room.need <= room.have && room.longest == 0 ? 1 : 0;
    return room;
}

int SpartaVolume::CopyIn(const char* pcPath, const TAtariName& name, std::unique_ptr<TFile>* written) {
    return AddFile(pcPath, name.padded().c_str(), written);
}

int SpartaVolume::CopyInBytes(const uchar* bytes, std::size_t n, const TAtariName& name,
                              std::unique_ptr<TFile>* written) {
    // The bytes are read as a PC file is, through a stream over them.
    uchar none = 0;
    PcFile in(fmemopen(n > 0 ? const_cast<uchar*>(bytes) : &none, n, "rb"));
    if (in == nullptr) {
        io.SetWriteError(errno != 0 ? errno : ENOMEM);
        return 0;
    }
    return addFrom(in.get(), name.padded().c_str(), written);
}

unsigned SpartaVolume::Allocatable() {
    Operation op(*this);
    const unsigned n = op.Ready() ? tables->allocatable : 0;
    op.Done(1);
    return n;
}
