// A SpartaDOS volume written by another program: its bitmap reads in the
// order that SpartaDOS uses (0x80 the first sector of each byte), files copied
// in take only sectors that it marks free, and deletes give them back.
#include "messages.h"
#include "spartadisk.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

using namespace imgbuild;
using namespace spartatest;

namespace {

using Findings = std::vector<std::string>;

SpartaDisk openFixture() {
    Bytes image = kvtest::readBytes(kvtest::sharedFixture("sd_sd_test1.atr"));
    auto dev = TMemoryDevice::FromImage(image.data(), image.size(), true);
    EXPECT_NE(dev, nullptr);
    return openSparta(std::move(dev));
}

// Covers the directory that is listed at the moment. The keys are names padded to eight
// characters, without the extension, so a lookup must spell the blanks ("A4096   "), and files
// that differ only in their extension would share one key.
std::map<std::string, Bytes> everyFile(TAtariDisk& d) {
    std::map<std::string, Bytes> files;
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
        const TFile* f = d.GetDir()->at(i);
        int result = 0;
        files[f->Name] = copyOut(d, *f, &result);
        EXPECT_EQ(result, 1) << f->Name;
    }
    return files;
}

TEST(SpartaRealImage, TheVolumeAsFoundIsConsistent) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    ScriptedMessages msgs;
    SpartaDisk d = openFixture();
    ASSERT_EQ(d->GetDosType(), 'S');
    EXPECT_EQ(d->GetFree(), 660);
    EXPECT_EQ(d->GetDir()->getCount(), 5);
    EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{});
}

TEST(SpartaRealImage, FilesCopiedInAndDeletedLeaveItConsistent) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    ScriptedMessages msgs;
    kvtest::TempDir tmp("korvan-spartareal");
    SpartaDisk d = openFixture();
    std::map<std::string, Bytes> before = everyFile(*d);
    Bytes note = patternBytes(300, 1);
    Bytes big = patternBytes(20000, 2);  // 157 sectors in three maps
    std::string notePath = tmp.file("note.txt"), bigPath = tmp.file("big.dat");
    kvtest::writeBytes(notePath, note);
    kvtest::writeBytes(bigPath, big);
    ASSERT_EQ(d->Sparta_AddFile(notePath.c_str(), comparisonName("NOTE", "TXT").c_str()), 1);
    ASSERT_EQ(d->Sparta_AddFile(bigPath.c_str(), comparisonName("BIG", "DAT").c_str()), 1);
    // Each file costs its maps and its data sectors. 300 bytes are 3 sectors of 128 under 1 map;
    // 20,000 bytes are 157 sectors, which need 3 maps at 62 entries each. So 660 - 4 - 160 = 496
    // sectors stay free, which leaves no sector for growth of the directory.
    EXPECT_EQ(d->GetFree(), 660 - (1 + 3) - (3 + 157));

    ASSERT_EQ(d->ReadDir(0, 0), 1);
    EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{});
    TFile* added = entryNamed(*d, "NOTE.TXT");
    ASSERT_NE(added, nullptr);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so the remainder gives the two digits: 2017 is 117 there and 17 on
    // the volume.
    EXPECT_EQ(added->Date[2], local.tm_year % 100) << "two digits, as the volume's own files have (17)";
    EXPECT_EQ(entryNamed(*d, "A128.DAT")->Date[2], 17);
    std::map<std::string, Bytes> after = everyFile(*d);
    // The loop runs over the earlier names, as the later map holds two more.
    for (const auto& [name, bytes] : before) {
        EXPECT_EQ(after[name], bytes) << name;
    }
    EXPECT_EQ(after["NOTE    "], note);
    EXPECT_EQ(after["BIG     "], big);

    ASSERT_EQ(d->Sparta_DeleteFile(entryNamed(*d, "A1024.DAT")), 1);
    ASSERT_EQ(d->Sparta_DeleteFile(entryNamed(*d, "BIG.DAT")), 1);
    // The 160 sectors of BIG.DAT drop out again, and A1024.DAT gives back its map and its 8 data
    // sectors: 660 - 4 + 9 = 665.
    EXPECT_EQ(d->GetFree(), 660 - (1 + 3) + (1 + 8));
    ASSERT_EQ(d->ReadDir(0, 0), 1);
    EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{});
    std::map<std::string, Bytes> left = everyFile(*d);
    // Five files were there, two came and two went.
    EXPECT_EQ(left.size(), 5u);
    EXPECT_EQ(left.count("A1024   "), 0u);
    EXPECT_EQ(left["A4096   "], before["A4096   "]);
    EXPECT_EQ(left["NOTE    "], note);
}

} // namespace
