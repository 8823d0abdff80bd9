// What the DOS 2 family's file systems (Atari DOS 2.0 and 2.5, MyDOS) share:
// directories of 64 entries of 16 bytes in 8 consecutive sectors, and files as
// chains of data sectors whose last three bytes link to the next (layouts in
// adoslayout.h). The volumes differ in their VTOCs and in which link form a
// file has; these helpers take the form from them. Every walk is bounded by the
// disk's sectors.
#pragma once

#include "disk/pcfiles.h"
#include "disk/volume.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace dos2 {

// The last sector that the boot record counts as its own (its byte 1), 3 at
// least: no file is given a sector up to it.
unsigned bootRecordEnd(TSectorIO& io);

// The two forms of the link bytes (BPS - 3, BPS - 2, BPS - 1).
enum class LinkForm {
    fileNumbers,  // file number << 2 | next bits 9-8; next bits 7-0; bytes used
    long16,       // next bits 15-8; next bits 7-0; bytes used (no file number)
};

void decodeLinks(const uchar* sector, unsigned bps, LinkForm form, TSectInfo& info);
void encodeLinks(uchar* sector, unsigned bps, LinkForm form, unsigned fileNo, unsigned next, unsigned used);

// --- directories: first is the first of the directory's 8 sectors

// 64 slots; a length is the 16-bit count of the file's sectors.
TEntryLimits entryLimits();

// Lists the directory of first (0: the main one, 361-368, named "MAIN"; the
// caller names the others) into listing, with deleted entries when showDeleted
// is 1: every slot up to the first never-used one counts in fileCount, listed
// or not, so that an entry's Num is its slot. 0 when one of the first seven
// sectors cannot be read; an eighth that cannot be read ends the directory.
int listDirectory(TSectorIO& io, TListing& listing, unsigned first, int showDeleted);

// The entries of the main directory up to its end, for a probe (read aside):
// those whose flags a DOS of the family writes and whose first sector and
// count lie on the disk, and the others. each is given every plausible entry.
struct TRootSigns {
    unsigned plausible = 0;
    unsigned implausible = 0;
};
TRootSigns rootSigns(TSectorIO& io, const std::function<void(const uchar* entry)>& each = nullptr);

// The slot for a new file of the full name (11 bytes, padded): the one that
// carries the name, else the first deleted one before the directory's end,
// else its end. *named is true for the first. The slot's sector is left in the
// buffer. -1, once told, when a directory sector cannot be read or no slot is
// free.
int findSlot(TSectorIO& io, unsigned first, const char* full, bool* named);
// The 16 bytes of the slot's entry; its sector is left in the buffer.
int readEntry(TSectorIO& io, unsigned first, int slot, uchar* entry);
// Writes the 16 bytes of entry into the slot: its sector is read first, so that
// the other entries stay as the disk has them.
int putEntry(TSectorIO& io, unsigned first, int slot, const uchar* entry);
// 1 when the directory has a never-used or a deleted slot.
int hasFreeSlot(TSectorIO& io, unsigned first);
// The entry of the listed file f in the directory of first, changed by change
// and written back. 0 when a sector cannot be read or written, and when the
// slot holds another entry than the listing's (deleted, or of another first
// sector): the listing is not the disk's.
int changeEntry(TSectorIO& io, unsigned first, const TFile& f, const std::function<void(uchar* entry)>& change);
// The entry's name and extension fields made those of name.
void setEntryName(uchar* entry, const TAtariName& name);

// --- chains

// Writes size bytes as the chain's sectors, BPS - 3 bytes each with its link;
// fileNo goes into the links of the form that carries one. The sector buffer
// keeps what it held.
int writeChain(TSectorIO& io, const uchar* data, std::size_t size, const std::vector<ushort>& chain, LinkForm form,
               unsigned fileNo);

// Reads the file's chain from start and gives out each sector's data bytes, as
// many as its link declares but never more than the data area, and none where
// the link's file number is above fileCount (a sector of no file of the
// listing). The chain ends at a next link of 0 or past the last sector; a
// sector met a second time is a failed read.
TFileRead readChain(TSectorIO& io, unsigned start, LinkForm form, unsigned fileCount, TByteSink& out,
                    const std::function<void(std::uint32_t)>& progress);

// Follows the chain from start as a delete does: enters a sector only when
// enter(s) says so, reads it, and where the form carries file numbers goes on
// only while the sector's is fileNo (the first sector's when fileNo < 0); then
// visit(s). Ends at a next link of 0, a sector met before or past the last
// sector. 0 when a sector could not be read.
int walkChain(TSectorIO& io, unsigned start, LinkForm form, int fileNo, const std::function<bool(unsigned)>& enter,
              const std::function<void(unsigned)>& visit);

}  // namespace dos2
