/*
 * Keeps its own account of a disk (files with their bytes, directory slots, free sectors) and
 * foretells from it what copying files in and deleting do, down to the messages. FromDisk must
 * come first: it picks one of three readers by the kind of DOS and fills dirs_ from the raw
 * sectors and the disk's listing, the root at index 0. CopyIn and Delete then work on that account
 * alone, through addAdos, addSparta and forget. Two counts move together: free_ starts as the
 * figure the disk states, available_ as the sectors its bitmap really offers, and only the second
 * decides whether a file fits.
 */
#include "tests/model/diskmodel.h"

#include "disk/adoslayout.h"
#include "disk/adosvtoc.h"
#include "disk/atarinames.h"
#include "disk/bytes.h"
#include "disk/mydoslayout.h"
#include "disk/spartalayout.h"

#include <algorithm>

namespace model {

namespace {

// Given for both kinds of directory: a DOS 2.x one with its 64 slots in use and a SpartaDOS one at
// its greatest length.
const char* const noSlot = "No directory entries free\n";

// The question after a file that was not copied, naming it.
std::string goOn(const PcFile& pc) {
    // Comes after the message that says why, for each file left out.
    return "Cannot copy file. Continue ?\n" + pc.pcName;
}

// A file that does not fit is refused whole, with the figures.
std::string needs(const PcFile& pc, unsigned need, unsigned have) {
    // Each number takes its own singular: "needs 1 sector, 0 are free", "needs 2 sectors, 1 is
    // free".
    return pc.pcName + " needs " + std::to_string(need) + (need == 1 ? " sector, " : " sectors, ") +
           std::to_string(have) + (have == 1 ? " is free" : " are free");
}

// A SpartaDOS file longer than an entry's 24 bits of length, where the sectors
// would hold it: said so, not the room.
bool tooLong(char dosType, const PcFile& pc) {
    return dosType == 'S' && pc.bytes.size() > sparta::maxFileLength;
}

std::string refusal(char dosType, const PcFile& pc, unsigned need, unsigned have) {
    // Where the file is too long and also does not fit, the figures are given: the length is named
    // only when room is not the obstacle.
    if (tooLong(dosType, pc) && need <= have) {
        return pc.pcName + " is longer than a file of this disk can be (" + std::to_string(sparta::maxFileLength) +
               " bytes)";
    }
    return needs(pc, need, have);
}

// Low byte first: the bytes 34 12 (hex) give 0x1234.
unsigned le16(const uchar* p) {
    return p[0] | p[1] << 8;
}

// Rounds up: 300 bytes in sectors of 125 take 3. Zero gives 0, so callers that need at least one
// sector see to it themselves.
std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) {
    return (a + b - 1) / b;
}

// "F03.DAT" as the 11 bytes of a DOS 2.x entry's name and extension.
std::string fullForm(const std::string& compact) {
    std::size_t dot = compact.find('.');
    std::string name = compact.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : compact.substr(dot + 1);
    // Pads with blanks, and would also cut a longer part. A name without a dot gets an extension
    // of three blanks, so the result has 11 characters either way and can be compared with a
    // slot's raw bytes.
    name.resize(nameFieldLen, ' ');
    ext.resize(extFieldLen, ' ');
    return name + ext;
}

// The sectors of a SpartaDOS file or directory, read from the medium along its
// chain of maps: the maps and every data sector they name.
unsigned spartaChainSectors(const TMemoryDevice& dev, unsigned map, unsigned maxSect) {
    const unsigned bps = dev.BytesPerSector();
    std::vector<bool> seen(maxSect + 1u, false);
    unsigned count = 0;
    // Ends at link 0, at a link outside the volume or at a map already met, so a chain that runs
    // in a circle ends too.
    while (map != 0 && map <= maxSect && !seen[map]) {
        seen[map] = true;
        ++count;
        const uchar* m = dev.Sector(static_cast<ushort>(map));
        for (unsigned e = 0; e < sparta::entriesPerMap(bps); ++e) {
            unsigned s = le16(m + 2 * (sparta::mapFirstEntryWord + e));
            // An entry of 0 is a hole in the file and has no sector to count. A file of 1000 bytes
            // in sectors of 256 gives 4 data sectors and 1 map, so 5.
            count += s != 0 && s <= maxSect ? 1 : 0;
        }
        map = le16(m + 2 * sparta::mapNextWord);
    }
    return count;
}

// The 64 slots of the DOS 2.x directory whose sectors begin at first.
std::vector<AdosSlot> adosSlotsOf(const TMemoryDevice& dev, unsigned first) {
    std::vector<AdosSlot> slots;
    for (unsigned slot = 0; slot < ados::dirSlotCount; ++slot) {
        // With eight entries to a sector, slot 13 is entry 5 of the second directory sector.
        // Deleted and never used slots are kept as well, since adosFindSlot chooses among them.
        const uchar* sector = dev.Sector(static_cast<ushort>(first + slot / ados::entriesPerDirSector));
        const uchar* e = sector + slot % ados::entriesPerDirSector * ados::entryLen;
        slots.push_back(AdosSlot{e[ados::entFlagsOfs], std::string(e + ados::entNameOfs, e + ados::entNameOfs + 11)});
    }
    return slots;
}

// What the volume's reader gives of a listed file.
class BytesSink final : public TByteSink {
public:
    explicit BytesSink(Bytes& b) : out(b) {}
    // Returning true asks the reader to go on, so the whole file ends up in the caller's vector.
    bool write(const uchar* bytes, std::size_t n) override {
        out.insert(out.end(), bytes, bytes + n);
        return true;
    }

private:
    Bytes& out;
};

// A listed subdirectory of directory parent.
ModelDir subdirOf(const TFile& f, int parent) {
    ModelDir sub;
    sub.parent = parent;
    sub.name = CompactName(f);
    sub.slotInParent = f.Num;
    sub.map = f.Start;
    return sub;
}

// A listed file: its slot, its entry's length and its bytes as read back.
bool fileOf(TAtariDisk& d, const TFile& f, ModelFile* mf, std::string* why) {
    // Leaves the two freed counts to the caller, because how a file's sectors are found differs
    // between the file systems.
    mf->slot = f.Num;
    mf->entryLength = f.Length;
    if (!ReadBack(d, f, &mf->bytes)) {
        *why = CompactName(f) + " cannot be read";
        return false;
    }
    return true;
}

}  // namespace

