// The checker for Atari DOS 2.x disks (layouts in adoslayout.h). It reads the
// VTOC and the directories itself, so that the disk's own copies of them (the
// listing, TabVTOC) stay as they were, and follows every file's chain:
//  - a chain stays inside the disk, ends, and carries its slot as file number
//    (on disks of 10-bit links); its length is the entry's sector count;
//  - no sector belongs to two files, or to a file and the DOS's own sectors;
//  - the VTOC marks every sector of a file in use, and no other sector but the
//    DOS's own; its free count is the number of sectors its bitmap marks free.
// On DOS 2.5 the second VTOC describes sectors 720-1023, and sector 720 is the
// DOS's own, never given to a file; on a larger disk whose one VTOC sector has
// the DOS 2.0 layout (usable sectors of a 720-sector disk) the sectors from 720
// on lie outside the file system. Only bits of sectors that exist count.
// Each finding has its severity: errors put data at risk (sectors shared, a
// chain that leaves the disk, loops or crosses into another file, free bits on
// a file's sectors, entries hidden after the directory's end), warnings are
// the rest (sectors in use that belong to no file, title lines, counts). Its copy of the bitmap
// of sectors 48-719 is not compared with sector 360's: disks written by other
// tools leave it behind (Korvan changes both alike), and sector 360's is the
// one that allocation follows. Nor is its count of free sectors from 720 up: a
// DOS 2.5 disk formatted elsewhere keeps it one below the sectors its bitmap
// marks free.
#include "disk/fscheck.h"

#include "disk/adosvtoc.h"
#include "disk/atarinames.h"
#include "disk/volume.h"
#include "tv/strformat.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {


// DOS 2.0 formats a disk's VTOC with this many usable sectors at most (708 on
// MyDOS disks of 720 sectors).
constexpr unsigned dos20Usable = 708;
constexpr unsigned dos20LastSector = 719;
constexpr uchar flagNoFile = 0;

class AdosChecker {
public:
    explicit AdosChecker(TSectorIO& d) : disk(d), maxSect(d.GetMaxSector()), bps(d.GetBPS()), owner(maxSect + 1u) {}

    std::vector<TFinding> run() {
        if (loadVtoc()) {
            checkDirectories();
            checkBitmap();
        }
        return findings;
    }

private:
    struct Dir {
        unsigned first;
        std::string path;  // "" for the main directory, else "NAME/"
    };

    bool read(unsigned s) { return s >= 1 && s <= maxSect && disk.ReadSect(static_cast<ushort>(s)) != 0; }
    const uchar* sector() const { return disk.SectorBuffer(); }

    // A finding of the kind code (checkerCodes()) about sectors and file.
    void find(const char* code, const std::string& text, std::vector<unsigned> sectors = {},
              const std::string& file = "") {
        findings.push_back({TSeverity::error, code, text, std::move(sectors), file});
    }
    void warn(const char* code, const std::string& text, std::vector<unsigned> sectors = {},
              const std::string& file = "") {
        findings.push_back({TSeverity::warning, code, text, std::move(sectors), file});
    }

    // The link bytes of the sector just read, decoded here.
    TSectInfo link() const {
        const uchar* b = sector();
        uchar c = b[bps - ados::linkControlBack];
        uchar n = b[bps - ados::linkNextLowBack];
        TSectInfo info{};
        if (maxSect <= ados::smallDiskLimit) {
            info.FileNo = static_cast<ushort>(c >> ados::linkFileNoShift);
            info.Next = static_cast<ushort>((c & ados::linkNextHighMask) << 8 | n);
        } else {
            info.Next = static_cast<ushort>(c << 8 | n);
        }
        info.UsedBytes = b[bps - ados::linkUsedBack];
        return info;
    }

    bool loadVtoc() {
        if (!read(ados::vtocSector)) {
            find("vtoc-unreadable", "The VTOC (sector 360) cannot be read", {ados::vtocSector});
            return false;
        }
        unsigned k = sector()[ados::vtocLengthOfs];
        if (k > ados::vtocTableLen / bps + 2) {
            find("vtoc-length-code", formatted("The VTOC's length code %u asks for more sectors than a VTOC can have", k),
                 {ados::vtocSector});
            k = 2;
        }
        span = ados::vtocSpan(k);
        table.assign(sector(), sector() + bps);
        for (unsigned i = 1; i < span; ++i) {
            if (!read(ados::vtocSector - i)) {
                find("vtoc-unreadable", formatted("VTOC sector %u cannot be read", ados::vtocSector - i),
                     {ados::vtocSector - i});
                return false;
            }
            table.insert(table.end(), sector(), sector() + bps);
        }
        dos25 = ados::isDos25(table.data(), maxSect, bps);
        // A VTOC of the DOS 2.0 layout on a larger disk manages sectors up to 719.
        volumeEnd = maxSect;
        if (!dos25 && span == 1 && maxSect > 720 && readLe16(table.data() + ados::vtocUsableOfs) <= dos20Usable) {
            volumeEnd = dos20LastSector;
        }
        if (dos25) {
            if (!read(ados::vtoc2Sector)) {
                find("vtoc-unreadable", "The second VTOC (sector 1024) cannot be read", {ados::vtoc2Sector});
                return false;
            }
            vtoc2.assign(sector(), sector() + bps);
        }
        return true;
    }

