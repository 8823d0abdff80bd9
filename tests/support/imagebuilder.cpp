/*
 * Builds Atari disk images in memory so that tests have known bytes to read, and keeps test files
 * on disk for as long as an object lives. DiskImage holds the sectors; the three builders lay a
 * file system over one, taking sectors, filling them and linking them in chains. The DOS 2.x and
 * MyDOS builders write data, directory entry and free count into the image as each file is added.
 * The SpartaDOS builder writes file data at once but holds directories in memory until build()
 * lays them down, followed by the bitmap and boot sector, in a copy of itself.
 */
#include "tests/support/imagebuilder.h"

#include "tests/support/files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace imgbuild {

namespace {

// Length at which atr() stores sectors 1 to 3 when sectors are not 512 bytes.
constexpr unsigned shortLen = 128;

// Low byte first, so 0x0296 becomes 96 02. Bits above the sixteenth are dropped without an error.
void putLe16(std::uint8_t* p, unsigned v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void putLe24(std::uint8_t* p, std::uint32_t v) {
    putLe16(p, v & 0xFFFF);
    p[2] = static_cast<std::uint8_t>((v >> 16) & 0xFF);
}

// Pads with spaces and writes no terminating zero: "AB" in a field of 3 becomes 'A', 'B', ' '. A
// longer string is cut at len.
void putField(std::uint8_t* p, const std::string& s, unsigned len) {
    for (unsigned i = 0; i < len; ++i) {
        p[i] = static_cast<std::uint8_t>(i < s.size() ? s[i] : ' ');
    }
}

std::string tempDir() {
    const char* t = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the path built from it would start at the root
    // directory.
    return t != nullptr && *t != '\0' ? t : "/tmp";
}

} // namespace

// The period 251 shares no factor with the sector sizes, so neighbouring sectors differ and a
// swapped one shows: with seed 0, byte 0 is 0 but byte 256 is 5.
Bytes patternBytes(std::size_t n, unsigned seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = static_cast<std::uint8_t>((i + seed) % 251);
    }
    return b;
}

// ---- DiskImage -------------------------------------------------------------

DiskImage::DiskImage(unsigned bps, unsigned sectors)
    : bps_(bps), sectors_(sectors), data_(std::size_t{bps} * sectors, 0) {}

// Sectors count from 1, and 0 or a number past the end throws. The pointer leads into the image's
// own storage, so writes through it change the image; offsets added to it are not checked.
std::uint8_t* DiskImage::sector(unsigned n) {
    if (n < 1 || n > sectors_) {
        throw std::out_of_range("sector number");
    }
    return data_.data() + std::size_t{n - 1} * bps_;
}

const std::uint8_t* DiskImage::sector(unsigned n) const {
    // Casting const away is harmless here because the other overload computes an address and
    // writes nothing.
    return const_cast<DiskImage*>(this)->sector(n);
}

void DiskImage::setLe16(unsigned n, unsigned ofs, unsigned v) {
    putLe16(sector(n) + ofs, v);
}

unsigned DiskImage::le16(unsigned n, unsigned ofs) const {
    const std::uint8_t* p = sector(n) + ofs;
    return p[0] | p[1] << 8;
}

// A 16-byte header, then the sectors in order. For 720 sectors of 256 bytes the body is 3 * 128 +
// 717 * 256 = 183936 bytes, or 11496 paragraphs.
Bytes DiskImage::atr() const {
    Bytes out(16, 0);
    for (unsigned n = 1; n <= sectors_; ++n) {
        // Images of 512-byte sectors keep sectors 1 to 3 whole too.
        unsigned len = n <= 3 && bps_ != 512 ? shortLen : bps_;
        // With 256-byte sectors the upper half of sectors 1 to 3 is left out, so bytes placed
        // there do not reach the file.
        out.insert(out.end(), sector(n), sector(n) + len);
    }
    // The size is counted in units of 16 bytes without the header, and split: low word at offset
    // 2, high word at offset 6.
    std::size_t paragraphs = (out.size() - 16) / 16;
    putLe16(&out[0], 0x0296);
    putLe16(&out[2], paragraphs & 0xFFFF);
    putLe16(&out[4], bps_);
    putLe16(&out[6], (paragraphs >> 16) & 0xFFFF);
    return out;
}

