// TConv::Convert: an Atari file out into a PC file, straight or through a converter.
#include "convert/convert.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "convert/exepath.h"
#include "convert/pcfile.h"
#include "convert/privatedir.h"
#include "convert/tempfile.h"
#include "disk/disk.h"
#include "envvar.h"
#include "recorder.h"
#include "tests/disk/messages.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"
#include "tests/tv/testapp.h"
#include "tv/desktop.h"

using namespace imgbuild;

namespace {

// The overwrite question must carry exactly these flags. The test compares the whole value, so a
// button added to the question or taken from it fails the test too.
constexpr ushort overwriteOptions = mfWarning | mfOKButton | mfCancelButton;
// Compared as the one and only message of a failed read, so a second message box would fail those
// tests just as a changed wording would.
const std::string readError = "Error reading imported file.";

struct OpenDisk {
    // Declared before disk so that it is destroyed after it: the image file outlives the object
    // that was opened on its path.
    std::unique_ptr<TempFile> image;
    std::unique_ptr<TAtariDisk> disk;

    TFile* entry(int i) const { return disk->GetDir()->at(i); }
    // Drops the image's sectors from n on: they can no longer be read.
    void cutBefore(unsigned n) const {
        const unsigned bps = disk->GetBPS();
        // The image has a 16-byte header and sectors count from 1, so sector n starts at 16 + (n -
        // 1) * bps. With n = 21 and bps = 128 the file is cut to 2576 bytes, which leaves sectors
        // 1 to 20. A failed ASSERT leaves this function but not the calling test.
        ASSERT_EQ(truncate(image->c_str(), 16 + static_cast<off_t>(n - 1) * bps), 0);
    }
};

OpenDisk openImage(const Bytes& atr) {
    OpenDisk o;
    // The bytes go into a file of their own, so the builder that made them may be gone before the
    // disk is used.
    o.image = std::make_unique<TempFile>(atr, ".atr");
    o.disk = std::make_unique<TAtariDisk>(o.image->c_str());
    // entry() looks in the directory list, so the directory has to be read before an OpenDisk is
    // handed out.
    o.disk->ReadDir(0, 0);
    return o;
}

std::string text(const Bytes& b) {
    // Built from the iterators and not from a C string, so zero bytes in the data survive the
    // comparison with a file's contents.
    return std::string(b.begin(), b.end());
}


// A headless application for the progress windows, a scratch output directory and
// a private temporary directory.
struct ConvertTest : ::testing::Test {
    // Member order matters from here on: the screen is there before the application and outlives
    // it, and tmpDir exists before its path goes into TMPDIR. Destruction runs the other way, so
    // the variables are put back before the directories go.
    HeadlessScreen hs;
    TTestApp app;
    kvtest::TempDir outDir{"korvan-out"};
    kvtest::TempDir tmpDir{"korvan-tmp"};
    EnvVar tmpdirVar{"TMPDIR", tmpDir.path()};
    // Unset so that a TMP from the environment of the test run cannot influence where temporary
    // files go.
    EnvVar tmpVar{"TMP", nullptr};
    // Initialised before the constructor's body runs, so it holds the value from before the test.
    // The variable is global, and without the destructor's restore the changed path would leak
    // into later tests.
    std::string savedExePath = _exePath;
    TConv conv;

    ConvertTest() { _exePath = "/nonexistent-korvan-dir/"; }
    ~ConvertTest() override { _exePath = savedExePath; }