    // 1 free, 0 in use, -1 when no bitmap describes s.
    int isFree(unsigned s) const {
        if (dos25 && ados::inVtoc2High(s)) {
            return ados::bitmapBit(vtoc2.data(), ados::vtoc2FirstSector, s);
        }
        if (ados::vtocBitmapOfs + s / 8 >= table.size()) {
            return -1;
        }
        return ados::bitmapBit(table.data() + ados::vtocBitmapOfs, 0, s);
    }

    bool isSystem(unsigned s) const { return ados::isSystemSector(s, span, dos25); }

    // In use without an owner and yet no fault: the DOS's own sectors, the last
    // sector of the disk, which DOS 2.0 (counting its bitmap from sector 0) never
    // gives to a file, sector 720 of DOS 2.5, sectors outside the file system
    // and sectors that no 10-bit link can name.
    bool mayBeUnowned(unsigned s) const {
        bool small = maxSect <= ados::smallDiskLimit;
        return isSystem(s) || (!dos25 && s == maxSect) || (dos25 && s == ados::vtoc2HighFirst) || s > volumeEnd ||
               (small && s > ados::smallLinkMax);
    }

    // Marks s as held by who (the file or directory file, named so in the
    // sentences); false (after the finding) when it is held already.
    bool claim(unsigned s, const std::string& who, const std::string& file) {
        if (isSystem(s)) {
            find("sector-shared", formatted("Sector %u belongs to %s and to the DOS's own sectors", s, who.c_str()), {s},
                 file);
            return false;
        }
        if (!owner[s].empty()) {
            find("sector-shared", formatted("Sector %u belongs to %s and to %s", s, owner[s].c_str(), who.c_str()), {s},
                 file);
            return false;
        }
        owner[s] = who;
        if (isFree(s) == 1) {
            find("sector-marked-free", formatted("Sector %u of %s is marked free in the VTOC", s, who.c_str()), {s}, file);
        } else if (isFree(s) < 0) {
            find("sector-beyond-bitmap", formatted("Sector %u of %s lies beyond the VTOC's bitmap", s, who.c_str()), {s},
                 file);
        }
        return true;
    }

    void checkDirectories() {
        std::deque<Dir> pending{{ados::mainDirSector, ""}};
        std::vector<bool> seen(maxSect + 1u, false);
        while (!pending.empty()) {
            Dir dir = pending.front();
            pending.pop_front();
            checkDirectory(dir, pending, seen);
        }
    }

    // Entries after the end of the directory (flags 0) are not listed, but a
    // file written into the end's slot brings the next one back.
    void checkDirectory(const Dir& dir, std::deque<Dir>& pending, std::vector<bool>& seen) {
        bool ended = false;
        for (unsigned i = 0; i < ados::dirSectorCount; ++i) {
            unsigned n = dir.first + i;
            if (!read(n)) {
                if (!ended) {
                    find("directory-unreadable", formatted("Directory sector %u cannot be read", n), {n}, dirFile(dir));
                }
                return;
            }
            std::vector<uchar> bytes(sector(), sector() + bps);
            for (unsigned e = 0; e < ados::entriesPerDirSector; ++e) {
                const uchar* entry = bytes.data() + e * ados::entryLen;
                const unsigned slot = i * ados::entriesPerDirSector + e;
                const uchar flags = entry[ados::entFlagsOfs];
                if (flags == flagNoFile) {
                    ended = true;
                } else if (ended && !(flags & ados::flagDeleted)) {
                    find("entry-after-end",
                         formatted("Directory %s holds an entry in use in slot %u, after its end", dirName(dir).c_str(),
                                   slot),
                         {n}, dirFile(dir));
                } else if (!ended) {
                    checkEntry(dir, slot, entry, pending, seen);
                }
            }
        }
    }

    static std::string dirName(const Dir& dir) {
        return dir.path.empty() ? "MAIN" : dirFile(dir);
    }
    // The directory as a finding's file: "" for the main one.
    static std::string dirFile(const Dir& dir) {
        return dir.path.empty() ? "" : dir.path.substr(0, dir.path.size() - 1);
    }

