// Images written by another Atari disk tool: listings and the bytes of every file.
#include "disk/disk.h"
#include "tests/support/fixtures.h"
#include "tests/support/imagebuilder.h"
#include "messages.h"

#include <gtest/gtest.h>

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
        {"dos_ed_test1.atr", 128, 1040, 655},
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
