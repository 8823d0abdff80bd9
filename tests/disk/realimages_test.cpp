// Images written by another Atari disk tool: listings and the bytes of every file.
#include "disk/atarinames.h"
#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/memdev.h"
#include "tests/support/fixtures.h"
#include "tests/support/imagebuilder.h"
#include "messages.h"
#include "writetest.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace imgbuild;

namespace {

struct RealCase {
    const char* file;
    ushort bps;
    ushort maxSect;
    ushort freeSect;
};

Bytes readChain(TAtariDisk& d, const TFile* f) {
    Bytes out;
    bool ok = d.ReadSect(f->Start) != 0;
    for (unsigned guard = 0; ok && guard <= d.GetMaxSector(); ++guard) {
        EXPECT_EQ(d.GetFileNo(), f->Num) << f->Name;
        out.insert(out.end(), d.GetSectCont(), d.GetSectCont() + d.GetUsedBytes());
        ok = d.TraceFile() != 0;
    }
    return out;
}

TEST(RealImages, ListAndReadEveryFile) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    const RealCase cases[] = {
        {"dos_sd_test1.atr", 128, 720, 655},
        // DOS 2.5 shows both VTOCs' counts: 655 below sector 720, 303 above.
        {"dos_ed_test1.atr", 128, 1040, 958},
        {"dos_dd_test1.atr", 256, 720, 679},
    };
    const char* names[] = {"A128", "A256", "A512", "A1024", "A4096"};
    for (const RealCase& c : cases) {
        ScriptedMessages msgs;
        // A copy, so that nothing can touch the shared fixture.
        TempFile copy(readFileBytes(kvtest::sharedFixture(c.file)), ".atr");
        TAtariDisk d(copy.c_str());
        ASSERT_TRUE(d) << c.file;
        EXPECT_TRUE(msgs.shown.empty()) << c.file;
        EXPECT_EQ(d.GetDosType(), 'A') << c.file;
        EXPECT_EQ(d.GetBPS(), c.bps) << c.file;
        EXPECT_EQ(d.GetMaxSector(), c.maxSect) << c.file;
        EXPECT_EQ(d.GetFree(), c.freeSect) << c.file;
        ASSERT_EQ(d.GetDir()->getCount(), 5) << c.file;
        for (int i = 0; i < 5; ++i) {
            const TFile* f = d.GetDir()->at(i);
            std::string name = names[i];
            EXPECT_EQ(std::string(f->Name), name + std::string(8 - name.size(), ' ')) << c.file;
            EXPECT_EQ(std::string(f->Extn), "DAT") << c.file;
            EXPECT_EQ(f->State, 0x42) << c.file;
            Bytes bytes = readChain(d, f);
            EXPECT_EQ(bytes.size(), std::stoul(name.substr(1))) << c.file << " " << name;
            unsigned per = c.bps - 3u;
            EXPECT_EQ(f->Length, (bytes.size() + per - 1) / per) << c.file << " " << name;
        }
    }
}

// A SpartaDOS volume written by another tool (byte 0 of its boot sector is 0x28,
// so only the boot sector's other fields tell it): its files copy out with the
// byte counts of their entries and the same bytes as the DOS 2.0S image's files
// of the same names.
TEST(RealImages, SpartaDosFromAnotherToolListsAndCopiesOut) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    ScriptedMessages msgs;
    TempFile copy(readFileBytes(kvtest::sharedFixture("sd_sd_test1.atr")), ".atr");
    TempFile dosCopy(readFileBytes(kvtest::sharedFixture("dos_sd_test1.atr")), ".atr");
    TAtariDisk d(copy.c_str());
    TAtariDisk dos(dosCopy.c_str());
    ASSERT_TRUE(d);
    ASSERT_EQ(d.GetDosType(), 'S');
    ASSERT_EQ(d.ReadDir(0, 0), 1);
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_EQ(d.GetBPS(), 128);
    EXPECT_EQ(d.GetMaxSector(), 720);
    EXPECT_STREQ(d.GetDirName(), "MAIN_DIR") << "an extension field of zero bytes is no extension";
    const char* names[] = {"A128", "A256", "A512", "A1024", "A4096"};
    ASSERT_EQ(d.GetDir()->getCount(), 5);
    ASSERT_EQ(dos.GetDir()->getCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const TFile* f = d.GetDir()->at(i);
        std::string name = names[i];
        EXPECT_EQ(std::string(f->Name), name + std::string(8 - name.size(), ' '));
        EXPECT_EQ(std::string(f->Extn), "DAT") << name;
        EXPECT_EQ(f->State, 0x40) << name;
        EXPECT_EQ(f->Length, std::stoul(name.substr(1))) << name;
        EXPECT_EQ(Bytes(f->Date, f->Date + 3), (Bytes{21, 2, 17})) << name;
        TempFile out(".out");
        ASSERT_EQ(d.Sparta_CopyOutFile(f->Start, f->Length, 0, 1, out.c_str()), 1) << name;
        Bytes bytes = out.contents();
        EXPECT_EQ(bytes.size(), f->Length) << name;
        EXPECT_EQ(bytes, readChain(dos, dos.GetDir()->at(i))) << name;
    }
}

} // namespace

