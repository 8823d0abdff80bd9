// The diskette on the simulated drive: where sectors lie, the complemented
// medium, the drive's parameter table, and what the user is asked when a
// request fails.
#include "disk/diskette.h"
#include "disk/disk.h"
#include "disk/diskettewrite.h"
#include "disk/memdev.h"
#include "disk/simdrive.h"
#include "disk/atximage.h"
#include "tests/support/protbuilder.h"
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
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace imgbuild;

namespace {

// The test keeps the drive; the disk object gets a handle on it, so that the
// drive can be looked at after the object is gone.
class DriveHandle final : public TDisketteService {
public:
    // formats false: a drive that cannot format.
    explicit DriveHandle(TSimDrive& d, bool formats = true) : drive(d), canFormat(formats) {}
    // Each request goes straight to the test's drive, which records it there; statuses come back
    // unchanged.
    ushort ReadSector(uchar t, uchar s, uchar* buf, unsigned len) override { return drive.ReadSector(t, s, buf, len); }
    ushort WriteSector(uchar t, uchar s, const uchar* buf, unsigned len) override {
        return drive.WriteSector(t, s, buf, len);
    }
    void GetParams(uchar table[dptLen]) const override { drive.GetParams(table); }
    void SetParams(const uchar table[dptLen]) override { drive.SetParams(table); }
    void Reset() override { drive.Reset(); }
    // Answers from the handle and not from the drive, so one kind of simulated drive can play both
    // roles.
    bool CanFormat() const override { return canFormat; }
    // A handle that cannot format answers with bsBadCommand itself. The drive is not called, so no
    // format request appears in its list.
    ushort FormatTrack(uchar t) override { return canFormat ? drive.FormatTrack(t) : ushort{bsBadCommand}; }
    std::string Name() const override { return drive.Name(); }

private:
    // A reference, not an owner: the drive must outlive the disk object that holds this handle,
    // because that object still sets the table and resets the drive when it goes.
    TSimDrive& drive;
    bool canFormat;
};

// A new handle for each disk object, which takes ownership of it; the drive stays with the caller.
std::unique_ptr<TDisketteService> handle(TSimDrive& d, bool formats = true) {
    return std::make_unique<DriveHandle>(d, formats);
}

// Inverts every bit, so 0x5A becomes 0xA5. Applying it twice gives the first bytes back, which is
// why the tests use it both to fill the medium and to read it. The cast is needed because ~ works
// on an int.
Bytes complemented(const uchar* p, std::size_t n) {
    Bytes out(p, p + n);
    for (uchar& b : out) b = static_cast<uchar>(~b);
    return out;
}

// The sectors of img as an Atari drive stores them.
void putOnMedium(TSimDrive& drive, const DiskImage& img) {
    // Sectors count from 1, as on an Atari, while tracks count from 0; diskettePlace turns the one
    // into the other. The disk object is not involved, so the medium does not depend on the code
    // under test for its complement.
    for (unsigned n = 1; n <= disketteSectors; ++n) {
        TDiskettePlace at = diskettePlace(static_cast<ushort>(n));
        Bytes stored = complemented(img.sector(n), disketteBPS);
        std::copy(stored.begin(), stored.end(), drive.Medium(at.track, at.sector));
    }
}

// A double-density DOS 2.x diskette with two files, sector n's first byte n.
DiskImage sampleDisk() {
    // A double-density sector carries 253 bytes of a file, so the two files take exactly 37 and 5
    // sectors.
    AdosBuilder b(AdosBuilder::Density::Double);
    b.addFile("DOS", "SYS", patternBytes(37 * 253), 0x62);
    b.addFile("AUTORUN", "SYS", patternBytes(5 * 253, 3));
    DiskImage img = b.image();
    // The low byte of the number marks each of the last sectors: 700 is 0x2BC and gets 0xBC, 720
    // is 0x2D0 and gets 0xD0. Tests recognise these sectors by it after a read or a copy.
    for (unsigned n = 700; n <= 720; ++n) img.sector(n)[0] = static_cast<uchar>(n);
    return img;
}

Bytes sectorBytes(const TAtariDisk& d) {
    return Bytes(d.GetSectCont(), d.GetSectCont() + d.GetBPS());
}

// The name keeps its padding to eight characters, so DOS.SYS is listed as DOS, five blanks, a dot
// and SYS.
std::vector<std::string> names(const TAtariDisk& d) {
    std::vector<std::string> out;
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
        out.push_back(std::string(d.GetDir()->at(i)->Name) + "." + d.GetDir()->at(i)->Extn);
    }
    return out;
}

