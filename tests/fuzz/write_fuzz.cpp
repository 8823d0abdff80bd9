// Fuzz target: the writers on the bytes of an image file, opened as fuzz_image
// opens them (ATR when its header is valid, raw XFD otherwise). The disk layer is
// used as the application uses it: the main directory listed, a PC file copied
// in and every entry of the listing deleted, then the same in the first
// subdirectory left; every message box is answered Yes (or OK). A damaged image
// may refuse, but nothing may crash, loop or write outside the medium held in
// memory, and the PC file copied in stays as it was. A disk that the checker
// finds consistent before the writes must be consistent after each of them, a
// copy-in reported as done must read back byte for byte, and every file of such
// a disk must be deleted when asked.
//
// The PC file is one of a few made once per process, of sizes at the edges of
// sectors and sector maps; the first byte after the image's last whole sector
// chooses it (none: the first, 400 bytes).
#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/imagelayout.h"
#include "disk/memdev.h"
#include "disk/report.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The PC files, each alone in a directory of its own, under the name of a file
// on the builder's seeds, so that the overwrite path is taken from the start.
const char* const pcName = "README.TXT";
const char* const atariName = "README  ";
const char* const atariExt = "TXT";
// Bytes of each: a few sectors; none; one byte; one sector of 128 and of 256
// bytes whole (Atari DOS 2.x keeps 125 and 253 in them); one byte more than a
// SpartaDOS sector map of 128- and of 256-byte sectors lists.
const std::size_t pcSizes[] = {400, 0, 1, 125, 253, 62 * 128 + 1, 126 * 256 + 1};
constexpr std::size_t pcCount = sizeof pcSizes / sizeof pcSizes[0];

struct PcFile {
    std::string dir;
    std::string path;
    std::vector<uchar> bytes;
};

std::string& pcRoot() {
    static std::string root;
    return root;
}

std::vector<PcFile>& pcFiles() {
    static std::vector<PcFile> files;
    return files;
}

[[noreturn]] void fail(const char* what, const std::vector<std::string>& findings = {}) {
    std::fprintf(stderr, "write fuzz: %s\n", what);
    for (const std::string& f : findings) std::fprintf(stderr, "  %s\n", f.c_str());
    std::abort();
}

void removePcFiles() {
    for (const PcFile& f : pcFiles()) {
        std::remove(f.path.c_str());
        rmdir(f.dir.c_str());
    }
    rmdir(pcRoot().c_str());
}

void makePcFiles() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korvan-fuzz-write-XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) fail("cannot make the PC files' directory");
    pcRoot() = name.data();
    // The list is made before the handler is registered, so that it is destroyed
    // after the handler has used it at exit.
    pcFiles().clear();
    std::atexit(removePcFiles);
    for (std::size_t k = 0; k < pcCount; ++k) {
        PcFile pc;
        pc.dir = pcRoot() + "/" + std::to_string(k);
        pc.path = pc.dir + "/" + pcName;
        for (std::size_t i = 0; i < pcSizes[k]; ++i) pc.bytes.push_back(static_cast<uchar>(i * 7 + k + 1));
        if (mkdir(pc.dir.c_str(), 0700) != 0) fail("cannot make a PC file's directory");
        pcFiles().push_back(pc);
        std::FILE* f = std::fopen(pc.path.c_str(), "wb");
        if (f == nullptr) fail("cannot make a PC file");
        bool ok = std::fwrite(pc.bytes.data(), 1, pc.bytes.size(), f) == pc.bytes.size();
        if (std::fclose(f) != 0 || !ok) fail("cannot write a PC file");
    }
}

// The PC file's directory holds the file and nothing else, unchanged.
void checkPcSide(const PcFile& pc) {
    std::FILE* f = std::fopen(pc.path.c_str(), "rb");
    if (f == nullptr) fail("the PC file is gone");
    std::vector<uchar> now(pc.bytes.size() + 1);
    std::size_t n = std::fread(now.data(), 1, now.size(), f);
    std::fclose(f);
    now.resize(n);
    if (now != pc.bytes) fail("the PC file was changed");
    DIR* d = opendir(pc.dir.c_str());
    if (d == nullptr) fail("the PC file's directory is gone");
    unsigned others = 0;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        others += entry != "." && entry != ".." && entry != pcName ? 1 : 0;
    }
    closedir(d);
    if (others != 0) fail("a file appeared beside the PC file");
}

// The byte after the image's last whole sector, which no sector holds; -1 when
// the image ends with a whole sector.
int byteAfterSectors(const std::uint8_t* data, std::size_t size, bool atr, const TMemoryDevice& device) {
    if (device.SectorCount() == 0) return -1;
    SectorPlace last = sectorPlace(device.SectorCount(), atr ? atrHeaderLen : 0, device.BytesPerSector());
    std::uint64_t end = last.offset + last.length;
    return end < size ? data[end] : -1;
}

