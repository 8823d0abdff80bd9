// The diskette on the simulated drive: where sectors lie, the complemented
// medium, the drive's parameter table, and what the user is asked when a
// request fails.
#include "disk/diskette.h"
#include "disk/disk.h"
#include "disk/simdrive.h"
#include "messages.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace imgbuild;

namespace {

// The test keeps the drive; the disk object gets a handle on it, so that the
// drive can be looked at after the object is gone.
class DriveHandle final : public TDisketteService {
public:
    explicit DriveHandle(TSimDrive& d) : drive(d) {}
    ushort ReadSector(uchar t, uchar s, uchar* buf, unsigned len) override { return drive.ReadSector(t, s, buf, len); }
    ushort WriteSector(uchar t, uchar s, const uchar* buf, unsigned len) override {
        return drive.WriteSector(t, s, buf, len);
    }
    void GetParams(uchar table[dptLen]) const override { drive.GetParams(table); }
    void SetParams(const uchar table[dptLen]) override { drive.SetParams(table); }
    void Reset() override { drive.Reset(); }
    std::string Name() const override { return drive.Name(); }

private:
    TSimDrive& drive;
};

std::unique_ptr<TDisketteService> handle(TSimDrive& d) {
    return std::make_unique<DriveHandle>(d);
}

Bytes complemented(const uchar* p, std::size_t n) {
    Bytes out(p, p + n);
    for (uchar& b : out) b = static_cast<uchar>(~b);
    return out;
}

// The sectors of img as an Atari drive stores them.
void putOnMedium(TSimDrive& drive, const DiskImage& img) {
    for (unsigned n = 1; n <= disketteSectors; ++n) {
        TDiskettePlace at = diskettePlace(static_cast<ushort>(n));
        Bytes stored = complemented(img.sector(n), disketteBPS);
        std::copy(stored.begin(), stored.end(), drive.Medium(at.track, at.sector));
    }
}

// A double-density DOS 2.x diskette with two files, sector n's first byte n.
DiskImage sampleDisk() {
    AdosBuilder b(AdosBuilder::Density::Double);
    b.addFile("DOS", "SYS", patternBytes(37 * 253), 0x62);
    b.addFile("AUTORUN", "SYS", patternBytes(5 * 253, 3));
    DiskImage img = b.image();
    for (unsigned n = 700; n <= 720; ++n) img.sector(n)[0] = static_cast<uchar>(n);
    return img;
}

Bytes sectorBytes(const TAtariDisk& d) {
    return Bytes(d.GetSectCont(), d.GetSectCont() + d.GetBPS());
}

std::vector<std::string> names(const TAtariDisk& d) {
    std::vector<std::string> out;
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
        out.push_back(std::string(d.GetDir()->at(i)->Name) + "." + d.GetDir()->at(i)->Extn);
    }
    return out;
}

// A diskette of sampleDisk() in a drive the test holds.
struct Fixture {
    TSimDrive drive;
    std::unique_ptr<TAtariDisk> disk;
    explicit Fixture(const DiskImage& img = sampleDisk()) {
        putOnMedium(drive, img);
        disk = std::make_unique<TAtariDisk>(handle(drive), 0);
    }
    std::size_t requests() const { return drive.Requests().size(); }
};

constexpr ushort kDirSector = 0x169;
const TDiskettePlace kDirPlace = diskettePlace(kDirSector);

TEST(Diskette, OpensWithTheAtariFormatAndListsTheDirectory) {
    ScriptedMessages msgs;
    Fixture f;
    TAtariDisk& d = *f.disk;
    ASSERT_TRUE(d);
    EXPECT_EQ(d.GetDiskType(), dtRealDisk);
    EXPECT_EQ(d.GetBPS(), 256);
    EXPECT_EQ(d.GetMaxSector(), 720);
    EXPECT_EQ(d.GetDosType(), 'A');
    EXPECT_EQ(std::string(d.GetImageName()), "/dev/fd0");
    EXPECT_EQ(names(d), (std::vector<std::string>{"DOS     .SYS", "AUTORUN .SYS"}));
    EXPECT_EQ(d.GetFree(), sampleDisk().le16(360, 3));
    const TSimDrive::Request& first = f.drive.Requests().front();
    EXPECT_EQ(first.track * 18 + first.sector, 360) << "the VTOC is read first";
    EXPECT_TRUE(msgs.shown.empty());
}