// The bare sectors with no header. Nothing in the result tells the sector size, hence the check
// for 128.
Bytes DiskImage::xfd() const {
    if (bps_ != 128) {
        throw std::logic_error("XFD images have 128-byte sectors");
    }
    return data_;
}

// ---- TempFile --------------------------------------------------------------

TempFile::TempFile(const std::string& suffix) {
    std::string templ = tempDir() + "/korvan-test-XXXXXX" + suffix;
    // mkstemps replaces the six X in place, so it needs a writable buffer ending in a zero byte,
    // and the suffix length to find them.
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        throw std::runtime_error("cannot create a temporary file");
    }
    // The empty file stays behind and holds the name; later reads and writes open it by path.
    close(fd);
    path_ = name.data();
}

// The object counts as built once the delegated constructor returns, so if writeBytes throws, the
// destructor still runs and removes the file.
TempFile::TempFile(const Bytes& bytes, const std::string& suffix) : TempFile(suffix) {
    kvtest::writeBytes(path_, bytes);
}

TempFile::~TempFile() {
    // The result is ignored: a test may already have deleted or renamed the file.
    unlink(path_.c_str());
}

Bytes TempFile::contents() const {
    return readFileBytes(path_);
}

// A missing file gives an empty result, the same as an empty file. One that exists but cannot be
// read throws.
Bytes readFileBytes(const std::string& path) {
    return kvtest::fileExists(path) ? kvtest::readBytes(path) : Bytes();
}

// ---- AdosBuilder -----------------------------------------------------------
// Directory entry: flags, sector count (2), first sector (2), name (8), ext (3).
// VTOC (sector 360): length code, usable (2), free (2), bitmap from byte 10.

namespace {
constexpr unsigned vtocSector = 360;
constexpr unsigned dirFirst = 361;
// Eight sectors of eight 16-byte entries make the 64 slots. With 256-byte sectors the upper half
// of each stays unused.
constexpr unsigned dirLast = 368;
constexpr unsigned bitmapOfs = 10;

unsigned densityBps(AdosBuilder::Density d) {
    return d == AdosBuilder::Density::Double ? 256 : 128;
}
unsigned densitySectors(AdosBuilder::Density d) {
    return d == AdosBuilder::Density::Enhanced ? 1040 : 720;
}
} // namespace

AdosBuilder::AdosBuilder(Density d) : AdosBuilder(densityBps(d), densitySectors(d)) {}

// Sectors 1 to 3, the VTOC and the directory are kept out of the free map, and so is the last
// sector, since the loop stops before it. A 720-sector image starts with 356 + 351 = 707 free.
AdosBuilder::AdosBuilder(unsigned bps, unsigned sectors)
    : img_(bps, sectors), nextFree_(4), slots_(0), chains_(64) {
    std::uint8_t* v = img_.sector(vtocSector);
    v[0] = 2;
    for (unsigned s = 4; s < sectors; ++s) {
        if ((s < vtocSector || s > dirLast) && bitmapHas(s)) {
            setFree(s, true);
        }
    }
    // Taken while no file exists, so this is the usable total. It stays fixed, while
    // updateFreeCount() rewrites the free count beside it.
    putLe16(v + 1, freeSectors());
    updateFreeCount();
}

// True when the sector's bit fits in the single VTOC sector. With 128 bytes that is up to sector
// 943, as 10 + 943 / 8 = 127; sectors beyond it are neither counted nor handed out.
bool AdosBuilder::bitmapHas(unsigned s) const {
    return bitmapOfs + s / 8 < img_.bps();
}

// The highest bit stands for the lowest sector: 369 is byte 10 + 46, mask 0x40.
void AdosBuilder::setFree(unsigned s, bool free) {
    std::uint8_t* byte = img_.sector(vtocSector) + bitmapOfs + s / 8;
    std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (s % 8));
    *byte = static_cast<std::uint8_t>(free ? *byte | bit : *byte & ~bit);
}

unsigned AdosBuilder::freeSectors() const {
    unsigned count = 0;
    const std::uint8_t* v = img_.sector(vtocSector);
    for (unsigned i = bitmapOfs; i < img_.bps(); ++i) {
        for (unsigned b = 0; b < 8; ++b) {
            count += (v[i] >> b) & 1;
        }
    }
    return count;
}

