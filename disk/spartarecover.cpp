// SpartaDOS: what its deleted entries still have of their files.
#include "disk/spartavolume.h"

#include "disk/atarinames.h"
#include "disk/fscheck.h"
#include "disk/recovery.h"
#include "disk/spartalayout.h"
#include "disk/spartamap.h"
#include "disk/spartatables.h"

#include <cstring>
#include <set>
#include <string>

std::vector<TDeletedFile> SpartaVolume::deletedFiles(TSectorCensus& census) {
    CheckSpartaVolume(io, &census);
    return findDeletedMaps(io, census);
}

void SpartaVolume::AssessDeleted() {
    TSectorCensus census;
    tellRecovery(*listing.entries, listing.first, deletedFiles(census));
}

namespace {

constexpr std::size_t fieldsLen = static_cast<std::size_t>(nameFieldLen) + extFieldLen;

}  // namespace

std::set<std::string> SpartaVolume::namesInUse(const std::vector<uchar>& dir) {
    std::set<std::string> names;
    for (std::size_t o = sparta::headerLen; o + sparta::entryLen <= dir.size(); o += sparta::entryLen) {
        const uchar* e = dir.data() + o;
        if (e[sparta::entStatusOfs] & sparta::stInUse) {
            names.insert(std::string(reinterpret_cast<const char*>(e + sparta::entNameOfs), fieldsLen));
        }
    }
    return names;
}

// A file partly back ends at what is left of it: its last map lists no sector
// past those, and links to no map after it. Its maps and data sectors are
// marked in use, then its entry is written in use with the length it has.
int SpartaVolume::Undelete(TFile& file, bool partial, TUndeleted& out) {
    if (!(static_cast<uchar>(file.State) & fsDeleted)) {
        out.why = "it is not deleted";
        return 0;
    }
    TSectorCensus census;
    const std::vector<TDeletedFile> found = deletedFiles(census);
    const TDeletedFile* d = deletedFileAt(found, listing.first, file.Num);
    out.why = whyNotBack(d, partial);
    if (!out.why.empty()) {
        return 0;
    }
    const std::uint32_t ofs = (std::uint32_t{file.Num} + 1) * sparta::entryLen;
    Operation op(*this);
    if (!op.Ready()) {
        out.why = op.Why().empty() ? "the bitmap cannot be read" : op.Why();
        return op.Done(0);
    }
    std::vector<uchar> dir;
    MapCursor cur = spartaWriteCursor(listing.first, sparta.dl);
    // The tables are ready, so every sector that the directory's maps list was
    // read: a directory that ends early is one whose header gives a length past
    // those sectors (as some writers leave it), read as far as they go.
    readDirectory(listing.first, sparta.dl, &dir);
    if (ofs + sparta::entryLen > sparta.dl || dir.size() < ofs + sparta::entryLen) {
        out.why = "its directory cannot be read";
        return op.Done(0);
    }
    uchar entry[sparta::entryLen];
    std::memcpy(entry, dir.data() + ofs, sparta::entryLen);
    if (!(entry[sparta::entStatusOfs] & sparta::stDeleted) || (entry[sparta::entStatusOfs] & sparta::stInUse) ||
        readLe16(entry + sparta::entMapOfs) != file.Start) {
        out.why = "the disk no longer holds the entry as listed";
        return op.Done(0);
    }
    const std::set<std::string> names = namesInUse(dir);
    char full[fieldsLen];
    if (!nameForReturn(reinterpret_cast<const char*>(entry + sparta::entNameOfs),
                       [&](const char* f) { return names.count(std::string(f, fieldsLen)) != 0; }, full,
                       &out.renamed)) {
        out.why = "its directory has no name left for it";
        return op.Done(0);
    }
    const unsigned perMap = sparta::entriesPerMap(bps);
    const std::size_t kept = d->sectors.size();
    if (d->recovery.state == TRecoveryState::partial && !d->maps.empty()) {
        const auto last = static_cast<ushort>(d->maps.back());
        const std::size_t inLast = kept - (d->maps.size() - 1) * perMap;
        if (!spartaRead(last)) {
            out.why = "a sector cannot be read";
            return op.Done(0);
        }
        uchar* b = io.SectorBuffer();
        for (std::size_t e = inLast; e < perMap; ++e) {
            writeLe16(b + 2 * (sparta::mapFirstEntryWord + e), 0);
        }
        writeLe16(b + 2 * sparta::mapNextWord, 0);
        if (!spartaWrite(last)) {
            out.why = "a sector cannot be written";
            return op.Done(0);
        }
    }
    std::vector<ushort> taken(d->maps.begin(), d->maps.end());
    taken.insert(taken.end(), d->sectors.begin(), d->sectors.end());
    spartaTakeSectors(taken);
    entry[sparta::entStatusOfs] =
        static_cast<uchar>((entry[sparta::entStatusOfs] & ~(sparta::stDeleted)) | sparta::stInUse);
    writeLe24(entry + sparta::entLengthOfs, d->recovery.length);
    std::memcpy(entry + sparta::entNameOfs, full, fieldsLen);
    if (!spartaWriteChunk(cur, sparta.dl, ofs, sparta::entryLen, entry) || !op.Done(1)) {
        out.why = "a sector cannot be written";
        return 0;
    }
    tellReturned(file, *d, fileState(entry[sparta::entStatusOfs]), d->recovery.length, full, out);
    return 1;
}
