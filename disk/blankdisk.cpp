#include "disk/blankdisk.h"

#include <strings.h>

#include <cstring>

#include "disk/atrwrite.h"
#include "disk/imagelayout.h"

uchar* TBlankDisk::sector(unsigned n) {
    std::vector<uchar>& s = set_[n];
    if (s.empty()) s.assign(bps_, 0);
    return s.data();
}

const uchar* TBlankDisk::stored(unsigned n) const {
    auto it = set_.find(n);
    return it == set_.end() ? nullptr : it->second.data();
}

namespace {

// A sector's bytes in the image, as the ATR layout stores it (sectors 1-3 of
// 128 bytes on a disk of 256-byte sectors).
std::size_t storedLength(const TBlankDisk& d, unsigned n) {
    return sectorPlace(n, atrHeaderSize, d.bps()).length;
}

// Boot record, the start of sector 1 as the computer loads it:
//   offset size  meaning
//   0      1     flags
//   1      1     boot sectors to load
//   2      2     load address
//   4      2     initialisation address
//   6            code, started at load address + 6; carry clear: booted
constexpr unsigned bootFlagsOfs = 0;
constexpr unsigned bootCountOfs = 1;
constexpr unsigned bootLoadOfs = 2;
constexpr unsigned bootInitOfs = 4;

}  // namespace

uchar* writeBootRecord(TBlankDisk& d, unsigned load, unsigned init) {
    uchar* b = d.sector(1);
    b[bootFlagsOfs] = 0;
    b[bootCountOfs] = 1;
    writeLe16(b + bootLoadOfs, load);
    writeLe16(b + bootInitOfs, init);
    return b;
}

const std::vector<TBlankFormat>& blankFormats() {
    static const std::vector<TBlankFormat> table = [] {
        std::vector<TBlankFormat> all = adosBlankFormats();
        for (const TBlankFormat& f : mydosBlankFormats()) all.push_back(f);
        for (const TBlankFormat& f : spartaBlankFormats()) all.push_back(f);
        return all;
    }();
    return table;
}

const TBlankFormat* findBlankFormat(const std::string& name) {
    for (const TBlankFormat& f : blankFormats()) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

const TBlankFormat* findBlankTemplate(const std::string& fileName) {
    for (const TBlankFormat& f : blankFormats()) {
        if (strcasecmp(fileName.c_str(), f.templateName) == 0) return &f;
    }
    return nullptr;
}

std::uint64_t blankImageSize(const TBlankFormat& f) {
    return atrImageSize(f.bps, f.sectors);
}

bool writeBlankImage(const TBlankFormat& f, const std::function<bool(const uchar* data, std::size_t n)>& write) {
    TBlankDisk d(f.bps, f.sectors);
    f.format(d);
    uchar header[atrHeaderSize] = {};
    atrHeaderFor(header, d.bps(), d.sectors());
    if (!write(header, sizeof header)) return false;
    const std::vector<uchar> zeros(d.bps(), 0);
    for (unsigned n = 1; n <= d.sectors(); ++n) {
        const uchar* s = d.stored(n);
        if (!write(s != nullptr ? s : zeros.data(), storedLength(d, n))) return false;
    }
    return true;
}
