// The checker's entries over the facade.
#include "disk/fscheck.h"

#include "disk/disk.h"

namespace {

std::vector<TFinding> checkedWith(TAtariDisk& disk, std::vector<TFinding> (*checker)(TSectorIO&)) {
    TAtariDisk::TSectorState kept = disk.SaveSectorState();
    std::vector<TFinding> findings = checker(disk);
    disk.RestoreSectorState(kept);
    return findings;
}

}  // namespace

std::vector<TFinding> CheckDisk(TAtariDisk& disk) {
    return disk.CheckVolume();
}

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
    return FindingTexts(checkedWith(disk, &CheckAdosVolume));
}

std::vector<std::string> CheckSpartaFileSystem(TAtariDisk& disk) {
    return FindingTexts(checkedWith(disk, &CheckSpartaVolume));
}