// Reads a listed file through the disk's own code, replacing what out held. On false, out may hold
// a part of the file.
bool ReadBack(TAtariDisk& d, const TFile& f, Bytes* out) {
    out->clear();
    if (d.GetDosType() == 'S') {
        out->resize(f.Length);
        // The entry's length is exact in bytes, so one chunk reads it all. An empty file counts as
        // read without asking the disk.
        return f.Length == 0 || d.Sparta_ReadFileChunk(f.Start, f.Length, 0, f.Length, out->data()) != 0;
    }
    if (d.Volume().Has(vfSubdirs)) {
        // MyDOS: each file's links in its own form, as copy-out reads them.
        BytesSink sink(*out);
        // Any other end than done means that the file was not read whole.
        return d.Volume().ReadFile(f, sink, nullptr).end == TReadEnd::done;
    }
    if (!d.ReadSect(f.Start)) {
        return false;
    }
    // The guard allows one step for each sector of the disk and one more. A chain that is still
    // going then runs in a circle, and the file counts as unreadable.
    for (unsigned guard = 0; guard <= d.GetMaxSector(); ++guard) {
        // The count comes from the sector itself and is held to the sector's size, so that the
        // copy stays inside the buffer.
        const unsigned used = std::min<unsigned>(d.GetSectInfoRec().UsedBytes, d.GetBPS());
        out->insert(out->end(), d.GetSectCont(), d.GetSectCont() + used);
        if (d.GetNextFileSect() == 0) {
            return true;
        }
        if (!d.TraceFile()) {
            return false;
        }
    }
    return false;
}

std::string CompactName(const TFile& f) {
    // Eight characters, the dot, three of extension and the closing zero make 13. A missing name
    // or extension is passed on as blank.
    char name[13];
    compactFName(name, f.Name != nullptr ? f.Name : "", f.Extn != nullptr ? f.Extn : "   ");
    return name;
}

// ---- Starting from a disk ----------------------------------------------------------