// A diskette of sampleDisk() in a drive the test holds.
struct Fixture {
    // Declared before disk so that it is destroyed after it: the disk's destructor still gives the
    // table back through the handle.
    TSimDrive drive;
    std::unique_ptr<TAtariDisk> disk;
    // The medium has to be filled before the disk is made, because opening reads the VTOC and the
    // directory at once.
    explicit Fixture(const DiskImage& img = sampleDisk()) {
        putOnMedium(drive, img);
        disk = std::make_unique<TAtariDisk>(handle(drive), 0);
    }
    // Opening has already made requests, so tests take the difference of two calls and do not use
    // the number itself.
    std::size_t requests() const { return drive.Requests().size(); }
};

// Sector 361, the first of the directory. The messages give sector numbers in hexadecimal, hence
// the "Sector 169" in the expected texts.
constexpr ushort kDirSector = 0x169;
// Track 20, sector 1: (361 - 1) / 18 is 20 with nothing left over. Failures are armed at this
// place to hit that sector alone.
const TDiskettePlace kDirPlace = diskettePlace(kDirSector);

// Opens a diskette on which nothing fails and checks what the disk object reports without any
// further read by the test.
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
    // The free count must be the one stored in bytes 3 and 4 of the VTOC, low byte first.
    EXPECT_EQ(d.GetFree(), sampleDisk().le16(360, 3));
    const TSimDrive::Request& first = f.drive.Requests().front();
    // Turns the drive's place back into a sector number: track 19, sector 18 gives 19 * 18 + 18 =
    // 360.
    EXPECT_EQ(first.track * 18 + first.sector, 360) << "the VTOC is read first";
    EXPECT_TRUE(msgs.shown.empty());
}

// The track is (n - 1) / 18 and the sector (n - 1) % 18 + 1. The cases sit at the edges: 18 is the
// last of track 0 and 19 the first of track 1, while 720 gives 719 / 18 = 39 with 17 left over, so
// sector 18.
TEST(Diskette, SectorsLieOnTheTracksOfTheAtariFormat) {
    struct Case {
        ushort n;
        uchar track, sector;
    } cases[] = {{1, 0, 1}, {18, 0, 18}, {19, 1, 1}, {360, 19, 18}, {720, 39, 18}};
    ScriptedMessages msgs;
    DiskImage img = sampleDisk();
    // Marks the first sectors so that 1, 18 and 19 differ from each other; a wrong place would
    // then show in the data as well as in the request.
    for (unsigned n = 1; n <= 20; ++n) img.sector(n)[0] = static_cast<uchar>(n);
    Fixture f(img);
    for (const Case& c : cases) {
        ASSERT_EQ(f.disk->ReadSect(c.n), 1) << "sector " << c.n;
        // The request made last is the one for this sector, so the check sees the place that was
        // really asked for.
        const TSimDrive::Request& r = f.drive.Requests().back();
        EXPECT_EQ(r.track, c.track) << "sector " << c.n;
        EXPECT_EQ(r.sector, c.sector) << "sector " << c.n;
        EXPECT_EQ(sectorBytes(*f.disk), Bytes(img.sector(c.n), img.sector(c.n) + 256)) << "sector " << c.n;
    }
    EXPECT_EQ(f.disk->ReadSect(0), 0);
    EXPECT_EQ(f.disk->ReadSect(721), 0);
    // Numbers outside 1 to 720 fail and leave the last sector of the loop current.
    EXPECT_EQ(f.disk->GetCurSector(), 720);
}

// The read direction is tested with bytes put on the medium by hand, the write direction by
// looking at the medium itself. A round trip through the disk alone would also pass if nothing
// were complemented.
TEST(Diskette, DataIsComplementedOnTheMediumBothWays) {
    ScriptedMessages msgs;
    Fixture f;
    TDiskettePlace at = diskettePlace(700);
    std::fill(f.drive.Medium(at.track, at.sector), f.drive.Medium(at.track, at.sector) + 256, 0xFF);
    ASSERT_EQ(f.disk->ReadSect(700), 1);
    EXPECT_EQ(sectorBytes(*f.disk), Bytes(256, 0x00)) << "medium 0xFF reads as 0x00";

    Bytes pattern = patternBytes(256, 9);
    // The buffer still belongs to sector 700 when it is written to 701: WriteSect takes the target
    // from its argument, not from the current sector.
    for (int i = 0; i < 256; ++i) f.disk->setSectByte(i, pattern[i]);
    ASSERT_EQ(f.disk->WriteSect(701), 1);
    at = diskettePlace(701);
    EXPECT_EQ(Bytes(f.drive.Medium(at.track, at.sector), f.drive.Medium(at.track, at.sector) + 256),
              complemented(pattern.data(), 256));
    EXPECT_EQ(sectorBytes(*f.disk), pattern) << "the buffer holds the data again after the write";
    EXPECT_EQ(f.disk->GetCurSector(), 700) << "a write makes no sector current";
    // Reads the sector back from the medium, since the buffer already held the pattern and proves
    // nothing about what was stored.
    ASSERT_EQ(f.disk->ReadSect(701), 1);
    EXPECT_EQ(sectorBytes(*f.disk), pattern);
}

