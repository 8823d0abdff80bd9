// Making images on the headless screen: Copy disk's image byte for byte and its
// failures, Create new image from every template and "From directory" with the
// copy-in after it, Convert DCM through the DCM tool, and the pieces behind them
// (the header, the ATR name of an archive, the file that replaces its target
// only when complete).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/imageops.h"
#include "app/kvapp.h"
#include "app/paths.h"
#include "dcmtoatr_encoder.h"
#include "disk/blankdisk.h"
#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/memdev.h"
#include "kvappfixture.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/protbuilder.h"
#include "tests/support/tempdir.h"
#include "tv/msgbox.h"
#include "tv/tv.h"
#include "views/tools.h"

namespace fs = std::filesystem;
using imgbuild::Bytes;

namespace {

// Takes ints so that byte values such as 0x96 can be listed without a cast each. Bytes that are
// not listed stay zero, so a row gives the header only up to its last meaningful byte. The list
// must hold at most 16 values, since h[i++] has no bound check.
Bytes headerOf(std::initializer_list<int> first) {
    Bytes h(16, 0);
    std::size_t i = 0;
    for (int b : first) h[i++] = static_cast<std::uint8_t>(b);
    return h;
}

// --- the pieces ----------------------------------------------------------------------

TEST(CopyDiskHeader, GivesMagicSizeInUnitsAndSectorSize) {
    // The size is counted in 16-byte units, low byte first, in bytes 2 and 3, and the sector size
    // is in bytes 4 and 5. 720 sectors of 128 bytes make 92160 bytes, or 5760 units, which is
    // 0x1680, stored as 80 16. With 256-byte sectors the first three hold 128 bytes each: 384 +
    // 717 * 256 = 183936 bytes, 11496 units, 0x2CE8. For 65535 such sectors the count is 0xFFFD8,
    // whose top part 0x0F goes into byte 6.
    struct Case {
        const char* name;
        unsigned bps;
        unsigned sectors;
        Bytes header;
    } cases[] = {
        {"720 sectors of 128 bytes", 128, 720, headerOf({0x96, 0x02, 0x80, 0x16, 0x80, 0x00})},
        {"720 sectors of 256 bytes, three of them short", 256, 720, headerOf({0x96, 0x02, 0xE8, 0x2C, 0x00, 0x01})},
        {"1040 sectors of 128 bytes", 128, 1040, headerOf({0x96, 0x02, 0x80, 0x20, 0x80, 0x00})},
        {"65535 sectors of 256 bytes: the size needs its third byte", 256, 65535,
         headerOf({0x96, 0x02, 0xD8, 0xFF, 0x00, 0x01, 0x0F})},
        {"720 sectors of 512 bytes, every one whole", 512, 720, headerOf({0x96, 0x02, 0x00, 0x5A, 0x00, 0x02})},
        {"a sector size of no kind gets a 128-byte disk's header", 1024, 720,
         headerOf({0x96, 0x02, 0x80, 0x16, 0x80, 0x00})},
    };
    for (const Case& c : cases) {
        // The result is copied into Bytes through its iterators so that it compares with the row's
        // vector whatever container copyDiskHeader returns.
        auto h = copyDiskHeader(c.bps, c.sectors);
        EXPECT_EQ(Bytes(h.begin(), h.end()), c.header) << c.name;
    }
}

// The new extension is upper case only when the old one is all upper case. Where the old one is
// missing, empty or has no letters, the case of the file name decides: DISK.1 gives DISK.ATR,
// while game. gives game.atr. Only the last path component is searched for the dot, and a dot that
// begins the name does not count.
TEST(AtrPathFor, ReplacesTheExtensionInItsOwnCase) {
    struct Case {
        const char* name;
        const char* dcm;
        const char* atr;
    } cases[] = {
        {"a lower-case extension", "/d/game.dcm", "/d/game.atr"},
        {"an upper-case extension", "/D/GAME.DCM", "/D/GAME.ATR"},
        {"a mixed one is not all upper case", "Game.Dcm", "Game.atr"},
        {"only the last extension", "/d/a.b.DCM", "/d/a.b.ATR"},
        {"no extension: one added in the name's case", "/d/GAME", "/d/GAME.ATR"},
        {"no extension, lower case", "/d/game", "/d/game.atr"},
        {"a dot in a directory starts no extension", "/d/v1.5/GAME", "/d/v1.5/GAME.ATR"},
        {"a name that begins with a dot has no extension", "/d/.dcm", "/d/.dcm.atr"},
        {"an extension without letters takes the name's case", "/d/DISK.1", "/d/DISK.ATR"},
        {"an empty extension", "/d/game.", "/d/game.atr"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(atrPathFor(c.dcm), c.atr) << c.name;
    }
}

TEST(NewImageFile, TheTargetChangesOnlyWhenCommitted) {
    kvtest::TempDir dir("korvan-newimage");
    const std::string target = dir.file("IMAGE.ATR");
    // Lists the whole directory, so a leftover temporary file shows up whatever its name is. The
    // sort is needed because directory_iterator gives entries in no defined order.
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    kvtest::writeFile(target, "old image");
    {
        // The inner scope makes the destructor run without a commit. That is the path a failed or
        // cancelled copy takes: the written bytes must be dropped and the old target left alone.
        TNewImageFile out(target);
        ASSERT_TRUE(out.ok());
        // The temporary file has to be in the target's own directory, since a rename cannot cross
        // file systems and a directory elsewhere may be on another one.
        EXPECT_EQ(fs::path(out.tempPath()).parent_path(), fs::path(dir.path()));
        ASSERT_TRUE(out.write("new", 3));
        EXPECT_EQ(kvtest::readFile(target), "old image");
    }
    EXPECT_EQ(kvtest::readFile(target), "old image") << "not committed: the target stays";
    EXPECT_EQ(names(), std::vector<std::string>{"IMAGE.ATR"}) << "and the temporary file is gone";

    TNewImageFile out(target);
    // Far longer than the old image and than the three bytes written above, so a commit that left
    // part of the data behind would show in the comparison.
    Bytes big(200000, 0x5A);
    ASSERT_TRUE(out.write(big.data(), big.size()));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(kvtest::readBytes(target), big);
    EXPECT_EQ(names(), std::vector<std::string>{"IMAGE.ATR"});
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The process's umask can be read only by setting it, so it is set to 0 and put back at once.
    // With a mask of 022 the expected mode is 0666 & ~022 = 0644. A temporary file made with mode
    // 0600 and moved into place unchanged would fail here.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "the permissions of a new file";

    struct Refused {
        const char* name;
        std::string target;
    } refused[] = {
        {"a directory's name", dir.path()},
        {"a name ending in a slash", dir.path() + "/"},
        {"a directory that does not exist", dir.file("nosuch/IMAGE.ATR")},
    };
    // A target that cannot be made is reported by ok() and a non-zero error(), not by an
    // exception. The object can still be called afterwards: write and commit must both return
    // false.
    for (const Refused& r : refused) {
        TNewImageFile bad(r.target);
        EXPECT_FALSE(bad.ok()) << r.name;
        EXPECT_NE(bad.error(), 0) << r.name;
        EXPECT_FALSE(bad.write("x", 1)) << r.name;
        EXPECT_FALSE(bad.commit()) << r.name;
    }
}

// --- the commands on the headless screen -----------------------------------------------

struct Shown {
    std::string text;
    ushort options;
};

// A program directory of its own: the shipped settings (no window opens with a
// disk), and the templates or the DCM tool when a test asks for them.
class ImageOpsTest : public KvAppTestBase {
protected:
    // Messages that go through the handler are recorded in shown and answered with cmOK at once,
    // so they use up no scripted key. Boxes that are really drawn on the screen do need a key, and
    // answerBox collects those in boxes. A test therefore checks shown or boxes according to the
    // way a message takes.
    void SetUp() override {
        KvAppTestBase::SetUp();
        shippedSettings(0);
        previous = setMessageHandler([this](const TRect*, const std::string& text, ushort options) {
            shown.push_back({text, options});
            return static_cast<ushort>(cmOK);
        });
    }
    // The program goes first, while the recording handler is still installed, so a message shown
    // during its shutdown cannot wait for a key. The handler captures this, so the previous one
    // must be back before the fixture is destroyed.
    void TearDown() override {
        app.reset();
        setMessageHandler(previous);
        KvAppTestBase::TearDown();
    }

    // A copy, not a link to the source tree: ATemplateThatCannotBeOpenedCreatesNothing deletes a
    // template, and that must not touch the shipped files.
    void withTemplates() { fs::copy(tree() + "/TEMPLATE", dir / "TEMPLATE", fs::copy_options::recursive); }
    // Copied for the same reason, because the "no DCM tool" case removes the tool from UTILS.
    void withDcmTool() {
        fs::create_directory(dir / "UTILS");
        fs::copy_file(tree() + "/UTILS/dcmtoatr", dir / "UTILS" / "dcmtoatr");
    }

    // Korvan on a small image, so that no about box waits.
    void start() {
        // The image is kept on disk under startImage, and later tests use its name and bytes to
        // prove that the open disk did not change. The ASSERT at the end leaves only this helper
        // when it fails, not the test that called it.
        imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
        b.addFile("FIRST", "TXT", imgbuild::patternBytes(100));
        const Bytes bytes = b.atr();
        startImage = (dir / "START.ATR").string();
        kvtest::writeBytes(startImage, bytes);
        startApp(startImage);
        ASSERT_TRUE(app->DiskOpened);
    }
    // The open disk replaced by one on a memory device, each sector filled with
    // its own pattern (all of it, the short sectors' second halves included).
    TMemoryDevice* openMemoryDisk(unsigned bps, unsigned sectors) {
        auto dev = std::make_unique<TMemoryDevice>(static_cast<ushort>(bps), static_cast<ushort>(sectors));
        // n is unsigned, not ushort, because a disk can have 65535 sectors: a 16-bit counter would
        // wrap to 0 after the last one and the loop would never end.
        for (unsigned n = 1; n <= sectors; ++n) {
            // The seed changes with the sector number, so sectors written in the wrong order or
            // twice make the image differ from the expected one.
            Bytes b = imgbuild::patternBytes(bps, n * 7);
            std::copy(b.begin(), b.end(), dev->Sector(static_cast<ushort>(n)));
        }
        dev->Sector(1)[0] = 0x01;  // no SpartaDOS boot sector
        dev->Sector(360)[0] = 2;   // a VTOC of one sector
        // The raw pointer is taken before the move, since dev is empty afterwards. The disk owns
        // the device, so the returned pointer is good only until app->AtariDisk is replaced, for
        // example by the next call of this helper.
        TMemoryDevice* raw = dev.get();
        app->AtariDisk = std::make_unique<TAtariDisk>(std::move(dev), "memory");
        app->DiskOpened = true;
        shown.clear();
        return raw;
    }
    // The ATR image Copy disk must write of the device: the header, then the
    // sectors as they are stored.
    static Bytes expectedCopy(const TMemoryDevice& dev, const Bytes& header) {
        // The expected image is built from the device's memory, not by the code under test.
        // Sectors 1 to 3 give only their first 128 bytes, so 720 sectors of 256 bytes come to 16 +
        // 384 + 717 * 256 = 183952 bytes. This fits 128-byte and 256-byte sectors; with 512 bytes
        // the header test has every sector whole.
        Bytes out = header;
        for (unsigned n = 1; n <= dev.SectorCount(); ++n) {
            const uchar* s = dev.Sector(static_cast<ushort>(n));
            out.insert(out.end(), s, s + (n <= 3 ? 128u : dev.BytesPerSector()));
        }
        return out;
    }

    // Input is queued before the command runs and is used up as its dialogs ask for it. The order
    // of the push calls must therefore be the order of the dialogs, and scriptEmpty() afterwards
    // proves that no expected dialog was left out.
    void typeLine(const std::string& text) {
        screen->pushText(text);
        screen->pushKey(kbEnter);
    }
    // The framework's message box showing next: its text noted, then key.
    void answerBox(ushort key) {
        // The call is queued ahead of the key, so the text is read while the box is still in
        // front. After the key the box would be closed.
        screen->pushCall([this] { boxes.push_back(frontBox()); });
        screen->pushKey(key);
    }
    // The overwrite question, naming the file.
    static std::string overwrite(const std::string& path) {
        return "File exists. Press OK to overwrite it.\n" + path;
    }
    // Leaves out the options, so that a test can compare the messages with a plain list of
    // strings.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Shown& s : shown) out.push_back(s.text);
        return out;
    }

    // Path of the image that start() opened. While it is still the open disk's name, no command
    // has opened another image.
    std::string startImage;
    TMessageHandler previous;
    // Messages caught by the handler, in order.
    std::vector<Shown> shown;
    // Texts of the boxes that were drawn and answered from the script, in order.
    std::vector<std::string> boxes;
};

// --- Copy disk -------------------------------------------------------------------------

TEST_F(ImageOpsTest, CopyDiskWritesTheHeaderAndEverySectorAsStored) {
    start();
    kvtest::TempDir out("korvan-copydisk");
    // The proposed file name is built from this setting, so pointing it at an empty directory lets
    // the test accept the name with Enter and then list everything the copy left there.
    std::snprintf(app->paramsData->outputDir, outputDirSize, "%s", out.path().c_str());
    struct Case {
        const char* name;
        unsigned bps;
        unsigned sectors;
        Bytes header;
    } cases[] = {
        {"720 sectors of 128 bytes", 128, 720, headerOf({0x96, 0x02, 0x80, 0x16, 0x80, 0x00})},
        {"720 sectors of 256 bytes", 256, 720, headerOf({0x96, 0x02, 0xE8, 0x2C, 0x00, 0x01})},
        {"1040 sectors of 128 bytes", 128, 1040, headerOf({0x96, 0x02, 0x80, 0x20, 0x80, 0x00})},
        {"65535 sectors of 256 bytes", 256, 65535, headerOf({0x96, 0x02, 0xD8, 0xFF, 0x00, 0x01, 0x0F})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryDevice* dev = openMemoryDisk(c.bps, c.sectors);
        const std::string image = out.file("IMAGE.ATR");
        // The image of the case before would bring up the overwrite question, and the scripted
        // keys would then answer the wrong box.
        fs::remove(image);
        boxes.clear();
        screen->pushKey(kbEnter);  // the proposed name, IMAGE.ATR in the output directory
        answerBox(kbEnter);
        command(cmImpoDisk);
        EXPECT_TRUE(screen->scriptEmpty());
        EXPECT_EQ(boxes, std::vector<std::string>{"Image file has been successfully created."});
        // Must be computed while the memory disk is still open, because dev belongs to it.
        const Bytes expected = expectedCopy(*dev, c.header);
        const Bytes written = kvtest::readBytes(image);
        EXPECT_EQ(written.size(), expected.size());
        // Compared inside EXPECT_TRUE so that a failure prints one sentence. The largest image has
        // over 16 million bytes, which EXPECT_EQ would try to print.
        EXPECT_TRUE(written == expected) << "the image differs from the disk";
        EXPECT_EQ(app->AtariDisk->GetCurSector(), c.sectors) << "the last sector read stays current";
        // Reads the written file back through the ordinary image reader, which shows that the
        // header describes the sectors behind it, also at 65535 sectors where the size needs its
        // third byte.
        TAtariDisk copy(image.c_str());
        EXPECT_EQ(copy.GetMaxSector(), c.sectors);
        EXPECT_EQ(copy.GetBPS(), c.bps);
        EXPECT_EQ(kvtest::namesIn(out.path()), std::vector<std::string>{"IMAGE.ATR"});
    }
}

// An image of a copy-protected disk is copied with its bad sectors as the image
// holds them, a missing one as zeros, and the copy says how many those are.
TEST_F(ImageOpsTest, CopyDiskWritesAnAtrImageOfAnAtxImage) {
    start();
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    b.addFile("GAME", "COM", imgbuild::patternBytes(3000, 1));
    imgbuild::AtxBuilder atx(b.image());
    // Sector 4 gets two defects, sector 10 is missing and sector 11 is there twice. The message
    // counts sectors first and kinds of defect after that: three sectors, but four kinds with one
    // each, since sector 4 counts both as weak and as a CRC error.
    atx.setStatus(4, imgbuild::AtxBuilder::stCrc);
    atx.setWeak(4, 64);
    atx.remove(10);
    // The second copy is filled with 0x11, unlike the builder's own sector 11. The final
    // comparison thus also shows which copy went into the ATR image: the builder's one.
    atx.addCopy(11, Bytes(128, 0x11));
    kvtest::TempDir out("korvan-copydisk");
    kvtest::writeBytes(out.file("GAME.ATX"), atx.build());
    app->AtariDisk = std::make_unique<TAtariDisk>(out.file("GAME.ATX").c_str());
    ASSERT_TRUE(*app->AtariDisk);
    shown.clear();
    std::snprintf(app->paramsData->outputDir, outputDirSize, "%s", out.path().c_str());
    screen->pushKey(kbEnter);  // IMAGE.ATR in the output directory
    command(cmImpoDisk);
    EXPECT_TRUE(screen->scriptEmpty());
    EXPECT_EQ(texts(), std::vector<std::string>{"Image file created; 3 sectors are no exact copies: 1 missing, 1 "
                                                "with weak bits, 1 with a CRC error, 1 with more than one copy."});
    // The ATX bytes were built before this, so clearing sector 10 changes only the expected image,
    // where the missing sector must appear as zeros.
    std::fill(b.image().sector(10), b.image().sector(10) + 128, 0);
    EXPECT_TRUE(kvtest::readBytes(out.file("IMAGE.ATR")) == b.atr());
}

TEST_F(ImageOpsTest, CopyDiskThatFailsLeavesNoFileAndKeepsAnExistingOne) {
    start();
    kvtest::TempDir out("korvan-copydisk");
    const std::string image = out.file("COPY.ATR");
    const std::string old = "an image the user had";
    struct Case {
        const char* name;
        bool existing;
        unsigned failingRead;  // 0: none
        ushort overwriteAnswer;
        std::vector<std::string> boxes;
    } cases[] = {
        {"a read fails in the middle, no file before", false, 300, 0, {"Error creating image file."}},
        {"a read fails in the middle, a file before",
         true,
         300,
         kbEnter,
         {overwrite(image), "Error creating image file."}},
        {"the last sector fails", true, 720, kbEnter, {overwrite(image), "Error creating image file."}},
        {"Cancel at the overwrite question", true, 0, kbEsc, {overwrite(image)}},
    };
    // Each case opens a new memory disk, so a read failure set for one case does not carry over to
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryDevice* dev = openMemoryDisk(128, 720);
        fs::remove(image);
        if (c.existing) kvtest::writeFile(image, old);
        // Reads fail at the given sector only once the copy is under way. With 720, the last
        // sector, all the others have already been written, so this is the latest point at which a
        // read can still spoil the copy.
        if (c.failingRead != 0) dev->FailRead(c.failingRead);
        boxes.clear();
        typeLine(image);
        // One answer for each expected box. Only the first box can be the overwrite question, and
        // only when a file exists; the error box is dismissed with Enter. In the second case the
        // overwrite question gets kbEnter from the table and "Error creating image file." gets the
        // fixed Enter.
        for (std::size_t i = 0; i < c.boxes.size(); ++i)
            answerBox(i == 0 && c.existing ? c.overwriteAnswer : ushort{kbEnter});
        command(cmImpoDisk);
        EXPECT_TRUE(screen->scriptEmpty());
        EXPECT_EQ(boxes, c.boxes);
        if (c.existing) {
            EXPECT_EQ(kvtest::readFile(image), old);
            // The old file being intact is not enough: the directory must hold nothing else, so
            // the partly written temporary file has to be gone too.
            EXPECT_EQ(kvtest::namesIn(out.path()), std::vector<std::string>{"COPY.ATR"});
        } else {
            EXPECT_TRUE(kvtest::namesIn(out.path()).empty());
        }
    }
}

TEST_F(ImageOpsTest, CopyDiskRefusesAnOutputItCannotMakeAndTheOpenImageItself) {
    start();
    const std::string before = kvtest::readFile(startImage);
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> boxes;
    } cases[] = {
        {"a directory that does not exist", (dir / "nosuch" / "X.ATR").string(), {"Error: Cannot open output file."}},
        {"the image the open disk reads", startImage, {"Error: The disk is read from this file; choose another name."}},
    };
    // One box is expected in each case. The open image exists as a file, yet no overwrite question
    // comes before its error, so the check against the open disk has to be made before the user is
    // asked.
    for (const Case& c : cases) {
        boxes.clear();
        typeLine(c.path);
        answerBox(kbEnter);
        command(cmImpoDisk);
        EXPECT_TRUE(screen->scriptEmpty()) << c.name;
        EXPECT_EQ(boxes, c.boxes) << c.name;
    }
    EXPECT_EQ(kvtest::readFile(startImage), before);
    // A missing directory in the typed path must be reported, not created.
    EXPECT_FALSE(fs::exists(dir / "nosuch"));
}

