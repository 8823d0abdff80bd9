// MyDOS reading: the VTOC of several sectors, directories and subdirectories,
// each file's chain in its own link form, and what the info line says of a
// sector (layouts in mydoslayout.h).
#include "disk/mydosvolume.h"

#include "disk/atarinames.h"
#include "disk/fscheck.h"
#include "disk/mydoslayout.h"
#include "disk/report.h"
#include "tv/strformat.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr ushort noOwner = 0xFFFF;
constexpr uchar bootXbios = 0x78;
constexpr uchar bootFoxDos = 0x46;

// The name of the volume by the DOS whose boot record the disk carries.
const char* nameOfBoot(TSectorIO& io) {
    uchar boot[maxBPS];
    if (!io.PeekSect(1, boot)) {
        return "MyDOS";
    }
    switch (boot[mydos::bootMarkOfs]) {
        case bootXbios: return "MyDOS layout (xBIOS boot)";
        case bootFoxDos: return "MyDOS layout (FoxDOS boot)";
        default: return "MyDOS";
    }
}

// The listed entry of that slot; null when the listing shows none.
const TFile* listed(const TListing& listing, unsigned slot) {
    for (ccIndex i = 0; listing.entries != nullptr && i < listing.entries->getCount(); ++i) {
        if (listing.entries->at(i)->Num == slot) return listing.entries->at(i);
    }
    return nullptr;
}

}  // namespace

MydosVolume::MydosVolume(TSectorIO& sectorIO, TListing& l)
    : io(sectorIO), listing(l), bps(sectorIO.GetBPS()), volumeName(nameOfBoot(sectorIO)) {}

dos2::LinkForm MydosVolume::formOf(uchar flags) {
    return (flags & mydos::flagLongLinks) ? dos2::LinkForm::long16 : dos2::LinkForm::fileNumbers;
}

// MyDOS gives 16-bit links to every file of a disk whose format code is 3 or
// more; a disk whose sectors a 10-bit link cannot all name needs them too.
dos2::LinkForm MydosVolume::newFileForm() const {
    const bool longLinks = vtoc[mydos::codeOfs] > mydos::codeOneSector || sectors > ados::smallLinkMax;
    return longLinks ? dos2::LinkForm::long16 : dos2::LinkForm::fileNumbers;
}

int MydosVolume::ReadDir(int showDeleted, unsigned firstSector) {
    ownersFound = false;
    if (!dos2::listDirectory(io, listing, firstSector, showDeleted)) {
        return 0;
    }
    LoadMap();
    // Where a file's links are not in the disk's usual form and a sector
    // number may need all 16 bits, only its owner tells how a sector decodes.
    const TDirColl* dir = listing.entries.get();
    for (ccIndex i = 0; vtocLoaded && sectors > ados::smallLinkMax && i < dir->getCount() && !ownersFound; ++i) {
        const auto flags = static_cast<uchar>(dir->at(i)->State);
        if (!(flags & (mydos::flagDeleted | mydos::flagSubDir)) && formOf(flags) != newFileForm()) {
            findOwners();
        }
    }
    return 1;
}

// Loads the V sectors of the VTOC from 360 down. V comes from the format code
// where it is 4 or more, else from the disk's size; the file system's sectors
// are the disk's, or fewer where the VTOC's usable count says so.
int MydosVolume::LoadMap() {
    vtocLoaded = 0;
    const unsigned medium = io.GetMaxSector();
    uchar b[maxBPS];
    if (!io.ReadSect(mydos::vtocFirst)) {
        putMessage("Error : Cannot read VTOC sector", mfError | mfOKButton);
        return 0;
    }
    std::memcpy(b, io.SectorBuffer(), bps);
    const unsigned v = mydos::vtocSectorsOf(b[mydos::codeOfs], medium, bps);
    if (v > mydos::vtocSectorsFor(mydos::maxSectors, bps)) {
        putMessage(mfError | mfOKButton, "Error : Invalid drive, more than %d sectors", mydos::maxSectors);
        return 0;
    }
    vtoc.assign(b, b + bps);
    for (unsigned i = 1; i < v; ++i) {
        if (!io.ReadSect(static_cast<ushort>(mydos::vtocFirst - i))) {
            putMessage("Error : Cannot read VTOC sector", mfError | mfOKButton);
            return 0;
        }
        vtoc.insert(vtoc.end(), io.SectorBuffer(), io.SectorBuffer() + bps);
    }
    vtocSectors = v;
    const unsigned described = (static_cast<unsigned>(vtoc.size()) - mydos::bitmapOfs) * 8 - 1;
    const unsigned stated = readLe16(vtoc.data() + mydos::usableOfs) + mydos::fixedSystemSectors + v;
    sectors = std::min({medium, described, stated > ados::mainDirSector + ados::dirSectorCount ? stated : medium});
    freeCount = readLe16(vtoc.data() + mydos::freeOfs);
    vtocLoaded = 1;
    return 1;
}

