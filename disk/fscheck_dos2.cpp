// The DOS 2 family's checker: directories, chains and owners (layouts in
// adoslayout.h).
#include "disk/fscheck_dos2.h"

#include "disk/adoslayout.h"
#include "disk/atarinames.h"
#include "tv/strformat.h"

#include <map>

namespace {

// A flags byte of 0 closes the directory: checkDirectory hands no entry from there on to
// checkEntry.
constexpr uchar flagNoFile = 0;

}  // namespace

// The owner tables have one element more than the disk has sectors, so that a sector number is the
// index and element 0 stays unused. Their size comes from maxSect, which must stay declared before
// them in the class to be initialised first.
Dos2Checker::Dos2Checker(TSectorIO& d)
    : disk(d), maxSect(d.GetMaxSector()), bps(d.GetBPS()), owner(maxSect + 1u), ownerFile(maxSect + 1u) {}

// The order matters: isFree and isSystem answer from what loadVtoc stored, and checkUnowned needs
// the owners that the directory walk recorded. Without a VTOC no directory is walked and the
// findings are those of loadVtoc alone.
std::vector<TFinding> Dos2Checker::run(TSectorCensus* census) {
    const bool loaded = loadVtoc();
    if (loaded) {
        checkDirectories();
        checkUnowned();
        checkCounts();
    }
    // A census is taken even after a failed load, so a derived checker's isFree and isSystem must
    // be able to answer from a VTOC that was not, or only partly, loaded.
    if (census != nullptr) {
        takeCensus(*census);
        census->complete = census->complete && loaded;
    }
    return findings;
}

// Owners by their names, each once; the DOS's own sectors apart.
void Dos2Checker::takeCensus(TSectorCensus& census) const {
    census = TSectorCensus{};
    census.last = maxSect;
    census.owner.assign(maxSect + 1u, TSectorCensus::nobody);
    census.marked.assign(maxSect + 1u, -1);
    std::map<std::string, int> index;
    for (unsigned s = 1; s <= maxSect; ++s) {
        census.marked[s] = static_cast<signed char>(isFree(s));
        if (isSystem(s)) {
            census.owner[s] = TSectorCensus::dos;
        } else if (!owner[s].empty()) {
            // emplace keeps an index already given to this name; a new name gets the present size
            // of owners, and only then is its path appended. The first owner gets 0 while owners
            // is empty and is pushed; its next sector finds 0 against a size of 1 and adds
            // nothing.
            auto it = index.emplace(owner[s], static_cast<int>(census.owners.size())).first;
            if (it->second == static_cast<int>(census.owners.size())) census.owners.push_back(ownerFile[s]);
            census.owner[s] = it->second;
        }
    }
    census.lost = lost;
    census.deleted = deleted;
    for (const TFinding& f : findings) {
        census.complete = census.complete && !leavesCensusIncomplete(f);
    }
}

// The range is tested before the cast, so a wild number from a link or an entry counts as
// unreadable instead of being cut to 16 bits. A successful read replaces what sector() shows.
bool Dos2Checker::read(unsigned s) {
    return s >= 1 && s <= maxSect && disk.ReadSect(static_cast<ushort>(s)) != 0;
}

void Dos2Checker::find(const char* code, const std::string& text, std::vector<unsigned> sectors,
                       const std::string& file) {
    findings.push_back({TSeverity::error, code, text, std::move(sectors), file});
}

void Dos2Checker::warn(const char* code, const std::string& text, std::vector<unsigned> sectors,
                       const std::string& file) {
    findings.push_back({TSeverity::warning, code, text, std::move(sectors), file});
}

// Decodes the link at the end of the sector. With a control byte of 0x15 and a low byte of 0x2D,
// the short form gives file number 5 and next sector 0x12D (301), the long form next sector 0x152D
// (5421) and a FileNo left at 0.
TSectInfo Dos2Checker::link(bool long16) const {
    const uchar* b = sector();
    const uchar c = b[bps - ados::linkControlBack];
    const uchar n = b[bps - ados::linkNextLowBack];
    TSectInfo info{};
    if (!long16) {
        info.FileNo = static_cast<ushort>(c >> ados::linkFileNoShift);
        info.Next = static_cast<ushort>((c & ados::linkNextHighMask) << 8 | n);
    } else {
        info.Next = static_cast<ushort>(c << 8 | n);
    }
    info.UsedBytes = b[bps - ados::linkUsedBack];
    return info;
}