void AdosBuilder::updateFreeCount() {
    putLe16(img_.sector(vtocSector) + 3, freeSectors());
}

// nextFree_ moves forward and never back, so sectors released by addDeleted() are not reused and
// the deleted data survives later additions.
unsigned AdosBuilder::allocSector() {
    while (nextFree_ < img_.sectors()) {
        unsigned s = nextFree_++;
        if ((s < vtocSector || s > dirLast) && bitmapHas(s)) {
            setFree(s, false);
            return s;
        }
    }
    throw std::runtime_error("the DOS 2.x image is full");
}

// All sectors are taken before any is filled, because each one stores the number of the next. The
// last three bytes hold link and length, so 300 bytes in 128-byte sectors take three: 125, 125 and
// 50. An empty file still gets one sector, with length 0.
void AdosBuilder::writeChain(int slot, const Bytes& bytes, std::vector<unsigned>& chain) {
    const unsigned per = img_.bps() - 3;
    std::size_t count = bytes.empty() ? 1 : (bytes.size() + per - 1) / per;
    for (std::size_t i = 0; i < count; ++i) {
        chain.push_back(allocSector());
    }
    bool large = img_.sectors() > 1040;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* p = img_.sector(chain[i]);
        std::size_t from = i * per;
        std::size_t used = std::min<std::size_t>(per, bytes.size() - std::min(from, bytes.size()));
        // An empty vector may have a null data(), which memcpy must not be given.
        if (used > 0) {
            std::memcpy(p, bytes.data() + from, used);
        }
        unsigned next = i + 1 < count ? chain[i + 1] : 0;
        unsigned bps = img_.bps();
        // The link is normally 6 bits of slot and 10 bits of sector: slot 5 with next sector 369
        // (0x171) gives 0x15, 0x71. Large images give both bytes to the sector number and drop the
        // slot. A next of 0 ends the chain.
        p[bps - 3] = static_cast<std::uint8_t>(large ? next >> 8 : (slot << 2) | (next >> 8));
        p[bps - 2] = static_cast<std::uint8_t>(next & 0xFF);
        p[bps - 1] = static_cast<std::uint8_t>(used);
    }
}

int AdosBuilder::addFile(const std::string& name, const std::string& ext, const Bytes& bytes,
                         std::uint8_t flags) {
    if (slots_ >= 64) {
        throw std::runtime_error("the DOS 2.x directory is full");
    }
    // The slot is fixed before the chain is written, since its number goes into the links; the
    // entry follows because it needs the chain's length and first sector.
    int slot = slots_++;
    writeChain(slot, bytes, chains_[slot]);
    setEntry(slot, flags, static_cast<unsigned>(chains_[slot].size()), chains_[slot][0], name,
             ext);
    updateFreeCount();
    return slot;
}

int AdosBuilder::addDeleted(const std::string& name, const std::string& ext,
                            const Bytes& bytes) {
    int slot = addFile(name, ext, bytes, 0x80);
    // Only the bitmap is released: the links, the data and the entry's count and start stay as
    // they were for a live file.
    for (unsigned s : chains_[slot]) {
        setFree(s, true);
    }
    updateFreeCount();
    return slot;
}

void AdosBuilder::setEntry(int slot, std::uint8_t flags, unsigned count, unsigned start,
                           const std::string& name, const std::string& ext) {
    // Slot 13 lands in sector 362 at offset 80.
    std::uint8_t* e = img_.sector(dirFirst + slot / 8) + (slot % 8) * 16;
    e[0] = flags;
    putLe16(e + 1, count);
    putLe16(e + 3, start);
    putField(e + 5, name, 8);
    putField(e + 13, ext, 3);
    // A slot written directly moves the end of the directory, so the next addFile() goes after it
    // and does not overwrite it.
    if (slot >= slots_) {
        slots_ = slot + 1;
    }
}

void AdosBuilder::setVtocCode(std::uint8_t k) {
    img_.sector(vtocSector)[0] = k;
}

// ---- MydosBuilder -----------------------------------------------------------
// VTOC: sectors 360, 359, ... laid end to end; byte 0 the format code, 1-2 the
// usable sectors (N - 11 - V), 3-4 the free ones, the bit of sector s in byte
// s / 8 + 10 of the array (0x80 >> s % 8, set = free).