    void checkEntry(const Dir& dir, unsigned slot, const uchar* entry, std::deque<Dir>& pending,
                    std::vector<bool>& seen) {
        uchar flags = entry[ados::entFlagsOfs];
        if (flags & ados::flagDeleted) {
            return;
        }
        char name[13];
        compactFName(name, reinterpret_cast<const char*>(entry + ados::entNameOfs),
                     reinterpret_cast<const char*>(entry + ados::entExtOfs));
        std::string who = dir.path + name;
        unsigned start = readLe16(entry + ados::entStartOfs);
        const unsigned count = readLe16(entry + ados::entCountOfs);
        if (!(flags & ados::flagSubDir)) {
            if (start == 0 && count == 0) {
                warn("title-line", formatted("%s is a title line: it holds no file", who.c_str()), {}, who);
                return;
            }
            checkChain(who, slot, start, count);
            return;
        }
        if (start == 0 || start + ados::dirSectorCount - 1 > maxSect) {
            find("directory-outside", formatted("Directory %s lies outside the disk (sector %u)", who.c_str(), start),
                 {start}, who);
            return;
        }
        if (seen[start]) {
            find("directory-reached-twice", formatted("Directory %s is reached twice (sector %u)", who.c_str(), start),
                 {start}, who);
            return;
        }
        seen[start] = true;
        for (unsigned s = start; s < start + ados::dirSectorCount; ++s) {
            claim(s, "directory " + who, who);
        }
        pending.push_back({start, who + "/"});
    }

    void checkChain(const std::string& who, unsigned slot, unsigned start, unsigned count) {
        const bool small = maxSect <= ados::smallDiskLimit;
        std::vector<bool> met(maxSect + 1u, false);
        unsigned length = 0;
        for (unsigned s = start;;) {
            if (s == 0 || s > maxSect) {
                if (s == 0) {
                    find("no-first-sector", formatted("%s has no first sector", who.c_str()), {}, who);
                } else {
                    find("chain-outside", formatted("The chain of %s leads to sector %u, outside the disk", who.c_str(), s),
                         {s}, who);
                }
                return;
            }
            if (met[s]) {
                find("chain-loop", formatted("The chain of %s runs in a loop at sector %u", who.c_str(), s), {s}, who);
                return;
            }
            met[s] = true;
            if (!claim(s, who, who)) {
                return;
            }
            if (!read(s)) {
                find("sector-unreadable", formatted("Sector %u of %s cannot be read", s, who.c_str()), {s}, who);
                return;
            }
            ++length;
            const TSectInfo link = this->link();
            if (small && link.FileNo != slot) {
                find("file-number-mismatch",
                     formatted("Sector %u of %s carries file number %u, not its slot %u", s, who.c_str(),
                               static_cast<unsigned>(link.FileNo), slot),
                     {s}, who);
                return;
            }
            if (link.UsedBytes > bps - ados::linkLen) {
                warn("used-bytes-too-many",
                     formatted("Sector %u of %s says it holds %u bytes, more than a sector has", s, who.c_str(),
                               static_cast<unsigned>(link.UsedBytes)),
                     {s}, who);
            }
            if (link.Next == 0) {
                break;
            }
            s = link.Next;
        }
        if (length != count) {
            warn("length-mismatch",
                 formatted("%s has %u sectors in its chain, but its entry gives %u", who.c_str(), length, count), {start},
                 who);
        }
    }

    void checkBitmap() {
        // Sectors in use that belong to no one, as runs.
        unsigned runStart = 0;
        for (unsigned s = 1; s <= maxSect + 1; ++s) {
            bool lost = s <= maxSect && isFree(s) == 0 && owner[s].empty() && !mayBeUnowned(s);
            if (lost && runStart == 0) {
                runStart = s;
            } else if (!lost && runStart != 0) {
                std::vector<unsigned> run;
                for (unsigned r = runStart; r < s; ++r) run.push_back(r);
                warn("sectors-lost",
                     runStart == s - 1
                         ? formatted("Sector %u is marked in use in the VTOC but belongs to no file", runStart)
                         : formatted("Sectors %u-%u are marked in use in the VTOC but belong to no file", runStart,
                                     s - 1),
                     run);
                runStart = 0;
            }
        }
        // The count is of the sectors that sector 360's bitmap describes and
        // that exist (on DOS 2.5 those below 720).
        const unsigned described = (static_cast<unsigned>(table.size()) - ados::vtocBitmapOfs) * 8;
        const unsigned last = std::min(dos25 ? ados::vtoc2HighFirst - 1 : maxSect, described - 1);
        unsigned marked = 0;
        for (unsigned s = 1; s <= last; ++s) {
            marked += ados::bitmapBit(table.data() + ados::vtocBitmapOfs, 0, s) ? 1 : 0;
        }
        unsigned count = readLe16(table.data() + ados::vtocFreeOfs);
        if (count != marked) {
            warn("free-count-mismatch",
                 formatted("The VTOC gives %u free sectors, but its bitmap marks %u free", count, marked),
                 {ados::vtocSector});
        }
    }

    TSectorIO& disk;
    unsigned maxSect;
    unsigned volumeEnd = 0;
    unsigned bps;
    unsigned span = 1;
    bool dos25 = false;
    std::vector<uchar> table;
    std::vector<uchar> vtoc2;
    std::vector<std::string> owner;  // who holds each sector; empty for no one
    std::vector<TFinding> findings;
};

}  // namespace

std::vector<TFinding> CheckAdosVolume(TSectorIO& io) {
    return AdosChecker(io).run();
}