    std::string out(const char* name = "OUT.DAT") const { return outDir.file(name); }
    // An empty converter string asks for the straight copy. The entry is given by its index in the
    // directory list that openImage read.
    int convert(const OpenDisk& d, int entry, const std::string& converter, const std::string& outName) {
        return conv.Convert(d.disk.get(), d.entry(entry), converter.c_str(), outName.c_str(), TProgram::deskTop);
    }
};

// --- Atari DOS 2.x ------------------------------------------------------------------

TEST_F(ConvertTest, AdosFilesComeOutByteForByteAndTheCurrentSectorStays) {
    // The sizes sit on sector borders. A single-density sector carries 125 data bytes of its 128,
    // so 125 fills one sector and 126 needs a second that holds one byte. A double-density sector
    // carries 253, so 253 * 40 + 17 = 10137 bytes take 40 full sectors and one with 17 bytes.
    struct Case {
        const char* name;
        AdosBuilder::Density density;
        std::size_t size;
    } cases[] = {
        {"one byte", AdosBuilder::Density::Single, 1},
        {"one full single-density sector", AdosBuilder::Density::Single, 125},
        {"one byte into the second sector", AdosBuilder::Density::Single, 126},
        {"an empty file of one sector", AdosBuilder::Density::Single, 0},
        {"many double-density sectors", AdosBuilder::Density::Double, 253 * 40 + 17},
        {"an enhanced-density file", AdosBuilder::Density::Enhanced, 30000},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so messages of an earlier case are not counted again.
        ScriptedMessages msgs;
        AdosBuilder b(c.density);
        Bytes data = patternBytes(c.size, 5);
        b.addFile("FILE", "DAT", data);
        OpenDisk d = openImage(b.atr());
        // Makes a known sector current before the conversion. Convert reads many others through
        // the same disk object, and the checks below want both the sector number and its contents
        // back.
        ASSERT_TRUE(d.disk->ReadSect(360));
        // Copied, because the pointer from GetSectCont leads to the disk's own buffer, whose later
        // contents are what the test compares with this copy.
        Bytes vtoc(d.disk->GetSectCont(), d.disk->GetSectCont() + d.disk->GetBPS());
        EXPECT_EQ(convert(d, 0, "", out()), 1) << c.name;
        EXPECT_EQ(kvtest::readFile(out()), text(data)) << c.name;
        EXPECT_TRUE(msgs.shown.empty()) << c.name;
        EXPECT_EQ(d.disk->GetCurSector(), 360) << c.name;
        EXPECT_EQ(Bytes(d.disk->GetSectCont(), d.disk->GetSectCont() + d.disk->GetBPS()), vtoc) << c.name;
        EXPECT_TRUE(kvtest::temporariesIn(tmpDir.path()).empty()) << c.name;
        // Without this the next case would find an existing file and be asked whether to overwrite
        // it.
        unlink(out().c_str());
    }
}

TEST_F(ConvertTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    AdosBuilder b(AdosBuilder::Density::Single);
    Bytes data = patternBytes(300);
    b.addFile("FILE", "DAT", data);
    OpenDisk d = openImage(b.atr());
    // Each case starts again from "old contents". Cancel must return 0 and leave those 12 bytes
    // alone, while OK must return 1 and leave the 300 new bytes with nothing of the old text.
    struct Case {
        const char* name;
        ushort answer;
        int result;
        std::string left;
    } cases[] = {
        {"Cancel (or Esc) keeps the old file", cmCancel, 0, "old contents"},
        {"OK replaces it", cmOK, 1, text(data)},
    };
    for (const Case& c : cases) {
        kvtest::writeFile(out(), "old contents");
        ScriptedMessages msgs(c.answer);
        EXPECT_EQ(convert(d, 0, "", out()), c.result) << c.name;
        ASSERT_EQ(msgs.shown.size(), 1u) << c.name;
        EXPECT_EQ(msgs.shown[0].text, "File " + out() + " already exists. Press OK to overwrite it.") << c.name;
        EXPECT_EQ(msgs.shown[0].options, overwriteOptions) << c.name;
        EXPECT_EQ(kvtest::readFile(out()), c.left) << c.name;
    }
}

TEST_F(ConvertTest, ADanglingLinkAtTheOutputPathCountsAsAnExistingFile) {
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("FILE", "DAT", patternBytes(10));
    OpenDisk d = openImage(b.atr());
    kvtest::TempDir elsewhere("korvan-elsewhere");
    // The link's target does not exist. A check that follows links would find no file here, and
    // opening the path for writing would then create the target in the other directory. The
    // question has to come because of the link itself.
    ASSERT_EQ(symlink(elsewhere.file("target").c_str(), out().c_str()), 0);
    ScriptedMessages msgs(cmCancel);
    EXPECT_EQ(convert(d, 0, "", out()), 0);
    EXPECT_EQ(msgs.shown.size(), 1u);
    EXPECT_FALSE(kvtest::fileExists(elsewhere.file("target")));
}

// The chain's sectors from index k on are lost (the image is cut short).
TEST_F(ConvertTest, AnUnreadableSectorInTheChainDeletesWhatWasWritten) {
    // Both routes must fail alike: straight, where the output itself is being written, and through
    // the recorder, where a temporary file is.
    for (const char* converter : {"", RECORDER_PATH}) {
        ScriptedMessages msgs;
        AdosBuilder b(AdosBuilder::Density::Single);
        b.addFile("FILE", "DAT", patternBytes(125 * 30));
        OpenDisk d = openImage(b.atr());
        // Sector 1 lies before the cut, so it can still be read when Convert goes back to it after
        // the failure.
        ASSERT_TRUE(d.disk->ReadSect(1));
        // The file fills 30 sectors and the loss starts at index 20, so up to 20 * 125 = 2500
        // bytes have been read when the error comes. That makes it a test of cleaning up and not
        // just of refusing to start.
        d.cutBefore(b.fileSectors(0)[20]);
        EXPECT_EQ(convert(d, 0, converter, out()), 0) << converter;
        EXPECT_EQ(msgs.texts(), std::vector<std::string>{readError}) << converter;
        // The recorder writes its record to the output path, so a missing file there also shows
        // that it was not run.
        EXPECT_FALSE(kvtest::fileExists(out())) << converter << ": nothing written, no converter run";
        EXPECT_TRUE(kvtest::temporariesIn(tmpDir.path()).empty()) << converter;
        EXPECT_EQ(d.disk->GetCurSector(), 1) << converter;
    }
}

// A loop in the links has no natural end, so this test also checks that Convert returns at all.
// What was copied before the loop was noticed must not stay behind as a file.
TEST_F(ConvertTest, AChainThatComesBackOnItselfEndsAsAFailedRead) {
    struct Case {
        const char* name;
        int from;  // index in the chain whose link is changed
        int to;    // index it then points to
    } cases[] = {
        {"the last sector points to the first", 9, 0},
        {"a sector points to itself", 4, 4},
        {"the second points back to the first", 1, 0},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        AdosBuilder b(AdosBuilder::Density::Single);
        b.addFile("LOOP", "DAT", patternBytes(125 * 10));
        const std::vector<unsigned>& chain = b.fileSectors(0);
        std::uint8_t* s = b.image().sector(chain[c.from]);
        // The low two bits of byte 125 are the high part of the next sector's number and byte 126
        // is its low part. The mask 0xFC keeps the upper six bits, the file number, so the link is
        // the only thing damaged.
        s[125] = static_cast<std::uint8_t>((s[125] & 0xFC) | (chain[c.to] >> 8));
        s[126] = static_cast<std::uint8_t>(chain[c.to] & 0xFF);
        OpenDisk d = openImage(b.atr());
        EXPECT_EQ(convert(d, 0, "", out()), 0) << c.name;
        EXPECT_EQ(msgs.texts(), std::vector<std::string>{readError}) << c.name;
        EXPECT_FALSE(kvtest::fileExists(out())) << c.name;
    }
}

// Unlike a failed read, a wrong length gives result 0 without a message and keeps the output. A
// caller therefore cannot take 0 to mean that no file is there.
TEST_F(ConvertTest, AChainOfAnotherLengthThanItsEntryIsWrittenAsFarAsItGoes) {
    // Eight full sectors, 1000 bytes. The first two cases claim 11 and 6 sectors and still expect
    // all 1000 bytes, so the links and not the entry's count decide how much is written.
    const Bytes data = patternBytes(125 * 8, 9);
    struct Case {
        const char* name;
        int countChange;  // added to the entry's sector count
        int endAt;        // index of the sector whose link leaves the disk, -1 none
        std::size_t written;
    } cases[] = {
        {"the entry claims more sectors than the chain holds", 3, -1, data.size()},
        {"the entry claims fewer sectors than the chain holds", -2, -1, data.size()},
        {"a link beyond the last sector ends the chain", 0, 2, 125 * 3},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        AdosBuilder b(AdosBuilder::Density::Single);
        b.addFile("FILE", "DAT", data);
        const std::vector<unsigned>& chain = b.fileSectors(0);
        // The count is worked out as a signed number because countChange can be negative: 8 - 2
        // gives 6. The start sector and the name are passed again so that the count is what
        // differs.
        b.setEntry(0, 0x42, static_cast<unsigned>(static_cast<int>(chain.size()) + c.countChange), chain[0], "FILE",
                   "DAT");
        if (c.endAt >= 0) {
            std::uint8_t* s = b.image().sector(chain[c.endAt]);
            // The builder's disk ends at sector 720, so 721 is the first number outside it. 721 is
            // 2 * 256 + 209: the low bits of byte 125 become 2 and byte 126 becomes 209. The
            // sector that holds the link still counts, hence 3 * 125 = 375 bytes for index 2.
            s[125] = static_cast<std::uint8_t>((s[125] & 0xFC) | (721 >> 8));
            s[126] = static_cast<std::uint8_t>(721 & 0xFF);
        }
        OpenDisk d = openImage(b.atr());
        EXPECT_EQ(convert(d, 0, "", out()), 0) << c.name;
        EXPECT_TRUE(msgs.shown.empty()) << c.name;
        EXPECT_EQ(kvtest::readFile(out()), text(data).substr(0, c.written)) << c.name;
        unlink(out().c_str());
    }
}

TEST_F(ConvertTest, ADamagedUsedByteTakesNoMoreThanTheSectorsDataArea) {
    for (auto density : {AdosBuilder::Density::Single, AdosBuilder::Density::Double}) {
        ScriptedMessages msgs;
        AdosBuilder b(density);
        const unsigned bps = b.image().bps();
        // Three sectors filled to the last data byte: 375 bytes in single density and 759 in
        // double. As the middle sector is full, reading its used byte as "all of the data area"
        // gives back exactly the original file.
        Bytes data = patternBytes((bps - 3) * 3, 2);
        b.addFile("FILE", "DAT", data);
        // The last byte of a sector states how many data bytes are used. 255 is more than either
        // data area holds, 125 or 253, and taken literally it would put link bytes into the
        // output.
        b.image().sector(b.fileSectors(0)[1])[bps - 1] = 255;
        OpenDisk d = openImage(b.atr());
        EXPECT_EQ(convert(d, 0, "", out()), 1) << bps;
        EXPECT_EQ(kvtest::readFile(out()), text(data)) << bps;
        unlink(out().c_str());
    }
}

// --- SpartaDOS ----------------------------------------------------------------------

TEST_F(ConvertTest, SpartaFilesComeOutWhole) {
    // A sector map spends 4 bytes on links and 2 on each data sector, so it lists 62 sectors at
    // 128 bytes and 126 at 256. 200 * 128 + 77 bytes need 201 data sectors and four maps; 300 *
    // 256 + 1 bytes need 301 and three maps.
    struct Case {
        const char* name;
        unsigned bps;
        std::size_t size;
        int result;
    } cases[] = {
        {"a file of a partial sector", 256, 100, 1},
        {"a file over several 128-byte maps", 128, 200 * 128 + 77, 1},
        {"a file over several 256-byte maps", 256, 300 * 256 + 1, 1},
        {"an empty file is made but counts as not extracted", 256, 0, 0},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        SpartaBuilder b(c.bps, c.bps == 128 ? 1040 : 720);
        Bytes data = patternBytes(c.size, 4);
        b.addFile(SpartaBuilder::mainDir, "FILE", "DAT", data);
        OpenDisk d = openImage(b.build().atr());
        // Makes sure the image is taken for SpartaDOS; otherwise the cases would exercise another
        // reading path.
        ASSERT_EQ(d.disk->GetDosType(), 'S');
        ASSERT_TRUE(d.disk->ReadSect(2));
        EXPECT_EQ(convert(d, 0, "", out()), c.result) << c.name;
        EXPECT_EQ(kvtest::readFile(out()), text(data)) << c.name;
        EXPECT_TRUE(msgs.shown.empty()) << c.name;
        EXPECT_EQ(d.disk->GetCurSector(), 2) << c.name;
        unlink(out().c_str());
    }
}

TEST_F(ConvertTest, AnUnreadableSpartaFileDeletesWhatWasWritten) {
    ScriptedMessages msgs;
    SpartaBuilder b(256, 720);
    int id = b.addFile(SpartaBuilder::mainDir, "FILE", "DAT", patternBytes(256 * 150));
    OpenDisk d = openImage(b.build().atr());
    // One 256-byte map lists 126 sectors, so index 140 of the 150 belongs to the second map.
    d.cutBefore(b.fileChain(id).data[140]);
    EXPECT_EQ(convert(d, 0, "", out()), 0);
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{readError});
    EXPECT_FALSE(kvtest::fileExists(out()));
}