TEST(Diskette, SectorsLieOnTheTracksOfTheAtariFormat) {
    struct Case {
        ushort n;
        uchar track, sector;
    } cases[] = {{1, 0, 1}, {18, 0, 18}, {19, 1, 1}, {360, 19, 18}, {720, 39, 18}};
    ScriptedMessages msgs;
    DiskImage img = sampleDisk();
    for (unsigned n = 1; n <= 20; ++n) img.sector(n)[0] = static_cast<uchar>(n);
    Fixture f(img);
    for (const Case& c : cases) {
        ASSERT_EQ(f.disk->ReadSect(c.n), 1) << "sector " << c.n;
        const TSimDrive::Request& r = f.drive.Requests().back();
        EXPECT_EQ(r.track, c.track) << "sector " << c.n;
        EXPECT_EQ(r.sector, c.sector) << "sector " << c.n;
        EXPECT_EQ(sectorBytes(*f.disk), Bytes(img.sector(c.n), img.sector(c.n) + 256)) << "sector " << c.n;
    }
    EXPECT_EQ(f.disk->ReadSect(0), 0);
    EXPECT_EQ(f.disk->ReadSect(721), 0);
    EXPECT_EQ(f.disk->GetCurSector(), 720);
}

TEST(Diskette, DataIsComplementedOnTheMediumBothWays) {
    ScriptedMessages msgs;
    Fixture f;
    TDiskettePlace at = diskettePlace(700);
    std::fill(f.drive.Medium(at.track, at.sector), f.drive.Medium(at.track, at.sector) + 256, 0xFF);
    ASSERT_EQ(f.disk->ReadSect(700), 1);
    EXPECT_EQ(sectorBytes(*f.disk), Bytes(256, 0x00)) << "medium 0xFF reads as 0x00";

    Bytes pattern = patternBytes(256, 9);
    for (int i = 0; i < 256; ++i) f.disk->setSectByte(i, pattern[i]);
    ASSERT_EQ(f.disk->WriteSect(701), 1);
    at = diskettePlace(701);
    EXPECT_EQ(Bytes(f.drive.Medium(at.track, at.sector), f.drive.Medium(at.track, at.sector) + 256),
              complemented(pattern.data(), 256));
    EXPECT_EQ(sectorBytes(*f.disk), pattern) << "the buffer holds the data again after the write";
    EXPECT_EQ(f.disk->GetCurSector(), 700) << "a write makes no sector current";
    ASSERT_EQ(f.disk->ReadSect(701), 1);
    EXPECT_EQ(sectorBytes(*f.disk), pattern);
}

TEST(Diskette, TheDrivesTableIsSetForTheObjectsLifeAndRestoredAfter) {
    ScriptedMessages msgs;
    TSimDrive drive;
    putOnMedium(drive, sampleDisk());
    const uchar before[dptLen] = {0xAF, 0x02, 0x25, 0x02, 0x0F, 0x1B, 0xFF, 0x54, 0xF6, 0x0F};
    drive.SetParams(before);
    {
        TAtariDisk d(handle(drive), 1);
        uchar during[dptLen];
        drive.GetParams(during);
        const uchar atari[dptLen] = {0xAF, 0x02, 0x25, 0x01, 0x12, 0x1C, 0xFF, 0x18, 0xF6, 0x0F};
        EXPECT_EQ(Bytes(during, during + dptLen), Bytes(atari, atari + dptLen));
        EXPECT_EQ(drive.Resets(), 1) << "the new table takes effect before the first read";
        EXPECT_EQ(names(d).size(), 2u) << "the drive reads Atari sectors only with the Atari table";
    }
    uchar after[dptLen];
    drive.GetParams(after);
    EXPECT_EQ(Bytes(after, after + dptLen), Bytes(before, before + dptLen));
    EXPECT_EQ(drive.Resets(), 2);
}

