// SpartaDOS disks for the writers' tests: an image from the test-image builder
// held on a memory device (which the test can read back and make fail) and
// opened with its main directory listed; PC files to copy in; the readers and
// the checker as the second look at what was written.
#pragma once

#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/memdev.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace spartatest {

using imgbuild::Bytes;
using imgbuild::DiskImage;

struct SpartaDisk {
    TMemoryDevice* dev = nullptr;  // owned by disk
    std::unique_ptr<TAtariDisk> disk;

    TAtariDisk& operator*() const { return *disk; }
    TAtariDisk* operator->() const { return disk.get(); }
};

inline std::unique_ptr<TMemoryDevice> deviceOf(const DiskImage& img) {
    auto dev = std::make_unique<TMemoryDevice>(static_cast<ushort>(img.bps()), static_cast<ushort>(img.sectors()));
    for (unsigned n = 1; n <= img.sectors(); ++n) {
        std::copy(img.sector(n), img.sector(n) + img.bps(), dev->Sector(static_cast<ushort>(n)));
    }
    return dev;
}

// Listed at its main directory. Byte 7 of the boot sector is set to 0x80, as
// SpartaDOS itself writes it, so that volumes of every size are recognised.
inline SpartaDisk openSparta(std::unique_ptr<TMemoryDevice> device) {
    device->Sector(1)[7] = 0x80;
    SpartaDisk d;
    d.dev = device.get();
    d.disk = std::make_unique<TAtariDisk>(std::move(device), "memory");
    d.disk->ReadDir(0, 0);
    return d;
}

inline SpartaDisk openSparta(const DiskImage& img) {
    return openSparta(deviceOf(img));
}

// The medium as the builder's image, for the builder's own reading of it.
inline DiskImage imageOf(const TMemoryDevice& dev) {
    DiskImage img(dev.BytesPerSector(), dev.SectorCount());
    for (unsigned n = 1; n <= dev.SectorCount(); ++n) {
        std::copy(dev.Sector(static_cast<ushort>(n)), dev.Sector(static_cast<ushort>(n)) + dev.BytesPerSector(),
                  img.sector(n));
    }
    return img;
}

inline Bytes mediumBytes(const TMemoryDevice& dev) {
    const uchar* first = dev.Sector(1);
    return Bytes(first, first + std::size_t{dev.SectorCount()} * dev.BytesPerSector());
}

inline unsigned le16(const TMemoryDevice& dev, unsigned n, unsigned ofs) {
    const uchar* p = dev.Sector(static_cast<ushort>(n)) + ofs;
    return p[0] | p[1] << 8;
}

// The entry of the listing whose compact name is given ("README.TXT"), or null.
inline TFile* entryNamed(const TAtariDisk& d, const std::string& compact) {
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
        TFile* f = d.GetDir()->at(i);
        std::string name(f->Name), ext(f->Extn);
        name.erase(name.find_last_not_of(' ') + 1);
        ext.erase(ext.find_last_not_of(' ') + 1);
        if ((ext.empty() ? name : name + "." + ext) == compact) {
            return f;
        }
    }
    return nullptr;
}

inline std::vector<std::string> listedNames(const TAtariDisk& d) {
    std::vector<std::string> out;
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
        out.push_back(std::string(d.GetDir()->at(i)->Name) + "." + d.GetDir()->at(i)->Extn);
    }
    return out;
}

// The file's bytes as Sparta_CopyOutFile writes them; *result is its result.
inline Bytes copyOut(TAtariDisk& d, const TFile& f, int* result) {
    kvtest::TempDir dir("korvan-spartaout");
    std::string path = dir.file("out.bin");
    *result = d.Sparta_CopyOutFile(f.Start, f.Length, 0, 1, path.c_str());
    return kvtest::fileExists(path) ? kvtest::readBytes(path) : Bytes();
}

// The comparison form that the copy-in layer hands over: "%-8s%-3s" of the
// name and the extension with its dot.
inline std::string comparisonName(const std::string& name, const std::string& ext) {
    std::string out = name;
    out.resize(8, ' ');
    return out + (ext.empty() ? "   " : "." + ext);
}

}  // namespace spartatest