bool DiskModel::FromDisk(TAtariDisk& d, const TMemoryDevice& dev, DiskModel* out, std::string* why) {
    *out = DiskModel();
    out->dosType_ = d.GetDosType();
    out->bps_ = d.GetBPS();
    out->maxSect_ = d.GetMaxSector();
    // Type 'A' covers the DOS 2.x disks and MyDOS; having subdirectories is what tells them apart
    // here.
    out->mydos_ = out->dosType_ == 'A' && d.Volume().Has(vfSubdirs);
    bool ok = out->dosType_ == 'S' ? spartaFromDisk(d, dev, out, why)
              : out->mydos_        ? mydosFromDisk(d, dev, out, why)
                                   : adosFromDisk(d, dev, out, why);
    // The readers may leave a subdirectory listed, so the root is listed again, after a failure
    // too. On false, out holds a model only partly filled.
    d.ReadDir(0, 0);
    return ok;
}

bool DiskModel::adosFromDisk(TAtariDisk& d, const TMemoryDevice& dev, DiskModel* m, std::string* why) {
    // Raw directory sectors are read below, so the last of them must lie on the disk.
    if (m->maxSect_ < ados::mainDirSector + ados::dirSectorCount - 1) {
        *why = "the disk is too small for a DOS 2.x directory";
        return false;
    }
    // The VTOC as ReadVTOC loads it: sector 360 and those below it.
    const unsigned span = ados::vtocSpan(dev.Sector(ados::vtocSector)[ados::vtocLengthOfs]);
    const unsigned len = std::min(span * m->bps_, ados::vtocTableLen);
    Bytes table;
    for (unsigned i = 0; i < span && table.size() < len; ++i) {
        // The table grows downwards on the disk: its first part is sector 360, the next 359. The
        // last sector may go past len, and the resize below cuts it.
        const uchar* s = dev.Sector(static_cast<ushort>(ados::vtocSector - i));
        table.insert(table.end(), s, s + m->bps_);
    }
    table.resize(len);
    // DOS 2.5 enhanced density: sectors 721-1023 (and 720 where the total is
    // 1011) in the second VTOC, whose count adds to the free count.
    const uchar* vtoc2 = m->maxSect_ >= ados::vtoc2Sector ? dev.Sector(ados::vtoc2Sector) : nullptr;
    // On a disk that ends before the second VTOC the pointer is null, and isDos25 is not asked.
    const bool dos25 = vtoc2 != nullptr && ados::isDos25(table.data(), vtoc2, m->maxSect_, m->bps_);
    const bool with720 = dos25 && ados::dos25Counts720(table.data());
    const bool small = m->maxSect_ <= ados::smallDiskLimit;
    const unsigned end = ados::lastManagedSector(table.data(), span, m->maxSect_, m->bps_, dos25);
    auto inHighArea = [&](unsigned s) { return dos25 && ados::inVtoc2High(s); };
    // Whether a sector can be given to a file at all, whatever its bit says: within the managed
    // range, within reach of a small disk's link, not a system sector, and covered by a bitmap.
    auto allocatable = [&](unsigned s) {
        if (s < 1 || s > end || (small && s > ados::smallLinkMax) || ados::isSystemSector(s, span, dos25)) {
            return false;
        }
        // On DOS 2.5 the sectors from 720 up belong to the second VTOC, and 720 itself counts only
        // where the total takes it in.
        if (dos25 && s >= ados::vtoc2HighFirst) return inHighArea(s) && (with720 || s != ados::vtoc2HighFirst);
        // Sector 720 has its bit in byte 90 of the bitmap; a sector whose byte lies past the
        // table's end cannot be handed out.
        return ados::vtocBitmapOfs + s / 8 < len;
    };
    auto free = [&](unsigned s) {
        // The second bitmap starts at vtoc2FirstSector and not at 0, so the same sector has
        // another bit position in each table.
        return inHighArea(s) ? ados::bitmapBit(vtoc2, ados::vtoc2FirstSector, s)
                       : ados::bitmapBit(table.data() + ados::vtocBitmapOfs, 0, s);
    };
    for (unsigned s = 1; s <= m->maxSect_; ++s) {
        if (allocatable(s) && free(s)) {
            ++m->available_;
        }
    }
    // Taken as stated and not compared with available_: the two may differ on a disk, and each is
    // carried on from its own start.
    m->free_ = le16(table.data() + ados::vtocFreeOfs) + (dos25 ? le16(vtoc2 + ados::vtoc2FreeOfs) : 0);

    ModelDir main;
    main.adosSlots = adosSlotsOf(dev, ados::mainDirSector);
    d.ReadDir(0, 0);
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
        const TFile& f = *d.GetDir()->at(i);
        // The account of such a disk has plain files only, so an entry of another kind makes the
        // whole reading fail with its name.
        if (static_cast<uchar>(f.State) & (fsDeleted | fsSubDir)) {
            *why = "entry " + CompactName(f) + " is not a file";
            return false;
        }
        ModelFile mf;
        mf.slot = f.Num;
        mf.entryLength = f.Length;
        if (!ReadBack(d, f, &mf.bytes)) {
            *why = CompactName(f) + " cannot be read";
            return false;
        }
        std::vector<bool> seen(m->maxSect_ + 1u, false);
        // The step to the next sector is the link read at the end of the body. Link 0, a link off
        // the disk or a sector already seen ends the walk.
        for (unsigned s = f.Start; s != 0 && s <= m->maxSect_ && !seen[s];) {
            seen[s] = true;
            // Sectors that could not be allocated anyway do not come back when the file is
            // deleted, so they are left out of both counts.
            mf.freedCount += allocatable(s) ? 1 : 0;
            mf.freedAvailable += allocatable(s) ? 1 : 0;
            const uchar* b = dev.Sector(static_cast<ushort>(s));
            const unsigned high = b[m->bps_ - ados::linkControlBack];
            // On a small disk the upper six bits of the first link byte are the file number. The
            // bytes 0D 20 (hex) mean file 3 and next sector 0x120, which is 288. On a larger disk
            // the whole byte belongs to the sector number.
            s = (small ? (high & ados::linkNextHighMask) : high) << 8 | b[m->bps_ - ados::linkNextLowBack];
        }
        main.files[CompactName(f)] = mf;
    }
    m->dirs_.push_back(main);
    return true;
}