TEST_F(ImageOpsTest, CopyDiskTakesAPathTypedOfAnyLength) {
    start();
    fs::path deep = dir;
    // Six names of 40 characters with their slashes make 246 characters, and "/COPY.ATR" adds 9.
    // That is 255 without the test directory in front, so the path is longer than a length byte
    // can express, while each single name stays within what file systems allow.
    for (int i = 0; i < 6; ++i) deep /= std::string(40, static_cast<char>('a' + i));
    fs::create_directories(deep);
    const std::string image = (deep / "COPY.ATR").string();
    ASSERT_GT(image.size(), 255u);
    typeLine(image);
    answerBox(kbEnter);
    command(cmImpoDisk);
    EXPECT_TRUE(screen->scriptEmpty());
    EXPECT_EQ(boxes, std::vector<std::string>{"Image file has been successfully created."});
    EXPECT_EQ(kvtest::readFile(image), kvtest::readFile(startImage)) << "an ATR image copies to itself";
}

// --- Create new image ------------------------------------------------------------------

struct TemplateRow {
    // The position of a row matters: the tests reach a template by pressing Down as many times as
    // its index here.
    const char* file;
    const char* description;
    char dosType;
    unsigned sectors;
};
// In the chooser's order: names in byte order.
const TemplateRow templateRows[] = {
    {"DOS25ED.ATR", "DOS 2.5 enhanced density (1040x128)", 'A', 1040},
    {"DOS2DD.ATR", "DOS 2.0D double density (720x256)", 'A', 720},
    {"DOS2SD.ATR", "DOS 2.0S single density (720x128)", 'A', 720},
    {"MYDOSDD.ATR", "MyDOS double density (720x256)", 'A', 720},
    {"MYDOSHD.ATR", "MyDOS hard disk (65535x256)", 'A', 65535},
    {"MYDOSSD.ATR", "MyDOS single density (720x128)", 'A', 720},
    {"SDX512.ATR", "SpartaDOS X hard disk (65535x512)", 'S', 65535},
    {"SDX720.ATR", "SpartaDOS X 512 bytes (720x512)", 'S', 720},
    {"SPARTADD.ATR", "SpartaDOS double density (720x256)", 'S', 720},
    {"SPARTAHD.ATR", "SpartaDOS hard disk (65535x256)", 'S', 65535},
    {"SPARTASD.ATR", "SpartaDOS single density (720x128)", 'S', 720},
};

