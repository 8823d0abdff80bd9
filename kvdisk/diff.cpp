// kvdisk diff: two images compared file by file (names, sizes, contents) or, with
// --sectors, sector by sector. Status 0 when they are the same, 1 when they
// differ or one cannot be read.
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kvdisk/checksum.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/extract.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/session.h"

namespace {

// How deep directories may nest: a bound for a damaged disk whose directories
// lead round.
constexpr unsigned maxDepth = 32;

// One entry of a tree. For a directory only dir is set: readable stays false and bytes empty, so
// print gives it neither size nor checksum.
struct TItem {
    bool dir = false;
    bool readable = false;
    std::string bytes;
};

using TTree = std::map<std::string, TItem>;

// Every file and directory of the disk by its path, subdirectories walked.
void collect(TAtariDisk& disk, const std::string& image, const std::string& path, unsigned depth,
             std::set<unsigned>& walked, TTree& tree) {
    TDirPlace place;
    // The main directory is depth 0, so directories down to depth 32 are listed and one at 33 is
    // passed over. enterDirectory walks from the main directory each time, hence the full path and
    // not just the last name.
    if (depth > maxDepth || !enterDirectory(disk, image, path, 0, place)) return;
    std::vector<std::pair<std::string, unsigned>> subdirs;
    TDirColl* listing = disk.GetDir();
    // Reading a file changes no listing; the entries are copied before a
    // subdirectory is entered.
    for (ccIndex i = 0; i < listing->getCount(); ++i) {
        const TFile& f = *listing->at(i);
        if (f.State & fsDeleted) continue;
        const std::string shown = entryPath(place, f);
        // The first entry in directory order is kept, and later ones of the same path are neither
        // read nor compared.
        if (tree.count(shown) != 0) continue;  // a second entry of the same name
        TItem& item = tree[shown];
        item.dir = (f.State & fsSubDir) != 0;
        if (item.dir) {
            subdirs.emplace_back(shown, f.Start);
            continue;
        }
        bool whole = false;
        // A file counts as readable only when the read succeeds and yields the whole file; what a
        // partial read leaves in bytes is not used for comparing.
        item.readable = readAtariFile(disk, image, f, shown, item.bytes, &whole, true) && whole;
    }
    for (const auto& [sub, start] : subdirs) {
        // insert reports false for a start already in the set, so a directory reached again, by a
        // loop or through a second entry, is listed in the tree but not walked again. Without this
        // a loop would be followed down to maxDepth.
        if (walked.insert(start).second) collect(disk, image, sub, depth + 1, walked, tree);
    }
}

struct TReport {
    std::string image;
    std::string other;
    bool json;
};

// a and b are the entry in the first and in the second image, null where the path is missing. text
// is the whole plain line; the record is built from the other arguments.
void print(const TReport& rep, const std::string& path, const char* change, const TItem* a, const TItem* b,
           const std::string& text) {
    if (!rep.json) {
        std::printf("%s\n", text.c_str());
        return;
    }
    TJsonRecord r(jsonKeys());
    r.str("image", rep.image).str("other", rep.other).str("path", path).str("change", change);
    // Size and checksum are left out for a side that is missing, a directory or not readable
    // whole, so their absence in a record does not mean an empty file, which has size 0.
    if (a != nullptr && a->readable) r.num("size", a->bytes.size()).str("crc32", crcText(crc32Of(a->bytes)));
    if (b != nullptr && b->readable) {
        r.num("other_size", b->bytes.size()).str("other_crc32", crcText(crc32Of(b->bytes)));
    }
    r.print();
}

// The differences of two trees; whether there was one.
bool compareTrees(const TReport& rep, const TTree& a, const TTree& b) {
    bool differ = false;
    // The union of the paths of both trees, so a path in both is visited once and the output is in
    // sorted order. A directory that only one image has is reported, and so is each entry below
    // it, since those are paths of their own.
    std::set<std::string> paths;
    for (const auto& e : a) paths.insert(e.first);
    for (const auto& e : b) paths.insert(e.first);
    for (const std::string& p : paths) {
        auto ia = a.find(p), ib = b.find(p);
        const TItem* x = ia == a.end() ? nullptr : &ia->second;
        const TItem* y = ib == b.end() ? nullptr : &ib->second;
        // The order of the tests matters: both pointers must be known to be non-null before the
        // kinds are compared, and both files readable before their sizes and contents mean
        // anything.
        if (y == nullptr) {
            print(rep, p, "only-in-image", x, nullptr, "only in " + rep.image + ": " + p);
        } else if (x == nullptr) {
            print(rep, p, "only-in-other", nullptr, y, "only in " + rep.other + ": " + p);
        } else if (x->dir != y->dir) {
            print(rep, p, "kind", x, y, p + ": a directory in one image, a file in the other");
        } else if (x->dir) {
            // Two directories of the same path count as equal in themselves. This continue, like
            // the one at the end, skips the line that sets differ.
            continue;
        } else if (!x->readable || !y->readable) {
            // When neither copy can be read whole, the first image is the one named.
            print(rep, p, "unreadable", x, y, p + ": cannot be read whole in " + (!x->readable ? rep.image : rep.other));
        } else if (x->bytes.size() != y->bytes.size()) {
            print(rep, p, "size", x, y,
                  p + ": sizes differ (" + std::to_string(x->bytes.size()) + " and " +
                      std::to_string(y->bytes.size()) + " bytes)");
        } else if (x->bytes != y->bytes) {
            print(rep, p, "contents", x, y, p + ": contents differ");
        } else {
            continue;
        }
        differ = true;
    }
    return differ;
}

// The sectors of both, compared over the sectors both have; whether they differ.
bool compareSectors(const TReport& rep, TAtariDisk& a, TAtariDisk& b) {
    bool differ = false;
    if (a.GetMaxSector() != b.GetMaxSector() || a.GetBPS() != b.GetBPS()) {
        // Another geometry is a difference by itself, so the result is true even if all the shared
        // sectors agree; the comparison below still runs.
        differ = true;
        const std::string text = rep.image + ": " + std::to_string(a.GetMaxSector()) + " sectors of " +
                                 std::to_string(a.GetBPS()) + " bytes; " + rep.other + ": " +
                                 std::to_string(b.GetMaxSector()) + " of " + std::to_string(b.GetBPS());
        if (rep.json) {
            TJsonRecord r(jsonKeys());
            r.str("image", rep.image).str("other", rep.other).str("change", "geometry").print();
        } else {
            std::printf("%s\n", text.c_str());
        }
    }
    std::vector<unsigned> different;
    // Only the common part is compared: disks of 720 and 1040 sectors are compared over 1 to 720,
    // and sector sizes of 128 and 256 over the first 128 bytes of each sector.
    const unsigned last = std::min(a.GetMaxSector(), b.GetMaxSector());
    const unsigned bps = std::min(a.GetBPS(), b.GetBPS());
    for (unsigned n = 1; n <= last; ++n) {
        const bool readA = a.ReadSect(static_cast<ushort>(n)) != 0;
        std::vector<uchar> sa(a.GetSectCont(), a.GetSectCont() + bps);
        const bool readB = b.ReadSect(static_cast<ushort>(n)) != 0;
        // A sector that fails to read on either side is listed as different, even when it fails on
        // both, since equality cannot be shown.
        if (!readA || !readB || !std::equal(sa.begin(), sa.end(), b.GetSectCont())) different.push_back(n);
    }
    // Returns differ and not false, so that a difference of geometry found above is not lost.
    if (different.empty()) return differ;
    const std::vector<TSectorRun> runs = runsOf(different);
    if (rep.json) {
        TJsonRecord r(jsonKeys());
        r.str("image", rep.image).str("other", rep.other).str("change", "sectors").raw("sectors", jsonRuns(runs));
        r.print();
    } else {
        std::printf("sectors %s differ\n", runsText(runs).c_str());
    }
    return true;
}

int runDiff(const TArgs& args) {
    TReport rep{args.operands[0], args.operands[1], args.has("json")};
    // The subject is switched to each image before it is opened and then set back to the first one
    // for the rest of the command.
    setSubject(rep.image);
    auto a = openImage(rep.image);
    if (a == nullptr) return exitFailed;
    setSubject(rep.other);
    auto b = openImage(rep.other);
    if (b == nullptr) return exitFailed;
    setSubject(rep.image);
    if (args.has("sectors")) return compareSectors(rep, *a, *b) ? exitFailed : exitOk;
    TTree ta, tb;
    // Each disk has its own set, because start numbers have a meaning only within one disk.
    std::set<unsigned> walkedA, walkedB;
    collect(*a, rep.image, "", 0, walkedA, ta);
    collect(*b, rep.other, "", 0, walkedB, tb);
    step("%s: %zu entries; %s: %zu entries", rep.image.c_str(), ta.size(), rep.other.c_str(), tb.size());
    // A difference gives the same exitFailed as an image that cannot be opened; the printed lines
    // tell the two apart.
    return compareTrees(rep, ta, tb) ? exitFailed : exitOk;
}

}  // namespace

const TCommand& diffCommand() {
    static const TCommand c{"diff",
                            "IMAGE OTHER [--sectors] [--json]",
                            "two images compared file by file, or sector by sector",
                            "  One line per difference: a file or directory in one image only, a file\n"
                            "  of other size or contents; status 0 when there is none, else 1.\n"
                            "  --sectors    compare the sectors instead: the runs of sectors that differ\n"
                            "  --json       one JSON record per difference\n",
                            {{0, "sectors", false}, optJson},
                            2,
                            2,
                            {TWordKind::pcFile, TWordKind::pcFile},
                            {"image", "other", "path", "change", "size", "other_size", "crc32", "other_crc32",
                             "sectors", "error"},
                            runDiff};
    return c;
}