// Marks s as held by who (the file or directory file, named so in the
// sentences); false (after the finding) when it is held already.
bool Dos2Checker::claim(unsigned s, const std::string& who, const std::string& file) {
    // Pre: 1 <= s <= maxSect, since s indexes the owner tables. The DOS's sectors are never
    // entered in owner, so they need this test of their own.
    if (isSystem(s)) {
        find("sector-shared", formatted("Sector %u belongs to %s and to the DOS's own sectors", s, who.c_str()), {s},
             file);
        return false;
    }
    // The first holder keeps the sector; the finding is filed under the later claimant.
    if (!owner[s].empty()) {
        find("sector-shared", formatted("Sector %u belongs to %s and to %s", s, owner[s].c_str(), who.c_str()), {s},
             file);
        return false;
    }
    owner[s] = who;
    ownerFile[s] = file;
    // A wrong or absent bit is reported, but the claim stands and the caller goes on.
    if (isFree(s) == 1) {
        find("sector-marked-free", formatted("Sector %u of %s is marked free in the VTOC", s, who.c_str()), {s}, file);
    } else if (isFree(s) < 0) {
        find("sector-beyond-bitmap", formatted("Sector %u of %s lies beyond the VTOC's bitmap", s, who.c_str()), {s},
             file);
    }
    return true;
}

void Dos2Checker::checkDirectories() {
    std::deque<Dir> pending{{ados::mainDirSector, ""}};
    // Marks the first sectors of subdirectories already queued, so that an entry leading back to
    // one of them cannot keep the walk going for ever.
    std::vector<bool> seen(maxSect + 1u, false);
    while (!pending.empty()) {
        // A copy, because pop_front destroys the element.
        Dir dir = pending.front();
        pending.pop_front();
        checkDirectory(dir, pending, seen);
    }
}