TEST_F(ImageOpsTest, EveryTemplateIsListedChosenCopiedAndOpened) {
    withTemplates();
    start();
    std::string listed;
    for (std::size_t i = 0; i < std::size(templateRows); ++i) {
        const TemplateRow& t = templateRows[i];
        SCOPED_TRACE(t.file);
        const std::string image = (dir / ("NEW" + std::to_string(i) + ".ATR")).string();
        shown.clear();
        screen->pushKey(kbEnter);  // "From template only", selected first
        // The chooser's screen is read once, before the first choice, because the list is the same
        // each time. The call sits between the key that opens the chooser and the one that
        // chooses, so the list is on the screen when it runs.
        if (i == 0) {
            screen->pushCall([&] {
                for (int y = 0; y < 50; ++y) listed += screen->row(y) + "\n";
            });
        }
        for (std::size_t k = 0; k < i; ++k) screen->pushKey(kbDown);
        screen->pushKey(kbEnter);
        typeLine(image);
        command(cmNewImage);
        EXPECT_TRUE(screen->scriptEmpty());
        EXPECT_EQ(texts(), std::vector<std::string>{"Disk image was successfully created"});
        // Tells the two kinds of template apart: a shipped one is copied from its file, the others
        // are generated from their description. Each kind needs its own source for the expected
        // bytes.
        const TBlankFormat* made = findBlankTemplate(t.file);
        ASSERT_NE(made, nullptr);
        if (made->shipped) {
            EXPECT_EQ(kvtest::readBytes(image), kvtest::readBytes((dir / "TEMPLATE" / t.file).string()));
        } else {
            // Made when chosen, from the description of TEMPLATE.DES: the format's image.
            EXPECT_FALSE(fs::exists(dir / "TEMPLATE" / t.file));
            std::vector<std::uint8_t> expected;
            // The callback gets the image in pieces and collects them. Returning true tells the
            // writer that the piece was taken.
            writeBlankImage(*made, [&](const uchar* data, std::size_t n) {
                expected.insert(expected.end(), data, data + n);
                return true;
            });
            EXPECT_EQ(kvtest::readBytes(image), expected);
        }
        ASSERT_TRUE(app->DiskOpened);
        EXPECT_EQ(std::string(app->AtariDisk->GetImageName()), image);
        EXPECT_EQ(app->AtariDisk->GetDosType(), t.dosType);
        // The directory has to be read before GetDir() can be asked for its count, so a failed
        // read ends the test here.
        ASSERT_EQ(app->AtariDisk->ReadDir(0, 0), 1);
        EXPECT_EQ(app->AtariDisk->GetMaxSector(), t.sectors);
        EXPECT_EQ(app->AtariDisk->GetDir()->getCount(), 0);
    }
    for (const TemplateRow& t : templateRows) {
        // The chooser pads the description to 37 columns and puts the file name after it. The
        // longest description, that of DOS25ED.ATR, has 35 characters, so two spaces follow it. A
        // description of more than 37 would make the unsigned subtraction wrap to a huge count.
        std::string row = std::string(t.description) + std::string(37 - std::strlen(t.description), ' ') + t.file;
        EXPECT_NE(listed.find(row), std::string::npos) << row << "\n" << listed;
    }
}