// The entry's length is the largest that a SpartaDOS entry can state; the file's
// maps end with its real data.
TEST_F(ConvertTest, ASpartaFileThatClaimsMoreThanItsDiskHoldsEndsAsAFailedRead) {
    for (unsigned bps : {128u, 256u}) {
        ScriptedMessages msgs;
        SpartaBuilder b(bps, 720);
        int id = b.addFile(SpartaBuilder::mainDir, "HUGE", "DAT", patternBytes(70 * bps));
        // 0xFFFFFF is 16777215 bytes, while the whole disk has 720 sectors of at most 256 bytes,
        // 184320 in all. The 70 real sectors are followed by nothing, and that must count as an
        // error instead of giving a short or padded file.
        b.setEntryLength(id, 0xFFFFFF);
        OpenDisk d = openImage(b.build().atr());
        EXPECT_EQ(convert(d, 0, "", out()), 0) << "bps " << bps;
        EXPECT_EQ(msgs.texts(), std::vector<std::string>{readError}) << "bps " << bps;
        EXPECT_FALSE(kvtest::fileExists(out())) << "bps " << bps;
    }
}

// Converted straight, an empty SpartaDOS file also gives 0 but leaves an empty output. With a
// converter there must be no output at all, since the recorder would have made one.
TEST_F(ConvertTest, AnEmptySpartaFileRunsNoConverter) {
    ScriptedMessages msgs;
    SpartaBuilder b(256, 720);
    b.addFile(SpartaBuilder::mainDir, "EMPTY", "", Bytes());
    OpenDisk d = openImage(b.build().atr());
    EXPECT_EQ(convert(d, 0, RECORDER_PATH, out()), 0);
    EXPECT_FALSE(kvtest::fileExists(out()));
    EXPECT_TRUE(kvtest::temporariesIn(tmpDir.path()).empty());
}

