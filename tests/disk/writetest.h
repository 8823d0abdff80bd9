// What the tests of the writers share: disks on a memory device that fails a
// chosen write, PC files in a scratch directory, message boxes answered by
// their texts, files read back with the readers, the checker's verdict, and a
// disk of three files that the commands are tried on.
#pragma once

#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/journal.h"
#include "disk/memdev.h"
#include "disk/report.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace writetest {

using imgbuild::Bytes;

inline std::unique_ptr<TMemoryDevice> deviceOf(const imgbuild::DiskImage& img) {
    auto dev = std::make_unique<TMemoryDevice>(static_cast<ushort>(img.bps()), static_cast<ushort>(img.sectors()));
    for (unsigned n = 1; n <= img.sectors(); ++n) {
        std::copy(img.sector(n), img.sector(n) + img.bps(), dev->Sector(static_cast<ushort>(n)));
    }
    return dev;
}

// A disk on a memory device, with the device kept at hand. With a journal's
// place (testJournal) it is kept as an image file is: its commands commit
// through a rollback journal under the state directory, so that a medium that
// goes away in the middle of a commit is put back by Reopen.
struct MemDisk {
    TMemoryDevice* dev;
    std::unique_ptr<TAtariDisk> disk;
    std::unique_ptr<TJournalPlace> journal;

    explicit MemDisk(const imgbuild::DiskImage& img, const TJournalPlace* place = nullptr) {
        auto d = deviceOf(img);
        dev = d.get();
        if (place == nullptr) {
            disk = std::make_unique<TAtariDisk>(std::move(d), "memory");
            return;
        }
        journal = std::make_unique<TJournalPlace>(*place);
        disk = std::make_unique<TAtariDisk>(std::move(d), std::make_unique<TRollbackJournal>(*journal), "memory");
    }
    // The medium back in a drive that works, opened again: what a commit that
    // did not finish left is rolled back first.
    void Reopen() {
        auto d = std::make_unique<TMemoryDevice>(*dev);
        d->FailWrite(0);
        d->FailRead(0);
        dev = d.get();
        disk.reset();
        disk = std::make_unique<TAtariDisk>(std::move(d), std::make_unique<TRollbackJournal>(*journal), "memory");
    }
    // Every sector of the medium, for comparing before and after.
    Bytes medium() const {
        Bytes out;
        for (ushort n = 1; n <= dev->SectorCount(); ++n) {
            out.insert(out.end(), dev->Sector(n), dev->Sector(n) + dev->BytesPerSector());
        }
        return out;
    }
};

// The place of a test medium's journal, by a name of the test's own.
inline TJournalPlace testJournal(const std::string& test) {
    return mediumJournalPlace("test medium " + test, "the test medium", "", false);
}

// Answers message boxes by the beginning of their text (cmCancel for the rest)
// and records every text.
class Answers {
public:
    explicit Answers(std::map<std::string, ushort> byPrefix = {}) : answers(std::move(byPrefix)) {
        previous = setMessageHandler([this](const TRect*, const std::string& text, ushort) {
            shown.push_back(text);
            for (const auto& a : answers) {
                if (text.compare(0, a.first.size(), a.first) == 0) return a.second;
            }
            return static_cast<ushort>(cmCancel);
        });
    }
    ~Answers() { setMessageHandler(previous); }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    std::vector<std::string> shown;

private:
    std::map<std::string, ushort> answers;
    TMessageHandler previous;
};

// The answers of a user who overwrites and goes on.
inline std::map<std::string, ushort> yesToAll() {
    return {{"File ", cmYes}, {"Cannot copy file", cmOK}};
}

// PC files in a scratch directory.
class PcDir {
public:
    PcDir() : dir("korvan-copyin") {}
    std::string put(const std::string& name, const Bytes& bytes) const {
        kvtest::writeBytes(dir.file(name), bytes);
        return dir.file(name);
    }
    std::string path(const std::string& name) const { return dir.file(name); }
    std::string pattern(const std::string& mask) const { return dir.path() + "/" + mask; }

private:
    kvtest::TempDir dir;
};

// The builder's 1040-sector disk laid out as DOS 2.5 lays out enhanced density:
// 1010 usable sectors, sector 360's bitmap ending at 719, and the second VTOC in
// sector 1024 with its copy of the bits of sectors 48-719, sector 720 in use and
// every sector from 721 to 1023 free and counted (303). Pre: the files lie below 720.
inline imgbuild::DiskImage dos25Image(const imgbuild::AdosBuilder& b) {
    imgbuild::DiskImage img = b.image();
    std::uint8_t* v = img.sector(360);
    for (unsigned s = 720; s < 944; ++s) {
        v[10 + s / 8] = static_cast<std::uint8_t>(v[10 + s / 8] & ~(0x80 >> (s % 8)));
    }
    unsigned free = 0;
    for (unsigned i = 10; i < 128; ++i) {
        for (unsigned bit = 0; bit < 8; ++bit) free += (v[i] >> bit) & 1;
    }
    img.setLe16(360, 1, 1010);
    img.setLe16(360, 3, free);
    std::uint8_t* v2 = img.sector(1024);
    std::copy(v + 16, v + 100, v2);
    std::fill(v2 + 84, v2 + 122, 0xFF);
    v2[84] = 0x7F;
    img.setLe16(1024, 122, 303);
    return img;
}