// The disk lives in an inner block, so that the table can be read before, during and after its
// life on the same drive.
TEST(Diskette, TheDrivesTableIsSetForTheObjectsLifeAndRestoredAfter) {
    ScriptedMessages msgs;
    TSimDrive drive;
    putOnMedium(drive, sampleDisk());
    // A table unlike the one for Atari disks, so that both the change and the return to it can be
    // seen.
    const uchar before[dptLen] = {0xAF, 0x02, 0x25, 0x02, 0x0F, 0x1B, 0xFF, 0x54, 0xF6, 0x0F};
    drive.SetParams(before);
    {
        TAtariDisk d(handle(drive), 1);
        uchar during[dptLen];
        drive.GetParams(during);
        // Bytes 3, 4, 5 and 7 differ from the table before. Byte 3 is the size code, where 1 means
        // 128 << 1 = 256 bytes and the earlier 2 means 512; byte 4 is the number of sectors on a
        // track, 0x12 = 18 in place of 15.
        const uchar atari[dptLen] = {0xAF, 0x02, 0x25, 0x01, 0x12, 0x1C, 0xFF, 0x18, 0xF6, 0x0F};
        EXPECT_EQ(Bytes(during, during + dptLen), Bytes(atari, atari + dptLen));
        EXPECT_EQ(drive.Resets(), 1) << "the new table takes effect before the first read";
        EXPECT_EQ(names(d).size(), 2u) << "the drive reads Atari sectors only with the Atari table";
    }
    uchar after[dptLen];
    drive.GetParams(after);
    EXPECT_EQ(Bytes(after, after + dptLen), Bytes(before, before + dptLen));
    // One reset when the disk sets its table and one when it gives the old one back.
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
        // Retry is the answer to every message, so a status that fails once is followed by an
        // attempt that works.
        ScriptedMessages msgs(cmRetry);
        Fixture f;
        // Armed only after the fixture is open: opening reads this very sector and would use the
        // failure up.
        f.drive.FailAttempts(kDirPlace.track, kDirPlace.sector, {c.status}, TSimDrive::Op::Read);
        ASSERT_EQ(f.disk->ReadSect(kDirSector), 1) << c.text;
        ASSERT_EQ(msgs.shown.size(), 1u) << c.text;
        // Exactly one message with the number in hexadecimal. The last status, 0xBB, has a text of
        // its own although that text says the error is unknown, so it is asked about like the
        // others.
        EXPECT_EQ(msgs.shown[0].text, std::string("Sector 169 - ") + c.text);
        EXPECT_EQ(msgs.shown[0].options, mfError | mfRetIgnCancel) << c.text;
    }
    EXPECT_EQ(disketteErrorText(0), nullptr) << "no error is never shown";
}

// Each row scripts what the drive answers and what the user answers, and then checks the result,
// the number of attempts, the current sector and the buffer. Attempts are one more than the Retry
// answers: three times Retry makes four requests.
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
        // The answers are used in order, one for each message; the count of messages is checked
        // against them below.
        ScriptedMessages msgs(c.answers);
        Fixture f;
        // Makes a sector other than the directory's current, so that a failed read that keeps it
        // can be told from one that moves on.
        ASSERT_EQ(f.disk->ReadSect(5), 1);
        f.drive.FailAttempts(kDirPlace.track, kDirPlace.sector, c.failures, TSimDrive::Op::Read);
        std::size_t before = f.requests();
        EXPECT_EQ(f.disk->ReadSect(kDirSector), c.result) << c.what;
        EXPECT_EQ(f.requests() - before, c.attempts) << c.what;
        EXPECT_EQ(msgs.shown.size(), c.answers.size()) << c.what;
        // Ignore counts as success and makes the sector current although no data came; Cancel
        // leaves sector 5.
        EXPECT_EQ(f.disk->GetCurSector(), c.current ? kDirSector : 5) << c.what;
        const DiskImage img = sampleDisk();
        // After Cancel, too, the buffer is all 0xFF and no longer holds the data of sector 5,
        // although 5 is still the current sector. Code that goes on after a cancelled read must
        // read its sector again.
        Bytes expected = c.data ? Bytes(img.sector(kDirSector), img.sector(kDirSector) + 256) : Bytes(256, 0xFF);
        EXPECT_EQ(sectorBytes(*f.disk), expected) << c.what;
    }
}

