// The manifest of files and directories taken off a disk (kvdisk get
// --manifest), which kvdisk mkimage --manifest reads back so that a disk taken
// apart and put together again keeps its names, order, locks and dates.
//
// It is text, one entry a line, its six fields apart by tabs:
//
//   KIND  ATARI-NAME  PC-PATH  LENGTH  LOCK  DATE
//
// KIND is "file" or "dir" ("volume" for the line of the volume's own name,
// which gives only ATARI-NAME, empty for a volume of no name); ATARI-NAME the entry's name as the disk has it
// (NAME.EXT), each byte but printable ASCII, '\', '.' and '/' as \xHH; PC-PATH the PC file or directory, relative to the directory the
// tree went into, with '/' between directories; LENGTH the file's bytes ("-"
// for a directory); LOCK "locked" or "-"; DATE "1987-12-24 18:30:05" (or the
// date alone), the entry's six bytes of date and time as "bytes 16 1 118 19 13
// 21" where they are no such date (zeros among them), or "-" where the volume
// keeps no dates (Atari DOS 2.x, MyDOS). The entries of a
// directory follow one another in the order of the disk's listing, each
// directory's own entries after its line. A line that begins with '#' and an
// empty line say nothing; the first line names the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/filecoll.h"
#include "disk/pctree.h"

struct TManifestEntry {
    bool dir = false;
    std::string atariName;
    std::string pcPath;
    std::uint64_t length = 0;
    TEntryStamp stamp;
};

// The entry's name as a manifest has it, and the Atari name that such a text
// gives (false for none).
std::string atariNameText(const TFile& f);
bool atariNameFromText(const std::string& text, TAtariName& out);

// The date and time of an entry as ISO 8601 text ("1987-12-24", "18:30:05"), ""
// for none (zeros, a month 13, an hour 24): the two-digit year 00-79 is
// 2000-2079, 80-99 1980-1999.
std::string entryDateText(const uchar* date);
std::string entryTimeText(const uchar* time, bool dated);

// The entries of a manifest being written: each with the slots of the
// directories above it and its own, which put them in the disk's order.
class TManifestWriter {
public:
    // Whether the entries added from now on keep their dates: the volume has them.
    void keepDates(bool on) { dates = on; }
    // The volume's own name (empty: it has none), where it keeps one.
    void keepVolume(const std::string& name) {
        volume = name;
        named = true;
    }
    // The entry of f (its lock and, where dates are kept, its date) at pcPath;
    // a second entry of the same pcPath is left out.
    void add(const TFile& f, bool dir, const std::string& pcPath, std::uint64_t length, std::vector<unsigned> slots);
    // The whole text, entries in the disk's order.
    std::string text() const;
    std::size_t size() const { return entries.size(); }

private:
    struct Keyed {
        std::vector<unsigned> slots;
        TManifestEntry entry;
    };
    std::vector<Keyed> entries;
    bool dates = false;
    std::string volume;
    bool named = false;
};

// The entries of a manifest's text, in its order, and the volume's name where
// it has a line of it (*named true; the name may be empty); false with why
// (naming the line) when a line is not one of a manifest.
bool parseManifest(const std::string& text, std::vector<TManifestEntry>& out, std::string& volume, bool* named,
                   std::string& why);