namespace {

// Every real image as a user would open it: its container, its geometry, and
// the file system found or the one line that a disk without one says.
struct ProbeCase {
    const char* file;
    const char* kind;     // "" when it is no disk image
    unsigned bps, sectors, held;
    const char* volume;   // the volume's name
    const char* found;    // a raw volume's line; "" for a file system
    int files;            // entries of the main directory, -1 not counted
};

const ProbeCase probeCases[] = {
    {"FA_with_Docs.ATR", "ATR", 256, 720, 720, "SpartaDOS", "", 5},
    {"README.md", "", 0, 0, 0, "", "", -1},
    {"air_defense_v18.xex", "", 0, 0, 0, "", "", -1},
    {"atxtest.atx", "ATX", 128, 720, 720, "Atari DOS 2.x", "", 5},
    {"basic_bad_header.atr", "ATR", 128, 720, 720, "Atari DOS 2.x", "", -1},
    {"boot_4sect.atr", "ATR", 128, 720, 4, "No DOS file system", "No DOS file system (a boot disk)", 0},
    {"bwdos_4096.atr", "ATR", 128, 4096, 4096, "SpartaDOS", "", -1},
    {"dos20s_master.atr", "ATR", 128, 720, 720, "Atari DOS 2.x", "", 3},
    {"dos25_master.atr", "ATR", 128, 1040, 1040, "Atari DOS 2.x", "", -1},
    {"dos25_ramcart.atr", "ATR", 128, 1040, 1040, "Atari DOS 2.x", "", -1},
    {"dos3.atr", "ATR", 128, 720, 720, "No DOS file system", "Atari DOS 3 disk: its files cannot be read", 0},
    {"dos_dd_test1.atr", "ATR", 256, 720, 720, "Atari DOS 2.x", "", 5},
    {"dos_ed_test1.atr", "ATR", 128, 1040, 1040, "Atari DOS 2.x", "", 5},
    {"dos_sd_test1.atr", "ATR", 128, 720, 720, "Atari DOS 2.x", "", 5},
    {"epi_512.atr", "ATR", 512, 720, 720, "SpartaDOS", "", 2},
    {"mydos455.atr", "ATR", 128, 720, 720, "MyDOS", "", 3},
    {"mydos_1040.atr", "ATR", 128, 1040, 1040, "MyDOS", "", 4},
    {"mydos_3132.atr", "ATR", 256, 3132, 3132, "MyDOS", "", 22},
    {"mydos_dirs.atr", "ATR", 128, 720, 720, "MyDOS", "", 4},
    {"noheader.atr", "XFD", 128, 720, 720, "No DOS file system", "No DOS file system (a boot disk)", 0},
    {"sd_sd_test1.atr", "ATR", 128, 720, 720, "SpartaDOS", "", 5},
    {"sdx_1440_dirs.atr", "ATR", 256, 1440, 1440, "SpartaDOS", "", -1},
    {"sdx_720.atr", "ATR", 128, 720, 720, "SpartaDOS", "", -1},
    {"sparta_5760.atr", "ATR", 256, 5760, 5760, "SpartaDOS", "", -1},
};

TEST(RealImages, EachOpensAsTheProbeTableSays) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    for (const ProbeCase& c : probeCases) {
        ScriptedMessages msgs;
        const std::string path = kvtest::sharedFixture(c.file);
        TAtariDisk d(path.c_str());
        if (*c.kind == '\0') {
            EXPECT_FALSE(d) << c.file;
            EXPECT_EQ(msgs.texts(), std::vector<std::string>{"Error: " + path + " is not a disk image"}) << c.file;
            continue;
        }
        ASSERT_TRUE(d) << c.file;
        EXPECT_STREQ(d.GetImageKind(), c.kind) << c.file;
        EXPECT_EQ(d.GetBPS(), c.bps) << c.file;
        EXPECT_EQ(d.MediumSectors(), c.sectors) << c.file;
        EXPECT_EQ(d.HeldSectors(), c.held) << c.file;
        EXPECT_EQ(msgs.shown.size(), c.held < c.sectors ? 1u : 0u) << c.file << ": only a cut image says so";
        EXPECT_STREQ(d.Volume().Name(), c.volume) << c.file;
        EXPECT_EQ(d.Volume().Found(), c.found) << c.file;
        ASSERT_EQ(d.ReadDir(0, 0), 1) << c.file;
        if (c.files >= 0) {
            EXPECT_EQ(d.GetDir()->getCount(), c.files) << c.file;
        }
    }
}

