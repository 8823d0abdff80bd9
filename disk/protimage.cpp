/*
 * Keeps each sector's copies as offsets into one buffer of the image file's bytes and serves reads
 * from there. A parser adds copies and then picks one per sector; ReadSector and SectorStatus
 * follow that pick, while ReadCopy reaches a copy by its index. Sector numbers count from 1 and
 * the vector from 0, hence the n - 1 after each range check. A failed read or write leaves an
 * errno value in error, which a later success does not clear, so it has meaning only after a 0
 * result.
 */
#include "disk/protimage.h"

#include <cerrno>
#include <cstring>

namespace {

// Sectors 1 to 3 of a double-density disk reach the computer as 128 bytes.
constexpr unsigned bootSectors = 3;
constexpr unsigned bootSectorLen = 128;

bool hasData(unsigned flags) {
    return (flags & SectorFlags::missing) == 0;
}

}  // namespace

TProtectedImage::TProtectedImage(std::vector<uchar> fileBytes, ushort bpsValue, ushort count, const char* kindName)
    : bytes(std::move(fileBytes)),
      kind(kindName),
      bps(bpsValue),
      sectorCount(count),
      error(0),
      sectors(count) {}

bool TProtectedImage::AddCopy(ushort n, unsigned flags, std::uint32_t data, unsigned weakOffset) {
    if (n == 0 || n > sectorCount) return false;
    bool given = data != noData;
    // Summed in 64 bits: offset 0xFFFFFFF0 plus 128 would wrap to 112 in 32 bits and pass as
    // inside.
    bool inside = given && std::uint64_t{data} + bps <= bytes.size();
    if (!inside) {
        data = noData;
        flags |= SectorFlags::missing;
    }
    // Keeps the rule that a copy flagged weak has a weakOffset below bps: with 128-byte sectors
    // 127 stays, 128 drops the flag.
    if ((flags & SectorFlags::weak) == 0 || weakOffset >= bps) {
        flags &= ~SectorFlags::weak;
        weakOffset = 0;
    }
    sectors[n - 1u].copies.push_back(
        Copy{data, static_cast<std::uint16_t>(flags), static_cast<std::uint16_t>(weakOffset)});
    // A copy that was given as noData is no failure; only an offset that leaves the file is.
    return inside || !given;
}

void TProtectedImage::ChooseCopy(ushort n, unsigned k) {
    if (n == 0 || n > sectorCount) return;
    Sector& s = sectors[n - 1u];
    if (k < s.copies.size()) s.chosen = k;
}

void TProtectedImage::ChooseFirstGoodCopies() {
    for (Sector& s : sectors) {
        // The size serves as "not found", since no index reaches it. For copies that are missing,
        // CRC-flagged and clean, withData becomes 1 and good 2, so 2 is chosen; without the clean
        // one, 1.
        const std::size_t none = s.copies.size();
        std::size_t withData = none;
        std::size_t good = none;
        for (std::size_t k = 0; k < s.copies.size() && good == none; ++k) {
            if (!hasData(s.copies[k].flags)) continue;
            if (withData == none) withData = k;
            if (s.copies[k].flags == 0) good = k;
        }
        s.chosen = static_cast<unsigned>(good != none ? good : withData != none ? withData : 0);
    }
}

const TProtectedImage::Sector* TProtectedImage::sectorAt(ushort n) const {
    return n == 0 || n > sectorCount ? nullptr : &sectors[n - 1u];
}

bool TProtectedImage::fillCopy(ushort n, const Copy& copy, uchar* buf) const {
    std::memset(buf, 0, bps);
    if (copy.data == noData) return false;
    // On a 256-byte disk sectors 1 to 3 fill only the first 128 bytes; the rest stays zero from
    // the memset.
    unsigned len = bps > bootSectorLen && n <= bootSectors ? bootSectorLen : bps;
    std::memcpy(buf, bytes.data() + copy.data, len);
    return true;
}

int TProtectedImage::ReadSector(ushort n, uchar* buf) {
    const Sector* s = sectorAt(n);
    if (s == nullptr) {
        std::memset(buf, 0, bps);
        error = EINVAL;
        return 0;
    }
    // chosen is 0 even when there are no copies, so this must come before the indexing below.
    if (s->copies.empty()) {
        std::memset(buf, 0, bps);
        error = ENODATA;
        return 0;
    }
    const Copy& copy = s->copies[s->chosen];
    if (!fillCopy(n, copy, buf)) {
        error = ENODATA;
        return 0;
    }
    // Tested after the fill, so the caller has the damaged bytes in buf even though the read
    // fails.
    if ((copy.flags & SectorFlags::unreadable) != 0) {
        error = EIO;
        return 0;
    }
    return 1;
}

int TProtectedImage::WriteSector(ushort n, const uchar*) {
    error = n == 0 || n > sectorCount ? EINVAL : EROFS;
    return 0;
}

TSectorStatus TProtectedImage::SectorStatus(ushort n) const {
    TSectorStatus st;
    const Sector* s = sectorAt(n);
    if (s == nullptr) return st;
    st.copies = static_cast<unsigned>(s->copies.size());
    if (s->copies.empty()) {
        st.flags = SectorFlags::missing;
        return st;
    }
    const Copy& copy = s->copies[s->chosen];
    st.flags = copy.flags;
    st.weakOffset = copy.weakOffset;
    return st;
}

// Unlike ReadSector, a flagged copy with data still gives 1 here: the caller judges it by flags,
// and error is left alone.
int TProtectedImage::ReadCopy(ushort n, unsigned k, uchar* buf, unsigned* flags) const {
    const Sector* s = sectorAt(n);
    *flags = SectorFlags::missing;
    if (s == nullptr || k >= s->copies.size()) {
        std::memset(buf, 0, bps);
        return 0;
    }
    *flags = s->copies[k].flags;
    return fillCopy(n, s->copies[k], buf) ? 1 : 0;
}

unsigned TProtectedImage::ChosenCopy(ushort n) const {
    const Sector* s = sectorAt(n);
    return s == nullptr ? 0 : s->chosen;
}