// Each status with a text is shown once, with Cancel, Retry and Ignore.
TEST(DisketteErrors, EveryStatusOfTheTableIsShownWithItsText) {
    struct Case {
        ushort status;
        const char* text;
    } cases[] = {
        {0x01, "Error: Bad command for controller."},
        {0x02, "Error: Address marker not found."},
        {0x03, "Error: Diskette is write protected."},
        {0x04, "Error: Sector not found."},
        {0x05, "Error: Reset error."},
        {0x06, "Error: Diskette changed."},
        {0x08, "Error: DMA transmission error."},
        {0x10, "Error: CRC error."},
        {0x20, "Error: Controller failure."},
        {0x40, "Error: Track not found."},
        {0x80, "Error: Drive is not responding."},
        {0xAA, "Error: Drive is not ready."},
        {0xBB, "Error: Unknown error."},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs(cmRetry);
        Fixture f;
        f.drive.FailAttempts(kDirPlace.track, kDirPlace.sector, {c.status}, TSimDrive::Op::Read);
        ASSERT_EQ(f.disk->ReadSect(kDirSector), 1) << c.text;
        ASSERT_EQ(msgs.shown.size(), 1u) << c.text;
        EXPECT_EQ(msgs.shown[0].text, std::string("Sector 169 - ") + c.text);
        EXPECT_EQ(msgs.shown[0].options, mfError | mfRetIgnCancel) << c.text;
    }
    EXPECT_EQ(disketteErrorText(0), nullptr) << "no error is never shown";
}

TEST(DisketteErrors, RetryIgnoreAndCancelAfterAFailedRead) {
    struct Case {
        const char* what;
        std::vector<ushort> failures;  // statuses of the attempts before one that works
        std::vector<ushort> answers;
        int result;
        std::size_t attempts;
        bool current;  // the sector becomes current
        bool data;     // the buffer holds the sector's data (else 0xFF: nothing came)
    } cases[] = {
        {"Retry repeats the request, which then works", {0x10}, {cmRetry}, 1, 2, true, true},
        {"Retry as often as it keeps failing", {0x10, 0x10, 0x04}, {cmRetry, cmRetry, cmRetry}, 1, 4, true, true},
        {"Ignore takes the buffer as the failed read left it", {0x10}, {cmIgnore}, 1, 1, true, false},
        {"Cancel fails the read and keeps the current sector", {0x10}, {cmCancel}, 0, 1, false, false},
        {"Cancel after a Retry", {0x10, 0x80}, {cmRetry, cmCancel}, 0, 2, false, false},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs(c.answers);
        Fixture f;
        ASSERT_EQ(f.disk->ReadSect(5), 1);
        f.drive.FailAttempts(kDirPlace.track, kDirPlace.sector, c.failures, TSimDrive::Op::Read);
        std::size_t before = f.requests();
        EXPECT_EQ(f.disk->ReadSect(kDirSector), c.result) << c.what;
        EXPECT_EQ(f.requests() - before, c.attempts) << c.what;
        EXPECT_EQ(msgs.shown.size(), c.answers.size()) << c.what;
        EXPECT_EQ(f.disk->GetCurSector(), c.current ? kDirSector : 5) << c.what;
        const DiskImage img = sampleDisk();
        Bytes expected = c.data ? Bytes(img.sector(kDirSector), img.sector(kDirSector) + 256) : Bytes(256, 0xFF);
        EXPECT_EQ(sectorBytes(*f.disk), expected) << c.what;
    }
}

// A status without a text is repeated without asking, three times at most.
TEST(DisketteErrors, AStatusWithoutATextIsRepeatedUpToTheLimit) {
    struct Case {
        const char* what;
        std::vector<ushort> failures;
        int result;
        std::size_t attempts;
    } cases[] = {
        {"three repeats are enough", {0x07, 0x07, 0x07}, 1, 4},
        {"a fourth is not made", {0x07, 0x07, 0x07, 0x07}, 0, 4},
        {"any status outside the table", {0x09, 0xFF, 0x11}, 1, 4},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs(cmRetry);
        Fixture f;
        f.drive.FailAttempts(kDirPlace.track, kDirPlace.sector, c.failures, TSimDrive::Op::Read);
        std::size_t before = f.requests();
        EXPECT_EQ(f.disk->ReadSect(kDirSector), c.result) << c.what;
        EXPECT_EQ(f.requests() - before, c.attempts) << c.what;
        EXPECT_TRUE(msgs.shown.empty()) << c.what;
    }
    ScriptedMessages msgs;
    Fixture f;
    f.drive.FailAttempts(kDirPlace.track, kDirPlace.sector, {0x07, 0x07, 0x07, 0x07}, TSimDrive::Op::Write);
    EXPECT_EQ(f.disk->WriteSect(kDirSector), 0) << "a write as well";
    EXPECT_EQ(f.disk->GetWriteError(), EIO);
}