// A status without a text is repeated without asking, three times at most.
TEST(DisketteErrors, AStatusWithoutATextIsRepeatedUpToTheLimit) {
    struct Case {
        const char* what;
        // Four attempts in all, the first and three repeats: three failures are survived and four
        // use every attempt up. The last row has 0x11, which is not in the table though 0x01 and
        // 0x10 are, so a status is matched as a whole and not bit by bit.
        std::vector<ushort> failures;
        int result;
        std::size_t attempts;
    } cases[] = {
        {"three repeats are enough", {0x07, 0x07, 0x07}, 1, 4},
        {"a fourth is not made", {0x07, 0x07, 0x07, 0x07}, 0, 4},
        {"any status outside the table", {0x09, 0xFF, 0x11}, 1, 4},
    };
    for (const Case& c : cases) {
        // Retry stands ready as an answer, but the repeats must happen without a message.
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
    // The write has the same limit, so four failures are needed to make it give up.
    f.drive.FailAttempts(kDirPlace.track, kDirPlace.sector, {0x07, 0x07, 0x07, 0x07}, TSimDrive::Op::Write);
    EXPECT_EQ(f.disk->WriteSect(kDirSector), 0) << "a write as well";
    // A status that has no text leaves the general EIO, where a protected diskette leaves EROFS.
    EXPECT_EQ(f.disk->GetWriteError(), EIO);
}

// Ignore does not mean the same for a write as for a read: nothing reached the medium, so the
// result is 0 and the error stays set for the calling command. Only a Retry that works gives 1 and
// no error.
TEST(DisketteErrors, AFailedWriteIsLeftForTheCommand) {
    struct Case {
        const char* what;
        bool writeProtected;
        std::vector<ushort> failures;
        std::vector<ushort> answers;
        int result;
        // What GetWriteError gives afterwards, 0 when the write worked in the end.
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
        // Armed for writes only, so the read that follows still works and fills the buffer.
        f.drive.FailAttempts(kDirPlace.track, kDirPlace.sector, c.failures, TSimDrive::Op::Write);
        ASSERT_EQ(f.disk->ReadSect(kDirSector), 1);
        // The stored bytes are copied here, because Medium gives a pointer into the drive and a
        // write would change what it points to.
        Bytes before(f.drive.Medium(kDirPlace.track, kDirPlace.sector),
                     f.drive.Medium(kDirPlace.track, kDirPlace.sector) + 256);
        // Changes the first and the last byte, so that the data sent covers both ends of the
        // sector.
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
        // The medium holds either the complement of all the new data or exactly what it held
        // before, never a mixture.
        EXPECT_EQ(medium, c.stored ? complemented(data.data(), 256) : before) << c.what;
        // The buffer must hold plain data again even after a failure, or a second attempt would
        // send the sector complemented the wrong way.
        EXPECT_EQ(sectorBytes(*f.disk), data) << c.what;
    }
}

// The whole medium as the drive holds it.
Bytes wholeMedium(TSimDrive& drive) {
    // Puts the sectors one after another by number, in the form in which they are stored. Two such
    // copies, taken before and after a command, show a change anywhere on the diskette.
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
        // Protected only after the disk is open, with the medium copied next, so the comparison at
        // the end covers just the command.
        f.drive.SetWriteProtected(true);
        const Bytes before = wholeMedium(f.drive);
        ScriptedMessages msgs(std::vector<ushort>{cmCancel});
        int result = 0;
        if (c.copyIn) {
            result = f.disk->CopyInFile(pattern.c_str());
        } else {
            // The delete needs an entry of the directory read at opening, so the listing is
            // checked first: index 1 has to be AUTORUN.SYS.
            ASSERT_EQ(names(*f.disk), (std::vector<std::string>{"DOS     .SYS", "AUTORUN .SYS"}));
            result = f.disk->DeleteFile(f.disk->GetDir()->at(1));
        }
        EXPECT_EQ(result, 0);
        ASSERT_FALSE(msgs.shown.empty());
        for (const std::string& text : msgs.texts()) {
            // A box of the command's own would not carry this phrase, so every text having it
            // means that the drive's dialog was the only thing shown.
            EXPECT_NE(text.find("Diskette is write protected."), std::string::npos) << text;
        }
        EXPECT_EQ(f.disk->GetWriteError(), 0) << "reported, so cleared";
        EXPECT_EQ(wholeMedium(f.drive), before);
    }
}

