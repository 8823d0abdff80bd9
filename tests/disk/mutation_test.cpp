// Damaged images of every kind, made by changing random bytes of sound ones: opening,
// listing, reading every file's chain and copying files out must end, whatever the
// bytes say, without a crash (the sanitizers watch) or a hang (every walk is bounded).
#include <gtest/gtest.h>

#include <random>
#include <vector>
#include <string>

#include "disk/disk.h"
#include "tests/support/imagebuilder.h"
#include "messages.h"

using namespace imgbuild;

namespace {

struct Region {
    std::size_t from, to;  // file offsets
};

struct Base {
    const char* name;
    Bytes bytes;
    std::vector<Region> hot;  // where the file system's structures lie
};

Bytes adosImage() {
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("README", "TXT", patternBytes(300));
    b.addFile("BIG", "DAT", patternBytes(20000));
    b.addDeleted("OLD", "DAT", patternBytes(500));
    b.addFile("LOCKED", "COM", patternBytes(125), 0x62);
    return b.atr();
}

Bytes spartaImage(unsigned bps) {
    SpartaBuilder b(bps, 720);
    int sub = b.addDir(SpartaBuilder::mainDir, "SUB");
    b.addFile(SpartaBuilder::mainDir, "ONE", "DAT", patternBytes(1000));
    b.addFile(sub, "TWO", "DAT", patternBytes(bps * 70));  // several sector maps
    b.addDeletedSlot(SpartaBuilder::mainDir, "GONE", "DAT");
    b.addFreeSlot(SpartaBuilder::mainDir);
    return b.build().atr();
}

// Walks what the disk offers, as the windows and commands will.
void exercise(TAtariDisk& d, const std::string& outPath) {
    if (d.GetDosType() == 'S') {
        d.Sparta_ReadBootSectors();
        if (!d.Sparta_ReadDir(1, 0)) {
            return;
        }
    } else {
        d.ReadVTOC();
        d.ReadDir(1, 0);
        for (ushort s = 1; s <= 720 && s <= d.GetMaxSector(); s += 37) {
            d.UsedSect(s);
        }
    }
    TDirColl* dir = d.GetDir();
    for (ccIndex i = 0; i < dir->getCount(); ++i) {
        auto* f = static_cast<TFile*>(dir->at(i));
        if (d.GetDosType() == 'S') {
            uchar buf[300];
            d.Sparta_ReadFileChunk(f->Start, f->Length, f->Length / 2, sizeof buf, buf);
            if (f->Length < 200000) {
                d.Sparta_CopyOutFile(f->Start, f->Length, 0, 1, outPath.c_str());
            }
        } else {
            d.ReadSect(f->Start);
            for (unsigned steps = 0; steps <= d.GetMaxSector() && d.TraceFile(); ++steps) {
                d.GetFileNo();
                d.GetUsedBytes();
            }
        }
    }
}

}  // namespace

TEST(DamagedImages, RandomlyChangedBytesNeverCrashOrHang) {
    const Base bases[] = {
        // Boot sectors; VTOC and directory (sectors 360 to 368).
        {"DOS 2.x single density", adosImage(), {{16, 16 + 3 * 128}, {16 + 359 * 128, 16 + 368 * 128}}},
        // Boot sectors, bitmap, the directories' and files' first maps.
        {"SpartaDOS 128-byte sectors", spartaImage(128), {{16, 16 + 16 * 128}}},
        {"SpartaDOS 256-byte sectors", spartaImage(256), {{16, 16 + 3 * 128 + 13 * 256}}},
    };
    std::mt19937 rng(20261222);
    ScriptedMessages messages(cmCancel);
    TempFile out(".out");
    int opened = 0;
    long entries = 0;
    for (const Base& base : bases) {
        for (int round = 0; round < 300; ++round) {
            Bytes damaged = base.bytes;
            // Most changes hit the structures, some land anywhere (the header too).
            int changes = 1 + static_cast<int>(rng() % 24);
            for (int k = 0; k < changes; ++k) {
                std::size_t at = rng() % damaged.size();
                if (rng() % 4 != 0) {
                    const Region& r = base.hot[rng() % base.hot.size()];
                    at = r.from + rng() % (r.to - r.from);
                }
                damaged[at] = static_cast<std::uint8_t>(rng());
            }
            TempFile img(damaged, ".atr");
            TAtariDisk d(img.c_str());
            if (d) {
                exercise(d, out.path());
                ++opened;
                entries += d.GetDir()->getCount();
            }
            SCOPED_TRACE(std::string(base.name) + ", round " + std::to_string(round));
        }
    }
    // Most damaged images still open and list something to walk.
    EXPECT_GT(opened, 600);
    EXPECT_GT(entries, 1200);
}
