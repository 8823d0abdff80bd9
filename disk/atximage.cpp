#include "disk/atximage.h"

#include <cstdio>
#include <cstring>

// File header (48 bytes)
//   offset size  field
//   0      4     signature "AT8X"
//   4      2     version, 1
//   6      2     the lowest version a reader must know, 1
//   18     1     density: 0 single (18 x 128), 1 enhanced (26 x 128), 2 double (18 x 256)
//   28     4     file offset of the first record
//   32     4     file offset of the end of the records (the file's length)
// Record: an 8-byte header, then its body
//   0      4     record length, this header included; the next record follows
//   4      2     type: 0 a track; any other is skipped
// Track record, after the record header
//   8      1     track number, 0-39
//   10     2     sector headers in the sector list, duplicates included
//   20     4     offset of the first chunk from the record's start
// Chunk: an 8-byte header, then its payload; a length of 0 ends the chain
//   0      4     chunk length, this header included
//   4      1     type: 00 the sector data, 01 the sector list, 10 a weak sector
//   5      1     the index in the sector list that a type 10 chunk is about
//   6      2     type 10: offset in the sector from which its bytes are weak
// Sector header, 8 bytes each in the sector list, in the order the track holds them
//   0      1     sector number, 1 to T
//   1      1     controller status as read: 04 long, 08 CRC error, 10 no data, 20 deleted
//   2      2     angular position (not needed without timing)
//   4      4     offset of the sector's data from the record's start

