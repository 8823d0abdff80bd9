// A SpartaDOS volume's sectors as the VTOC window and the info line show them:
// the bitmap, one bit a sector, and the owner of each sector, found over the
// whole volume (layouts in spartalayout.h), so that on a volume of 65535
// sectors every sector of every file tells whose it is. Both are read aside,
// through PeekSect: the sector buffer and the current sector stay as they are.
#include "disk/spartavolume.h"

#include "disk/atarinames.h"
#include "disk/spartalayout.h"
#include "tv/strformat.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace {

constexpr unsigned bootCodeSectors = 3;  // on volumes of 128 and 256 bytes; one on 512
constexpr unsigned bootCountOfs = 1;
constexpr std::uint32_t noOwner = 0xFFFFFFFF;

}  // namespace

// Every bitmap sector, read aside; 0 when one cannot be read or the bitmap
// lies outside the volume.
int SpartaVolume::LoadMap() {
    mapTried = false;
    return loadMap();
}

int SpartaVolume::loadMap() const {
    mapTried = true;
    mapLoaded = 0;
    mapBits.clear();
    uchar b[maxBPS];
    if (!io.PeekSect(1, b)) {
        return 0;
    }
    const unsigned first = readLe16(b + sparta::bootFirstBitMapOfs);
    const unsigned count = sparta::bitmapSectors(b[sparta::bootBitMapsOfs]);
    const unsigned last = std::min<unsigned>(readLe16(b + sparta::bootSectorsOfs), io.MediumSectors());
    if (first == 0 || first + count - 1 > last) {
        return 0;
    }
    for (unsigned i = 0; i < count; ++i) {
        if (!io.PeekSect(static_cast<ushort>(first + i), b)) {
            mapBits.clear();
            return 0;
        }
        mapBits.insert(mapBits.end(), b, b + bps);
    }
    mapLoaded = 1;
    return 1;
}

int SpartaVolume::MapLoaded() const {
    if (!mapTried) {
        loadMap();
    }
    return mapLoaded;
}

int SpartaVolume::MapFree(unsigned s) const {
    if (!MapLoaded() || s == 0 || s > maxSect || s / 8 >= mapBits.size()) {
        return 0;
    }
    return (mapBits[s / 8] & sparta::bitmapMask(s)) != 0 ? 1 : 0;
}

// The sectors of the chain of maps from first, each given to owner: the maps
// and the data sectors they list. A map outside the volume or one met before
// ends the walk; a sector that has an owner already keeps it.
void SpartaVolume::claimChain(Owners& o, unsigned first, std::uint32_t owner, std::vector<ushort>* data) const {
    const unsigned perMap = sparta::entriesPerMap(bps);
    std::vector<bool> met(std::size_t{maxSect} + 1, false);
    uchar words[maxBPS];
    std::uint32_t mapNo = 0;
    std::uint32_t dataNo = 0;
    for (unsigned map = first; map != 0 && map <= maxSect && !met[map]; ++mapNo) {
        met[map] = true;
        if (o.use[map].owner == noOwner) {
            o.use[map] = SectorUse{owner, mapNo, true};
        }
        if (!io.PeekSect(static_cast<ushort>(map), words)) {
            return;
        }
        for (unsigned e = 0; e < perMap; ++e, ++dataNo) {
            const unsigned s = readLe16(words + 2 * (sparta::mapFirstEntryWord + e));
            if (s == 0 || s > maxSect) {
                continue;
            }
            if (o.use[s].owner == noOwner) {
                o.use[s] = SectorUse{owner, dataNo, false};
            }
            if (data != nullptr) {
                data->push_back(static_cast<ushort>(s));
            }
        }
        map = readLe16(words + 2 * sparta::mapNextWord);
    }
}