// README.TXT, the protected LOCKED.TXT and GAME.COM, in that order, of 300, 200
// and 1000 bytes (patternBytes with the seeds 1, 2 and 3): an Atari DOS 2.x
// single-density disk, or a SpartaDOS one of 720 sectors of 128 bytes.
inline imgbuild::DiskImage threeFiles(bool sparta) {
    using imgbuild::patternBytes;
    if (!sparta) {
        imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
        b.addFile("README", "TXT", patternBytes(300, 1));
        b.addFile("LOCKED", "TXT", patternBytes(200, 2), 0x62);
        b.addFile("GAME", "COM", patternBytes(1000, 3));
        return b.image();
    }
    imgbuild::SpartaBuilder b(128, 720);
    b.addFile(imgbuild::SpartaBuilder::mainDir, "README", "TXT", patternBytes(300, 1));
    b.addFile(imgbuild::SpartaBuilder::mainDir, "LOCKED", "TXT", patternBytes(200, 2), 0x09);
    b.addFile(imgbuild::SpartaBuilder::mainDir, "GAME", "COM", patternBytes(1000, 3));
    return b.build();
}

// The file of the main directory in slot (among its first entries, in the
// directory's first data sector) deleted as SpartaDOS deletes: the entry keeps
// its name, first map and length; its maps and data sectors are free again.
inline void deleteAsSparta(imgbuild::DiskImage& img, const imgbuild::SpartaBuilder& b, int file, unsigned slot) {
    const unsigned dirData = img.le16(b.dirMap(imgbuild::SpartaBuilder::mainDir), 4);
    img.sector(dirData)[(slot + 1) * 23] = 0x10;
    unsigned freed = 0;
    const imgbuild::SpartaBuilder::Chain& c = b.fileChain(file);
    for (const std::vector<unsigned>* list : {&c.maps, &c.data}) {
        for (unsigned s : *list) {
            b.setFree(img, s, true);
            ++freed;
        }
    }
    img.setLe16(1, 13, img.le16(1, 13) + freed);
}

inline std::string nameOf(const TFile* f) {
    return std::string(f->Name) + "." + f->Extn;
}

// The entry of the listing with the name and extension fields given unpadded.
inline TFile* entryNamed(TAtariDisk& d, const std::string& name, const std::string& ext, bool deletedToo = false) {
    std::string want = name + std::string(8 - name.size(), ' ') + "." + ext + std::string(3 - ext.size(), ' ');
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
        TFile* f = d.GetDir()->at(i);
        if (nameOf(f) == want && (deletedToo || !(f->State & fsDeleted))) return f;
    }
    return nullptr;
}

// The bytes of a DOS 2.x file, read along its chain as the readers do.
inline Bytes readAdosFile(TAtariDisk& d, const TFile* f) {
    Bytes out;
    bool ok = d.ReadSect(f->Start) != 0;
    for (unsigned guard = 0; ok && guard <= d.GetMaxSector(); ++guard) {
        out.insert(out.end(), d.GetSectCont(), d.GetSectCont() + d.GetUsedBytes());
        ok = d.TraceFile() != 0;
    }
    return out;
}

// What the volume's reader gives of a file, as copy-out reads it.
class BytesSink final : public TByteSink {
public:
    Bytes bytes;
    bool write(const uchar* b, std::size_t n) override {
        bytes.insert(bytes.end(), b, b + n);
        return true;
    }
};

inline Bytes readWithVolume(TAtariDisk& d, const TFile& f) {
    BytesSink sink;
    return d.Volume().ReadFile(f, sink, nullptr).end == TReadEnd::done ? sink.bytes : Bytes{};
}

// The file of that name after a fresh listing of the directory of first (0 the
// main one), read back; empty when there is none. MyDOS files are read by the
// volume, in the link form of each; DOS 2.x files along the chain as the
// design's readers follow it.
inline Bytes readBack(TAtariDisk& d, const std::string& name, const std::string& ext, int first = 0) {
    d.ReadDir(1, first);
    const TFile* f = entryNamed(d, name, ext);
    if (f == nullptr) return {};
    if (d.GetDosType() == 'A' && d.Volume().Has(vfSubdirs)) return readWithVolume(d, *f);
    if (d.GetDosType() == 'A') return readAdosFile(d, f);
    kvtest::TempDir out("korvan-readback");
    if (!d.Sparta_CopyOutFile(f->Start, f->Length, 0, 1, out.file("f").c_str())) return {};
    return kvtest::readBytes(out.file("f"));
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// The checker's findings as one text: empty for a consistent disk.
inline std::string findings(TAtariDisk& d) {
    return joined(CheckFileSystem(d));
}

}  // namespace writetest