namespace {

constexpr uchar signature[] = {'A', 'T', '8', 'X'};
constexpr unsigned minVersionOfs = 4 + 2;
constexpr unsigned readerVersion = 1;
constexpr unsigned densityOfs = 18;
constexpr unsigned firstRecordOfs = 28;
constexpr unsigned recordsEndOfs = 32;

constexpr std::uint32_t recordHeaderLen = 8;
constexpr unsigned recordTypeOfs = 4;
constexpr unsigned trackRecordType = 0;
constexpr std::uint32_t trackHeaderLen = 32;
constexpr unsigned trackNumberOfs = 8;
constexpr unsigned headerCountOfs = 10;
constexpr unsigned firstChunkOfs = 20;
constexpr unsigned tracks = 40;

constexpr std::uint32_t chunkHeaderLen = 8;
constexpr unsigned chunkTypeOfs = 4;
constexpr unsigned chunkIndexOfs = 5;
constexpr unsigned chunkValueOfs = 6;
constexpr uchar chunkData = 0x00;
constexpr uchar chunkList = 0x01;
constexpr uchar chunkWeak = 0x10;

constexpr std::uint32_t sectorHeaderLen = 8;
constexpr unsigned headerStatusOfs = 1;
constexpr unsigned headerDataOfs = 4;
constexpr uchar fdcLong = 0x04;
constexpr uchar fdcCrc = 0x08;
constexpr uchar fdcNoData = 0x10;
constexpr uchar fdcDeleted = 0x20;

constexpr std::uint32_t noWeak = UINT32_MAX;

struct Geometry {
    ushort bps;
    unsigned perTrack;
};

bool geometryOf(unsigned density, Geometry& g) {
    switch (density) {
        case 0: g = {128, 18}; return true;
        case 1: g = {128, 26}; return true;
        case 2: g = {256, 18}; return true;
        default: return false;
    }
}

std::string hex(std::uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

// What a track record's chunk chain holds. Offsets are from the record's start.
struct TrackChunks {
    bool haveList = false;
    std::uint32_t listAt = 0;
    std::uint32_t listLen = 0;
    bool haveData = false;
    std::uint32_t dataFrom = 0;
    std::uint32_t dataTo = 0;
    bool ended = false;                               // the chain reached its terminator
    std::uint32_t afterEnd = 0;                       // the first byte after the terminator
    std::vector<std::pair<unsigned, unsigned>> weak;  // sector list index, weak offset
};

class AtxReader {
public:
    AtxReader(TProtectedImage& image, Geometry g, TParseNotes& notes)
        : image_(image),
          bytes_(image.FileBytes()),
          g_(g),
          notes_(notes) {}

    // Every record from first up to end. Pre: first <= end <= the file's size.
    void readRecords(std::uint32_t first, std::uint32_t end);

private:
    void readTrack(std::uint32_t at, std::uint32_t len);
    TrackChunks readChunks(std::uint32_t at, std::uint32_t len, unsigned track);
    void readSectors(std::uint32_t at, unsigned track, const TrackChunks& c, std::uint32_t count);
    void warnTrack(unsigned track, const std::string& what) {
        notes_.Add("track " + std::to_string(track) + ": " + what);
    }

    TProtectedImage& image_;
    const std::vector<uchar>& bytes_;
    Geometry g_;
    TParseNotes& notes_;
    bool seen_[tracks] = {};
};

void AtxReader::readRecords(std::uint32_t first, std::uint32_t end) {
    std::uint32_t at = first;
    // Every record is at least a header long, so the walk ends within the file.
    while (end - at >= recordHeaderLen) {
        std::uint32_t len = readLe32(&bytes_[at]);
        if (len < recordHeaderLen || len > end - at) {
            notes_.Add("the record at offset " + hex(at) + " has the length " + std::to_string(len) +
                       ", which the file does not hold; the records end there");
            return;
        }
        if (readLe16(&bytes_[at + recordTypeOfs]) == trackRecordType) readTrack(at, len);
        at += len;
    }
    if (at != end) notes_.Add(std::to_string(end - at) + " bytes after the last record are ignored");
}

void AtxReader::readTrack(std::uint32_t at, std::uint32_t len) {
    if (len < trackHeaderLen) {
        notes_.Add("the track record at offset " + hex(at) + " is shorter than a track header");
        return;
    }
    const uchar* rec = &bytes_[at];
    unsigned track = rec[trackNumberOfs];
    if (track >= tracks) {
        notes_.Add("the record at offset " + hex(at) + " is for track " + std::to_string(track) +
                   ", beyond track 39; it is ignored");
        return;
    }
    if (seen_[track]) {
        warnTrack(track, "a second record for it at offset " + hex(at) + " is ignored");
        return;
    }
    seen_[track] = true;
    TrackChunks c = readChunks(at, len, track);
    std::uint32_t count = readLe16(rec + headerCountOfs);
    if (!c.haveList) {
        if (count != 0) warnTrack(track, "it has no sector list; its sectors are missing");
        return;
    }
    if (count > c.listLen / sectorHeaderLen) {
        warnTrack(track, "its sector list holds " + std::to_string(c.listLen / sectorHeaderLen) + " of its " +
                             std::to_string(count) + " sector headers");
        count = c.listLen / sectorHeaderLen;
    }
    readSectors(at, track, c, count);
}

TrackChunks AtxReader::readChunks(std::uint32_t at, std::uint32_t len, unsigned track) {
    TrackChunks c;
    const uchar* rec = &bytes_[at];
    std::uint32_t ofs = readLe32(rec + firstChunkOfs);
    if (ofs < trackHeaderLen) {
        warnTrack(track, "its first chunk lies inside the track header");
        return c;
    }
    // Every chunk is at least a header long, so the walk ends within the record.
    while (ofs <= len && len - ofs >= chunkHeaderLen) {
        const uchar* chunk = rec + ofs;
        std::uint32_t clen = readLe32(chunk);
        if (clen == 0) {
            c.ended = true;
            c.afterEnd = ofs + chunkHeaderLen;
            return c;
        }
        if (clen < chunkHeaderLen || clen > len - ofs) break;
        uchar type = chunk[chunkTypeOfs];
        if (type == chunkList && !c.haveList) {
            c.haveList = true;
            c.listAt = ofs + chunkHeaderLen;
            c.listLen = clen - chunkHeaderLen;
        } else if (type == chunkData && !c.haveData) {
            c.haveData = true;
            c.dataFrom = ofs + chunkHeaderLen;
            c.dataTo = ofs + clen;
        } else if (type == chunkWeak) {
            c.weak.emplace_back(chunk[chunkIndexOfs], readLe16(chunk + chunkValueOfs));
        }
        ofs += clen;
    }
    warnTrack(track, "its chunk chain breaks at record offset " + hex(ofs));
    return c;
}

void AtxReader::readSectors(std::uint32_t at, unsigned track, const TrackChunks& c, std::uint32_t count) {
    // Without a data chunk the data follow the chunk chain.
    std::uint32_t from = c.haveData ? c.dataFrom : c.ended ? c.afterEnd : 0;
    std::uint32_t to = c.haveData ? c.dataTo : c.ended ? readLe32(&bytes_[at]) : 0;
    std::vector<std::uint32_t> weakAt(count, noWeak);
    for (const auto& w : c.weak) {
        if (w.first < count) weakAt[w.first] = w.second;
    }
    unsigned outside = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const uchar* h = &bytes_[at + c.listAt + i * sectorHeaderLen];
        unsigned number = h[0];
        // A drive cannot ask for sector 0 or one beyond the track's count.
        if (number == 0 || number > g_.perTrack) continue;
        ushort n = static_cast<ushort>(track * g_.perTrack + number);
        uchar status = h[headerStatusOfs];
        unsigned flags = (status & fdcCrc ? SectorFlags::crcError : 0u) |
                         (status & fdcDeleted ? SectorFlags::deleted : 0u) |
                         (status & fdcLong ? SectorFlags::longSector : 0u);
        if (weakAt[i] != noWeak) flags |= SectorFlags::weak;
        if ((status & fdcNoData) != 0) {
            image_.AddCopy(n, flags | SectorFlags::missing, TProtectedImage::noData);
            continue;
        }
        std::uint32_t data = readLe32(h + headerDataOfs);
        if (data < from || data > to || to - data < g_.bps) {
            ++outside;
            image_.AddCopy(n, flags | SectorFlags::missing, TProtectedImage::noData);
            continue;
        }
        image_.AddCopy(n, flags, at + data, weakAt[i] == noWeak ? 0 : weakAt[i]);
    }
    if (outside != 0) {
        warnTrack(track, std::to_string(outside) + " sector header" + (outside == 1 ? " points" : "s point") +
                             " outside the track's data; read as missing");
    }
}

}  // namespace