// The drive is given the path of a medium file that does not exist and answers that it is not
// ready. Opening goes on after each Cancel: the object is valid, its directory is empty.
TEST(DisketteErrors, AnEmptyDriveStillGivesADiskWithNothingListed) {
    kvtest::TempDir dir("korvan-floppy");
    std::vector<std::string> texts;
    {
        ScriptedMessages msgs(cmCancel);
        TAtariDisk d(std::make_unique<TSimDrive>(dir.file("no-medium").c_str(), "/dev/fd1"), 1);
        EXPECT_TRUE(d);
        EXPECT_EQ(d.GetDir()->getCount(), 0);
        // Copied out here, because the messages object ends with the block.
        texts = msgs.texts();
    }
    // The order shows how opening proceeds: sector 360 (0x168) fails first, then the VTOC reader
    // reports it in its own words, and the directory at 361 (0x169) is still tried.
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Sector 168 - Error: Drive is not ready.", "Error : Cannot read VTOC sector",
                                        "Sector 169 - Error: Drive is not ready."}));
}

// KORVAN_FLOPPY_SIM names a medium file: the diskette object reads and writes
// it; without it the floppy driver is asked.
class DriveChoice : public ::testing::Test {
protected:
    // Keeps the value the variable had before the test. It is copied into a string because the
    // pointer from getenv need not survive a later setenv.
    void SetUp() override {
        const char* old = std::getenv(floppySimVariable);
        // Tells a variable that was not set from one set to an empty value, so that TearDown can
        // bring back either state.
        hadValue = old != nullptr;
        if (hadValue) oldValue = old;
    }
    // Runs after a failed assertion too, so no test leaves its medium file to the next one.
    void TearDown() override {
        if (hadValue) {
            setenv(floppySimVariable, oldValue.c_str(), 1);
        } else {
            unsetenv(floppySimVariable);
        }
    }
    // Writes the 720 sectors in order, complemented and without a header, 720 * 256 = 184320
    // bytes. It also points the variable at the file, so it has to be called before the disk
    // object is made.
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

    // The medium files live here, so they go away with the fixture.
    kvtest::TempDir dir{"korvan-floppy"};
    bool hadValue = false;
    std::string oldValue;
};

TEST_F(DriveChoice, TheDriveNumberOpensTheMediumFile) {
    ScriptedMessages msgs;
    std::string path = writeMedium(sampleDisk());
    {
        // The cast makes the argument a drive number of the type uchar, which selects the
        // constructor that opens a drive; 1 becomes /dev/fd1 in the image name.
        TAtariDisk d(static_cast<uchar>(1));
        ASSERT_TRUE(d);
        EXPECT_EQ(std::string(d.GetImageName()), "/dev/fd1");
        EXPECT_EQ(names(d), (std::vector<std::string>{"DOS     .SYS", "AUTORUN .SYS"}));
        ASSERT_EQ(d.ReadSect(720), 1);
        EXPECT_EQ(d.GetSectByte(0), 720 & 0xFF);
        d.setSectByte(1, 0x00);
        ASSERT_EQ(d.WriteSect(720), 1);
        // Read while d is still open, so a write held back until the object closes would not be in
        // the file yet. Sector 720 starts at 719 * 256 = 184064, and its byte 1 is at 184065.
        Bytes file = kvtest::readBytes(path);
        EXPECT_EQ(file[719 * 256 + 1], 0xFF) << "written at once, complemented";
    }
    EXPECT_TRUE(msgs.shown.empty());
}

// The write permission is taken from the file before the disk is opened. Reading still works, and
// a write is reported in the same words as for a protected diskette.
TEST_F(DriveChoice, AFileThatCannotBeWrittenIsAProtectedDiskette) {
    ScriptedMessages msgs(cmCancel);
    std::string path = writeMedium(sampleDisk());
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    Bytes before = kvtest::readBytes(path);
    TAtariDisk d(static_cast<uchar>(0));
    ASSERT_EQ(d.ReadSect(700), 1);
    d.setSectByte(1, 0x55);  // a sector written as it is changes nothing, and is not written
    EXPECT_EQ(d.WriteSect(700), 0);
    // 700 is 0x2BC. Exactly one message is expected, so neither the opening nor the read may ask
    // anything.
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{"Sector 2BC - Error: Diskette is write protected."});
    EXPECT_EQ(kvtest::readBytes(path), before);
}

TEST_F(DriveChoice, SectorsThatAShortFileLacksAreNotFound) {
    ScriptedMessages msgs(cmCancel);
    std::string path = writeMedium(sampleDisk());
    Bytes bytes = kvtest::readBytes(path);
    // Sector 700 ends at 700 * 256 = 179200, so it is whole, sector 701 has only 100 of its bytes,
    // and 702 has none. A sector held in part counts as missing, just like one that is not there.
    bytes.resize(700 * 256 + 100);
    kvtest::writeBytes(path, bytes);
    TAtariDisk d(static_cast<uchar>(0));
    EXPECT_EQ(d.ReadSect(700), 1);
    EXPECT_EQ(d.ReadSect(701), 0);
    d.setSectByte(0, 1);
    // A write past the end is refused in the same way as a read and must not lengthen the file.
    EXPECT_EQ(d.WriteSect(702), 0);
    EXPECT_EQ(msgs.texts(), (std::vector<std::string>{"Sector 2BD - Error: Sector not found.",
                                                      "Sector 2BE - Error: Sector not found."}));
    EXPECT_EQ(kvtest::readBytes(path).size(), bytes.size()) << "the medium does not grow";
}

