// Fuzz target: the writers on the bytes of an image file, opened as fuzz_image
// opens them (ATR when its header is valid, raw XFD otherwise). The disk layer is
// used as the application uses it: the main directory listed, a small PC file
// copied in and every entry of the listing deleted, then the same in the first
// subdirectory; every message box is answered Yes (or OK). A damaged image may
// refuse, but nothing may crash, loop or write outside the medium held in memory,
// and the PC file copied in stays as it was. A disk that the checker finds
// consistent before the writes must be consistent after each of them, a copy-in
// reported as done must read back byte for byte, and every file of such a disk
// must be deleted when asked.
#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/memdev.h"
#include "disk/report.h"
#include "disk/spartalayout.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The PC file copied in, made once per process. Its name is that of a file on
// the builder's seeds, so that the overwrite path is taken from the start.
const char* const pcName = "README.TXT";
const char* const atariName = "README  ";
const char* const atariExt = "TXT";
constexpr std::size_t pcSize = 400;

std::string& pcDirectory() {
    static std::string dir;
    return dir;
}

std::vector<uchar>& pcBytes() {
    static std::vector<uchar> bytes;
    return bytes;
}

std::string pcPath() {
    return pcDirectory() + "/" + pcName;
}

[[noreturn]] void fail(const char* what, const std::vector<std::string>& findings = {}) {
    std::fprintf(stderr, "write fuzz: %s\n", what);
    for (const std::string& f : findings) std::fprintf(stderr, "  %s\n", f.c_str());
    std::abort();
}

void removePcDirectory() {
    std::remove(pcPath().c_str());
    rmdir(pcDirectory().c_str());
}

void makePcFile() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korvan-fuzz-write-XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) fail("cannot make the PC file's directory");
    pcDirectory() = name.data();
    for (std::size_t i = 0; i < pcSize; ++i) pcBytes().push_back(static_cast<uchar>(i * 7 + 1));
    std::FILE* f = std::fopen(pcPath().c_str(), "wb");
    if (f == nullptr) fail("cannot make the PC file");
    bool ok = std::fwrite(pcBytes().data(), 1, pcSize, f) == pcSize;
    if (std::fclose(f) != 0 || !ok) fail("cannot write the PC file");
    std::atexit(removePcDirectory);
}

// The PC file's directory holds the file and nothing else, unchanged.
void checkPcSide() {
    std::FILE* f = std::fopen(pcPath().c_str(), "rb");
    if (f == nullptr) fail("the PC file is gone");
    std::vector<uchar> now(pcSize + 1);
    std::size_t n = std::fread(now.data(), 1, now.size(), f);
    std::fclose(f);
    now.resize(n);
    if (now != pcBytes()) fail("the PC file was changed");
    DIR* d = opendir(pcDirectory().c_str());
    if (d == nullptr) fail("the PC file's directory is gone");
    unsigned others = 0;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        others += entry != "." && entry != ".." && entry != pcName ? 1 : 0;
    }
    closedir(d);
    if (others != 0) fail("a file appeared beside the PC file");
}

// The medium is the memory the image was read into: the same sectors at the
// same place whatever the writers did.
struct MediumShape {
    const TMemoryDevice* device;
    ushort sectors;
    ushort bps;
    const uchar* first;

    explicit MediumShape(const TMemoryDevice* d)
        : device(d),
          sectors(d->SectorCount()),
          bps(d->BytesPerSector()),
          first(d->SectorCount() > 0 ? d->Sector(1) : nullptr) {}

    void check() const {
        if (device->SectorCount() != sectors || device->BytesPerSector() != bps ||
            (sectors > 0 && device->Sector(1) != first)) {
            fail("the medium changed its size");
        }
    }
};

// As the application lists a directory: one that cannot be read is empty.
void listDirectory(TAtariDisk& disk, ushort first) {
    if (disk.ReadDir(0, first) == 0) disk.GetDir()->freeAll();
}

bool isCopiedName(const TFile* f) {
    return f->Name != nullptr && f->Extn != nullptr && std::strcmp(f->Name, atariName) == 0 &&
           std::strcmp(f->Extn, atariExt) == 0;
}

