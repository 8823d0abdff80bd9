// The sector and VTOC windows as a user meets them in a terminal (tmux, 80x50):
// going to a sector by its hexadecimal number, following a file's chain of
// sectors to its end, changing a byte and writing it with F2, and clicking a VTOC
// cell and a byte, on DEMO.ATR and on images made by another program; and F2 on an
// image that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/support/fixtures.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/korvantree.h"

namespace fs = std::filesystem;
using imgbuild::Bytes;

namespace {

// An Atari DOS 2.x ATR image as the test reads it, independently of Korvan.
struct AtrImage {
    Bytes bytes;
    unsigned bps;

    explicit AtrImage(const std::string& path) : bytes(imgbuild::readFileBytes(path)) {
        bps = bytes.size() >= 6 ? bytes[4] | bytes[5] << 8 : 128;
    }
    unsigned maxSect() const { return static_cast<unsigned>((bytes.size() - 16) / bps + 3 - 384 / bps); }
    // The first three sectors are 128 bytes long whatever the sector size.
    std::size_t offset(unsigned n) const { return n <= 3 ? 16 + (n - 1) * 128 : 16 + 384 + (n - 4) * bps; }
    const std::uint8_t* sector(unsigned n) const { return bytes.data() + offset(n); }
    unsigned next(unsigned n) const {
        const std::uint8_t* s = sector(n);
        unsigned c = s[bps - 3];
        return maxSect() <= 1040 ? (c & 3) << 8 | s[bps - 2] : c << 8 | s[bps - 2];
    }
    // The first sector of the first file of the main directory with at least three sectors.
    unsigned firstSectorOfALongerFile() const {
        for (unsigned e = 0; e < 8; ++e) {
            const std::uint8_t* ent = sector(361) + e * 16;
            if ((ent[0] & 0x40) && !(ent[0] & 0x80) && (ent[1] | ent[2] << 8) >= 3) return ent[3] | ent[4] << 8;
        }
        return 0;
    }
};

// The number as the sector window's title shows it, and as the info line does.
std::string hex(unsigned n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", n);
    return buf;
}
std::string hex3(unsigned n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3.3X", n);
    return buf;
}

// The copied tree's KORVAN.INI opens the VTOC and sector windows.
class DiskWindowsInTmux : public kvtest::KorvanInTmuxTest {
protected:
    DiskWindowsInTmux() : KorvanInTmuxTest("korvan-diskwin") { pauseMs_ = 120; }

