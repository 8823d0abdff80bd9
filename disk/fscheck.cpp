// The checker's entries over the facade.
#include "disk/fscheck.h"

#include "disk/disk.h"

namespace {

// Runs one particular checker on the disk, passed to it as a plain TSectorIO. The checker's
// requests go through the same object that the rest of the program uses, so its sector state is
// saved first and put back once the findings are collected.
std::vector<TFinding> checkedWith(TAtariDisk& disk, std::vector<TFinding> (*checker)(TSectorIO&)) {
    TAtariDisk::TSectorState kept = disk.SaveSectorState();
    std::vector<TFinding> findings = checker(disk);
    disk.RestoreSectorState(kept);
    return findings;
}

}  // namespace

const std::vector<TCheckerCode>& checkerCodes() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. leavesCensusIncomplete spells some of these codes out again, so a code renamed
    // here has to be renamed there too.
    static const std::vector<TCheckerCode> codes{
        {"boot-unreadable", "the boot sector cannot be read"},
        {"vtoc-unreadable", "a sector of the VTOC cannot be read"},
        {"vtoc-length-code", "the VTOC's length code asks for more sectors than a VTOC can have"},
        {"sector-count-mismatch", "the boot sector gives more sectors than the disk holds"},
        {"volume-fields-mismatch", "a SpartaDOS X boot sector's sector size or map entries are not the disk's"},
        {"clusters", "a SpartaDOS X boot sector gives clusters of several sectors"},
        {"directory-unreadable", "a sector of a directory, or a directory's header, cannot be read"},
        {"directory-outside", "a directory, or its first sector map, lies outside the disk"},
        {"directory-reached-twice", "a directory is reached from two entries"},
        {"entry-after-end", "a directory holds an entry in use after its end"},
        {"title-line", "an entry is a title line that a disk menu wrote: it holds no file"},
        {"bitmap-outside", "the bitmap lies outside the disk"},
        {"bitmap-unreadable", "a sector of the bitmap cannot be read"},
        {"bitmap-short", "the bitmap describes fewer sectors than the disk has"},
        {"sector-shared", "a sector belongs to two files or directories, or to one and the DOS's own sectors"},
        {"sector-listed-twice", "a file's sector maps list a sector twice"},
        {"sector-unreadable", "a sector of a file or directory cannot be read"},
        {"sector-marked-free", "sectors of a file or directory are marked free"},
        {"sector-beyond-bitmap", "a sector of a file lies beyond what the VTOC's bitmap describes"},
        {"sectors-lost", "sectors are marked in use but belong to nothing"},
        {"free-count-mismatch", "the free count differs from the sectors the bitmap marks free"},
        {"usable-count-mismatch", "the VTOC's count of usable sectors is not that of the disk's size"},
        {"free-past-disk", "the bitmap marks sectors past the disk's last free"},
        {"no-first-sector", "a file's entry names no first sector"},
        {"chain-outside", "a file's chain leads outside the disk"},
        {"chain-loop", "a file's chain runs in a loop"},
        {"file-number-mismatch", "a sector of a file carries another file number than the file's slot"},
        {"used-bytes-too-many", "a sector says it holds more bytes than a sector has"},
        {"length-mismatch", "a file's length does not match the sectors of its chain or maps"},
        {"map-outside", "a file's sector maps lead, or list a sector, outside the disk"},
        {"map-loop", "a file's sector maps come round to a map again"},
        {"map-unreadable", "a sector map cannot be read"},
        {"map-gap", "a file's sector maps leave a data sector empty before others"},
    };
    return codes;
}

// True for a finding that hides part of the volume's bookkeeping, so that counts of owned or lost
// sectors cannot be relied on. An unreadable map, for instance, conceals which data sectors it
// lists, and they may then seem to belong to nothing. "map-unreadable" therefore gives true, while
// "map-loop" gives false.
bool leavesCensusIncomplete(const TFinding& f) {
    static const char* const unknowable[] = {
        "boot-unreadable", "vtoc-unreadable",  "vtoc-length-code",  "directory-unreadable", "directory-outside",
        "bitmap-outside",  "bitmap-unreadable", "sector-unreadable", "map-unreadable",
    };
    // Only the code is compared, not the text. A code missing from the list falls through to
    // false, so a new code for something unreadable needs an entry here as well as in
    // checkerCodes.
    for (const char* code : unknowable) {
        if (f.code == code) return true;
    }
    return false;
}

std::vector<TFinding> CheckDisk(TAtariDisk& disk) {
    // Leaves the choice of checker to the disk, and does not go through checkedWith: no sector
    // state is saved or restored at this level.
    return disk.CheckVolume();
}

// Keeps the order of the findings and gives one text for each, dropping the codes; no findings
// give an empty list.
std::vector<std::string> FindingTexts(const std::vector<TFinding>& findings) {
    std::vector<std::string> texts;
    for (const TFinding& f : findings) {
        texts.push_back(f.text);
    }
    return texts;
}

std::vector<std::string> CheckFileSystem(TAtariDisk& disk) {
    return FindingTexts(CheckDisk(disk));
}

std::vector<std::string> CheckAdosFileSystem(TAtariDisk& disk) {
    // Goes to the Atari DOS checker directly, without asking the disk which file system it holds.
    // The lambda must stay without captures, since only then does it convert to the function
    // pointer that checkedWith takes.
    return FindingTexts(checkedWith(disk, [](TSectorIO& io) { return CheckAdosVolume(io); }));
}

std::vector<std::string> CheckSpartaFileSystem(TAtariDisk& disk) {
    // The SpartaDOS counterpart, equally regardless of what CheckVolume would have chosen, and
    // with the sector state restored before the texts are drawn from the findings.
    return FindingTexts(checkedWith(disk, [](TSectorIO& io) { return CheckSpartaVolume(io); }));
}
