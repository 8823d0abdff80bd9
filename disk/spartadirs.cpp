// SpartaDOS's directory commands (layouts in spartalayout.h): making a
// subdirectory, renaming an entry, with a subdirectory's own header, and its
// protect bit. Each checks the entry's slot against the listing first.
#include "disk/spartavolume.h"

#include "disk/spartalayout.h"
#include "disk/spartamap.h"
#include "disk/spartatables.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

void setNameFields(uchar* at, const TAtariName& name) {
    const std::string n = name.nameField();
    const std::string e = name.extField();
    std::memcpy(at, n.data(), nameFieldLen);
    std::memcpy(at + (sparta::entExtOfs - sparta::entNameOfs), e.data(), extFieldLen);
}

}  // namespace

// The 23 bytes of the listed file's entry; 0 when they cannot be read or the
// slot holds another entry than the listing's.
int SpartaVolume::listedEntry(const TFile& file, uchar* entry) {
    const std::uint32_t ofs = (std::uint32_t{file.Num} + 1) * sparta::entryLen;
    if (ofs + sparta::entryLen > sparta.dl ||
        !ReadFileChunk(listing.first, sparta.dl, ofs, sparta::entryLen, entry)) {
        return 0;
    }
    const uchar status = entry[sparta::entStatusOfs];
    return (status & sparta::stInUse) && !(status & sparta::stDeleted) &&
           readLe16(entry + sparta::entMapOfs) == file.Start;
}

int SpartaVolume::putListedEntry(const TFile& file, const uchar* entry) {
    const std::uint32_t ofs = (std::uint32_t{file.Num} + 1) * sparta::entryLen;
    return WriteFileChunk(listing.first, sparta.dl, ofs, sparta::entryLen, entry);
}

// The header of the directory whose first map is map, changed in place; 0 when
// it cannot be read or gives a length shorter than itself.
int SpartaVolume::changeDirHeader(ushort map, const std::function<void(uchar* header)>& change) {
    uchar header[sparta::headerLen];
    if (!ReadFileChunk(map, sparta::headerLen, 0, sparta::headerLen, header)) {
        return 0;
    }
    const std::uint32_t length = readLe24(header + sparta::hdrLengthOfs);
    if (length < sparta::headerLen) {
        return 0;
    }
    change(header);
    return WriteFileChunk(map, length, 0, sparta::headerLen, header);
}

// A subdirectory keeps its name in its header too, which SpartaDOS shows as
// the directory's own.
int SpartaVolume::Rename(TFile& file, const TAtariName& name) {
    uchar entry[sparta::entryLen];
    if (!listedEntry(file, entry)) {
        return 0;
    }
    setNameFields(entry + sparta::entNameOfs, name);
    if (!putListedEntry(file, entry)) {
        return 0;
    }
    return !(entry[sparta::entStatusOfs] & sparta::stSubDir) ||
           changeDirHeader(file.Start, [&](uchar* header) { setNameFields(header + sparta::hdrNameOfs, name); });
}

int SpartaVolume::SetLocked(TFile& file, bool locked) {
    uchar entry[sparta::entryLen];
    if (!listedEntry(file, entry)) {
        return 0;
    }
    uchar& status = entry[sparta::entStatusOfs];
    status = static_cast<uchar>(locked ? status | sparta::stLocked : status & ~sparta::stLocked);
    if (!putListedEntry(file, entry)) {
        return 0;
    }
    const auto state = static_cast<uchar>(file.State);
    file.State = static_cast<signed char>(locked ? state | fsLocked : state & ~fsLocked);
    return 1;
}

// A subdirectory's header keeps the entry's date and time too, as MakeDir
// wrote them.
int SpartaVolume::SetDate(TFile& file, const uchar* date, const uchar* time) {
    uchar entry[sparta::entryLen];
    if (!listedEntry(file, entry)) {
        return 0;
    }
    std::memcpy(entry + sparta::entDateOfs, date, 3);
    std::memcpy(entry + sparta::entTimeOfs, time, 3);
    if (!putListedEntry(file, entry)) {
        return 0;
    }
    std::memcpy(file.Date, date, 3);
    std::memcpy(file.Time, time, 3);
    return !(entry[sparta::entStatusOfs] & sparta::stSubDir) || changeDirHeader(file.Start, [&](uchar* header) {
               std::memcpy(header + sparta::entDateOfs, date, 3);
               std::memcpy(header + sparta::entTimeOfs, time, 3);
           });
}

// The name in the boot sector, padded with spaces.
int SpartaVolume::SetLabel(const std::string& name) {
    if (name.size() > sparta::bootVolNameLen || !io.ReadSect(1)) {
        return 0;
    }
    uchar* b = io.SectorBuffer();
    std::memset(b + sparta::bootVolNameOfs, ' ', sparta::bootVolNameLen);
    std::memcpy(b + sparta::bootVolNameOfs, name.data(), name.size());
    if (!io.WriteSect(1)) {
        return 0;
    }
    std::memcpy(sparta.vol_name, b + sparta::bootVolNameOfs, sizeof sparta.vol_name);
    return 1;
}