TEST_F(DriveChoice, WithoutAMediumFileTheFloppyDriverIsAskedAndADriveMissingIsNotReady) {
    // Takes away the medium file for this test alone; TearDown sets the variable again if it had a
    // value.
    unsetenv(floppySimVariable);
    // Drives count from 0, so number 3 is the fourth. If the machine has one, its state is unknown
    // and the expected message cannot be relied on.
    if (access(floppyDeviceName(3).c_str(), F_OK) == 0) GTEST_SKIP() << "this machine has a fourth floppy drive";
    ScriptedMessages msgs(cmCancel);
    TAtariDisk d(static_cast<uchar>(3));
    EXPECT_TRUE(d);
    EXPECT_EQ(std::string(d.GetImageName()), "/dev/fd3");
    ASSERT_FALSE(msgs.shown.empty());
    // Only the first message is checked, the one for the VTOC at 360 (0x168), the sector that
    // opening asks for first.
    EXPECT_EQ(msgs.shown[0].text, "Sector 168 - Error: Drive is not ready.");
}

// ---- An image written onto the diskette ----

// The image of sampleDisk() as a disk held in memory.
std::unique_ptr<TAtariDisk> imageDisk(const Bytes& atr = sampleDisk().atr()) {
    // The true says that the bytes begin with an ATR header. The disk keeps the device, and the
    // name is only what it is called.
    return std::make_unique<TAtariDisk>(TMemoryDevice::FromImage(atr.data(), atr.size(), true), "image.atr");
}

// What writing asks of the drive: formats, writes and reads.
std::size_t countOf(const TSimDrive& d, TSimDrive::Op op) {
    // Goes by the drive's record of requests and not by the medium, so it also shows that nothing
    // was asked for.
    return static_cast<std::size_t>(std::count_if(d.Requests().begin(), d.Requests().end(),
                                                  [op](const TSimDrive::Request& r) { return r.op == op; }));
}

// A blank medium file (the drive finds no sector on it) is formatted once the
// user agrees, written and read back; the diskette then copied into an ATR
// image gives the image's bytes again, and its table is given back.
TEST_F(DriveChoice, AnImageGoesOntoABlankDisketteAndComesBackTheSame) {
    const std::string medium = dir.file("blank.img");
    // The file exists but is empty: there is a diskette in the drive, yet no sector on it can be
    // found. A path without a file would be a drive that is not ready.
    kvtest::writeFile(medium, "");
    setenv(floppySimVariable, medium.c_str(), 1);
    const Bytes atr = sampleDisk().atr();
    auto image = imageDisk(atr);
    {
        // OK is the answer to every message; the list checked below shows that the one about
        // formatting was the only one.
        ScriptedMessages msgs(cmOK);
        std::vector<unsigned> steps;
        // Packs both numbers of a progress step into one value. The total stays below 10000, so
        // they do not run into each other, and the largest, 14801480, fits an unsigned.
        TDisketteWrite w = writeImageToDiskette(*image, openDisketteService(0),
                                                [&](unsigned done, unsigned total) { steps.push_back(done * 10000 + total); });
        EXPECT_EQ(w.end, TDisketteWriteEnd::written);
        EXPECT_TRUE(w.formatted);
        EXPECT_TRUE(w.losses.empty());
        EXPECT_EQ(msgs.texts(), std::vector<std::string>{
                                    "The diskette in /dev/fd0 is not formatted for an Atari. Press OK to format it "
                                    "and write the image."});
        // One step for each of the 40 tracks formatted, for each of the 720 sectors written and
        // for each of the 720 read back, 1480 in all. The last step must have done equal to total.
        ASSERT_EQ(steps.size(), 40u + 720u + 720u);
        EXPECT_EQ(steps.back(), 1480u * 10000 + 1480u);
    }
    // Formatting and writing have made the empty file a full medium of 184320 bytes.
    EXPECT_EQ(kvtest::readBytes(medium).size(), std::size_t{disketteSectors} * disketteBPS);
    ScriptedMessages msgs;
    TAtariDisk diskette(static_cast<uchar>(0));
    EXPECT_EQ(names(diskette), (std::vector<std::string>{"DOS     .SYS", "AUTORUN .SYS"}));
    ASSERT_EQ(WriteAtrImage(diskette, dir.file("copy.atr")).end, AtrWriteEnd::done);
    // The whole file must match, header included, so the way over the complemented medium loses
    // and adds nothing.
    EXPECT_TRUE(kvtest::readBytes(dir.file("copy.atr")) == atr);
    EXPECT_TRUE(msgs.shown.empty());
}