// --- converters -----------------------------------------------------------------------

TEST_F(ConvertTest, TheConverterGetsATemporaryInputFileAndTheOutputPath) {
    struct Case {
        const char* name;
        bool sparta;
        bool existing;  // an old output file, replaced after the question
        const char* status;
    } cases[] = {
        {"an Atari DOS 2.x file", false, false, "0"},
        {"a SpartaDOS file", true, false, "0"},
        {"an old output file is gone before the converter starts", false, true, "0"},
        {"a converter that ends with status 1 still succeeds", false, false, "1"},
    };
    for (const Case& c : cases) {
        // The OK answers the overwrite question of the one case with an old file. The other cases
        // must not ask, which the count of messages at the end of the loop checks.
        ScriptedMessages msgs(cmOK);
        // The converter inherits the environment, which is how the recorder learns the status it
        // should end with.
        EnvVar status("RECORDER_STATUS", c.status);
        Bytes data = patternBytes(1000, 8);
        OpenDisk d;
        if (c.sparta) {
            SpartaBuilder b(128, 720);
            b.addFile(SpartaBuilder::mainDir, "TEXT", "TXT", data);
            d = openImage(b.build().atr());
        } else {
            AdosBuilder b(AdosBuilder::Density::Single);
            b.addFile("TEXT", "TXT", data);
            d = openImage(b.atr());
        }
        if (c.existing) kvtest::writeFile(out(), "old");
        // The screen lives through all cases, so its counter is compared with the value at the
        // start of the case and not with zero.
        const int suspends = hs.screen.suspendCount;
        // A converter that fails has its end told in a box, which Enter closes.
        bool told = false;
        const bool fails = std::string(c.status) != "0";
        if (fails) {
            // Queued before Convert is called, because the box opens and waits inside that call.
            // The look at the screen comes before the Enter, while the box is still open.
            hs.screen.pushCall([&] { told = hs.screen.contains("ended with status " + std::string(c.status) + "."); });
            hs.screen.pushKey(kbEnter);
        }
        // A converter's nonzero status is told to the user but does not turn the result into a
        // failure.
        EXPECT_EQ(convert(d, 0, RECORDER_PATH, out()), 1) << c.name;
        EXPECT_EQ(told, fails) << c.name;
        const Recorded r = readRecord(out());
        ASSERT_EQ(r.args.size(), 3u) << c.name;
        EXPECT_EQ(r.args[0], RECORDER_PATH) << c.name;
        // rfind with position 0 matches at the very start or not at all, so this is a test for a
        // prefix. The rest of the temporary name is not fixed.
        EXPECT_EQ(r.args[1].rfind(tmpDir.path() + "/~kvd", 0), 0u) << c.name << ": " << r.args[1];
        EXPECT_EQ(r.args[2], out()) << c.name;
        // The recorder notes whether the output path existed when it started. The old file must be
        // gone by then, so that a converter never meets it.
        EXPECT_FALSE(r.outExisted) << c.name;
        // The contents come from the record, because the input file itself no longer exists once
        // Convert has returned.
        EXPECT_EQ(r.input, text(data)) << c.name;
        EXPECT_FALSE(kvtest::fileExists(r.args[1])) << c.name << ": the input file is deleted";
        EXPECT_TRUE(kvtest::temporariesIn(tmpDir.path()).empty()) << c.name;
        EXPECT_EQ(hs.screen.suspendCount, suspends) << c.name << ": its output is collected, the screen stays";
        EXPECT_EQ(msgs.shown.size(), c.existing ? 1u : 0u) << c.name;
        unlink(out().c_str());
    }
}