// The genuine DOS 2.0S and 2.5 masters hold nothing that the checker finds,
// not even a warning; and no real disk of a file system Korvan reads has an
// error.
TEST(RealImages, TheGenuineDisksCheckWithoutErrors) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    for (const ProbeCase& c : probeCases) {
        if (*c.kind == '\0') {
            continue;
        }
        ScriptedMessages msgs;
        TAtariDisk d(kvtest::sharedFixture(c.file).c_str());
        ASSERT_TRUE(d) << c.file;
        for (const TFinding& f : CheckDisk(d)) {
            EXPECT_EQ(f.severity, TSeverity::warning) << c.file << ": " << f.text;
        }
    }
    for (const char* master : {"dos20s_master.atr", "dos25_master.atr"}) {
        ScriptedMessages msgs;
        TAtariDisk d(kvtest::sharedFixture(master).c_str());
        EXPECT_EQ(CheckFileSystem(d), std::vector<std::string>{}) << master;
    }
}

// The double-density image whose first three sectors are packed and followed
// by a gap: read with the usual layout, every sector from 4 on would be 384
// bytes out. Its files come out whole: FA.MAN is the manual's text, and the
// 512-byte volume's SD32G.ARC an archive.
TEST(RealImages, ThePackedDoubleDensityLayoutGivesWholeFiles) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    for (const char* name : {"FA_with_Docs.ATR", "epi_512.atr"}) {
        ScriptedMessages msgs;
        TAtariDisk d(kvtest::sharedFixture(name).c_str());
        ASSERT_EQ(d.ReadDir(0, 0), 1) << name;
        for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
            const TFile* f = d.GetDir()->at(i);
            if (f->State & fsSubDir) continue;
            TempFile out(".out");
            ASSERT_EQ(d.Sparta_CopyOutFile(f->Start, f->Length, 0, 1, out.c_str()), 1) << name << " " << f->Name;
            Bytes bytes = out.contents();
            EXPECT_EQ(bytes.size(), f->Length) << name << " " << f->Name;
            const std::string whole = std::string(f->Name) + "." + f->Extn;
            if (whole == "FA      .MAN") {
                EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 15), "Fast Assembler") << name;
            }
            if (whole == "SD32G   .ARC") {
                EXPECT_EQ(bytes[0], 0x1A) << name << ": an archive's mark";
            }
        }
    }
}

}  // namespace