// A diskette that holds a file system is written over only once the user
// agrees; one that holds nothing is written without a question.
TEST(DisketteWrite, ADisketteThatHoldsSomethingIsAskedAbout) {
    AdosBuilder other(AdosBuilder::Density::Double);
    other.addFile("MINE", "DAT", patternBytes(4000, 5));
    struct Row {
        const char* what;
        // Prepares a drive that is already formatted; the last row leaves it as it is.
        std::function<void(TSimDrive&)> medium;
        // The last row has Cancel although no question is expected: if one were asked after all,
        // the write would be cancelled and the row would fail.
        ushort answer;
        std::vector<std::string> asked;
        TDisketteWriteEnd end;
    } rows[] = {
        {"a DOS 2.x diskette, Cancel", [&](TSimDrive& d) { putOnMedium(d, other.image()); }, cmCancel,
         {"The diskette in /dev/fd0 holds a disk of Atari DOS 2.x. Press OK to write the image over it."},
         TDisketteWriteEnd::cancelled},
        {"a DOS 2.x diskette, OK", [&](TSimDrive& d) { putOnMedium(d, other.image()); }, cmOK,
         {"The diskette in /dev/fd0 holds a disk of Atari DOS 2.x. Press OK to write the image over it."},
         TDisketteWriteEnd::written},
        {"a boot disk", [](TSimDrive& d) { d.Medium(0, 1)[0] = 0x12; }, cmCancel,
         {"The diskette in /dev/fd0 holds a disk of which Korvan says: No DOS file system (a boot disk). Press OK to "
          "write the image over it."},
         TDisketteWriteEnd::cancelled},
        {"a formatted empty diskette", [](TSimDrive&) {}, cmCancel, {}, TDisketteWriteEnd::written},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TSimDrive drive;
        row.medium(drive);
        // The medium is one block that starts at track 0, sector 1, so a single pointer and
        // mediumLen cover all of it.
        const std::vector<uchar> before(drive.Medium(0, 1), drive.Medium(0, 1) + TSimDrive::mediumLen);
        auto image = imageDisk();
        ScriptedMessages msgs(row.answer);
        TDisketteWrite w = writeImageToDiskette(*image, handle(drive));
        EXPECT_EQ(w.end, row.end);
        EXPECT_EQ(msgs.texts(), row.asked);
        // In each row the sectors can be found, so the diskette is never formatted, whatever the
        // user answers.
        EXPECT_EQ(countOf(drive, TSimDrive::Op::Format), 0u);
        if (row.end == TDisketteWriteEnd::cancelled) {
            // Cancel must come before the first write: no write request is recorded, and every
            // byte of the medium is as before.
            EXPECT_EQ(countOf(drive, TSimDrive::Op::Write), 0u);
            EXPECT_TRUE(std::equal(before.begin(), before.end(), drive.Medium(0, 1)));
        } else {
            EXPECT_EQ(countOf(drive, TSimDrive::Op::Write), 720u);
            const DiskImage img = sampleDisk();
            // Spot check of one sector in the middle of the disk: track 5, sector 3 is 5 * 18 + 3
            // = 93.
            EXPECT_EQ(complemented(drive.Medium(5, 3), 256), Bytes(img.sector(93), img.sector(93) + 256));
        }
        // Resets come in pairs, one for the new table and one for the old, so an odd number would
        // mean a table that was not given back. This holds for cancelled writes as well.
        EXPECT_EQ(drive.Resets() % 2, 0) << "the table is set and given back";
    }
}