bool DiskModel::spartaFromDisk(TAtariDisk& d, const TMemoryDevice& dev, DiskModel* m, std::string* why) {
    const uchar* boot = dev.Sector(1);
    const unsigned first = le16(boot + sparta::bootFirstBitMapOfs);
    const unsigned maps = sparta::bitmapSectors(boot[sparta::bootBitMapsOfs]);
    // Checked before the first bitmap sector is read, since its place comes from the boot sector.
    if (first == 0 || first + maps - 1 > m->maxSect_) {
        *why = "the bitmap lies outside the volume";
        return false;
    }
    // The volume's last sector is never handed out.
    const unsigned last = std::min(m->maxSect_ - 1, sparta::bitmapBits(boot[sparta::bootBitMapsOfs], m->bps_) - 1);
    for (unsigned s = 1; s <= last; ++s) {
        const uchar* bits = dev.Sector(static_cast<ushort>(first + sparta::bitmapSectorIndex(s, m->bps_)));
        // A set bit is a free sector.
        if (bits[sparta::bitmapByteOfs(s, m->bps_)] & sparta::bitmapMask(s)) {
            ++m->available_;
        }
    }
    m->free_ = le16(boot + sparta::bootFreeOfs);
    ModelDir main;
    main.map = static_cast<ushort>(le16(boot + sparta::bootMainMapOfs));
    m->dirs_.push_back(main);
    // Listing a directory appends its subdirectories to dirs_, so the size is asked anew on each
    // round and the loop runs by index. It ends when no directory adds another.
    for (std::size_t i = 0; i < m->dirs_.size(); ++i) {
        if (!m->spartaListDir(d, dev, static_cast<int>(i), why)) {
            return false;
        }
    }
    return true;
}