TEST_F(ConvertTest, AConverterThatCannotBeStartedFailsAndLeavesNothing) {
    kvtest::writeFile(outDir.file("plain"), "not a program");
    // Two ways to fail at the start: a path where nothing exists, and an existing file that may
    // not be executed. Both give 0 without a message from Convert and leave neither the output nor
    // the temporary input.
    for (const std::string& converter : {outDir.file("nosuch"), outDir.file("plain")}) {
        ScriptedMessages msgs;
        AdosBuilder b(AdosBuilder::Density::Single);
        b.addFile("FILE", "DAT", patternBytes(500));
        OpenDisk d = openImage(b.atr());
        EXPECT_EQ(convert(d, 0, converter, out()), 0) << converter;
        EXPECT_TRUE(msgs.shown.empty()) << converter;
        EXPECT_FALSE(kvtest::fileExists(out())) << converter;
        EXPECT_TRUE(kvtest::temporariesIn(tmpDir.path()).empty()) << converter;
    }
}

TEST_F(ConvertTest, WithoutATemporaryDirectoryTheFileIsMadeInTmpNeverInTheCurrentOne) {
    ScriptedMessages msgs;
    // Hides the fixture's TMPDIR for this test. It is destroyed before the fixture's own EnvVar,
    // so the two restores run in the right order. TMP is already unset.
    EnvVar noTmpdir("TMPDIR", nullptr);
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("FILE", "DAT", patternBytes(50));
    OpenDisk d = openImage(b.atr());
    char* cwd = getcwd(nullptr, 0);
    // The current directory becomes tmpDir, so a temporary file dropped into the current directory
    // would turn up in the last check.
    ASSERT_EQ(chdir(tmpDir.path().c_str()), 0);
    EXPECT_EQ(convert(d, 0, RECORDER_PATH, out()), 1);
    // Goes back before the fixture removes tmpDir, so that the process is not left in a deleted
    // directory.
    EXPECT_EQ(chdir(cwd), 0);
    std::free(cwd);
    EXPECT_EQ(readRecord(out()).args.at(1).rfind("/tmp/~kvd", 0), 0u);
    EXPECT_TRUE(kvtest::temporariesIn(tmpDir.path()).empty());
}