bool MydosVolume::bitFree(unsigned s) const {
    const unsigned byte = mydos::bitmapOfs + s / 8;
    return byte < vtoc.size() && ((vtoc[byte] >> (7 - s % 8)) & 1);
}

void MydosVolume::setBit(unsigned s, bool free) {
    uchar& byte = vtoc[mydos::bitmapOfs + s / 8];
    const auto mask = static_cast<uchar>(0x80 >> (s % 8));
    byte = static_cast<uchar>(free ? byte | mask : byte & ~mask);
}

int MydosVolume::MapFree(unsigned s) const {
    return vtocLoaded && s >= 1 && s <= sectors && bitFree(s) ? 1 : 0;
}

int MydosVolume::IsDirectorySector(unsigned n) const {
    return n >= ados::mainDirSector && n < ados::mainDirSector + ados::dirSectorCount ? 1 : 0;
}

// Disk menus write lines of their own into the directory, as on DOS 2.x.
bool MydosVolume::IsTitle(const TFile& f) const {
    auto state = static_cast<uchar>(f.State);
    return !(state & (mydos::flagDeleted | mydos::flagSubDir)) && f.Start == 0 && f.Length == 0;
}

// A subdirectory's entry is in use without the bit that DOS 2.0 looks at.
bool MydosVolume::IsInUse(const TFile& f) const {
    auto state = static_cast<uchar>(f.State);
    return TVolume::IsInUse(f) || ((state & mydos::flagSubDir) && !(state & mydos::flagDeleted));
}

TFileRead MydosVolume::ReadFile(const TFile& file, TByteSink& out,
                                const std::function<void(std::uint32_t)>& progress) {
    return dos2::readChain(io, file.Start, formOf(static_cast<uchar>(file.State)), listing.fileCount, out, progress);
}

// A sector of a file of the listing, where its owner is known, decodes in that
// file's form (a file of 16-bit links gives its slot as the file number); any
// other in the form of the disk's new files, unless that names a sector past
// the disk and the other form does not. On disks of up to 1023 sectors both
// forms give the same next sector.
void MydosVolume::DecodeLinks(const uchar* b, TSectInfo& info) const {
    const Owner* owner = ownersFound ? ownerOf(io.GetCurSector()) : nullptr;
    const TFile* f = owner != nullptr && !owner->directory ? listed(listing, owner->slot) : nullptr;
    if (f != nullptr) {
        const dos2::LinkForm form = formOf(static_cast<uchar>(f->State));
        dos2::decodeLinks(b, bps, form, info);
        if (form == dos2::LinkForm::long16) info.FileNo = owner->slot;
        return;
    }
    const dos2::LinkForm usual = vtoc.empty() ? dos2::LinkForm::fileNumbers : newFileForm();
    dos2::decodeLinks(b, bps, usual, info);
    if (usual == dos2::LinkForm::long16 && info.Next > sectors) {
        dos2::decodeLinks(b, bps, dos2::LinkForm::fileNumbers, info);
    }
}

// --- the owners of the listed directory's sectors ---------------------------------------