// Fills in directory index from its listing and adds its subdirectories to dirs_.
bool DiskModel::spartaListDir(TAtariDisk& d, const TMemoryDevice& dev, int index, std::string* why) {
    d.ReadDir(0, index == 0 ? 0 : dirs_[index].map);
    // The length is that of the directory just listed, so it is taken right after ReadDir, before
    // anything else is read.
    const std::uint32_t length = d.GetSparta().dl;
    // The length includes the header, which is as long as an entry: with 23 bytes each, a length
    // of 69 is two slots.
    if (length < sparta::headerLen || (length - sparta::headerLen) % sparta::entryLen != 0) {
        *why = "a directory's length is no whole number of slots";
        return false;
    }
    std::vector<bool> used((length - sparta::headerLen) / sparta::entryLen, false);
    // Subdirectories are gathered apart and added to dirs_ once the listing is done.
    std::vector<ModelDir> found;
    std::map<std::string, ModelFile> files;
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
        const TFile& f = *d.GetDir()->at(i);
        const uchar state = static_cast<uchar>(f.State);
        // The slot number indexes used, so one past the directory's length must be refused here.
        if (f.Num >= used.size() || (state & fsDeleted)) {
            *why = "entry " + CompactName(f) + " is not where the listing says";
            return false;
        }
        used[f.Num] = true;
        if (state & fsSubDir) {
            found.push_back(subdirOf(f, index));
            continue;
        }
        ModelFile mf;
        if (!fileOf(d, f, &mf, why)) {
            return false;
        }
        mf.freedCount = mf.freedAvailable = spartaChainSectors(dev, f.Start, maxSect_);
        files[CompactName(f)] = mf;
    }
    ModelDir& dir = dirs_[index];
    dir.length = length;
    dir.slotUsed = used;
    dir.files = files;
    dir.sectors = spartaChainSectors(dev, dir.map, maxSect_);
    for (ModelDir& sub : found) {
        // push_back may move dirs_ and leave the reference dir dangling, so the directory is
        // reached by its index. The size before the push is the index the new one gets.
        dirs_[index].subdirs[sub.name] = static_cast<int>(dirs_.size());
        dirs_.push_back(sub);
    }
    return true;
}

// MyDOS: the VTOC of V sectors from 360 down, the sectors that no file may be
// given (boot, VTOC, every directory), and each directory from the root down.
bool DiskModel::mydosFromDisk(TAtariDisk& d, const TMemoryDevice& dev, DiskModel* m, std::string* why) {
    const unsigned bps = m->bps_;
    const unsigned v = mydos::vtocSectorsOf(dev.Sector(mydos::vtocFirst)[mydos::codeOfs], m->maxSect_, bps);
    std::vector<uchar> vtoc;
    for (unsigned i = 0; i < v; ++i) {
        const uchar* s = dev.Sector(static_cast<ushort>(mydos::vtocFirst - i));
        vtoc.insert(vtoc.end(), s, s + bps);
    }
    const unsigned stated = le16(vtoc.data() + mydos::usableOfs) + mydos::fixedSystemSectors + v;
    // The last sector with a bit in the bitmap. One VTOC sector of 128 bytes with the bitmap from
    // byte 10 gives 118 * 8 - 1 = 943.
    const unsigned described = (static_cast<unsigned>(vtoc.size()) - mydos::bitmapOfs) * 8 - 1;
    // The smallest of the three is taken as the end, as a sector must be on the disk, in the
    // bitmap and in the stated total. A stated total that does not reach past the main directory
    // is ignored.
    m->maxSect_ = std::min({m->maxSect_, described, stated > ados::mainDirSector + 7 ? stated : m->maxSect_});
    std::vector<bool> system(m->maxSect_ + 1u, false);
    // Byte 1 of the first sector is the count of boot sectors, and it can only raise the usual
    // number. Sector 0, which does not exist, is marked as well.
    const unsigned boot = std::max<unsigned>(ados::bootSectorCount, dev.Sector(1)[1]);
    for (unsigned s = 0; s <= std::min(boot, m->maxSect_); ++s) system[s] = true;
    // One run from the lowest VTOC sector through the eight of the main directory.
    for (unsigned s = mydos::vtocLast(v); s < ados::mainDirSector + ados::dirSectorCount; ++s) system[s] = true;
    ModelDir root;
    root.adosSlots = adosSlotsOf(dev, ados::mainDirSector);
    m->dirs_.push_back(root);
    for (std::size_t i = 0; i < m->dirs_.size(); ++i) {
        if (!m->mydosListDir(d, dev, static_cast<int>(i), system, vtoc, why)) {
            return false;
        }
    }
    // Counted only now, because listing the directories has marked the sectors of each
    // subdirectory in system.
    for (unsigned s = 1; s <= m->maxSect_; ++s) {
        // The highest bit is the lowest sector: sector 361 is in byte 45 of the bitmap, bit 6.
        if (!system[s] && (vtoc[mydos::bitmapOfs + s / 8] >> (7 - s % 8) & 1)) ++m->available_;
    }
    m->free_ = le16(vtoc.data() + mydos::freeOfs);
    return true;
}