// Runs on consistent disks, by what the run met, as counters that the fuzzer
// takes for coverage: a consistent disk that a mutation kept so is worth keeping,
// though its writes run through code that damaged disks have reached already.
constexpr std::size_t kindCount = 2 * 2 * 3;  // DOS, sector size, sector count
constexpr std::size_t runFeatures = kindCount * pcCount * 2 * 2;
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t consistentRuns[runFeatures];

std::size_t diskKind(const TAtariDisk& disk) {
    std::size_t count = disk.GetMaxSector() <= 720 ? 0 : disk.GetMaxSector() <= 1040 ? 1 : 2;
    return ((disk.GetDosType() == 'S' ? 1 : 0) * 2 + (disk.GetBPS() == 256 ? 1 : 0)) * 3 + count;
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

// A MyDOS file as the volume reads it, each file in its own link form.
std::vector<uchar> readWithVolume(TAtariDisk& disk, const TFile& f) {
    struct Sink final : TByteSink {
        std::vector<uchar> bytes;
        bool write(const uchar* b, std::size_t n) override {
            bytes.insert(bytes.end(), b, b + n);
            return true;
        }
    } sink;
    disk.Volume().ReadFile(f, sink, nullptr);
    return sink.bytes;
}

// The file's bytes when its entry gives the length expected; nothing otherwise.
std::optional<std::vector<uchar>> readSpartaFile(TAtariDisk& disk, const TFile& f, std::size_t expected) {
    if (f.Length != expected) return std::nullopt;
    std::vector<uchar> out(expected);
    if (expected > 0 && !disk.Sparta_ReadFileChunk(f.Start, f.Length, 0, f.Length, out.data())) return std::nullopt;
    return out;
}

// A copy-in reported as done left a file of the name that reads back as the PC
// file (one of them, should the directory hold the name more than once).
bool readsBack(TAtariDisk& disk, ushort dir, const PcFile& pc) {
    listDirectory(disk, dir);
    TDirColl* listing = disk.GetDir();
    for (ccIndex i = 0; i < listing->getCount(); ++i) {
        const TFile* f = listing->at(i);
        if ((f->State & (fsDeleted | fsSubDir)) || !isCopiedName(f)) continue;
        std::optional<std::vector<uchar>> bytes = disk.GetDosType() == 'S'       ? readSpartaFile(disk, *f, pc.bytes.size())
                                                  : disk.Volume().Has(vfSubdirs) ? readWithVolume(disk, *f)
                                                                                 : readAdosFile(disk, *f);
        if (bytes == pc.bytes) return true;
    }
    return false;
}

class WriteRun {
public:
    WriteRun(TAtariDisk& d, const MediumShape& m, std::size_t pcIndex)
        : disk(d),
          medium(m),
          pc(pcFiles()[pcIndex]),
          pcKind(pcIndex) {}

    void run() {
        listDirectory(disk, 0);
        consistent = CheckFileSystem(disk).empty();
        writeIn(0, false);
        // The subdirectories that the deletes left (those that still list a file).
        listDirectory(disk, 0);
        ushort sub = firstSubdirectory();
        if (sub != 0) {
            disk.SetDirName("SUB");
            writeIn(sub, true);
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
        checkPcSide(pc);
        if (!consistent) return;
        std::vector<std::string> findings = CheckFileSystem(disk);
        if (!findings.empty()) fail(what, findings);
    }

    // The copy-in and the deletes in the directory whose first sector (Atari DOS
    // 2.x) or first map (SpartaDOS) is dir, 0 for the main one.
    void writeIn(ushort dir, bool subdirectory) {
        listDirectory(disk, dir);
        int copied = disk.CopyInFile(pc.path.c_str());
        afterWrite("a copy-in left a consistent disk inconsistent");
        if (consistent && copied && !readsBack(disk, dir, pc)) fail("a copy-in reported as done does not read back");
        if (consistent) {
            std::size_t feature =
                ((diskKind(disk) * pcCount + pcKind) * 2 + (copied ? 1 : 0)) * 2 + (subdirectory ? 1 : 0);
            ++consistentRuns[feature];
        }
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
    const PcFile& pc;
    std::size_t pcKind;
    bool consistent = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makePcFiles();
    // Yes to every question, OK to every box; nothing reaches the screen.
    setMessageHandler([](const TRect*, const std::string&, ushort options) -> ushort {
        if (options & mfYesButton) return cmYes;
        if (options & mfOKButton) return cmOK;
        return cmCancel;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bool atr = true;
    std::unique_ptr<TMemoryDevice> device = TMemoryDevice::FromImage(data, size, true);
    if (device == nullptr) {
        atr = false;
        device = TMemoryDevice::FromImage(data, size, false);
    }
    const int choice = byteAfterSectors(data, size, atr, *device);
    const MediumShape medium(device.get());
    TAtariDisk disk(std::move(device), "fuzz.atr");
    if (!disk) return 0;
    WriteRun(disk, medium, choice < 0 ? 0 : static_cast<std::size_t>(choice) % pcCount).run();
    return 0;
}