// What cannot be written is refused before the drive is asked, and a failure
// of the drive or of the check is told with the sector where it happened.
TEST(DisketteWrite, RefusalsAndFailuresAreTold) {
    const Bytes dd = sampleDisk().atr();
    struct Row {
        const char* what;
        Bytes image;
        // Null where the drive needs no preparation, as in the rows for images of the wrong size;
        // the loop tests it before the call.
        std::function<void(TSimDrive&)> prepare;
        bool formats;
        std::string told;
        // The sector named in the result, or 0 if the failure belongs to none. In the read-back
        // row the place is track 5, sector 10, and 5 * 18 + 10 = 100.
        ushort sector;
        TDisketteWriteEnd end;
    } rows[] = {
        {"single density", AdosBuilder(AdosBuilder::Density::Single).atr(), nullptr, true,
         "Error: The drive takes double-density disks of 720 sectors of 256 bytes; this image has 720 sectors of "
         "128 bytes.",
         0, TDisketteWriteEnd::refused},
        {"a double-density disk of 1440 sectors", AdosBuilder(256, 1440).atr(), nullptr, true,
         "Error: The drive takes double-density disks of 720 sectors of 256 bytes; this image has 1440 sectors of "
         "256 bytes.",
         0, TDisketteWriteEnd::refused},
        {"a write-protected diskette", dd, [](TSimDrive& d) { d.SetWriteProtected(true); }, true,
         "Error: Diskette is write protected. Sector 1 could not be written; the diskette holds the image's first 0 "
         "sectors.",
         1, TDisketteWriteEnd::failed},
        {"a sector that does not read back", dd,
         [](TSimDrive& d) { d.FailAttempts(5, 10, {bsCrcError}, TSimDrive::Op::Read); }, true,
         "Error: CRC error. Sector 100 could not be read back.", 100, TDisketteWriteEnd::failed},
        {"a blank diskette in a drive that cannot format", dd,
         [](TSimDrive& d) { d.FailAttempts(0, 1, {bsSectorNotFound}, TSimDrive::Op::Read); }, false,
         "Error: The diskette in /dev/fd0 is not formatted for an Atari, and the drive cannot format it.", 0,
         TDisketteWriteEnd::failed},
        {"an empty drive", dd, [](TSimDrive& d) { d.FailAttempts(0, 1, {bsNotReady}, TSimDrive::Op::Read); }, true,
         "Error: Drive is not ready. Nothing is written to the diskette in /dev/fd0.", 1, TDisketteWriteEnd::failed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TSimDrive drive;
        if (row.prepare) row.prepare(drive);
        auto image = imageDisk(row.image);
        // OK would let any question pass, so each row ends by the refusal or failure itself and
        // not by the user's answer.
        ScriptedMessages msgs(cmOK);
        TDisketteWrite w = writeImageToDiskette(*image, handle(drive, row.formats));
        EXPECT_EQ(w.end, row.end);
        EXPECT_EQ(w.sector, row.sector);
        // The one message is the whole report: no question before it and no second box after it.
        EXPECT_EQ(msgs.texts(), std::vector<std::string>{row.told});
        if (row.end == TDisketteWriteEnd::refused) {
            // A wrong size is found from the image alone, so not even the diskette's boot sector
            // is read.
            EXPECT_TRUE(drive.Requests().empty());
        }
    }
}

// An image of a copy-protected disk goes onto the diskette as a drive reads it,
// once the user agrees to lose what a diskette cannot hold.
TEST(DisketteWrite, AProtectedImageIsWrittenOnlyWhenTheLossIsAgreedTo) {
    AtxBuilder atx(sampleDisk());
    // Two different defects, one for each kind counted in the message: sector 700 is there but has
    // a CRC error, sector 701 is missing.
    atx.setStatus(700, AtxBuilder::stCrc);
    atx.remove(701);
    const Bytes bytes = atx.build();
    for (ushort answer : {cmCancel, cmOK}) {
        SCOPED_TRACE(answer == cmOK ? "OK" : "Cancel");
        // Parsed again for each answer, because the disk takes the image over and leaves p.image
        // empty.
        TProtectedParse p = parseAtx(bytes);
        ASSERT_NE(p.image, nullptr);
        TAtariDisk image(std::move(p.image), "game.atx");
        TSimDrive drive;
        ScriptedMessages msgs(answer);
        TDisketteWrite w = writeImageToDiskette(image, handle(drive));
        EXPECT_EQ(msgs.texts(), std::vector<std::string>{"2 sectors cannot go onto a diskette as the image has them (1 "
                                                         "missing, 1 with a CRC error). Press OK to write it all the "
                                                         "same."});
        // The losses are returned after Cancel too, since they are found before the user is asked.
        EXPECT_EQ(w.losses.size(), 2u);
        EXPECT_EQ(w.end, answer == cmOK ? TDisketteWriteEnd::written : TDisketteWriteEnd::cancelled);
        // With OK all 720 sectors are written, the two defective ones among them; with Cancel the
        // drive gets no write at all.
        EXPECT_EQ(countOf(drive, TSimDrive::Op::Write), answer == cmOK ? 720u : 0u);
        if (answer == cmOK) {
            // Track 38 begins after 38 * 18 = 684 sectors, so its sectors 16 and 17 are 700 and
            // 701. The CRC error is lost but the data stay: the first byte is 700 & 0xFF = 0xBC,
            // as sampleDisk set it.
            EXPECT_EQ(complemented(drive.Medium(38, 16), 256)[0], 700 & 0xFF) << "sector 700 as the image holds it";
            // The medium itself holds 0xFF here, the complement of the zeros that stand in for the
            // missing sector.
            EXPECT_EQ(complemented(drive.Medium(38, 17), 256), Bytes(256, 0)) << "sector 701 as zeros";
        }
    }
}

}  // namespace