namespace {

constexpr unsigned rootFirst = 361;

// Up to the limit one sector is enough: 943 is the last sector with a bit in a 128-byte VTOC, 1023
// the largest 10-bit link. Above it the bitmap grows in 256-byte pages, each two sectors when they
// are 128 bytes: 1040 sectors need byte 140, so one page, two sectors.
unsigned mydosVtocSectors(unsigned bps, unsigned sectors) {
    if (sectors <= (bps == 128 ? 943u : 1023u)) return 1;
    const unsigned pages = (sectors / 8 + 10) / 256 + 1;
    return bps == 128 ? 2 * pages : pages;
}

// Uses the same limits as mydosVtocSectors() and must change with it. Above them the code is the
// page count plus 2, so 1040 sectors give 3; addFile() takes 3 or more as the sign for 16-bit
// links.
unsigned mydosCode(unsigned bps, unsigned sectors) {
    return sectors <= (bps == 128 ? 943u : 1023u) ? 2 : (sectors / 8 + 10) / 256 + 3;
}

} // namespace

MydosBuilder::MydosBuilder(unsigned bps, unsigned sectors)
    : img_(bps, sectors), vtocSectors_(mydosVtocSectors(bps, sectors)), code_(mydosCode(bps, sectors)) {
    dirs_.push_back(Dir{rootFirst});
    std::uint8_t* v = img_.sector(vtocSector);
    v[0] = static_cast<std::uint8_t>(code_);
    putLe16(v + 1, sectors - 11 - vtocSectors_);
    const unsigned vtocLow = vtocSector + 1 - vtocSectors_;
    // Unlike the DOS 2.x builder, the last sector is free too. With 720 sectors that makes 356 +
    // 352 = 708, equal to the usable count 720 - 11 - 1.
    for (unsigned s = 4; s <= sectors; ++s) {
        if (s < vtocLow || s > dirLast) setFree(s, true);
    }
    updateFreeCount();
}

// The array runs downwards through the disk: with 128-byte sectors, sector 1040 has index 140,
// which is byte 12 of sector 359.
std::uint8_t* MydosBuilder::bitmapByte(unsigned s) {
    const unsigned at = s / 8 + bitmapOfs;
    return img_.sector(vtocSector - at / img_.bps()) + at % img_.bps();
}

bool MydosBuilder::isFree(unsigned s) const {
    const unsigned at = s / 8 + bitmapOfs;
    return (img_.sector(vtocSector - at / img_.bps())[at % img_.bps()] >> (7 - s % 8)) & 1;
}

void MydosBuilder::setFree(unsigned s, bool free) {
    std::uint8_t* byte = bitmapByte(s);
    const auto bit = static_cast<std::uint8_t>(0x80 >> (s % 8));
    *byte = static_cast<std::uint8_t>(free ? *byte | bit : *byte & ~bit);
}

unsigned MydosBuilder::freeSectors() const {
    unsigned count = 0;
    for (unsigned s = 1; s <= img_.sectors(); ++s) count += isFree(s) ? 1 : 0;
    return count;
}

void MydosBuilder::updateFreeCount() {
    putLe16(img_.sector(vtocSector) + 3, freeSectors());
}

// Searches from sector 4 each time and takes the lowest free one, so sectors released by
// addDeleted() are used again and their old data can be overwritten.
unsigned MydosBuilder::allocSector() {
    for (unsigned s = 4; s <= img_.sectors(); ++s) {
        if (isFree(s)) {
            setFree(s, false);
            return s;
        }
    }
    throw std::runtime_error("the MyDOS image is full");
}

// Does not touch the directory's slot counter; the callers advance it. Adding slot / 8 to the
// first sector relies on a directory being eight sectors in a row.
void MydosBuilder::setEntry(int dir, unsigned slot, std::uint8_t flags, unsigned count, unsigned start,
                            const std::string& name, const std::string& ext) {
    std::uint8_t* e = img_.sector(dirs_[dir].first + slot / 8) + (slot % 8) * 16;
    e[0] = flags;
    putLe16(e + 1, count);
    putLe16(e + 3, start);
    putField(e + 5, name, 8);
    putField(e + 13, ext, 3);
}