// Fills in directory index from its listing and the disk's slots, and adds its
// subdirectories to dirs_ (their sectors to system).
bool DiskModel::mydosListDir(TAtariDisk& d, const TMemoryDevice& dev, int index, std::vector<bool>& system,
                             const std::vector<uchar>& vtoc, std::string* why) {
    const unsigned first = index == 0 ? ados::mainDirSector : dirs_[index].map;
    dirs_[index].adosSlots = adosSlotsOf(dev, first);
    d.ReadDir(0, index == 0 ? 0 : first);
    std::vector<ModelDir> found;
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
        const TFile& f = *d.GetDir()->at(i);
        const uchar state = static_cast<uchar>(f.State);
        if (state & mydos::flagSubDir) {
            found.push_back(subdirOf(f, index));
            found.back().sectors = ados::dirSectorCount;
            // Held to the size of system, for a directory whose start lies near or past the end of
            // the volume.
            for (unsigned s = f.Start; s < f.Start + ados::dirSectorCount && s < system.size(); ++s) system[s] = true;
            continue;
        }
        ModelFile mf;
        if (!fileOf(d, f, &mf, why)) {
            return false;
        }
        // The form of the links is a matter of each file here, told by its own flag, and not of
        // the disk's size as on DOS 2.x.
        const bool long16 = (state & mydos::flagLongLinks) != 0;
        std::vector<bool> seen(maxSect_ + 1u, false);
        for (unsigned s = f.Start; s != 0 && s <= maxSect_ && !seen[s];) {
            seen[s] = true;
            // Only sectors marked as used add to the free ones when the file goes. One whose bit
            // is set already was counted before, and would be counted twice.
            mf.freedCount += !(vtoc[mydos::bitmapOfs + s / 8] >> (7 - s % 8) & 1) ? 1 : 0;
            const uchar* b = dev.Sector(static_cast<ushort>(s));
            const unsigned high = b[bps_ - ados::linkControlBack];
            s = (long16 ? high : high & ados::linkNextHighMask) << 8 | b[bps_ - ados::linkNextLowBack];
        }
        mf.freedAvailable = mf.freedCount;
        dirs_[index].files[CompactName(f)] = mf;
    }
    for (ModelDir& sub : found) {
        dirs_[index].subdirs[sub.name] = static_cast<int>(dirs_.size());
        dirs_.push_back(sub);
    }
    return true;
}

// ---- Sizes ---------------------------------------------------------------------------

unsigned DiskModel::spartaCost(std::uint64_t bytes) const {
    const std::uint64_t data = ceilDiv(bytes, bps_);
    const std::uint64_t maps = std::max<std::uint64_t>(1, ceilDiv(data, sparta::entriesPerMap(bps_)));
    return static_cast<unsigned>(data + maps);
}

unsigned DiskModel::fileSectors(std::uint64_t n) const {
    if (dosType_ == 'S') {
        return spartaCost(n);
    }
    // An empty file takes one sector here too. At 125 data bytes a sector, 300 bytes take 3.
    return static_cast<unsigned>(std::max<std::uint64_t>(1, ceilDiv(n, bytesPerSector())));
}

bool DiskModel::fitsInstead(const ModelFile& old, std::uint64_t bytes) const {
    // The old file goes before the new one is stored, so its sectors count as room: with 10
    // available and 5 from the old file, one of 15 fits.
    return fileSectors(bytes) <= available_ + old.freedAvailable;
}

// The listing's free slot: the last one it met.
std::uint32_t DiskModel::spartaFirstFree(const ModelDir& dir) const {
    // An offset into the directory, with 0 for none, which is where the header lies and so cannot
    // be a slot. With slots 0 and 3 free the result is slot 3, at 4 * 23 = 92.
    std::uint32_t ofs = 0;
    for (std::size_t i = 0; i < dir.slotUsed.size(); ++i) {
        if (!dir.slotUsed[i]) {
            ofs = static_cast<std::uint32_t>((i + 1) * sparta::entryLen);
        }
    }
    return ofs;
}