TEST(DisketteErrors, AFailedWriteIsLeftForTheCommand) {
    struct Case {
        const char* what;
        bool writeProtected;
        std::vector<ushort> failures;
        std::vector<ushort> answers;
        int result;
        int error;
        bool stored;
    } cases[] = {
        {"a write-protected diskette, Cancel", true, {}, {cmCancel}, 0, EROFS, false},
        {"a write-protected diskette, Ignore", true, {}, {cmIgnore}, 0, EROFS, false},
        {"Retry sends the same data again", false, {0x10}, {cmRetry}, 1, 0, true},
        {"Retry while the diskette stays protected", true, {}, {cmRetry, cmRetry, cmCancel}, 0, EROFS, false},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs(c.answers);
        Fixture f;
        f.drive.SetWriteProtected(c.writeProtected);
        f.drive.FailAttempts(kDirPlace.track, kDirPlace.sector, c.failures, TSimDrive::Op::Write);
        ASSERT_EQ(f.disk->ReadSect(kDirSector), 1);
        Bytes before(f.drive.Medium(kDirPlace.track, kDirPlace.sector),
                     f.drive.Medium(kDirPlace.track, kDirPlace.sector) + 256);
        f.disk->setSectByte(0, 0x00);
        f.disk->setSectByte(255, 0x5A);
        Bytes data = sectorBytes(*f.disk);
        EXPECT_EQ(f.disk->WriteSect(kDirSector), c.result) << c.what;
        EXPECT_EQ(f.disk->GetWriteError(), c.error) << c.what;
        ASSERT_EQ(msgs.shown.size(), c.answers.size()) << c.what;
        if (!msgs.shown.empty()) {
            EXPECT_EQ(msgs.shown[0].text, c.writeProtected ? "Sector 169 - Error: Diskette is write protected."
                                                           : "Sector 169 - Error: CRC error.")
                << c.what;
        }
        Bytes medium(f.drive.Medium(kDirPlace.track, kDirPlace.sector),
                     f.drive.Medium(kDirPlace.track, kDirPlace.sector) + 256);
        EXPECT_EQ(medium, c.stored ? complemented(data.data(), 256) : before) << c.what;
        EXPECT_EQ(sectorBytes(*f.disk), data) << c.what;
    }
}

// The whole medium as the drive holds it.
Bytes wholeMedium(TSimDrive& drive) {
    Bytes out;
    for (unsigned n = 1; n <= disketteSectors; ++n) {
        TDiskettePlace at = diskettePlace(static_cast<ushort>(n));
        out.insert(out.end(), drive.Medium(at.track, at.sector), drive.Medium(at.track, at.sector) + disketteBPS);
    }
    return out;
}

// Copy-in and delete on a write-protected diskette: the drive's dialog tells the
// user, and after Cancel the command ends without a second box of its own.
TEST(DisketteErrors, ACopyInOrDeleteEndedByAProtectedDisketteIsToldInItsDialogAlone) {
    kvtest::TempDir pc;
    kvtest::writeFile(pc.file("NEW.DAT"), std::string(300, 'x'));
    const std::string pattern = pc.file("NEW.DAT");
    struct Case {
        const char* what;
        bool copyIn;
    } cases[] = {{"a copy-in", true}, {"a delete", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.drive.SetWriteProtected(true);
        const Bytes before = wholeMedium(f.drive);
        ScriptedMessages msgs(std::vector<ushort>{cmCancel});
        int result = 0;
        if (c.copyIn) {
            result = f.disk->CopyInFile(pattern.c_str());
        } else {
            ASSERT_EQ(names(*f.disk), (std::vector<std::string>{"DOS     .SYS", "AUTORUN .SYS"}));
            result = f.disk->DeleteFile(f.disk->GetDir()->at(1));
        }
        EXPECT_EQ(result, 0);
        ASSERT_FALSE(msgs.shown.empty());
        for (const std::string& text : msgs.texts()) {
            EXPECT_NE(text.find("Diskette is write protected."), std::string::npos) << text;
        }
        EXPECT_EQ(f.disk->GetWriteError(), 0) << "reported, so cleared";
        EXPECT_EQ(wholeMedium(f.drive), before);
    }
}

TEST(DisketteErrors, AnEmptyDriveStillGivesADiskWithNothingListed) {
    kvtest::TempDir dir("korvan-floppy");
    std::vector<std::string> texts;
    {
        ScriptedMessages msgs(cmCancel);
        TAtariDisk d(std::make_unique<TSimDrive>(dir.file("no-medium").c_str(), "/dev/fd1"), 1);
        EXPECT_TRUE(d);
        EXPECT_EQ(d.GetDir()->getCount(), 0);
        texts = msgs.texts();
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Sector 168 - Error: Drive is not ready.", "Error : Cannot read VTOC sector",
                                        "Sector 169 - Error: Drive is not ready."}));
}