TEST_F(ImageOpsTest, FromDirectoryCopiesThePcFilesIntoTheNewImage) {
    withTemplates();
    start();
    kvtest::TempDir pc("korvan-pcfiles");
    kvtest::writeBytes(pc.file("ONE.TXT"), imgbuild::patternBytes(300));
    kvtest::writeBytes(pc.file("TWO.DAT"), imgbuild::patternBytes(5000, 3));
    const std::string image = (dir / "FILLED.ATR").string();
    screen->pushKey(kbDown);  // "From directory"
    screen->pushKey(kbEnter);
    for (int k = 0; k < 8; ++k) screen->pushKey(kbDown);  // SPARTASD.ATR
    screen->pushKey(kbEnter);
    typeLine(image);
    // Answers the file box of the copy-in that follows the creation; the * takes both PC files.
    typeLine(pc.file("*"));
    command(cmNewImage);
    EXPECT_TRUE(screen->scriptEmpty());
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Disk image was successfully created", "File(s) successfully copied."}));
    ASSERT_TRUE(app->DiskOpened);
    ASSERT_EQ(app->AtariDisk->GetDosType(), 'S');
    std::vector<std::string> names;
    for (int i = 0; i < app->AtariDisk->GetDir()->getCount(); ++i) {
        names.push_back(app->AtariDisk->GetDir()->at(i)->Name);
    }
    // Name holds the eight-character name field padded with spaces and without the extension, so
    // ONE.TXT appears as "ONE" and five spaces.
    EXPECT_EQ(names, (std::vector<std::string>{"ONE     ", "TWO     "}));
    // An empty result means that the check found nothing to report: the copied files have left the
    // new file system consistent.
    EXPECT_TRUE(CheckFileSystem(*app->AtariDisk).empty());
}

