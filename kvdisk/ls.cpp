// kvdisk ls: the directory as Korvan's directory window lists it, with -l each
// binary load file's segments and vectors under its row, or as JSON records with
// every field, the file's size in bytes, its CRC-32 and its load.
#include <cstdio>
#include <string>

#include "disk/recovery.h"
#include "kvdisk/checksum.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/extract.h"
#include "kvdisk/json.h"
#include "kvdisk/manifest.h"
#include "kvdisk/loadinfo.h"
#include "kvdisk/messages.h"
#include "kvdisk/text.h"
#include "views/rowtext.h"

namespace {

// Where the lines under a row end, the terminal's usual width, and how many
// there are at most: a file of hundreds of segments keeps the listing a listing.
constexpr std::size_t lineWidth = 80;
constexpr std::size_t loadLinesMost = 3;

// The entry's date and time as ISO 8601, or "" on a volume whose entries
// carry none (Atari DOS 2.x) and for a date or time that is none.
std::string isoDate(const TAtariDisk& disk, const uchar* b) {
    return disk.Volume().Has(vfDates) ? entryDateText(b) : "";
}

std::string isoTime(const TAtariDisk& disk, const uchar* b, bool dated) {
    return disk.Volume().Has(vfDates) ? entryTimeText(b, dated) : "";
}

// The bytes of entry f's file, read whole and quietly: false for an entry that
// holds no file (not in use, deleted, a directory, a title line) and for a file
// that cannot be read whole.
bool wholeFile(TAtariDisk& disk, const std::string& image, const TDirPlace& place, const TFile& f, std::string& bytes) {
    const auto state = static_cast<unsigned char>(f.State);
    bool whole = false;
    return disk.Volume().IsInUse(f) && !(state & (fsDeleted | fsSubDir)) && !disk.Volume().IsTitle(f) &&
           readAtariFile(disk, image, f, entryPath(place, f), bytes, &whole, true) && whole;
}

void printJsonEntry(TAtariDisk& disk, const std::string& image, const TDirPlace& place, const TFile& f) {
    const auto state = static_cast<unsigned char>(f.State);
    const bool bytesLong = disk.Volume().Has(vfByteLengths);
    // A title line that a disk menu wrote is named so; it holds no file.
    const bool title = disk.Volume().IsTitle(f);
    const std::string path = entryPath(place, f);
    TJsonRecord r(jsonKeys());
    r.str("image", image).str("path", path).str("dir", place.path).num("slot", f.Num);
    r.str("name", fieldText(f.Name)).str("ext", fieldText(f.Extn)).num("state", state);
    // In use as the DOS sees it: a DOS 2.5 file above sector 719 (0x03) too.
    const bool inUse = disk.Volume().IsInUse(f);
    r.boolean("in_use", inUse).boolean("deleted", state & fsDeleted).boolean("locked", state & fsLocked);
    r.boolean("subdir", state & fsSubDir).num("start", f.Start).num("length", f.Length);
    r.str("length_unit", bytesLong ? "bytes" : "sectors");
    const std::string date = isoDate(disk, f.Date);
    const std::string time = isoTime(disk, f.Time, !date.empty());
    if (!date.empty()) r.str("date", date);
    if (!time.empty()) r.str("time", time);
    std::string bytes;
    if (wholeFile(disk, image, place, f, bytes)) {
        r.num("size", bytes.size()).str("crc32", crcText(crc32Of(bytes)));
        TLoadInfo load;
        if (loadInfoOf(bytes, load)) r.raw("load", loadJson(load));
    }
    r.boolean("title", title);
    if ((state & fsDeleted) && f.Recovery.state != TRecoveryState::unknown) r.raw("recovery", recoveryJson(f.Recovery));
    r.print();
}

// The lines under the row of a binary load file, indented to the name column.
void printLoad(const TLoadInfo& load, std::size_t indent) {
    for (const std::string& line : loadLines(load, lineWidth - indent, loadLinesMost)) {
        std::printf("%*s%s\n", static_cast<int>(indent), "", line.c_str());
    }
}

// The rows as the directory window shows them, one column in from its header:
// up to the length's divider, or whole with the dates and times; with withLoad
// each binary load file's load under its row.
void printListing(TAtariDisk& disk, const std::string& image, const TDirPlace& place, bool withDates, bool withLoad) {
    const TDirColumns columns = dirColumnsFor(disk.Volume().EntryLimits(), disk.ListsDeleted());
    // The row's own first column, the mark, the number, its divider and the state.
    const std::size_t nameColumn = static_cast<std::size_t>(columns.number) + 4;
    std::string header = dirHeaderText(columns);
    if (!withDates) header.resize(dirHeaderShortLen(columns));
    std::printf("%s\n", screenText(header).c_str());
    TDirColl* listing = disk.GetDir();
    for (ccIndex i = 0; i < listing->getCount(); ++i) {
        std::string row = dirRowText(*listing->at(i), columns);
        if (!withDates && row.size() > dirRowShortLen(columns)) row.resize(dirRowShortLen(columns));
        std::printf(" %s\n", screenText(row).c_str());
        std::string bytes;
        TLoadInfo load;
        if (withLoad && wholeFile(disk, image, place, *listing->at(i), bytes) && loadInfoOf(bytes, load)) {
            printLoad(load, nameColumn);
        }
    }
    std::printf("  %u FREE SECTORS\n", static_cast<unsigned>(disk.GetFree()));
}

int runLs(const TArgs& args) {
    const std::string& image = args.operands[0];
    auto disk = openImage(image);
    if (disk == nullptr) return exitFailed;
    TDirPlace place;
    const int showDeleted = args.has("all") ? 1 : 0;
    if (!enterDirectory(*disk, image, args.operands.size() > 1 ? args.operands[1] : "", showDeleted, place)) {
        return exitFailed;
    }
    // A disk without a file system that Korvan reads says what it is instead.
    const std::string found = disk->Volume().Found();
    if (args.has("json")) {
        if (!found.empty()) note("%s: %s", image.c_str(), found.c_str());
        TDirColl* listing = disk->GetDir();
        for (ccIndex i = 0; i < listing->getCount(); ++i) printJsonEntry(*disk, image, place, *listing->at(i));
    } else if (!found.empty()) {
        std::printf("%s\n", found.c_str());
    } else {
        printListing(*disk, image, place, args.has("long") && disk->Volume().Has(vfDates), args.has("long"));
    }
    return exitOk;
}

}  // namespace

const TCommand& lsCommand() {
    static const TCommand c{"ls",
                            "IMAGE [DIR] [-a] [-l] [--json]",
                            "the directory as Korvan's directory window lists it",
                            "  DIR         a directory on the disk, as a path: UTILS/TOOLS\n"
                            "  -a, --all   with the deleted entries and what each still has of its file:\n"
                            "              whole, the sectors still its own (12 left), or lost\n"
                            "  -l, --long  with the dates and times (SpartaDOS; Atari DOS 2.x keeps none),\n"
                            "              and under each binary load file its segments, INIT and RUN\n"
                            "              addresses\n"
                            "  --json      one JSON record per entry, one a line, with every field, the\n"
                            "              file's size in bytes, its CRC-32 and its load\n",
                            {{'a', "all", false}, {'l', "long", false}, optJson},
                            1,
                            2,
                            {TWordKind::pcFile, TWordKind::diskDir},
                            {"image", "path", "dir", "slot", "name", "ext", "state", "in_use", "deleted", "locked",
                             "subdir", "start", "length", "length_unit", "size", "crc32", "load", "date", "time",
                             "title", "recovery", "error"},
                            runLs};
    return c;
}