// ---- Commands ------------------------------------------------------------------------

Expectation DiskModel::CopyIn(int dirIndex, std::vector<PcFile> pcs) {
    // Files go in by PC name, whatever order the caller gave. The order decides who gets the last
    // sectors and slots.
    std::sort(pcs.begin(), pcs.end(), [](const PcFile& a, const PcFile& b) { return a.pcName < b.pcName; });
    Expectation e;
    ModelDir& dir = dirs_[dirIndex];
    // Looked up once for the whole command. addSparta sets it to 0 when it stores a file, so the
    // next one goes to the directory's end even if other slots are free, unless an overwritten
    // file gives up its own.
    std::uint32_t firstFree = dosType_ == 'S' ? spartaFirstFree(dir) : 0;
    for (const PcFile& pc : pcs) {
        auto old = dir.files.find(pc.atariName);
        if (old != dir.files.end()) {
            e.messages.push_back("File " + pc.pcName + " already exists on the disk. Do you want to overwrite it ?");
            // Decided while the old file is still in the account, so a refusal leaves it as it
            // was. The question above is taken as answered with yes.
            if (!fitsInstead(old->second, pc.bytes.size()) || tooLong(dosType_, pc)) {
                e.messages.push_back(refusal(dosType_, pc, fileSectors(pc.bytes.size()),
                                             available_ + old->second.freedAvailable));
                e.messages.push_back(goOn(pc));
                e.result = 0;
                continue;
            }
            // Saved first, because forget erases the entry that old points to.
            const unsigned slot = old->second.slot;
            forget(dir, pc.atariName);
            if (firstFree == 0) {
                // A slot already known is kept. Otherwise the old file's is taken: slot 2 begins
                // at 3 * 23 = 69.
                firstFree = (slot + 1) * sparta::entryLen;
            }
        }
        AddResult r = dosType_ == 'S' ? addSparta(dir, pc, &firstFree) : addAdos(dir, pc);
        e.messages.insert(e.messages.end(), r.messages.begin(), r.messages.end());
        if (!r.whole) {
            e.messages.push_back(goOn(pc));
            // One file left out makes the result 0, but the files after it are still tried.
            e.result = 0;
        }
    }
    return e;
}

// Gives 1 when the entry went, and 0 for a name that is not there or a directory that is not
// empty. In both of those cases the account is unchanged.
int DiskModel::Delete(int dirIndex, const std::string& name) {
    ModelDir& dir = dirs_[dirIndex];
    if (dir.files.count(name) != 0) {
        forget(dir, name);
        return 1;
    }
    auto sub = dir.subdirs.find(name);
    if (sub == dir.subdirs.end()) {
        return 0;
    }
    ModelDir& s = dirs_[sub->second];
    if (mydos_) {
        // An empty MyDOS directory goes as a file of its 8 sectors.
        if (!s.files.empty() || !s.subdirs.empty()) {
            return 0;
        }
        dir.adosSlots[s.slotInParent].flags = ados::flagDeleted;
    } else if (std::find(s.slotUsed.begin(), s.slotUsed.end(), true) != s.slotUsed.end()) {
        return 0;
    } else {
        dir.slotUsed[s.slotInParent] = false;
    }
    free_ += s.sectors;
    available_ += s.sectors;
    // The directory stays in dirs_ marked as dead. Erasing it would shift the ones behind it, and
    // the indexes in subdirs would point to the wrong directories.
    s.alive = false;
    dir.subdirs.erase(sub);
    return 1;
}

void DiskModel::forget(ModelDir& dir, const std::string& name) {
    // The name must be there, or at throws. The reference points into files, so the erase comes
    // last, after the slot and counts are used.
    const ModelFile& f = dir.files.at(name);
    if (dosType_ == 'S') {
        dir.slotUsed[f.slot] = false;
    } else {
        // Only the flags change. The slot keeps its name, which adosFindSlot can still match.
        dir.adosSlots[f.slot].flags = ados::flagDeleted;
    }
    free_ += f.freedCount;
    available_ += f.freedAvailable;
    dir.files.erase(name);
}