TEST_F(ImageOpsTest, TheChoicesThatCreateNothing) {
    withTemplates();
    start();
    const std::string image = (dir / "KEPT.ATR").string();
    // The order of the cases matters. The first four check that startImage is still the open disk,
    // and the last one opens the new image, so a case that creates nothing cannot follow it.
    struct Case {
        const char* name;
        std::function<void()> script;
        bool created;  // an image copied from the first template, and opened
    } cases[] = {
        {"From Arc file, then OK",
         [&] {
             keys({kbDown, kbDown, kbEnter});
         },
         false},
        {"Cancel in the New image dialog", [&] { keys({kbEsc}); }, false},
        {"Cancel in the template chooser",
         [&] {
             keys({kbEnter, kbEsc});
         },
         false},
        {"Cancel at the file name",
         [&] {
             keys({kbEnter, kbEnter, kbEsc});
         },
         false},
        {"From directory with the file box of Insert cancelled",
         [&] {
             // Creation and copy-in are two steps. Cancelling the second does not undo the first:
             // the image stays, is still a plain copy of the template, and is opened.
             keys({kbDown, kbEnter, kbEnter});
             typeLine(image);
             keys({kbEsc});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(image);
        shown.clear();
        // The script is a function because the keys must be queued just before this case's
        // command. Queued while the table was built, the keys of all the cases would run together.
        c.script();
        command(cmNewImage);
        EXPECT_TRUE(screen->scriptEmpty());
        if (c.created) {
            EXPECT_EQ(texts(), std::vector<std::string>{"Disk image was successfully created"});
            EXPECT_EQ(kvtest::readBytes(image), kvtest::readBytes((dir / "TEMPLATE" / "DOS25ED.ATR").string()));
            EXPECT_EQ(std::string(app->AtariDisk->GetImageName()), image);
        } else {
            EXPECT_TRUE(shown.empty());
            EXPECT_FALSE(fs::exists(image));
            EXPECT_EQ(std::string(app->AtariDisk->GetImageName()), startImage);
        }
    }
}

// A write that fails in the middle of the copy (the file-size limit of the
// process) leaves the file the user agreed to replace as it was.
TEST_F(ImageOpsTest, AnExistingFileIsKeptWhenTheCopyFails) {
    withTemplates();
    start();
    const std::string image = (dir / "OLD.ATR").string();
    kvtest::writeFile(image, "the old image");
    boxes.clear();
    screen->pushKey(kbEnter);
    for (int k = 0; k < 2; ++k) screen->pushKey(kbDown);  // DOS2SD.ATR, 92176 bytes
    screen->pushKey(kbEnter);
    typeLine(image);
    answerBox(kbEnter);  // OK: overwrite
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, which lets the process raise
    // the soft one again afterwards.
    struct rlimit limit = before;
    limit.rlim_cur = 65536;
    // Going over the file-size limit sends SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write fails with an error instead. 65536 bytes is less than the 92176 of
    // the image, so the failure comes after part of it has been written.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    command(cmNewImage);
    // The limit is lifted before the checks, since it holds for every file the process writes. The
    // signal handler is put back after it, so no write can meet the limit with the default action.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(screen->scriptEmpty());
    EXPECT_EQ(boxes, std::vector<std::string>{overwrite(image)});
    EXPECT_EQ(texts(), std::vector<std::string>{"There was an error during creating the image"});
    EXPECT_EQ(kvtest::readFile(image), "the old image");
    EXPECT_EQ(std::string(app->AtariDisk->GetImageName()), startImage) << "no image opened";
    // Looks for a temporary file whose name contains the target's name after a dot. OLD.ATR itself
    // has no dot in front and does not match.
    for (const std::string& n : kvtest::namesIn(dir)) EXPECT_EQ(n.find(".OLD.ATR"), std::string::npos) << n;
}

TEST_F(ImageOpsTest, ATemplateThatCannotBeOpenedCreatesNothing) {
    withTemplates();
    start();
    const std::string image = (dir / "NEW.ATR").string();
    screen->pushKey(kbEnter);
    screen->pushKey(kbEnter);  // DOS25ED.ATR, then gone before the copy
    // Runs after the template was chosen and before the file name is typed, so the template was in
    // the list but is gone when the copy wants to open it.
    screen->pushCall([&] { fs::remove(dir / "TEMPLATE" / "DOS25ED.ATR"); });
    typeLine(image);
    command(cmNewImage);
    EXPECT_TRUE(screen->scriptEmpty());
    EXPECT_EQ(texts(), std::vector<std::string>{"Cannot open template disk !"});
    EXPECT_FALSE(fs::exists(image));
}

// --- Convert DCM -------------------------------------------------------------------------

dcmtest::Disk smallDisk() {
    // Two files, which is the count ConvertDcmMakesTheImageAndOpensIt expects in the directory of
    // the converted image.
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    b.addFile("GAME", "COM", imgbuild::patternBytes(2000));
    b.addFile("NOTES", "TXT", imgbuild::patternBytes(300, 5));
    Bytes atr = b.atr();
    return dcmtest::DiskFromAtr(std::string(atr.begin(), atr.end()));
}

TEST_F(ImageOpsTest, ConvertDcmMakesTheImageAndOpensIt) {
    withDcmTool();
    start();
    const dcmtest::Disk disk = smallDisk();
    const std::string archive = dcmtest::Encode(disk, {}).Joined();
    // Derived from the same disk as the archive but without running the tool, so the tool's output
    // is checked against an independent result.
    const std::string expected = dcmtest::ExpectedAtr(disk);
    // The question's default is Cancel: the Enter that dismisses "Convertion
    // successful !" a moment late must not delete the archive.
    struct Case {
        const char* name;
        const char* dcmName;
        const char* atrName;
        const char* deleteAnswer;  // keys typed at "Press OK to delete DCM."
        bool deleted;
    } cases[] = {
        {"lower case, Esc keeps the DCM", "game.dcm", "game.atr", "Esc", false},
        {"Enter keeps the DCM: Cancel is the default", "game.dcm", "game.atr", "Enter", false},
        {"upper case, OK deletes the DCM", "GAME.DCM", "GAME.ATR", "k", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dcm = dir / c.dcmName;
        const fs::path atr = dir / c.atrName;
        // An image left by the case before would bring up the overwrite question, for which this
        // script has no key.
        fs::remove(atr);
        kvtest::writeFile(dcm.string(), archive);
        shown.clear();
        boxes.clear();
        const int suspended = screen->suspendCount;
        typeLine(dcm.string());
        screen->pushCall([this] { boxes.push_back(frontBox()); });
        if (std::string(c.deleteAnswer) == "Esc") {
            screen->pushKey(kbEsc);
        } else if (std::string(c.deleteAnswer) == "Enter") {
            screen->pushKey(kbEnter);
        } else {
            // The letter k presses the OK button by its hot key, without moving the focus away
            // from Cancel first.
            screen->pushText(c.deleteAnswer);
        }
        command(cmConvDCM);
        EXPECT_TRUE(screen->scriptEmpty());
        EXPECT_EQ(screen->suspendCount, suspended) << "the tool's output is collected: the screen stays";
        EXPECT_EQ(texts(), std::vector<std::string>{"Convertion successful !"});
        EXPECT_EQ(boxes, std::vector<std::string>{"Press OK to delete DCM."});
        EXPECT_TRUE(kvtest::readFile(atr.string()) == expected) << "the image is the disk of the archive";
        EXPECT_EQ(fs::exists(dcm), !c.deleted);
        ASSERT_TRUE(app->DiskOpened);
        EXPECT_EQ(std::string(app->AtariDisk->GetImageName()), atr.string());
        EXPECT_EQ(app->AtariDisk->GetDir()->getCount(), 2);
    }
}

TEST_F(ImageOpsTest, ConvertDcmAsksBeforeReplacingAndKeepsEverythingOnFailure) {
    withDcmTool();
    start();
    const std::string archive = dcmtest::Encode(smallDisk(), {}).Joined();
    const fs::path dcm = dir / "game.dcm";
    const fs::path atr = dir / "game.atr";
    const std::string old = "an image of that name";
    struct Case {
        const char* name;
        std::string archive;
        bool existing;
        ushort overwriteAnswer;
        bool tool;
        std::vector<std::string> boxes;
        std::vector<std::string> messages;
        bool replaced;
    } cases[] = {
        {"Cancel at the overwrite question runs nothing",
         archive,
         true,
         kbEsc,
         true,
         {overwrite(atr.string())},
         {},
         false},
        {"OK replaces the image",
         archive,
         true,
         kbEnter,
         true,
         {overwrite(atr.string()), "Press OK to delete DCM."},
         {"Convertion successful !"},
         true},
        {"a damaged archive",
         archive.substr(0, archive.size() / 2),
         true,
         kbEnter,
         true,
         {overwrite(atr.string()), "dcmtoatr ended with status 3."},
         {"Convertion failed !"},
         false},
        {"no DCM tool", archive, false, 0, false, {}, {"Convertion failed !"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(atr);
        if (c.existing) kvtest::writeFile(atr.string(), old);
        kvtest::writeFile(dcm.string(), c.archive);
        if (!c.tool) fs::remove(dir / "UTILS" / "dcmtoatr");
        shown.clear();
        boxes.clear();
        // Taken anew for each case, since the case that replaces the image leaves game.atr open in
        // place of the start image.
        const std::string openBefore = app->AtariDisk->GetImageName();
        typeLine(dcm.string());
        // The first box gets the table's answer when it is the overwrite question; the others get
        // Esc. At "Press OK to delete DCM." Esc keeps the archive, which the check below demands
        // of every case, the successful one included.
        for (std::size_t i = 0; i < c.boxes.size(); ++i)
            answerBox(i == 0 && c.existing ? c.overwriteAnswer : ushort{kbEsc});
        command(cmConvDCM);
        EXPECT_TRUE(screen->scriptEmpty());
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(texts(), c.messages);
        EXPECT_TRUE(fs::exists(dcm)) << "the archive stays";
        if (c.replaced) {
            EXPECT_NE(kvtest::readFile(atr.string()), old);
            EXPECT_EQ(std::string(app->AtariDisk->GetImageName()), atr.string());
        } else {
            EXPECT_EQ(c.existing ? kvtest::readFile(atr.string()) : std::string(), c.existing ? old : "");
            // With no file there before, a failed conversion must not leave one, not even an empty
            // or partial image.
            EXPECT_EQ(fs::exists(atr), c.existing);
            EXPECT_EQ(std::string(app->AtariDisk->GetImageName()), openBefore) << "no image opened";
        }
    }
}

}  // namespace