// The delete of a subdirectory, which refuses one that lists a file.
int SpartaVolume::RemoveDir(TFile& dir) {
    return (static_cast<uchar>(dir.State) & fsSubDir) != 0 ? Delete(dir) : 0;
}

// The new directory is a file of its header alone, which names the listed
// directory as its parent and takes the entry's status, name and time, as
// SpartaDOS X makes one; the entry gives the header's length. The directory
// is written whole before the entry that makes it reachable.
int SpartaVolume::MakeDir(const char* name) {
    Operation op(*this);
    if (!op.Ready()) {
        return op.Done(0);
    }
    MapCursor dir = spartaWriteCursor(listing.first, sparta.dl);
    uchar parent[sparta::headerLen];
    if (sparta.dl < sparta::headerLen || !readChunk(dir, 0, sparta::headerLen, parent) ||
        readLe24(parent + sparta::hdrLengthOfs) != sparta.dl) {
        return op.Done(0);
    }
    const std::uint32_t slot = spartaTakeSlot(dir);
    if (slot == 0) {
        return op.Done(0);
    }
    uchar entry[sparta::entryLen] = {};
    entry[sparta::entStatusOfs] = sparta::stInUse | sparta::stSubDir;
    NormalizeFn(name, reinterpret_cast<char*>(entry + sparta::entNameOfs),
                reinterpret_cast<char*>(entry + sparta::entExtOfs));
    writeLe24(entry + sparta::entLengthOfs, sparta::headerLen);
    UpdateTime(entry);
    const ushort map = AllocSector(0);
    if (map == 0) {
        return op.Done(0);
    }
    std::memset(io.SectorBuffer(), 0, bps);
    if (!spartaWrite(map)) {
        return op.Done(0);
    }
    uchar header[sparta::headerLen];
    std::memcpy(header, entry, sparta::headerLen);
    writeLe16(header + sparta::hdrParentOfs, listing.first);
    MapCursor made = spartaWriteCursor(map, 0);
    if (!spartaWriteChunk(made, 0, 0, sparta::headerLen, header)) {
        return op.Done(0);
    }
    writeLe16(entry + sparta::entMapOfs, map);
    if (!spartaWriteChunk(dir, sparta.dl, slot, sparta::entryLen, entry)) {
        return op.Done(0);
    }
    sparta.firstfree = 0;
    return op.Done(1);
}

namespace {

// Sectors of a file of length bytes: its data sectors and its maps, one at least.
std::uint64_t chainSectors(std::uint64_t length, unsigned bps) {
    const std::uint64_t data = (length + bps - 1) / bps;
    const std::uint64_t perMap = sparta::entriesPerMap(bps);
    return data + std::max<std::uint64_t>(1, (data + perMap - 1) / perMap);
}

// The sectors of the tree's directories and files; why not, when one of them
// is more than SpartaDOS holds.
std::uint64_t treeSectors(const TPcTree& tree, unsigned bps, std::string& why) {
    const std::uint64_t entries = tree.files.size() + tree.dirs.size();
    const std::uint64_t length = (entries + 1) * sparta::entryLen;
    if (length > sparta::maxDirLength && why.empty()) {
        why = "The directory " + tree.path + " has " + std::to_string(entries) +
              " entries: a SpartaDOS directory holds " + std::to_string(sparta::maxDirLength / sparta::entryLen - 1) +
              ".";
    }
    std::uint64_t need = chainSectors(length, bps);
    for (const TPcTree::File& f : tree.files) {
        if (f.size > sparta::maxFileLength && why.empty()) {
            why = "The file " + f.path + " has " + std::to_string(f.size) + " bytes: a SpartaDOS file holds " +
                  std::to_string(sparta::maxFileLength) + ".";
        }
        need += chainSectors(f.size, bps);
    }
    for (const TPcTree& d : tree.dirs) need += treeSectors(d, bps, why);
    return need;
}

}  // namespace

// The listed directory takes one more entry, in a slot it has free or at its
// end, where it may need a data sector and a map more.
TVolume::TTreeRoom SpartaVolume::TreeRoom(const TPcTree& tree) {
    TTreeRoom room;
    room.need = treeSectors(tree, bps, room.why);
    if (sparta.firstfree == 0) {
        const std::uint32_t dl = sparta.dl;
        if (dl + sparta::entryLen > sparta::maxDirLength && room.why.empty()) {
            room.why = "The directory listed holds no more entries.";
        }
        room.need += chainSectors(dl + sparta::entryLen, bps) - chainSectors(dl, bps);
    }
    room.have = Allocatable();
    room.fits = room.why.empty() && room.need <= room.have ? 1 : 0;
    return room;
}