// The slot that a new file of this name takes: the first that carries the
// name, else the first deleted one before the first never used, else that one.
int DiskModel::adosFindSlot(const ModelDir& dir, const std::string& full) const {
    int r = -1;
    for (std::size_t i = 0; i < dir.adosSlots.size(); ++i) {
        const AdosSlot& s = dir.adosSlots[i];
        // The name is compared before the flags, so a deleted slot that carries it is taken too,
        // even if another deleted one stands before it.
        if (s.full == full) {
            return static_cast<int>(i);
        }
        // Flags of 0 mark the first slot never used, and the search ends there. With slot 1
        // deleted and slot 3 never used the answer is 1. If neither kind turns up in the 64, it is
        // -1.
        if (s.flags == 0) {
            return r < 0 ? static_cast<int>(i) : r;
        }
        if ((s.flags & ados::flagDeleted) && r < 0) {
            r = static_cast<int>(i);
        }
    }
    return r;
}

// A file that the free sectors cannot hold whole is not stored at all.
DiskModel::AddResult DiskModel::addAdos(ModelDir& dir, const PcFile& pc) {
    AddResult r;
    const std::string full = fullForm(pc.atariName);
    const int slot = adosFindSlot(dir, full);
    // The slot is checked before the room, so a full directory on a full disk gives the message
    // about entries.
    if (slot < 0) {
        r.messages.push_back(noSlot);
        return r;
    }
    const unsigned want = fileSectors(pc.bytes.size());
    if (want > available_) {
        r.messages.push_back(needs(pc, want, available_));
        return r;
    }
    dir.adosSlots[static_cast<unsigned>(slot)] = AdosSlot{0x42, full};
    ModelFile f;
    f.bytes = pc.bytes;
    f.slot = static_cast<unsigned>(slot);
    // In sectors, as a DOS 2.x entry states it; addSparta puts the length in bytes in the same
    // field.
    f.entryLength = want;
    f.freedCount = f.freedAvailable = want;
    available_ -= want;
    free_ -= want;
    dir.files[pc.atariName] = f;
    r.stored = true;
    r.whole = true;
    return r;
}

// The slot (the free one the command knows of, else a new one at the
// directory's end, which may take sectors), the file's maps and its data
// sectors: all of them, or nothing when they do not fit.
DiskModel::AddResult DiskModel::addSparta(ModelDir& dir, const PcFile& pc, std::uint32_t* firstFree) {
    AddResult r;
    const std::uint32_t ofs = *firstFree;
    bool append = true;
    unsigned slot = static_cast<unsigned>(dir.slotUsed.size());
    // The known slot is used only if it begins at a whole entry, lies inside the directory and is
    // free. Offset 69 is slot 2; offset 0 fails the first test and leads to an append.
    if (ofs >= sparta::headerLen && (ofs - sparta::headerLen) % sparta::entryLen == 0 &&
        ofs + sparta::entryLen <= dir.length && !dir.slotUsed[ofs / sparta::entryLen - 1]) {
        append = false;
        slot = ofs / sparta::entryLen - 1;
    }
    unsigned grow = 0;
    if (append) {
        if (dir.length + sparta::entryLen > sparta::maxDirLength) {
            r.messages.push_back(noSlot);
            return r;
        }
        // Most appends cost nothing. In sectors of 256, growing from 253 to 276 bytes needs a
        // second data sector: 3 - 2 = 1.
        grow = spartaCost(dir.length + sparta::entryLen) - spartaCost(dir.length);
    }
    const unsigned need = grow + spartaCost(pc.bytes.size());
    // Checked before anything is changed, with the directory's growth included, so a refused file
    // leaves no slot behind.
    if (need > available_ || tooLong(dosType_, pc)) {
        r.messages.push_back(refusal(dosType_, pc, need, available_));
        return r;
    }
    available_ -= need;
    free_ -= need;
    if (append) {
        dir.length += sparta::entryLen;
        dir.sectors += grow;
        dir.slotUsed.push_back(true);
    } else {
        dir.slotUsed[slot] = true;
    }
    ModelFile f;
    f.bytes = pc.bytes;
    f.slot = slot;
    f.entryLength = static_cast<std::uint32_t>(f.bytes.size());
    // The growth belongs to the directory and is in its own sectors, so deleting the file does not
    // give it back.
    f.freedCount = f.freedAvailable = need - grow;
    dir.files[pc.atariName] = f;
    *firstFree = 0;
    r.stored = true;
    r.whole = true;
    return r;
}

}  // namespace model