// Each listed file's chain, read aside (the buffer and the current sector
// stay), and each listed subdirectory's 8 sectors. A sector met twice keeps
// its first owner and ends the second walk, so that the whole search reads
// no more sectors than the disk has and the listing has entries.
void MydosVolume::findOwners() const {
    ownersFound = true;
    owners.assign(static_cast<std::size_t>(sectors) + 1, Owner{noOwner, false});
    const TDirColl* dir = listing.entries.get();
    uchar b[maxBPS];
    for (ccIndex i = 0; dir != nullptr && i < dir->getCount(); ++i) {
        const TFile* f = dir->at(i);
        const auto flags = static_cast<uchar>(f->State);
        if (flags & mydos::flagDeleted) {
            continue;
        }
        if (flags & mydos::flagSubDir) {
            for (unsigned s = f->Start; s < f->Start + ados::dirSectorCount && s <= sectors; ++s) {
                if (s != 0 && owners[s].slot == noOwner) owners[s] = Owner{f->Num, true};
            }
            continue;
        }
        for (unsigned s = f->Start; s != 0 && s <= sectors && owners[s].slot == noOwner;) {
            owners[s] = Owner{f->Num, false};
            if (!io.PeekSect(static_cast<ushort>(s), b)) break;
            TSectInfo link{};
            dos2::decodeLinks(b, bps, formOf(flags), link);
            s = link.Next;
        }
    }
}

const MydosVolume::Owner* MydosVolume::ownerOf(unsigned s) const {
    return s < owners.size() && owners[s].slot != noOwner ? &owners[s] : nullptr;
}

namespace {

std::string continuationRow(unsigned next, unsigned last, bool& continues) {
    continues = next != 0 && next <= last;
    return continues ? formatted(" File continuation at : %3.3X", next) : std::string(" Last file sector");
}

}  // namespace

bool MydosVolume::DescribeSector(unsigned n, const TSectInfo& /*links*/, TSectorDescription& rows) const {
    if (n >= mydos::vtocLast(vtocSectors) && n <= mydos::vtocFirst) {
        rows.first = formatted("#%3.3X VTOC sector", n);
        return true;
    }
    if (n <= ados::bootSectorCount) {
        rows.first = formatted(" Boot sector no. %1d", static_cast<int>(n));
        return true;
    }
    if (IsDirectorySector(n)) {
        rows.first = formatted("#%3.3X Directory sector", n);
        return true;
    }
    if (n > sectors) {
        rows.first = " Not a MyDOS sector";
        return true;
    }
    if (MapFree(n)) {
        rows.first = formatted("#%3.3X Free sector", n);
        return true;
    }
    if (!ownersFound) {
        findOwners();
    }
    const Owner* owner = ownerOf(n);
    const TFile* user = owner != nullptr ? listed(listing, owner->slot) : nullptr;
    if (user != nullptr && owner->directory) {
        char compact[nameFieldLen + extFieldLen + 2];
        compactFName(compact, user->Name != nullptr ? user->Name : "", user->Extn != nullptr ? user->Extn : "");
        rows.first = formatted("#%3.3X Directory sector of %s", n, compact);
        return true;
    }
    // The current sector's links, in its owner's form.
    TSectInfo link{};
    DecodeLinks(io.SectorBuffer(), link);
    const unsigned usedBytes = link.UsedBytes;
    if (user != nullptr) {
        rows.first = formatted(" Sector no. : %3.3X    Used by file : %s.%s    Bytes used by file : %3.3d", n,
                               user->Name != nullptr ? user->Name : "", user->Extn != nullptr ? user->Extn : "",
                               usedBytes);
        rows.second = continuationRow(link.Next, sectors, rows.continues);
    } else if (usedBytes != 0) {
        rows.first = formatted(" Sector no. : %3.3X                                   Bytes used by file : %3.3d", n,
                               usedBytes);
        rows.second = continuationRow(link.Next, sectors, rows.continues);
    } else {
        rows.first = formatted(" Sector no. : %3.3X", n);
    }
    return true;
}

std::vector<TFinding> MydosVolume::Check() {
    return CheckMydosVolume(io);
}