namespace {

// A file of a real image as its directory entry and chain say, read here from
// the raw sectors: every directory from the main one down, each chain in its
// form (16-bit where a MyDOS entry's flags have bit 2), each sector's bytes as
// many as its link declares.
struct RawFile {
    std::string path;  // DIR/SUB/NAME.EXT
    unsigned first;    // the directory's first sector
    unsigned count;    // the entry's sector count
    unsigned chain;    // the sectors of its chain
    Bytes bytes;
};

std::vector<RawFile> rawFiles(const TMemoryDevice& dev, bool mydos) {
    const unsigned bps = dev.BytesPerSector();
    std::vector<RawFile> out;
    std::vector<std::pair<unsigned, std::string>> dirs{{361, ""}};
    for (std::size_t d = 0; d < dirs.size() && d < 64; ++d) {
        for (unsigned slot = 0; slot < 64; ++slot) {
            const uchar* e = dev.Sector(static_cast<ushort>(dirs[d].first + slot / 8)) + (slot % 8) * 16;
            if (e[0] == 0) break;
            if (e[0] & 0x80) continue;
            char name[13];
            compactFName(name, reinterpret_cast<const char*>(e + 5), reinterpret_cast<const char*>(e + 13));
            const std::string path = dirs[d].second + name;
            if (e[0] & 0x10) {
                dirs.push_back({readLe16(e + 3), path + "/"});
                continue;
            }
            RawFile f{path, dirs[d].first, readLe16(e + 1), 0, {}};
            const bool long16 = mydos && (e[0] & 0x04);
            for (unsigned s = readLe16(e + 3); s != 0 && s <= dev.SectorCount() && f.chain <= dev.SectorCount();) {
                const uchar* p = dev.Sector(static_cast<ushort>(s));
                EXPECT_TRUE(long16 || (p[bps - 3] >> 2) == slot) << path << " sector " << s;
                f.bytes.insert(f.bytes.end(), p, p + std::min<unsigned>(p[bps - 1], bps - 3));
                ++f.chain;
                s = (long16 ? p[bps - 3] : p[bps - 3] & 3) << 8 | p[bps - 2];
            }
            out.push_back(f);
        }
    }
    return out;
}

struct RelativeCase {
    const char* file;
    const char* volume;
    unsigned freeSectors;  // as the DOS shows them
    unsigned files;        // in every directory
    unsigned dirs;         // subdirectories
};

// The DOS 2.5 and MyDOS disks that other programs wrote: every file of every
// directory is listed with the length of its chain and read with the bytes its
// chain holds, the free count is the DOS's, and the checker finds nothing, not
// even a warning (dos_ed_test1's copy of the bitmap in sector 1024 is stale:
// sector 360's is read).
TEST(RealImages, Dos25AndMyDosDisksReadExactly) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    const RelativeCase cases[] = {
        {"dos25_master.atr", "Atari DOS 2.x", 739, 6, 0},  {"dos25_ramcart.atr", "Atari DOS 2.x", 739, 7, 0},
        {"dos_ed_test1.atr", "Atari DOS 2.x", 958, 5, 0},  {"mydos455.atr", "MyDOS", 603, 3, 0},
        {"mydos_dirs.atr", "MyDOS", 609, 1, 12},           {"mydos_1040.atr", "MyDOS", 140, 4, 0},
        {"mydos_3132.atr", "MyDOS", 0, 22, 0},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(c.file);
        ScriptedMessages msgs;
        const Bytes image = readFileBytes(kvtest::sharedFixture(c.file));
        auto dev = TMemoryDevice::FromImage(image.data(), image.size(), true);
        ASSERT_NE(dev, nullptr);
        const bool mydos = std::string(c.volume) == "MyDOS";
        const std::vector<RawFile> raw = rawFiles(*dev, mydos);
        TAtariDisk d(std::move(dev), c.file);
        ASSERT_TRUE(d);
        EXPECT_STREQ(d.Volume().Name(), c.volume);
        EXPECT_EQ(d.GetFree(), c.freeSectors);
        EXPECT_EQ(raw.size(), c.files);
        std::set<unsigned> dirs;
        for (const RawFile& f : raw) {
            SCOPED_TRACE(f.path);
            if (f.first != 361) dirs.insert(f.first);
            EXPECT_EQ(f.chain, f.count) << "the entry's length is its chain's";
            if (f.first != 361) d.SetDirName("SUB");
            ASSERT_EQ(d.ReadDir(0, f.first == 361 ? 0 : static_cast<int>(f.first)), 1);
            const std::string name = f.path.substr(f.path.rfind('/') + 1);
            const TFile* listed = nullptr;
            for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
                char compact[13];
                compactFName(compact, d.GetDir()->at(i)->Name, d.GetDir()->at(i)->Extn);
                if (name == compact) listed = d.GetDir()->at(i);
            }
            ASSERT_NE(listed, nullptr);
            EXPECT_EQ(listed->Length, f.count);
            EXPECT_EQ(writetest::readWithVolume(d, *listed), f.bytes);
        }
        // mydos_dirs holds twelve directories, three deep, and one file.
        if (c.dirs > 0) {
            ASSERT_EQ(d.ReadDir(0, 0), 1);
            unsigned subdirs = 0;
            std::vector<unsigned> pending;
            for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) pending.push_back(d.GetDir()->at(i)->Start);
            while (!pending.empty()) {
                const unsigned first = pending.back();
                pending.pop_back();
                ++subdirs;
                d.SetDirName("SUB");
                ASSERT_EQ(d.ReadDir(0, static_cast<int>(first)), 1);
                for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
                    if (d.GetDir()->at(i)->State & fsSubDir) pending.push_back(d.GetDir()->at(i)->Start);
                }
            }
            EXPECT_EQ(subdirs, c.dirs);
        }
        d.ReadDir(0, 0);
        EXPECT_EQ(CheckFileSystem(d), std::vector<std::string>{});
        EXPECT_TRUE(msgs.shown.empty());
    }
}

}  // namespace