// The result is an index into dirs_ to pass as dir later; 0 is the root.
int MydosBuilder::addDir(int dir, const std::string& name, const std::string& ext) {
    if (dirs_[dir].slots >= 64) throw std::runtime_error("the MyDOS directory is full");
    unsigned first = 369;
    for (;; ++first) {
        if (first + 7 > img_.sectors()) throw std::runtime_error("no 8 free sectors for a directory");
        bool run = true;
        // All eight sectors must be free; a single used one moves the start on by one and the test
        // begins again.
        for (unsigned s = first; s < first + 8 && run; ++s) run = isFree(s);
        if (run) break;
    }
    for (unsigned s = first; s < first + 8; ++s) setFree(s, false);
    setEntry(dir, dirs_[dir].slots++, 0x10, 8, first, name, ext);
    dirs_.push_back(Dir{first});
    updateFreeCount();
    return static_cast<int>(dirs_.size()) - 1;
}

int MydosBuilder::addFile(int dir, const std::string& name, const std::string& ext, const Bytes& bytes,
                          std::uint8_t flags) {
    if (dirs_[dir].slots >= 64) throw std::runtime_error("the MyDOS directory is full");
    // 0 asks for the default, so it cannot be stored as a literal flag value. Bit 0x04 also
    // selects the link format below, so flags passed in decide how the chain is written.
    if (flags == 0) flags = code_ >= 3 ? 0x46 : 0x42;
    const bool long16 = (flags & 0x04) != 0;
    const unsigned bps = img_.bps();
    const unsigned per = bps - 3;
    File f;
    f.slot = dirs_[dir].slots++;
    const std::size_t count = bytes.empty() ? 1 : (bytes.size() + per - 1) / per;
    for (std::size_t i = 0; i < count; ++i) f.sectors.push_back(allocSector());
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* p = img_.sector(f.sectors[i]);
        const std::size_t from = std::min(i * per, bytes.size());
        const std::size_t used = std::min<std::size_t>(per, bytes.size() - from);
        if (used > 0) std::memcpy(p, bytes.data() + from, used);
        const unsigned next = i + 1 < count ? f.sectors[i + 1] : 0;
        p[bps - 3] = static_cast<std::uint8_t>(long16 ? next >> 8 : (f.slot << 2) | (next >> 8));
        p[bps - 2] = static_cast<std::uint8_t>(next & 0xFF);
        p[bps - 1] = static_cast<std::uint8_t>(used);
    }
    setEntry(dir, f.slot, flags, static_cast<unsigned>(count), f.sectors[0], name, ext);
    // Slot and sectors are remembered for addDeleted(). The number returned is the file's index
    // here, not its slot in the directory.
    files_.push_back(f);
    updateFreeCount();
    return static_cast<int>(files_.size()) - 1;
}

int MydosBuilder::addDeleted(int dir, const std::string& name, const std::string& ext, const Bytes& bytes) {
    const int file = addFile(dir, name, ext, bytes);
    for (unsigned s : files_[file].sectors) setFree(s, true);
    std::uint8_t* e = img_.sector(dirs_[dir].first + files_[file].slot / 8) + (files_[file].slot % 8) * 16;
    // Changed after the fact, so the links keep the format of a live file; count, start and name
    // stay in the entry.
    e[0] = 0x80;
    updateFreeCount();
    return file;
}

// ---- SpartaBuilder ---------------------------------------------------------
// Boot sector: 9 main map, 11 sectors, 13 free, 15 bitmap count, 16 first bitmap,
// 18 first data sector, 20 first dir sector, 22 volume name, 30 tracks,
// 31 sector size flag, 32 revision. Entry: status, map (2), length (3), name (8),
// ext (3), date (3), time (3).

namespace {
constexpr unsigned entLen = 23;
constexpr unsigned firstBitmap = 4;
} // namespace

// The bitmap has a bit for sector 0 as well, so 1024 sectors of 128 bytes need 1025 bits and thus
// two bitmap sectors. The main directory's first map is the first sector taken, right behind the
// bitmap.
SpartaBuilder::SpartaBuilder(unsigned bps, unsigned sectors, const std::string& volName)
    : bps_(bps), sectors_(sectors), volName_(volName),
      bitmapSectors_((sectors + 1 + bps * 8 - 1) / (bps * 8)),
      nextFree_(firstBitmap + bitmapSectors_), img_(bps, sectors) {
    dirs_.push_back(Dir{allocSector(), -1, "MAIN", "   ", {}});
}