// The view command's way: a name in a private directory receives the file, with or
// without a converter, and nothing is asked.
TEST_F(ConvertTest, ANameInAPrivateDirectoryTakesAViewedFileWithoutAQuestion) {
    AdosBuilder b(AdosBuilder::Density::Single);
    Bytes data = patternBytes(700, 6);
    b.addFile("TEXT", "TXT", data);
    OpenDisk d = openImage(b.atr());
    for (const char* converter : {"", RECORDER_PATH}) {
        ScriptedMessages msgs;
        std::string viewed;
        {
            // The inner block destroys view before the check for leftovers, so the private
            // directory's own cleanup is tested too. The path is kept in viewed, outside the
            // block, but the file has to be read while view is alive.
            TPrivateDir view("~kvv");
            ASSERT_TRUE(view.ok());
            viewed = view.file("~kvvtext");
            EXPECT_EQ(convert(d, 0, converter, viewed), 1) << converter;
            EXPECT_TRUE(msgs.shown.empty()) << converter;
            if (converter[0] == '\0') {
                EXPECT_EQ(kvtest::readFile(viewed), text(data));
            } else {
                EXPECT_EQ(readRecord(viewed).input, text(data));
            }
        }
        EXPECT_TRUE(kvtest::temporariesIn(tmpDir.path()).empty()) << converter;
    }
}

// --- writes that fail -------------------------------------------------------------------