    // F9, the number in hexadecimal, Enter: the sector window shows the sector.
    void gotoSector(const std::string& typed, unsigned sector) {
        press({"F9"});
        ASSERT_TRUE(shows("Enter sector # (hex)"));
        ASSERT_TRUE(session().sendLiteral(typed));
        press({"Enter"});
        ASSERT_TRUE(shows("Sector " + hex(sector) + " : 00"));
    }
    // Follows the chain from the current sector `from` with Ctrl-PgDn, reading
    // the links from the image file; the info line names each continuation.
    void traceToTheEnd(const AtrImage& img, unsigned from) {
        unsigned s = from;
        for (unsigned steps = 0; img.next(s) != 0 && steps < img.maxSect(); ++steps) {
            ASSERT_TRUE(shows(" File continuation at : " + hex3(img.next(s)))) << "sector " << s;
            s = img.next(s);
            press({"C-NPage"});
            ASSERT_TRUE(shows("Sector " + hex(s) + " : 00"));
            ASSERT_TRUE(shows(" Sector no. : " + hex3(s)));
        }
        ASSERT_TRUE(shows(" Last file sector"));
    }
    // The digits of byte 0 in the sector window (at (7, 23) on the desktop, whose
    // row 0 is screen row 1), polled until they read `digits`.
    bool firstByteShows(const std::string& digits) {
        for (int i = 0; i < 100; ++i) {
            if (ScreenText(session().capture()).text(25, 8, 10) == digits) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The directory window has the keys after a disk opens: a click on the top
    // frame of the VTOC window, then of the sector window, brings each forward,
    // the sector window last, with the keys.
    void focusTheSectorWindow() {
        click(30 + 40, 2);
        click(7 + 10, 24);
        // The VTOC window is in front of the directory window now: its bottom
        // frame shows whole.
        ASSERT_TRUE(eventually([](const ScreenText& s) { return s.text(21, 30, 80).find("Sector:") != std::string::npos; },
                               "the VTOC window in front of the directory"));
    }
    // Korvan on the image: Ctrl-Left shows sector 167 (hex), and F9 goes on to
    // 168, the first sector of the VTOC.
    void startAtTheVtoc(const fs::path& image) {
        ASSERT_TRUE(start(image));
        ASSERT_TRUE(shows("Alt-F4 Quit"));
        ASSERT_NO_FATAL_FAILURE(focusTheSectorWindow());
        press({"C-Left"});
        ASSERT_TRUE(shows("Sector 167 : 00"));
        gotoSector("168", 360);
    }
    // F9 to the first sector of a file, its chain followed to the end, and a new
    // byte 0 written into its last sector.
    void traceAFileAndWriteAByte(const fs::path& image, const AtrImage& img, unsigned first) {
        gotoSector(hex(first), first);
        traceToTheEnd(img, first);
        unsigned last = first;
        while (img.next(last) != 0) last = img.next(last);
        editAndWrite(image, last);
    }
    // Types a new value for byte 0 of the current sector (one it does not hold)
    // and writes it; the image file holds it at the sector's place afterwards.
    void editAndWrite(const fs::path& image, unsigned sector) {
        const AtrImage before(image.string());
        const unsigned value = before.sector(sector)[0] ^ 0x5A;
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", value);
        press({std::string(1, digits[0]), std::string(1, digits[1])});
        ASSERT_TRUE(firstByteShows(digits)) << "the sector window shows the new byte:\n" << session().capture();
        press({"F2"});
        unsigned stored = before.sector(sector)[0];
        for (int i = 0; i < 100 && stored != value; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stored = AtrImage(image.string()).sector(sector)[0];
        }
        EXPECT_EQ(stored, value) << image;
    }
};

TEST_F(DiskWindowsInTmux, DemoDiskGoToASectorTraceAFileAndWriteAByte) {
    const fs::path image = treeDir_ / "DEMO.ATR";
    const AtrImage img(image.string());
    const unsigned first = img.firstSectorOfALongerFile();
    ASSERT_NE(first, 0u);
    ASSERT_NO_FATAL_FAILURE(startAtTheVtoc(image));
    EXPECT_TRUE(shows("Sector:168")) << "the VTOC window's bottom frame";
    EXPECT_TRUE(shows("#168 VTOC sector"));
    ASSERT_NO_FATAL_FAILURE(traceAFileAndWriteAByte(image, img, first));
    // The VTOC window lies at (30, 2) on the screen: sector 4 is the fourth cell
    // of its first row. The sector window's byte 5 of row 0 is at (23, 25).
    click(30 + 1 + 4 + 3, 2 + 1);
    EXPECT_TRUE(shows("Sector 4 : 00"));
    EXPECT_TRUE(shows("Sector:004"));
    click(7 + 1 + 3 * 5, 24 + 1);
    EXPECT_TRUE(shows("Sector 4 : 05"));
    quit();
}

TEST_F(DiskWindowsInTmux, RealImagesGoToTheVtocTraceAFileAndWriteAByte) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    for (const char* name : {"dos_sd_test1.atr", "dos_dd_test1.atr", "dos_ed_test1.atr"}) {
        SCOPED_TRACE(name);
        // A writable copy: the shared fixtures are never changed.
        const fs::path image = scratch() / name;
        fs::copy_file(kvtest::sharedFixture(name), image);
        fs::permissions(image, fs::perms::owner_read | fs::perms::owner_write);
        const AtrImage img(image.string());
        const unsigned first = img.firstSectorOfALongerFile();
        ASSERT_NE(first, 0u);
        ASSERT_NO_FATAL_FAILURE(startAtTheVtoc(image));
        EXPECT_TRUE(shows("#168 VTOC sector"));
        ASSERT_NO_FATAL_FAILURE(traceAFileAndWriteAByte(image, img, first));
        quit();
    }
}

TEST_F(DiskWindowsInTmux, F2OnAReadOnlyImageShowsTheMessageAndChangesNothing) {
    const fs::path image = scratch() / "readonly.atr";
    fs::copy_file(treeDir_ / "DEMO.ATR", image);
    ::chmod(image.c_str(), 0444);
    const Bytes before = imgbuild::readFileBytes(image.string());
    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows("Alt-F4 Quit"));
    EXPECT_TRUE(shows("MAIN (read-only)")) << "the directory window's title says so before any write";
    ASSERT_NO_FATAL_FAILURE(focusTheSectorWindow());
    press({"4", "1", "F2"});
    EXPECT_TRUE(shows("Cannot write image file"));
    press({"Enter"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(session().capture().find("Cannot write image file"), std::string::npos) << "the message closes";
    press({"F2"});
    EXPECT_TRUE(shows("Cannot write image file")) << "the edit stays writable";
    press({"Enter"});
    EXPECT_EQ(imgbuild::readFileBytes(image.string()), before);
    EXPECT_TRUE(shows(" : 00 (changed) (read-only)")) << "the edit is still not written";
    // Quitting asks about the edit that was not written; No drops it.
    press({"M-F4"});
    ASSERT_TRUE(shows("Press OK button to exit Korvan"));
    press({"Enter"});
    ASSERT_TRUE(shows("Sector changed. Write it ?"));
    press({"n"});
    EXPECT_EQ(session().waitForExit(), 0);
    EXPECT_EQ(imgbuild::readFileBytes(image.string()), before);
}

}  // namespace