bool isAtxImage(const uchar* bytes, std::size_t size) {
    return size >= sizeof signature && std::memcmp(bytes, signature, sizeof signature) == 0;
}

TProtectedParse parseAtx(std::vector<uchar> bytes) {
    TProtectedParse r;
    if (!isAtxImage(bytes.data(), bytes.size())) {
        r.error = "not an ATX image: it does not begin with AT8X";
        return r;
    }
    if (bytes.size() < atxHeaderLen) {
        r.error = "truncated: " + std::to_string(bytes.size()) + " bytes, shorter than the ATX header";
        return r;
    }
    unsigned needs = readLe16(&bytes[minVersionOfs]);
    if (needs > readerVersion) {
        r.error = "made for readers of ATX version " + std::to_string(needs) + "; this one reads version 1";
        return r;
    }
    Geometry g;
    if (!geometryOf(bytes[densityOfs], g)) {
        r.error = "the ATX header gives the unknown density " + std::to_string(bytes[densityOfs]);
        return r;
    }
    std::uint32_t size = bytes.size() > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(bytes.size());
    std::uint32_t first = readLe32(&bytes[firstRecordOfs]);
    std::uint32_t end = readLe32(&bytes[recordsEndOfs]);
    TParseNotes notes;
    if (end > size) {
        notes.Add("the header puts the end of the records at offset " + hex(end) + ", past the end of the file (" +
                  std::to_string(bytes.size()) + " bytes)");
        end = size;
    }
    if (first < atxHeaderLen || first > end) {
        r.error = "the ATX header puts the first record at offset " + hex(first) + ", outside the records";
        return r;
    }
    r.image = std::make_unique<TProtectedImage>(std::move(bytes), g.bps, static_cast<ushort>(tracks * g.perTrack), "ATX");
    AtxReader(*r.image, g, notes).readRecords(first, end);
    r.image->ChooseFirstGoodCopies();
    r.warnings = notes.Take();
    return r;
}