// Sectors are handed out in rising order and never returned, so everything from nextFree_ up is
// free. writeBitmap() relies on this.
unsigned SpartaBuilder::allocSector() {
    if (nextFree_ > sectors_) {
        throw std::runtime_error("the SpartaDOS image is full");
    }
    return nextFree_++;
}

// A map sector holds the next map at 0, the previous at 2 and data sector numbers from 4, which is
// 62 numbers in 128 bytes. Passing firstMap uses a map already taken, as finish() does for
// directories; 0 takes a new one. Empty content gives a map without data.
SpartaBuilder::Chain SpartaBuilder::writeFile(const Bytes& bytes, unsigned firstMap) {
    const std::size_t perMap = bps_ / 2 - 2;
    Chain c;
    c.maps.push_back(firstMap != 0 ? firstMap : allocSector());
    std::size_t sectors = (bytes.size() + bps_ - 1) / bps_;
    for (std::size_t i = 0; i < sectors; ++i) {
        // A further map is started when another data sector needs it, so a file of exactly 62
        // sectors keeps one map.
        if (i > 0 && i % perMap == 0) {
            unsigned map = allocSector();
            img_.setLe16(c.maps.back(), 0, map);
            img_.setLe16(map, 2, c.maps.back());
            c.maps.push_back(map);
        }
        unsigned s = allocSector();
        img_.setLe16(c.maps.back(), 4 + 2 * (i % perMap), s);
        std::size_t from = i * bps_;
        std::size_t n = std::min<std::size_t>(bps_, bytes.size() - from);
        std::memcpy(img_.sector(s), bytes.data() + from, n);
        c.data.push_back(s);
    }
    return c;
}

int SpartaBuilder::addDir(int dir, const std::string& name, const std::string& ext) {
    int id = static_cast<int>(dirs_.size());
    // The map sector is taken now, so that this entry and any subdirectories can refer to it
    // before the contents are written. The length stays 0 here and is filled in by dirContents().
    dirs_.push_back(Dir{allocSector(), dir, name, ext, {}});
    Entry e{Bytes(entLen, 0), -1, id};
    e.raw[0] = 0x28;
    putLe16(&e.raw[1], dirs_[id].firstMap);
    putField(&e.raw[6], name, 8);
    putField(&e.raw[14], ext, 3);
    dirs_[dir].entries.push_back(e);
    return id;
}

int SpartaBuilder::addFile(int dir, const std::string& name, const std::string& ext,
                           const Bytes& bytes, std::uint8_t status) {
    int id = static_cast<int>(files_.size());
    // The entry is remembered by its position, read before the push below, so it remains valid
    // when the vector grows.
    File f{writeFile(bytes, 0), dir, dirs_[dir].entries.size()};
    Entry e{Bytes(entLen, 0), id, -1};
    e.raw[0] = status;
    putLe16(&e.raw[1], f.chain.maps[0]);
    putLe24(&e.raw[3], static_cast<std::uint32_t>(bytes.size()));
    putField(&e.raw[6], name, 8);
    putField(&e.raw[14], ext, 3);
    dirs_[dir].entries.push_back(e);
    files_.push_back(f);
    return id;
}

void SpartaBuilder::addFreeSlot(int dir) {
    // A record of zeros takes a place and counts towards the directory's length.
    dirs_[dir].entries.push_back(Entry{Bytes(entLen, 0), -1, -1});
}

void SpartaBuilder::addDeletedSlot(int dir, const std::string& name, const std::string& ext) {
    Entry e{Bytes(entLen, 0), -1, -1};
    // Has a name and status but no map or length, and no sectors are taken for it.
    e.raw[0] = 0x10;
    putField(&e.raw[6], name, 8);
    putField(&e.raw[14], ext, 3);
    dirs_[dir].entries.push_back(e);
}

// Alters the entry alone, not the map chain, so a test can make the stated length differ from the
// data.
void SpartaBuilder::setEntryLength(int file, std::uint32_t length) {
    const File& f = files_[file];
    putLe24(&dirs_[f.dir].entries[f.entry].raw[3], length);
}