// KORVAN_FLOPPY_SIM names a medium file: the diskette object reads and writes
// it; without it the floppy driver is asked.
class DriveChoice : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv(floppySimVariable);
        hadValue = old != nullptr;
        if (hadValue) oldValue = old;
    }
    void TearDown() override {
        if (hadValue) {
            setenv(floppySimVariable, oldValue.c_str(), 1);
        } else {
            unsetenv(floppySimVariable);
        }
    }
    std::string writeMedium(const DiskImage& img) {
        Bytes bytes;
        for (unsigned n = 1; n <= disketteSectors; ++n) {
            Bytes s = complemented(img.sector(n), disketteBPS);
            bytes.insert(bytes.end(), s.begin(), s.end());
        }
        std::string path = dir.file("medium.img");
        kvtest::writeBytes(path, bytes);
        setenv(floppySimVariable, path.c_str(), 1);
        return path;
    }

    kvtest::TempDir dir{"korvan-floppy"};
    bool hadValue = false;
    std::string oldValue;
};

TEST_F(DriveChoice, TheDriveNumberOpensTheMediumFile) {
    ScriptedMessages msgs;
    std::string path = writeMedium(sampleDisk());
    {
        TAtariDisk d(static_cast<uchar>(1));
        ASSERT_TRUE(d);
        EXPECT_EQ(std::string(d.GetImageName()), "/dev/fd1");
        EXPECT_EQ(names(d), (std::vector<std::string>{"DOS     .SYS", "AUTORUN .SYS"}));
        ASSERT_EQ(d.ReadSect(720), 1);
        EXPECT_EQ(d.GetSectByte(0), 720 & 0xFF);
        d.setSectByte(1, 0x00);
        ASSERT_EQ(d.WriteSect(720), 1);
        Bytes file = kvtest::readBytes(path);
        EXPECT_EQ(file[719 * 256 + 1], 0xFF) << "written at once, complemented";
    }
    EXPECT_TRUE(msgs.shown.empty());
}

TEST_F(DriveChoice, AFileThatCannotBeWrittenIsAProtectedDiskette) {
    ScriptedMessages msgs(cmCancel);
    std::string path = writeMedium(sampleDisk());
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    Bytes before = kvtest::readBytes(path);
    TAtariDisk d(static_cast<uchar>(0));
    ASSERT_EQ(d.ReadSect(700), 1);
    d.setSectByte(1, 0x55);  // a sector written as it is changes nothing, and is not written
    EXPECT_EQ(d.WriteSect(700), 0);
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{"Sector 2BC - Error: Diskette is write protected."});
    EXPECT_EQ(kvtest::readBytes(path), before);
}

TEST_F(DriveChoice, SectorsThatAShortFileLacksAreNotFound) {
    ScriptedMessages msgs(cmCancel);
    std::string path = writeMedium(sampleDisk());
    Bytes bytes = kvtest::readBytes(path);
    bytes.resize(700 * 256 + 100);
    kvtest::writeBytes(path, bytes);
    TAtariDisk d(static_cast<uchar>(0));
    EXPECT_EQ(d.ReadSect(700), 1);
    EXPECT_EQ(d.ReadSect(701), 0);
    d.setSectByte(0, 1);
    EXPECT_EQ(d.WriteSect(702), 0);
    EXPECT_EQ(msgs.texts(), (std::vector<std::string>{"Sector 2BD - Error: Sector not found.",
                                                      "Sector 2BE - Error: Sector not found."}));
    EXPECT_EQ(kvtest::readBytes(path).size(), bytes.size()) << "the medium does not grow";
}

TEST_F(DriveChoice, WithoutAMediumFileTheFloppyDriverIsAskedAndADriveMissingIsNotReady) {
    unsetenv(floppySimVariable);
    if (access(floppyDeviceName(3).c_str(), F_OK) == 0) GTEST_SKIP() << "this machine has a fourth floppy drive";
    ScriptedMessages msgs(cmCancel);
    TAtariDisk d(static_cast<uchar>(3));
    EXPECT_TRUE(d);
    EXPECT_EQ(std::string(d.GetImageName()), "/dev/fd3");
    ASSERT_FALSE(msgs.shown.empty());
    EXPECT_EQ(msgs.shown[0].text, "Sector 168 - Error: Drive is not ready.");
}

}  // namespace
