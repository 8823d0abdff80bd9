/*
 * Writes a disk held in memory as an ATX or a PRO file, with the irregular sectors that copy
 * protection uses. AtxBuilder first copies the disk into one list of sector headers per track, and
 * its editing methods change those lists. ProBuilder keeps one record per sector and a separate
 * list of phantoms. Bytes are laid out only in the build() methods, which change nothing in the
 * builder, so one can be edited and built again. Sectors are numbered from 1 over the whole disk.
 */
#include "tests/support/protbuilder.h"

#include <algorithm>
#include <stdexcept>

namespace imgbuild {

namespace {

// 40 tracks of 18 sectors make 720, and 40 of 26 make 1040, the two counts that AtxBuilder
// accepts.
constexpr unsigned tracks = 40;
constexpr unsigned atxHeaderLen = 48;
constexpr unsigned trackHeaderLen = 32;
constexpr unsigned chunkHeaderLen = 8;
constexpr unsigned sectorHeaderLen = 8;
constexpr std::uint8_t chunkData = 0x00;
constexpr std::uint8_t chunkList = 0x01;
constexpr std::uint8_t chunkWeak = 0x10;
// Units of 8 us in one turn of the disk.
constexpr unsigned turn = 26042;

constexpr unsigned proHeaderLen = 16;
constexpr unsigned proSectorLen = 128;

// Overwrites in place, as the other put functions do: b must already reach past the last byte
// written.
void putLe16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// Low half first: 0x12345678 is stored as 78 56 34 12.
void putLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    putLe16(b, at, v & 0xFFFF);
    putLe16(b, at + 2, v >> 16);
}

// The PRO header has its high byte first: 720 is stored as 02 D0.
void putBe16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

// len counts these 8 bytes as well, so a chunk without a body has length 8.
void chunkHeader(Bytes& b, std::size_t at, std::uint32_t len, std::uint8_t type, std::uint8_t index = 0,
                 unsigned value = 0) {
    putLe32(b, at, len);
    b[at + 4] = type;
    b[at + 5] = index;
    putLe16(b, at + 6, value);
}

}  // namespace

// ---- AtxBuilder --------------------------------------------------------------

AtxBuilder::AtxBuilder(const DiskImage& disk) : tracks_(tracks), dropped_(tracks, false) {
    bps_ = disk.bps();
    if (bps_ == 256 && disk.sectors() == 720) {
        density_ = 2;
        perTrack_ = 18;
    } else if (bps_ == 128 && disk.sectors() == 1040) {
        density_ = 1;
        perTrack_ = 26;
    } else if (bps_ == 128 && disk.sectors() == 720) {
        density_ = 0;
        perTrack_ = 18;
    } else {
        throw std::invalid_argument("an ATX disk has 720 x 128, 1040 x 128 or 720 x 256 sectors");
    }
    for (unsigned t = 0; t < tracks; ++t) {
        for (unsigned s = 1; s <= perTrack_; ++s) {
            // With 18 sectors a track, the first sector of track 1 is disk sector 19.
            const std::uint8_t* bytes = disk.sector(t * perTrack_ + s);
            tracks_[t].push_back(Header{s, 0, Bytes(bytes, bytes + bps_)});
        }
    }
}

// Finds the first header with the number within the track, for example 2 for disk sector 20 at 18
// a track. Copies are appended, so the original is found before them. Throws std::out_of_range
// when none is left.
AtxBuilder::Header& AtxBuilder::header(unsigned v) {
    unsigned number = (v - 1) % perTrack_ + 1;
    for (Header& h : tracks_.at(trackOf(v))) {
        if (h.number == number) return h;
    }
    throw std::out_of_range("no header for that sector");
}

// Takes out the first match only; if the sector has a copy, header() finds that from then on.
// Without a match nothing happens.
void AtxBuilder::remove(unsigned v) {
    std::vector<Header>& list = tracks_.at(trackOf(v));
    unsigned number = (v - 1) % perTrack_ + 1;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->number == number) {
            list.erase(it);
            return;
        }
    }
}

void AtxBuilder::noData(unsigned v) {
    Header& h = header(v);
    h.status |= stNoData;
    // Empty data is what makes trackRecord() write a data offset of 0, so it must go together with
    // the status bit.
    h.data.clear();
}

void AtxBuilder::setWeak(unsigned v, unsigned offset) {
    Header& h = header(v);
    // A weak value of 0 or more is what asks trackRecord() for a weak chunk, so offset 0 counts as
    // weak.
    h.weak = static_cast<int>(offset);
    h.status |= stExtra;
}

void AtxBuilder::addCopy(unsigned v, const Bytes& data, std::uint8_t status) {
    Bytes bytes = data;
    // Cuts the data or fills it with zeros to one full sector.
    bytes.resize(bps_, 0);
    tracks_.at(trackOf(v)).push_back(Header{(v - 1) % perTrack_ + 1, status, bytes});
}