// Runs Convert in a child process whose files may not grow beyond limit bytes, and
// reports what it saw: the result, the messages, whether outName and the temporary
// files are left.
std::string convertUnderSizeLimit(const OpenDisk& d, const std::string& converter, const std::string& outName,
                                  const std::string& tmpDir, rlim_t limit) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    // A size limit holds for a whole process and a lowered hard limit cannot normally be raised
    // again, so a child takes it and the test process stays unrestricted.
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // By default this signal ends the process that writes past the limit. Ignored, it lets the
        // write fail with EFBIG instead, whose text is "File too large".
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        std::ostringstream report;
        {
            // _exit runs no destructors, so this block ends the lifetime of msgs and conv while
            // the child is still running normally.
            ScriptedMessages msgs;
            TConv conv;
            int result = conv.Convert(d.disk.get(), d.entry(0), converter.c_str(), outName.c_str(), nullptr);
            report << "result " << result << "\n";
            for (const std::string& t : msgs.texts()) report << "message " << t << "\n";
            report << "output " << (kvtest::fileExists(outName) ? "left" : "gone") << "\n";
            report << "temporary files " << kvtest::temporariesIn(tmpDir).size() << "\n";
        }
        std::string s = report.str();
        // The size limit applies to files and not to pipes, so the report gets through whatever
        // its length.
        ssize_t put = write(fds[1], s.data(), s.size());
        // A normal exit could run handlers and flush buffers copied from the parent. _exit also
        // leaves the fixture's directories to the parent, which still needs them.
        _exit(put == static_cast<ssize_t>(s.size()) ? 0 : 1);
    }
    // The reader sees the end of the pipe only when every write end is closed, so the loop below
    // would wait forever if the parent kept its own.
    close(fds[1]);
    std::string got;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    // Collects the ended child so that it does not remain as a zombie. It comes after the reading,
    // since a child blocked on a full pipe would never end.
    waitpid(pid, &status, 0);
    return got;
}

TEST_F(ConvertTest, AWriteThatFailsIsReportedWithTheFileAndTheSystemsReason) {
    const Bytes data = patternBytes(20000, 1);
    struct Case {
        const char* name;
        bool sparta;
        const char* converter;
    } cases[] = {
        {"an Atari DOS 2.x file written straight", false, ""},
        {"a SpartaDOS file written straight", true, ""},
        {"the temporary file of a converter", false, RECORDER_PATH},
    };
    for (const Case& c : cases) {
        OpenDisk d;
        if (c.sparta) {
            SpartaBuilder b(256, 720);
            b.addFile(SpartaBuilder::mainDir, "BIG", "DAT", data);
            d = openImage(b.build().atr());
        } else {
            AdosBuilder b(AdosBuilder::Density::Single);
            b.addFile("BIG", "DAT", data);
            d = openImage(b.atr());
        }
        // 20000 bytes cannot fit under a limit of 4096, so the write fails partway. The disk image
        // was written by the parent before the limit existed and is not affected.
        const std::string report = convertUnderSizeLimit(d, c.converter, out(), tmpDir.path(), 4096);
        const bool converting = c.converter[0] != '\0';
        // The straight route knows the full path and can expect the reason right after it. A
        // temporary name has an unknown ending, so just its prefix is compared here and the reason
        // is looked for separately.
        const std::string failed = converting ? tmpDir.path() + "/~kvd" : out() + ": File too large";
        EXPECT_EQ(report.find("result 0\n"), 0u) << c.name << "\n" << report;
        EXPECT_NE(report.find("message Error writing file " + failed), std::string::npos) << c.name << "\n" << report;
        EXPECT_NE(report.find(": File too large\n"), std::string::npos) << c.name << "\n" << report;
        EXPECT_NE(report.find("output gone\n"), std::string::npos) << c.name << ": no partial file, no converter run";
        EXPECT_NE(report.find("temporary files 0\n"), std::string::npos) << c.name << "\n" << report;
    }
}

// --- names from the disk ------------------------------------------------------------------

TEST_F(ConvertTest, HostileNamesStayInsideTheChosenDirectory) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    // The names try to leave the directory by slashes and dots. Each slash must become an
    // underscore, so "../../ET" with "C/X" ends as ".._.._ET.C_X", a plain name in the chosen
    // directory.
    b.addFile("../../ET", "C/X", patternBytes(10, 1));
    b.addFile("..", "", patternBytes(10, 2));
    b.addFile("/", "", patternBytes(10, 3));
    b.addFile("", ".", patternBytes(10, 4));
    OpenDisk d = openImage(b.atr());
    ASSERT_EQ(mkdir(outDir.file("chosen").c_str(), 0755), 0);
    const std::string chosen = outDir.file("chosen");
    for (int i = 0; i < 4; ++i) {
        const TFile* f = d.entry(i);
        EXPECT_EQ(convert(d, i, "", extractPath(chosen, f->Name, f->Extn)), 1) << i;
    }
    // ".." and a blank name with the extension "." both become "_..": the second
    // asks before it replaces the first.
    EXPECT_EQ(kvtest::namesIn(chosen), (std::vector<std::string>{".._.._ET.C_X", "_", "_.."}));
    EXPECT_EQ(msgs.shown.size(), 1u);
    // The directory above must still hold nothing but "chosen"; a name that climbed one level
    // would appear here.
    EXPECT_EQ(kvtest::namesIn(outDir.path()), std::vector<std::string>{"chosen"});
}

