// Fuzz target: the bytes of an image file opened as a disk, ATR when its header is
// valid and raw (XFD) otherwise, then read the way Korvan's windows read it: every
// directory listed with and without deleted entries, subdirectories followed, the
// VTOC or the bitmap read, every file's chain traced and every file copied out.
// Reading never writes: a single write to the medium is a failure.
#include "convert/copyout.h"
#include "convert/pcfile.h"
#include "disk/disk.h"
#include "disk/memdev.h"
#include "disk/report.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Directories listed per image, the main one included: enough for every
// structure, few enough that one input stays quick.
constexpr std::size_t maxDirectories = 32;

void fail(const char* what) {
    std::fprintf(stderr, "image fuzz: %s\n", what);
    std::abort();
}

struct Entry {
    bool subDir;
    ushort start;
    std::uint32_t length;
};

std::vector<Entry> entriesOf(const TAtariDisk& disk) {
    std::vector<Entry> entries;
    TDirColl* dir = disk.GetDir();
    for (ccIndex i = 0; i < dir->getCount(); ++i) {
        const TFile* f = dir->at(i);
        if (f == nullptr || f->Name == nullptr || f->Extn == nullptr) fail("a listed entry without its name");
        entries.push_back(Entry{(f->State & fsSubDir) != 0, f->Start, f->Length});
    }
    return entries;
}

// The sector window's way through a file: from its first sector along the links,
// as far as the disk has sectors.
void traceChain(TAtariDisk& disk, ushort first) {
    if (!disk.ReadSect(first)) return;
    for (unsigned steps = 0; steps < disk.GetMaxSector(); ++steps) {
        disk.GetFileNo();
        disk.GetUsedBytes();
        disk.InDirectory();
        if (!disk.TraceFile()) return;
    }
}

void copyAdosFile(TAtariDisk& disk, ushort first) {
    TPcFileWriter out;
    if (!out.create("/dev/null")) return;
    TCopyOut r = copyAdosChain(disk, first, out, nullptr);
    if (r.count > disk.GetMaxSector()) fail("an Atari DOS 2.x chain read more sectors than the disk has");
    out.close();
}

void readAdos(TAtariDisk& disk, std::deque<ushort>& dirs) {
    disk.ReadVTOC();
    for (unsigned s = 0; s <= disk.GetMaxSector() + 1u; ++s) disk.UsedSect(static_cast<ushort>(s));
    for (const Entry& e : entriesOf(disk)) {
        if (e.subDir) {
            dirs.push_back(e.start);
            continue;
        }
        traceChain(disk, e.start);
        copyAdosFile(disk, e.start);
    }
}

// Chunks that begin and end inside sectors and maps, then the whole file.
void copySpartaFileOut(TAtariDisk& disk, const Entry& e) {
    uchar chunk[700];
    const std::uint32_t offsets[] = {0, 1, e.length / 2, e.length > 300 ? e.length - 300 : 0};
    for (std::uint32_t o : offsets) {
        std::uint32_t n = std::min<std::uint32_t>(sizeof chunk, e.length - std::min(o, e.length));
        disk.Sparta_ReadFileChunk(e.start, e.length, o, n, chunk);
    }
    disk.Sparta_CopyOutFile(e.start, e.length, 0, 1, "/dev/null");
    TPcFileWriter out;
    if (!out.create("/dev/null")) return;
    TCopyOut r = copySpartaFile(disk, e.start, e.length, out);
    if (r.count > e.length) fail("a SpartaDOS copy gave more bytes than the file's length");
    out.close();
}

void readSparta(TAtariDisk& disk, std::deque<ushort>& dirs) {
    const TSpartaInfo& sp = disk.GetSparta();
    for (unsigned k = 0; k < std::max<unsigned>(sp.num_bit_maps, 1); ++k) {
        disk.ReadSect(static_cast<ushort>(sp.first_bit_map + k));
    }
    for (const Entry& e : entriesOf(disk)) {
        if (e.subDir) {
            dirs.push_back(e.start);
        } else {
            copySpartaFileOut(disk, e);
        }
    }
}

// Lists the main directory and, breadth first, each subdirectory once.
void readDisk(TAtariDisk& disk) {
    std::deque<ushort> dirs{0};
    std::set<ushort> listed;
    while (!dirs.empty() && listed.size() < maxDirectories) {
        ushort first = dirs.front();
        dirs.pop_front();
        if (!listed.insert(first).second) continue;
        disk.ReadDir(0, first);
        disk.ReadDir(1, first);
        if (disk.GetDosType() == 'S') {
            readSparta(disk, dirs);
        } else {
            readAdos(disk, dirs);
        }
    }
    // The sector window's keys, from the last sector back past the first.
    disk.ReadSect(disk.GetMaxSector());
    disk.ReadNext();
    disk.ReadSect(1);
    disk.ReadPrev();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every message is answered as a box closed with Esc, without a word on the screen.
    setMessageHandler([](const TRect*, const std::string&, ushort) -> ushort { return cmCancel; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<TMemoryDevice> device = TMemoryDevice::FromImage(data, size, true);
    if (device == nullptr) device = TMemoryDevice::FromImage(data, size, false);
    const TMemoryDevice* medium = device.get();
    TAtariDisk disk(std::move(device), "fuzz.atr");
    if (!disk) return 0;
    readDisk(disk);
    if (medium->Writes() != 0) fail("reading the disk wrote to it");
    if (disk.GetCurSector() < 1 || disk.GetCurSector() > std::max<ushort>(disk.GetMaxSector(), 1)) {
        fail("the current sector lies outside the disk");
    }
    return 0;
}
