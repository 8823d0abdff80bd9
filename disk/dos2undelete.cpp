// Giving a deleted file of the DOS 2 family back (dos2undelete.h).
#include "disk/dos2undelete.h"

#include "disk/adoslayout.h"
#include "disk/atarinames.h"

#include <cstring>
#include <set>
#include <string>

namespace dos2 {

namespace {

constexpr std::size_t fieldsLen = static_cast<std::size_t>(nameFieldLen) + extFieldLen;

// The name fields of the entries in use in the directory of first, up to its end.
int namesInUse(TSectorIO& io, unsigned first, std::set<std::string>& names) {
    uchar b[maxBPS];
    for (unsigned i = 0; i < ados::dirSectorCount; ++i) {
        if (!io.PeekSect(static_cast<ushort>(first + i), b)) {
            return 0;
        }
        for (unsigned e = 0; e < ados::entriesPerDirSector; ++e) {
            const uchar* entry = b + e * ados::entryLen;
            const uchar flags = entry[ados::entFlagsOfs];
            if (flags == 0) {
                return 1;
            }
            if (!(flags & ados::flagDeleted)) {
                names.insert(std::string(reinterpret_cast<const char*>(entry + ados::entNameOfs), fieldsLen));
            }
        }
    }
    return 1;
}

// The name fields (11 bytes) that d comes back under; 0 when a directory
// sector cannot be read or no name is left.
int returnName(TSectorIO& io, unsigned first, const TDeletedFile& d, char* full, bool* renamed) {
    std::set<std::string> names;
    if (!namesInUse(io, first, names)) {
        return 0;
    }
    const char* own = reinterpret_cast<const char*>(d.entry.bytes.data() + ados::entNameOfs);
    return nameForReturn(own, [&](const char* f) { return names.count(std::string(f, fieldsLen)) != 0; }, full,
                         renamed)
               ? 1
               : 0;
}

// Where d's chain was cut, its last sector's link ends it. The sector buffer
// keeps what it held.
int endChain(TSectorIO& io, const TDeletedFile& d) {
    if (!d.cut || d.sectors.empty()) {
        return 1;
    }
    const unsigned bps = io.GetBPS();
    uchar kept[maxBPS];
    std::memcpy(kept, io.SectorBuffer(), bps);
    const auto last = static_cast<ushort>(d.sectors.back());
    int ok = io.ReadSect(last);
    if (ok) {
        TSectInfo link{};
        decodeLinks(io.SectorBuffer(), bps, d.form, link);
        encodeLinks(io.SectorBuffer(), bps, d.form, d.entry.slot, 0, link.UsedBytes);
        ok = io.WriteSect(last);
    }
    std::memcpy(io.SectorBuffer(), kept, bps);
    return ok;
}

}  // namespace

int giveBack(TSectorIO& io, unsigned first, const std::vector<TDeletedFile>& found, TFile& file, bool partial,
             const TReturnSteps& steps, TUndeleted& out) {
    const TDeletedFile* d = deletedFileAt(found, first, file.Num);
    out.why = whyNotBack(d, partial);
    if (!out.why.empty()) {
        return 0;
    }
    if (readLe16(d->entry.bytes.data() + ados::entStartOfs) != file.Start) {
        out.why = "the disk no longer holds the entry as listed";
        return 0;
    }
    char full[fieldsLen];
    if (!returnName(io, first, *d, full, &out.renamed)) {
        out.why = "its directory cannot be read, or has no name left for it";
        return 0;
    }
    for (unsigned s : d->sectors) {
        steps.markInUse(s);
    }
    const uchar flags = steps.flags(*d);
    uchar entry[ados::entryLen];
    std::memcpy(entry, d->entry.bytes.data(), ados::entryLen);
    entry[ados::entFlagsOfs] = flags;
    writeLe16(entry + ados::entCountOfs, static_cast<unsigned>(d->sectors.size()));
    std::memcpy(entry + ados::entNameOfs, full, fieldsLen);
    // The data first, then the VTOC, then the entry: a disk left between two
    // of them has the file deleted still, and sectors in use that no one holds.
    if (!endChain(io, *d) || !steps.writeVtoc() || !putEntry(io, first, static_cast<int>(d->entry.slot), entry)) {
        out.why = "a sector cannot be written";
        return 0;
    }
    tellReturned(file, *d, static_cast<char>(flags), static_cast<std::uint32_t>(d->sectors.size()), full, out);
    return 1;
}

}  // namespace dos2
