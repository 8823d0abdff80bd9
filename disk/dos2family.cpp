// The DOS 2 family's directories and chains (layouts in adoslayout.h).
#include "disk/dos2family.h"

#include "disk/adoslayout.h"
#include "disk/atarinames.h"
#include "disk/report.h"

#include <algorithm>
#include <cstring>

namespace dos2 {

namespace {

const char* const noDirText = "Unable to read ROOT directory for updating! Program aborted!\n";
const char* const noSlotText = "No directory entries free\n";

// Name and extension are compared as one run of bytes, so the extension field has to follow the
// name field directly in the entry.
constexpr std::size_t fullNameLen = nameFieldLen + extFieldLen;

// The offset is within the slot's own sector, not within the directory: slot 13 is entry 5 of its
// sector, at byte 80. sectorOfSlot gives the matching sector, 362 for a directory that starts at
// 361. Neither checks the slot; readEntry does.
unsigned entryOffset(int slot) {
    return (static_cast<unsigned>(slot) % ados::entriesPerDirSector) * ados::entryLen;
}

unsigned sectorOfSlot(unsigned first, int slot) {
    return first + static_cast<unsigned>(slot) / ados::entriesPerDirSector;
}

// The bound is tested on the full number, before the cast to 16 bits could wrap a sector such as
// 65537 round to 1.
bool readDirSector(TSectorIO& io, unsigned n) {
    return n <= io.GetMaxSector() && io.ReadSect(static_cast<ushort>(n));
}

// Returns 0 at the end of the directory (flags 0).
int listEntry(TListing& listing, const uchar* entry, int showDeleted) {
    const uchar flags = entry[ados::entFlagsOfs];
    if (flags == 0) {
        return 0;
    }
    if (!(flags & ados::flagDeleted) || showDeleted == 1) {
        TFile* f = newEntryFile(static_cast<char>(flags), entry + ados::entNameOfs, entry + ados::entExtOfs,
                                listing.fileCount, readLe16(entry + ados::entCountOfs),
                                static_cast<ushort>(readLe16(entry + ados::entStartOfs)));
        // A negative result means that the list did not take the entry, so it is still owned here
        // and has to be freed.
        if (listing.entries->insert(f) < 0) {
            delete f;
        }
    }
    // Counted for an entry left out too: with slot 2 deleted and hidden, the next file still gets
    // Num 3, the slot that changeEntry reads later.
    ++listing.fileCount;
    return 1;
}

}  // namespace

unsigned bootRecordEnd(TSectorIO& io) {
    // Read into a buffer of its own, so the sector buffer is not used. A boot sector that cannot
    // be read counts as the minimum.
    uchar boot[maxBPS];
    return io.PeekSect(1, boot) ? std::max<unsigned>(ados::bootSectorCount, boot[ados::bootCountOfs])
                                : ados::bootSectorCount;
}

void decodeLinks(const uchar* b, unsigned bps, LinkForm form, TSectInfo& info) {
    // The offsets count back from the sector's end, so the same code serves every sector size.
    const uchar c = b[bps - ados::linkControlBack];
    const uchar n = b[bps - ados::linkNextLowBack];
    if (form == LinkForm::fileNumbers) {
        info.FileNo = static_cast<ushort>(c >> ados::linkFileNoShift);
        // With a control byte of 0x16 and a low byte of 0x20, this form gives file number 5 and
        // next sector 544 (0x220); the long form reads the same bytes as sector 5664 (0x1620).
        info.Next = static_cast<ushort>((c & ados::linkNextHighMask) << 8 | n);
    } else {
        info.FileNo = 0;
        info.Next = static_cast<ushort>(c << 8 | n);
    }
    info.UsedBytes = b[bps - ados::linkUsedBack];
}

void encodeLinks(uchar* b, unsigned bps, LinkForm form, unsigned fileNo, unsigned next, unsigned used) {
    // The high part is not masked: in the form with file numbers next must stay below 1024, or its
    // upper bits would run into the file number.
    const unsigned high = next >> 8;
    b[bps - ados::linkControlBack] =
        static_cast<uchar>(form == LinkForm::fileNumbers ? fileNo << ados::linkFileNoShift | high : high);
    b[bps - ados::linkNextLowBack] = static_cast<uchar>(next & 0xFF);
    b[bps - ados::linkUsedBack] = static_cast<uchar>(used);
}

TEntryLimits entryLimits() {
    constexpr std::uint32_t maxSectorCount = 0xFFFF;
    // The first value is the highest slot number, 63, not the number of slots.
    return {ados::dirSlotCount - 1, maxSectorCount};
}

int listDirectory(TSectorIO& io, TListing& listing, unsigned firstSector, int showDeleted) {
    unsigned first = firstSector;
    if (firstSector == 0) {
        listing.setName("MAIN");
        first = ados::mainDirSector;
    }
    // Stored after 0 has been resolved to the main directory's real sector, because renaming and
    // locking pass listing.first on to changeEntry as a sector number.
    listing.first = static_cast<ushort>(first);
    for (unsigned i = 0; i < ados::dirSectorCount; ++i) {
        if (!readDirSector(io, first + i)) {
            return i == ados::dirSectorCount - 1 ? 1 : 0;
        }
        for (unsigned e = 0; e < ados::entriesPerDirSector; ++e) {
            if (!listEntry(listing, io.SectorBuffer() + e * ados::entryLen, showDeleted)) {
                return 1;
            }
        }
    }
    return 1;
}

TRootSigns rootSigns(TSectorIO& io, const std::function<void(const uchar* entry)>& each) {
    constexpr uchar flagNoDos2 = 0x08;  // a flag bit that no DOS of the family writes
    TRootSigns signs;
    const unsigned sectors = io.MediumSectors();
    uchar b[maxBPS];
    for (unsigned i = 0; i < ados::dirSectorCount; ++i) {
        // A sector that cannot be read ends the probe with the counts so far; the caller gets no
        // separate sign of it.
        if (!io.PeekSect(static_cast<ushort>(ados::mainDirSector + i), b)) {
            return signs;
        }
        for (unsigned e = 0; e < ados::entriesPerDirSector; ++e) {
            const uchar* entry = b + e * ados::entryLen;
            const uchar flags = entry[ados::entFlagsOfs];
            if (flags == 0) {
                return signs;
            }
            // Names may hold any character: ATASCII shows them all.
            const bool ok = !(flags & flagNoDos2) && readLe16(entry + ados::entStartOfs) <= sectors &&
                            readLe16(entry + ados::entCountOfs) <= sectors;
            ++(ok ? signs.plausible : signs.implausible);
            // each may be empty, as it is by default, and calling an empty std::function throws.
            if (ok && each) {
                each(entry);
            }
        }
    }
    return signs;
}

// One pass finds both answers: r remembers the first deleted slot, and a later match of the name
// replaces it. With slot 3 deleted, the name in slot 7 gives 7; without the name and with the end
// at slot 9, it gives 3.
int findSlot(TSectorIO& io, unsigned first, const char* full, bool* named) {
    int r = -1;
    *named = false;
    bool ended = false;
    for (unsigned i = 0; i < ados::dirSectorCount && !ended; ++i) {
        if (!readDirSector(io, first + i)) {
            putMessage(noDirText, mfError | mfCancelButton);
            return -1;
        }
        for (unsigned e = 0; e < ados::entriesPerDirSector && !ended; ++e) {
            const uchar* entry = io.SectorBuffer() + e * ados::entryLen;
            const int slot = static_cast<int>(i * ados::entriesPerDirSector + e);
            const uchar flags = entry[ados::entFlagsOfs];
            if (std::memcmp(entry + ados::entNameOfs, full, fullNameLen) == 0) {
                r = slot;
                *named = ended = true;
            } else if (flags == 0) {
                r = r < 0 ? slot : r;
                ended = true;
            } else if ((flags & ados::flagDeleted) && r < 0) {
                r = slot;
            }
        }
    }
    if (r < 0) {
        putMessage(noSlotText, mfError | mfCancelButton);
        return -1;
    }
    // The walk may have gone past the sector of the slot chosen: with slot 3 deleted and the end
    // at slot 20, the buffer holds the third sector, so the first is read again.
    const unsigned sector = sectorOfSlot(first, r);
    if (io.GetCurSector() != sector && !readDirSector(io, sector)) {
        putMessage(noDirText, mfError | mfCancelButton);
        return -1;
    }
    return r;
}

int readEntry(TSectorIO& io, unsigned first, int slot, uchar* entry) {
    // The range is tested first, since sectorOfSlot would turn a negative slot into a huge number.
    if (slot < 0 || slot >= static_cast<int>(ados::dirSlotCount) || !readDirSector(io, sectorOfSlot(first, slot))) {
        return 0;
    }
    std::memcpy(entry, io.SectorBuffer() + entryOffset(slot), ados::entryLen);
    return 1;
}

int putEntry(TSectorIO& io, unsigned first, int slot, const uchar* entry) {
    // The copy is not used: the call checks the slot and brings its sector into the buffer, where
    // the next step replaces just this entry.
    uchar scratch[ados::entryLen];
    if (!readEntry(io, first, slot, scratch)) {
        return 0;
    }
    std::memcpy(io.SectorBuffer() + entryOffset(slot), entry, ados::entryLen);
    return io.WriteSect(static_cast<ushort>(sectorOfSlot(first, slot)));
}

int changeEntry(TSectorIO& io, unsigned first, const TFile& f, const std::function<void(uchar* entry)>& change) {
    uchar entry[ados::entryLen];
    if (!readEntry(io, first, f.Num, entry)) {
        return 0;
    }
    const uchar flags = entry[ados::entFlagsOfs];
    // The first sector serves as the entry's identity, so a slot reused since the listing was made
    // is left alone.
    if (flags == 0 || (flags & ados::flagDeleted) || readLe16(entry + ados::entStartOfs) != f.Start) {
        return 0;
    }
    // change works on a copy; nothing reaches the disk until putEntry.
    change(entry);
    return putEntry(io, first, f.Num, entry);
}

void setEntryName(uchar* entry, const TAtariName& name) {
    const std::string n = name.nameField();
    const std::string e = name.extField();
    // Fixed lengths are copied, so both strings have to be padded to the full width of their
    // fields.
    std::memcpy(entry + ados::entNameOfs, n.data(), nameFieldLen);
    std::memcpy(entry + ados::entExtOfs, e.data(), extFieldLen);
}

int hasFreeSlot(TSectorIO& io, unsigned first) {
    for (unsigned i = 0; i < ados::dirSectorCount; ++i) {
        if (!readDirSector(io, first + i)) {
            return 0;
        }
        for (unsigned e = 0; e < ados::entriesPerDirSector; ++e) {
            const uchar flags = io.SectorBuffer()[e * ados::entryLen + ados::entFlagsOfs];
            if (flags == 0 || (flags & ados::flagDeleted)) {
                return 1;
            }
        }
    }
    return 0;
}

int writeChain(TSectorIO& io, const uchar* data, std::size_t size, const std::vector<ushort>& chain, LinkForm form,
               unsigned fileNo) {
    const unsigned bps = io.GetBPS();
    // With 128-byte sectors 125 bytes fit in each, so 300 bytes go out as 125, 125 and 50. The
    // chain has to be long enough for size: what does not fit is not written, and the result does
    // not show it.
    const std::size_t per = bps - ados::linkLen;
    uchar* b = io.SectorBuffer();
    uchar kept[maxBPS];
    std::memcpy(kept, b, bps);
    int ok = 1;
    for (std::size_t i = 0; i < chain.size() && ok; ++i) {
        // Held to size, so that sectors of the chain beyond the data come out empty instead of
        // making the subtraction below wrap.
        const std::size_t from = std::min(i * per, size);
        const std::size_t used = std::min(per, size - from);
        // Cleared each time, or a short last piece would be followed by bytes of the sector before
        // it.
        std::memset(b, 0, bps);
        if (used > 0) {
            std::memcpy(b, data + from, used);
        }
        // The last sector gets a next of 0, which is what ends the chain for readChain and
        // walkChain.
        encodeLinks(b, bps, form, fileNo, i + 1 < chain.size() ? chain[i + 1] : 0, static_cast<unsigned>(used));
        ok = io.WriteSect(chain[i]);
    }
    std::memcpy(b, kept, bps);
    return ok;
}

TFileRead readChain(TSectorIO& io, unsigned start, LinkForm form, unsigned fileCount, TByteSink& out,
                    const std::function<void(std::uint32_t)>& progress) {
    const unsigned bps = io.GetBPS();
    const unsigned dataArea = bps - ados::linkLen;
    const unsigned last = io.GetMaxSector();
    // Indexed by sector number, hence one more than the last sector.
    std::vector<bool> seen(static_cast<std::size_t>(last) + 1, false);
    TFileRead r{0, TReadEnd::done};
    unsigned sector = start;
    do {
        // Without this check a chain that links back into itself would be read for ever.
        if (sector <= last && seen[sector]) {
            r.end = TReadEnd::readFailed;
            return r;
        }
        if (!io.ReadSect(static_cast<ushort>(sector))) {
            r.end = TReadEnd::readFailed;
            return r;
        }
        seen[sector] = true;
        ++r.count;
        if (progress) {
            progress(r.count);
        }
        TSectInfo link{};
        decodeLinks(io.SectorBuffer(), bps, form, link);
        // Held to the data area, so that link bytes are never given out as data: a used byte of
        // 200 in a 128-byte sector gives 125. A sector with too high a file number gives nothing,
        // but the chain goes on through it.
        const unsigned used = std::min<unsigned>(link.FileNo > fileCount ? 0 : link.UsedBytes, dataArea);
        if (!out.write(io.SectorBuffer(), used)) {
            r.end = TReadEnd::writeFailed;
            return r;
        }
        sector = link.Next;
    } while (sector != 0 && sector <= last);
    return r;
}

int walkChain(TSectorIO& io, unsigned start, LinkForm form, int fileNo, const std::function<bool(unsigned)>& enter,
              const std::function<void(unsigned)>& visit) {
    const unsigned last = io.GetMaxSector();
    const unsigned bps = io.GetBPS();
    std::vector<bool> met(static_cast<std::size_t>(last) + 1, false);
    // enter is asked before the read, so a sector it refuses is not even read. Unlike in
    // readChain, a sector met again ends the walk as a success.
    for (unsigned s = start; s != 0 && s <= last && !met[s] && enter(s);) {
        if (!io.ReadSect(static_cast<ushort>(s))) {
            return 0;
        }
        TSectInfo link{};
        decodeLinks(io.SectorBuffer(), bps, form, link);
        if (form == LinkForm::fileNumbers) {
            if (fileNo < 0) {
                // The first sector's number is taken over once and then binds the rest of the
                // chain.
                fileNo = link.FileNo;
            }
            // Tested before visit, so a sector of another file is not handed to the caller, who
            // may be freeing what it is given.
            if (link.FileNo != fileNo) {
                break;
            }
        }
        met[s] = true;
        visit(s);
        s = link.Next;
    }
    return 1;
}

}  // namespace dos2