void SpartaBuilder::setEntryDate(int file, const std::uint8_t date[3],
                                 const std::uint8_t time[3]) {
    const File& f = files_[file];
    std::uint8_t* raw = dirs_[f.dir].entries[f.entry].raw.data();
    std::memcpy(raw + 17, date, 3);
    std::memcpy(raw + 20, time, 3);
}

// Header: 0 status, 1 parent map, 3 length, 6 name, 14 extension; then the entries.
Bytes SpartaBuilder::dirContents(int dir) const {
    const Dir& d = dirs_[dir];
    Bytes out(entLen, 0);
    out[0] = 0x28;
    putLe16(&out[1], d.parent < 0 ? 0 : dirs_[d.parent].firstMap);
    // The header is as long as an entry and is counted with them: two entries give 3 * 23 = 69
    // bytes.
    putLe24(&out[3], static_cast<std::uint32_t>(entLen * (1 + d.entries.size())));
    putField(&out[6], d.name, 8);
    putField(&out[14], d.ext, 3);
    for (const Entry& e : d.entries) {
        Bytes raw = e.raw;
        if (e.dir >= 0) {
            // A subdirectory's length is worked out here, in a copy of the entry, because entries
            // may have been added to it since addDir().
            putLe24(&raw[3], static_cast<std::uint32_t>(entLen * (1 + dirs_[e.dir].entries.size())));
        }
        out.insert(out.end(), raw.begin(), raw.end());
    }
    return out;
}

void SpartaBuilder::writeBoot() {
    std::uint8_t* b = img_.sector(1);
    b[0] = 0;
    putLe16(b + 9, dirs_[0].firstMap);
    putLe16(b + 11, sectors_);
    putLe16(b + 13, freeSectors());
    b[15] = static_cast<std::uint8_t>(bitmapSectors_);
    putLe16(b + 16, firstBitmap);
    // By now the directories are written, so nextFree_ is the first unused sector. On a full disk
    // it would be one past the end, and the last sector is given instead.
    putLe16(b + 18, nextFree_ <= sectors_ ? nextFree_ : sectors_);
    putLe16(b + 20, nextFree_ <= sectors_ ? nextFree_ : sectors_);
    putField(b + 22, volName_, 8);
    b[30] = 40;
    b[31] = bps_ == 128 ? 0x80 : 0x00;
    b[32] = 0x20;
}

// One bit per sector from sector 0, 0x80 first; set = free.
void SpartaBuilder::writeBitmap() {
    // Bits are only set, never cleared: used sectors and sector 0 keep the zeros the image began
    // with.
    for (unsigned s = nextFree_; s <= sectors_; ++s) {
        unsigned byte = s / 8;
        std::uint8_t* p = img_.sector(firstBitmap + byte / bps_) + byte % bps_;
        *p = static_cast<std::uint8_t>(*p | (0x80 >> (s % 8)));
    }
}

// Works on the image passed in, so it can look at the result of build() as well. With 128-byte
// sectors, the bit of sector 1024 is 0x80 of byte 0 in sector 5.
bool SpartaBuilder::isFree(const DiskImage& img, unsigned s) const {
    unsigned byte = s / 8;
    return (img.sector(firstBitmap + byte / bps_)[byte % bps_] & (0x80 >> (s % 8))) != 0;
}

void SpartaBuilder::setFree(DiskImage& img, unsigned s, bool free) const {
    unsigned byte = s / 8;
    std::uint8_t* p = img.sector(firstBitmap + byte / bps_) + byte % bps_;
    std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (s % 8));
    *p = static_cast<std::uint8_t>(free ? *p | mask : *p & ~mask);
}

// Directories go first because writing them takes more sectors; the bitmap and boot sector record
// what is left. A second run on the same object would take new data sectors for every directory.
void SpartaBuilder::finish() {
    for (std::size_t d = 0; d < dirs_.size(); ++d) {
        writeFile(dirContents(static_cast<int>(d)), dirs_[d].firstMap);
    }
    writeBitmap();
    writeBoot();
}

DiskImage SpartaBuilder::build() const {
    // Finishing a copy leaves the builder as it was, so files can be added afterwards and build()
    // called again.
    SpartaBuilder copy = *this;
    copy.finish();
    return copy.img_;
}

} // namespace imgbuild