// --- the progress windows ------------------------------------------------------------------

TEST_F(ConvertTest, AProgressWindowShowsWhileTheFileIsReadAndGoesAfterwards) {
    struct Case {
        const char* name;
        bool sparta;
        std::vector<std::string> shown;
    } cases[] = {
        {"Atari DOS 2.x: a thermometer titled with the fields", false, {"Reading SHORT   .DAT", "%"}},
        {"SpartaDOS: a busy box with the same text", true, {"Please wait", "Reading SHORT   .DAT"}},
    };
    for (const Case& c : cases) {
        OpenDisk d;
        if (c.sparta) {
            SpartaBuilder b(256, 720);
            int id = b.addFile(SpartaBuilder::mainDir, "SHORT", "DAT", patternBytes(256 * 20));
            d = openImage(b.build().atr());
            d.cutBefore(b.fileChain(id).data[10]);
        } else {
            AdosBuilder b(AdosBuilder::Density::Single);
            b.addFile("SHORT", "DAT", patternBytes(125 * 20));
            d = openImage(b.atr());
            d.cutBefore(b.fileSectors(0)[10]);
        }
        std::vector<bool> seen;
        // The cut images make the read fail halfway, and the error message comes while the window
        // is still up. The handler uses that moment to look at the screen. It holds references to
        // locals of this loop, so the previous handler must be set again before they go.
        TMessageHandler previous = setMessageHandler([&](const TRect*, const std::string&, ushort) {
            for (const std::string& s : c.shown) seen.push_back(hs.screen.contains(s));
            return cmOK;
        });
        EXPECT_EQ(convert(d, 0, "", out()), 0) << c.name;
        setMessageHandler(previous);
        // Wants one true value for each expected text, so a handler that was never called, or was
        // called twice, fails as well.
        EXPECT_EQ(seen, std::vector<bool>(c.shown.size(), true)) << c.name << "\n" << hs.screen.dump();
        // Brings the screen up to date first; otherwise the check could still find text of a
        // window that is already closed.
        TProgram::application->flushScreen();
        EXPECT_FALSE(hs.screen.contains("Reading SHORT")) << c.name;
        EXPECT_EQ(TProgram::deskTop->current, nullptr) << c.name << ": the window is gone";
    }
}

// --- images made by another program -------------------------------------------------------

TEST_F(ConvertTest, EveryFileOfTheRealImagesComesOutWhole) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    for (const char* image : {"dos_sd_test1.atr", "dos_ed_test1.atr", "dos_dd_test1.atr", "sd_sd_test1.atr"}) {
        ScriptedMessages msgs;
        // The files are named after their sizes: A128.DAT holds 128 bytes.
        OpenDisk d = openImage(readFileBytes(kvtest::sharedFixture(image)));
        // An empty directory would let the loop below pass without testing a single file.
        ASSERT_GT(d.disk->GetDir()->getCount(), 0) << image;
        for (int i = 0; i < d.disk->GetDir()->getCount(); ++i) {
            const TFile* f = d.entry(i);
            const std::string path = extractPath(outDir.path(), f->Name, f->Extn);
            EXPECT_EQ(convert(d, i, "", path), 1) << image << " " << path;
            const std::string name = pcFileName(f->Name, f->Extn);
            // The digits between the first letter and the dot are the expected size. For
            // "A128.DAT" the dot is at index 4, so substr(1, 3) gives "128".
            EXPECT_EQ(kvtest::readFile(path).size(), std::stoul(name.substr(1, name.find('.') - 1)))
                << image << " " << name;
            // The images may share names, and a file left from one would bring up the overwrite
            // question for the next, which the check for no messages forbids.
            unlink(path.c_str());
        }
        EXPECT_TRUE(msgs.shown.empty()) << image;
    }
}

}  // namespace