// Every directory from the main one, each reached once, and every file of
// each: the whole volume's owners.
void SpartaVolume::findOwners() const {
    auto o = std::make_unique<Owners>();
    o->use.assign(std::size_t{maxSect} + 1, SectorUse{});
    uchar b[maxBPS];
    if (!io.PeekSect(1, b)) {
        owners = std::move(o);
        return;
    }
    struct Pending {
        unsigned map;
        std::string path;  // "" for the main directory
    };
    std::deque<Pending> pending{{readLe16(b + sparta::bootMainMapOfs), ""}};
    std::vector<bool> entered(std::size_t{maxSect} + 1, false);
    while (!pending.empty()) {
        const Pending dir = pending.front();
        pending.pop_front();
        if (dir.map == 0 || dir.map > maxSect || entered[dir.map]) {
            continue;
        }
        entered[dir.map] = true;
        const auto self = static_cast<std::uint32_t>(o->named.size());
        o->named.push_back({dir.path.empty() ? "MAIN" : dir.path, true, 0});
        std::vector<ushort> data;
        claimChain(*o, dir.map, self, &data);
        // The directory's bytes, as far as its header gives its length.
        std::vector<uchar> bytes;
        for (ushort s : data) {
            if (!io.PeekSect(s, b)) {
                break;
            }
            bytes.insert(bytes.end(), b, b + bps);
        }
        const std::uint32_t length =
            bytes.size() >= sparta::headerLen
                ? std::min<std::uint32_t>(readLe24(bytes.data() + sparta::hdrLengthOfs) & sparta::maxDirLength,
                                          static_cast<std::uint32_t>(bytes.size()))
                : 0;
        o->named[self].length = length;
        for (std::uint32_t at = sparta::headerLen; at + sparta::entryLen <= length; at += sparta::entryLen) {
            const uchar* e = bytes.data() + at;
            const uchar status = e[sparta::entStatusOfs];
            if (!(status & sparta::stInUse) || (status & sparta::stDeleted)) {
                continue;
            }
            char compact[nameFieldLen + extFieldLen + 2];
            compactFName(compact, reinterpret_cast<const char*>(e + sparta::entNameOfs),
                         reinterpret_cast<const char*>(e + sparta::entExtOfs));
            const std::string path = dir.path.empty() ? compact : dir.path + "/" + compact;
            const unsigned map = readLe16(e + sparta::entMapOfs);
            if (status & sparta::stSubDir) {
                pending.push_back({map, path});
                continue;
            }
            const auto file = static_cast<std::uint32_t>(o->named.size());
            o->named.push_back({path, false, readLe24(e + sparta::entLengthOfs)});
            claimChain(*o, map, file, nullptr);
        }
    }
    owners = std::move(o);
}

bool SpartaVolume::DescribeSector(unsigned n, const TSectInfo& /*links*/, TSectorDescription& rows) const {
    if (n == 0 || n > maxSect) {
        rows.first = " Not a sector of the volume";
        return true;
    }
    uchar b[maxBPS];
    const bool boot = io.PeekSect(1, b) != 0;
    const unsigned bootCount = std::max<unsigned>(bps < 512 ? bootCodeSectors : 1, boot ? b[bootCountOfs] : 0);
    const unsigned firstBitmap = boot ? readLe16(b + sparta::bootFirstBitMapOfs) : 0;
    const unsigned bitmaps = sparta::bitmapSectors(boot ? b[sparta::bootBitMapsOfs] : 0);
    if (n <= bootCount) {
        rows.first = formatted(" Boot sector no. %u", n);
        return true;
    }
    if (firstBitmap != 0 && n >= firstBitmap && n < firstBitmap + bitmaps) {
        rows.first = formatted("#%3.3X Bitmap sector %u of %u", n, n - firstBitmap + 1, bitmaps);
        return true;
    }
    if (owners == nullptr) {
        findOwners();
    }
    const SectorUse& use = owners->use[n];
    if (use.owner == noOwner) {
        rows.first = formatted(MapFree(n) ? "#%3.3X Free sector" : "#%3.3X In use, of no file or directory", n);
        return true;
    }
    const Owners::Named& who = owners->named[use.owner];
    if (use.map) {
        rows.first = formatted("#%3.3X Sector map %u of %s %s", n, use.index + 1,
                               who.directory ? "the directory" : "the file", who.path.c_str());
        return true;
    }
    const std::uint64_t from = std::uint64_t{use.index} * bps;
    if (who.directory) {
        rows.first = formatted("#%3.3X Directory sector of %s", n, who.path.c_str());
    } else {
        rows.first = formatted(" Sector no. : %3.3X    Used by file : %s", n, who.path.c_str());
    }
    if (from < who.length) {
        const std::uint64_t to = std::min<std::uint64_t>(from + bps, who.length) - 1;
        rows.second = formatted(" Data sector %u: bytes %llu to %llu of %lu", use.index + 1,
                                static_cast<unsigned long long>(from), static_cast<unsigned long long>(to),
                                static_cast<unsigned long>(who.length));
    } else {
        rows.second = formatted(" Data sector %u: past the end (%lu bytes)", use.index + 1,
                                static_cast<unsigned long>(who.length));
    }
    return true;
}

// The sectors change with every write: what was found of them is found again
// when it is next asked for.
void SpartaVolume::forgetSectors() {
    owners.reset();
    mapTried = false;
    mapLoaded = 0;
}