// Entries after the end of the directory (flags 0) are not listed, but a
// file written into the end's slot brings the next one back.
void Dos2Checker::checkDirectory(const Dir& dir, std::deque<Dir>& pending, std::vector<bool>& seen) {
    bool ended = false;
    for (unsigned i = 0; i < ados::dirSectorCount; ++i) {
        unsigned n = dir.first + i;
        if (!read(n)) {
            // Past the end no entry was due to be checked, so an unreadable sector there ends the
            // walk without a finding.
            if (!ended) {
                find("directory-unreadable", formatted("Directory sector %u cannot be read", n), {n}, dirFile(dir));
            }
            return;
        }
        // checkEntry follows file chains through the same sector buffer, so the entries must be
        // read from a copy or they would be overwritten midway.
        std::vector<uchar> bytes(sector(), sector() + bps);
        for (unsigned e = 0; e < ados::entriesPerDirSector; ++e) {
            const uchar* entry = bytes.data() + e * ados::entryLen;
            // Slots count through the whole directory, as the file numbers in the links do: entry
            // 3 of the third sector (i = 2), at 8 entries a sector, is slot 19.
            const unsigned slot = i * ados::entriesPerDirSector + e;
            const uchar flags = entry[ados::entFlagsOfs];
            if (flags == flagNoFile) {
                ended = true;
            } else if (ended && !(flags & ados::flagDeleted)) {
                // Such an entry is reported but its chain is not followed, so its sectors get no
                // owner here and can also turn up in checkUnowned as lost.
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

std::string Dos2Checker::dirName(const Dir& dir) {
    return dir.path.empty() ? "MAIN" : dirFile(dir);
}
// The directory as a finding's file: "" for the main one.
std::string Dos2Checker::dirFile(const Dir& dir) {
    return dir.path.empty() ? "" : dir.path.substr(0, dir.path.size() - 1);
}

void Dos2Checker::checkEntry(const Dir& dir, unsigned slot, const uchar* entry, std::deque<Dir>& pending,
                             std::vector<bool>& seen) {
    uchar flags = entry[ados::entFlagsOfs];
    char name[13];
    compactFName(name, reinterpret_cast<const char*>(entry + ados::entNameOfs),
                 reinterpret_cast<const char*>(entry + ados::entExtOfs));
    std::string who = dir.path + name;
    // Tested before anything else: a deleted entry claims no sectors, and only its bytes are kept
    // for the census.
    if (flags & ados::flagDeleted) {
        deleted.push_back({dir.first, slot, who, std::vector<uchar>(entry, entry + ados::entryLen)});
        return;
    }
    unsigned start = readLe16(entry + ados::entStartOfs);
    const unsigned count = readLe16(entry + ados::entCountOfs);
    if (!(flags & ados::flagSubDir)) {
        // Both must be 0 for a title line; a start of 0 with a count goes on to checkChain, which
        // reports the missing first sector.
        if (start == 0 && count == 0) {
            warn("title-line", formatted("%s is a title line: it holds no file", who.c_str()), {}, who);
            return;
        }
        checkChain(who, slot, flags, start, count);
        return;
    }
    // All the directory's sectors must fit, which also keeps the claims below within the tables:
    // on 720 sectors the last possible start is 713, as 713 + 8 - 1 = 720.
    if (start == 0 || start + ados::dirSectorCount - 1 > maxSect) {
        find("directory-outside", formatted("Directory %s lies outside the disk (sector %u)", who.c_str(), start),
             {start}, who);
        return;
    }
    // Compares first sectors only; directories that overlap from different starts are caught by
    // claim.
    if (seen[start]) {
        find("directory-reached-twice", formatted("Directory %s is reached twice (sector %u)", who.c_str(), start),
             {start}, who);
        return;
    }
    seen[start] = true;
    // The result of claim is ignored on purpose of completeness: each shared sector gets its
    // finding and the directory is still walked. The prefix keeps its owner name apart from a
    // file's of the same path.
    for (unsigned s = start; s < start + ados::dirSectorCount; ++s) {
        claim(s, "directory " + who, who);
    }
    pending.push_back({start, who + "/"});
}

void Dos2Checker::checkChain(const std::string& who, unsigned slot, uchar flags, unsigned start, unsigned count) {
    // Chosen once for the whole chain: by the disk's size in the Atari DOS checker, by the entry's
    // flags in the MyDOS one.
    const bool long16 = longLinks(flags);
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
        // Must come before claim, which would otherwise report a looping file as sharing the
        // sector with itself.
        if (met[s]) {
            find("chain-loop", formatted("The chain of %s runs in a loop at sector %u", who.c_str(), s), {s}, who);
            return;
        }
        met[s] = true;
        // The chain has run into sectors held already; following it further would repeat the
        // finding for each of them.
        if (!claim(s, who, who)) {
            return;
        }
        if (!read(s)) {
            find("sector-unreadable", formatted("Sector %u of %s cannot be read", s, who.c_str()), {s}, who);
            return;
        }
        ++length;
        const TSectInfo link = this->link(long16);
        // The sector was claimed before its number could be read and stays with this file, though
        // the walk stops here.
        if (!long16 && link.FileNo != slot) {
            find("file-number-mismatch",
                 formatted("Sector %u of %s carries file number %u, not its slot %u", s, who.c_str(),
                           static_cast<unsigned>(link.FileNo), slot),
                 {s}, who);
            return;
        }
        // Only a warning, since the link itself may still be good and the walk goes on. A 128-byte
        // sector holds at most 125 bytes beside its 3 link bytes.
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
    // Reached only by a chain that ended with a next sector of 0; a broken one has returned with
    // its own finding, and its length would mean nothing.
    if (length != count) {
        warn("length-mismatch",
             formatted("%s has %u sectors in its chain, but its entry gives %u", who.c_str(), length, count), {start},
             who);
    }
}


// Sectors in use that belong to no one, as runs.
void Dos2Checker::checkUnowned() {
    unsigned runStart = 0;
    // Runs one step past the last sector, where unowned is false, so that a run reaching the
    // disk's end is closed too. With 45 to 47 unowned, the run is told at s = 48. Sectors that no
    // bitmap describes (-1) do not count as in use.
    for (unsigned s = 1; s <= maxSect + 1; ++s) {
        const bool unowned = s <= maxSect && isFree(s) == 0 && owner[s].empty() && !mayBeUnowned(s);
        if (unowned && runStart == 0) {
            runStart = s;
        } else if (!unowned && runStart != 0) {
            std::vector<unsigned> run;
            for (unsigned r = runStart; r < s; ++r) run.push_back(r);
            lost.insert(lost.end(), run.begin(), run.end());
            warn("sectors-lost",
                 runStart == s - 1
                     ? formatted("Sector %u is marked in use in the VTOC but belongs to no file", runStart)
                     : formatted("Sectors %u-%u are marked in use in the VTOC but belong to no file", runStart,
                                 s - 1),
                 run);
            runStart = 0;
        }
    }
}