// Record header, track header, the sector list, the weak chunks, the data chunk
// and the terminator; each header's data offset is from the record's start.
Bytes AtxBuilder::trackRecord(unsigned t) const {
    const std::vector<Header>& list = tracks_[t];
    // Sizes are summed first, because the sector list comes before the data and must already state
    // where each sector's bytes lie.
    std::size_t weakChunks = 0;
    std::size_t dataLen = 0;
    for (const Header& h : list) {
        weakChunks += h.weak >= 0;
        dataLen += h.data.size();
    }
    // An unchanged track of 18 sectors of 128 bytes has its list at 32 (152 bytes long), the data
    // chunk at 184, the first sector's bytes at 192 and the terminator at 2496, 2504 bytes in all.
    const std::size_t listAt = trackHeaderLen;
    const std::size_t listLen = chunkHeaderLen + sectorHeaderLen * list.size();
    const std::size_t weakAt = listAt + listLen;
    const std::size_t dataAt = weakAt + weakChunks * chunkHeaderLen;
    const std::size_t end = dataAt + chunkHeaderLen + dataLen;
    Bytes r(end + chunkHeaderLen, 0);
    putLe32(r, 0, static_cast<std::uint32_t>(r.size()));
    r[8] = static_cast<std::uint8_t>(t);
    putLe16(r, 10, static_cast<unsigned>(list.size()));
    putLe32(r, 16, density_ == 0 ? 0 : 2);
    putLe32(r, 20, static_cast<std::uint32_t>(listAt));
    chunkHeader(r, listAt, static_cast<std::uint32_t>(listLen), chunkList);
    std::size_t data = dataAt + chunkHeaderLen;
    std::size_t weak = weakAt;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Header& h = list[i];
        std::size_t at = listAt + chunkHeaderLen + i * sectorHeaderLen;
        r[at] = static_cast<std::uint8_t>(h.number);
        r[at + 1] = h.status;
        // Spreads the headers evenly in list order; the + 1 leaves a gap after the last. Of 18
        // headers the second is at 1370 and the last at 23300.
        putLe16(r, at + 2, static_cast<unsigned>(i * turn / (list.size() + 1)));
        putLe32(r, at + 4, h.data.empty() ? 0 : static_cast<std::uint32_t>(data));
        std::copy(h.data.begin(), h.data.end(), r.begin() + static_cast<std::ptrdiff_t>(data));
        data += h.data.size();
        if (h.weak >= 0) {
            // Names the header by its place in the list, since a sector number may occur twice on
            // a track.
            chunkHeader(r, weak, chunkHeaderLen, chunkWeak, static_cast<std::uint8_t>(i),
                        static_cast<unsigned>(h.weak));
            weak += chunkHeaderLen;
        }
    }
    // The 8 bytes after this chunk stay zero from the construction of r and form the terminator.
    chunkHeader(r, dataAt, static_cast<std::uint32_t>(chunkHeaderLen + dataLen), chunkData);
    return r;
}

Bytes AtxBuilder::build() const {
    Bytes out(atxHeaderLen, 0);
    const char signature[] = "AT8X";
    std::copy(signature, signature + 4, out.begin());
    putLe16(out, 4, 1);
    putLe16(out, 6, 1);
    out[18] = static_cast<std::uint8_t>(density_);
    putLe32(out, 28, atxHeaderLen);
    for (unsigned t = 0; t < tracks; ++t) {
        // A dropped track leaves no gap: the next record moves up, and each record carries its own
        // track number.
        if (dropped_[t]) continue;
        Bytes r = trackRecord(t);
        out.insert(out.end(), r.begin(), r.end());
    }
    // The size is known only after the last track; an unchanged disk of 720 sectors of 128 bytes
    // gives 48 + 40 * 2504 = 100208.
    putLe32(out, 32, static_cast<std::uint32_t>(out.size()));
    return out;
}

// ---- ProBuilder --------------------------------------------------------------

ProBuilder::ProBuilder(const DiskImage& disk, char version) : version_(version), sectors_(disk.sectors()) {
    if (disk.bps() != proSectorLen) throw std::invalid_argument("a PRO disk has 128-byte sectors");
    for (unsigned n = 1; n <= sectors_; ++n) {
        Record r;
        r.data.assign(disk.sector(n), disk.sector(n) + proSectorLen);
        records_.push_back(r);
    }
}

void ProBuilder::addPhantom(unsigned n, const Bytes& data, std::uint8_t fdc) {
    Record p;
    p.fdc = fdc;
    p.data = data;
    p.data.resize(proSectorLen, 0);
    phantoms_.push_back(p);
    // The size after the push is the phantom's number counted from 1. As build() writes phantoms
    // after all regular records, number 2 on a 720-sector disk is record 722 of the file.
    records_.at(n - 1).phantoms.push_back(static_cast<unsigned>(phantoms_.size()));
}

Bytes ProBuilder::build() const {
    const std::size_t count = records_.size() + phantoms_.size();
    Bytes out(proHeaderLen, 0);
    putBe16(out, 0, static_cast<unsigned>(count));
    out[2] = 'P';
    out[3] = static_cast<std::uint8_t>(version_);
    out[4] = phantoms_.empty() ? 0 : 2;
    if (version_ == '3') putBe16(out, 6, sectors_);
    auto put = [&out](const Record& r) {
        // An index, not an iterator, because the resize may move the bytes. Each record takes 12 +
        // 128 = 140 bytes.
        std::size_t at = out.size();
        out.resize(at + 12, 0);
        out[at] = r.fdc == good ? 0x18 : 0x1C;
        out[at + 1] = r.fdc;
        out[at + 2] = 0xE0;
        out[at + 5] = static_cast<std::uint8_t>(r.phantoms.size());
        // Bytes 7 to 11 are the last five of the record's header; a sixth number would fall into
        // the data area.
        for (std::size_t j = 0; j < r.phantoms.size() && j < 5; ++j) {
            out[at + 7 + j] = static_cast<std::uint8_t>(r.phantoms[j]);
        }
        out.insert(out.end(), r.data.begin(), r.data.end());
    };
    for (const Record& r : records_) put(r);
    for (const Record& p : phantoms_) put(p);
    return out;
}

}  // namespace imgbuild