std::vector<uchar> readAdosFile(TAtariDisk& disk, const TFile& f) {
    std::vector<uchar> out;
    bool ok = disk.ReadSect(f.Start) != 0;
    for (unsigned steps = 0; ok && steps <= disk.GetMaxSector(); ++steps) {
        const TSectInfo& link = disk.GetSectInfoRec();
        unsigned used = std::min<unsigned>(link.UsedBytes, disk.GetBPS());
        out.insert(out.end(), disk.GetSectCont(), disk.GetSectCont() + used);
        ok = disk.TraceFile() != 0;
    }
    return out;
}

std::vector<uchar> readSpartaFile(TAtariDisk& disk, const TFile& f) {
    if (f.Length != pcSize) return {};
    std::vector<uchar> out(pcSize);
    if (!disk.Sparta_ReadFileChunk(f.Start, f.Length, 0, f.Length, out.data())) return {};
    return out;
}

// A copy-in reported as done left a file of the name that reads back as the PC
// file (one of them, should the directory hold the name more than once).
bool readsBack(TAtariDisk& disk, ushort dir) {
    listDirectory(disk, dir);
    TDirColl* listing = disk.GetDir();
    for (ccIndex i = 0; i < listing->getCount(); ++i) {
        const TFile* f = listing->at(i);
        if ((f->State & (fsDeleted | fsSubDir)) || !isCopiedName(f)) continue;
        std::vector<uchar> bytes = disk.GetDosType() == 'S' ? readSpartaFile(disk, *f) : readAdosFile(disk, *f);
        if (bytes == pcBytes()) return true;
    }
    return false;
}

class WriteRun {
public:
    WriteRun(TAtariDisk& d, const MediumShape& m) : disk(d), medium(m) {}

    void run() {
        listDirectory(disk, 0);
        consistent = CheckFileSystem(disk).empty();
        writeIn(0);
        // The subdirectories that the deletes left (those that still list a file).
        listDirectory(disk, 0);
        ushort sub = firstSubdirectory();
        if (sub != 0) {
            disk.SetDirName("SUB");
            writeIn(sub);
        }
    }

private:
    ushort firstSubdirectory() const {
        TDirColl* listing = disk.GetDir();
        for (ccIndex i = 0; i < listing->getCount(); ++i) {
            const TFile* f = listing->at(i);
            if ((f->State & fsSubDir) && !(f->State & fsDeleted) && f->Start != 0) return f->Start;
        }
        return 0;
    }

    void afterWrite(const char* what) {
        medium.check();
        checkPcSide();
        if (!consistent) return;
        std::vector<std::string> findings = CheckFileSystem(disk);
        if (!findings.empty()) fail(what, findings);
    }

    // The copy-in and the deletes in the directory whose first sector (Atari DOS
    // 2.x) or first map (SpartaDOS) is dir, 0 for the main one.
    void writeIn(ushort dir) {
        listDirectory(disk, dir);
        int copied = disk.CopyInFile(pcPath().c_str());
        afterWrite("a copy-in left a consistent disk inconsistent");
        if (consistent && copied && !readsBack(disk, dir)) fail("a copy-in reported as done does not read back");
        listDirectory(disk, dir);
        TDirColl* listing = disk.GetDir();
        for (ccIndex i = 0; i < listing->getCount(); ++i) {
            TFile* f = listing->at(i);
            if (f->State & fsDeleted) continue;
            int deleted = disk.DeleteFile(f);
            afterWrite("a delete left a consistent disk inconsistent");
            if (consistent && !deleted && !(f->State & fsSubDir)) fail("a file of a consistent disk was not deleted");
        }
    }

    TAtariDisk& disk;
    const MediumShape& medium;
    bool consistent = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makePcFile();
    // Yes to every question, OK to every box; nothing reaches the screen.
    setMessageHandler([](const TRect*, const std::string&, ushort options) -> ushort {
        if (options & mfYesButton) return cmYes;
        if (options & mfOKButton) return cmOK;
        return cmCancel;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<TMemoryDevice> device = TMemoryDevice::FromImage(data, size, true);
    if (device == nullptr) device = TMemoryDevice::FromImage(data, size, false);
    const MediumShape medium(device.get());
    TAtariDisk disk(std::move(device), "fuzz.atr");
    if (!disk) return 0;
    WriteRun(disk, medium).run();
    return 0;
}
