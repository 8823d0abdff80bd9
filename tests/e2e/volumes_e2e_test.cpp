// Disks of every kind as a user opens them in a terminal (tmux, 80x50): a boot
// disk and an Atari DOS 3 disk say in one line what they are, over an empty
// directory window; an ATR image named .img opens as the ATR it is; an image
// cut short says so and takes no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/korvantree.h"

namespace fs = std::filesystem;
using imgbuild::AdosBuilder;
using imgbuild::Bytes;
using imgbuild::DiskImage;
using imgbuild::patternBytes;

namespace {

class VolumesInTmux : public kvtest::KorvanInTmuxTest {
protected:
    // showTimeoutMs_ is inherited, so it is assigned in the body: a constructor's initializer list
    // cannot name a base class's member.
    VolumesInTmux() : KorvanInTmuxTest("korvan-volumes") { showTimeoutMs_ = 10000; }
};

// The 384 pattern bytes fill sectors 1 to 3, 128 bytes each.
DiskImage bootDisk() {
    DiskImage img(128, 720);
    const Bytes code = patternBytes(384, 11);
    std::copy(code.begin(), code.begin() + 128, img.sector(1));
    std::copy(code.begin() + 128, code.begin() + 256, img.sector(2));
    std::copy(code.begin() + 256, code.end(), img.sector(3));
    // These two bytes are set after the copies, which would overwrite them. In an Atari boot
    // sector byte 1 is the number of sectors to boot, here the 3 filled above.
    img.sector(1)[0] = 0;
    img.sector(1)[1] = 3;
    return img;
}

// Starts from the boot disk, so the two test cases differ only in the bytes set here.
DiskImage dos3Disk() {
    DiskImage img = bootDisk();
    img.sector(1)[1] = 9;
    img.sector(16)[14] = 0x57;
    img.sector(16)[15] = 0xA5;
    return img;
}

TEST_F(VolumesInTmux, ADiskWithoutAFileSystemSaysWhatItIsOverAnEmptyDirectory) {
    struct Case {
        const char* what;
        const char* file;
        DiskImage image;
        const char* line;
    } cases[] = {
        {"a boot disk", "boot.atr", bootDisk(), "No DOS file system (a boot disk)"},
        {"an Atari DOS 3 disk", "dos3.atr", dos3Disk(), "Atari DOS 3 disk: its files cannot be read"},
    };
    // A failed ASSERT leaves the whole test, so a later case does not run; the trace names the
    // case that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path image = scratch() / c.file;
        kvtest::writeBytes(image.string(), c.image.atr());
        ASSERT_TRUE(start(image));
        ASSERT_TRUE(shows(c.line));
        // The disk's line has been seen by now, so the absence of text is checked after the
        // program has drawn, not on a screen still blank.
        EXPECT_FALSE(shows("FREE SECTORS", 500)) << "no free count of a file system that is not there";
        EXPECT_FALSE(shows(".SYS", 200)) << "nothing is listed as a file";
        quit();
    }
}

TEST_F(VolumesInTmux, AnAtrImageNamedImgOpensAsAnAtr) {
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("GAME", "COM", patternBytes(3000));
    const fs::path image = scratch() / "game.img";
    kvtest::writeBytes(image.string(), b.atr());
    ASSERT_TRUE(start(image));
    // The name is padded to 8 characters: GAME and four blanks before the dot.
    ASSERT_TRUE(shows("GAME    .COM"));
    EXPECT_TRUE(shows(std::to_string(b.freeSectors()) + " FREE SECTORS"));
    quit();
}

TEST_F(VolumesInTmux, AnImageCutShortSaysSoAndRefusesIns) {
    setting("Okna", "1");
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("GAME", "COM", patternBytes(3000));
    Bytes bytes = b.atr();
    // Keeps the 16-byte ATR header and 390 sectors of 128 bytes, 49936 bytes in all, while the
    // header still states the full size. Sectors 360 to 368, the VTOC and directory of DOS 2, lie
    // before the cut, so the file can still be listed.
    bytes.resize(16 + 390 * 128);
    const fs::path image = scratch() / "cut.atr";
    kvtest::writeBytes(image.string(), bytes);
    kvtest::writeBytes((scratch() / "new.com").string(), patternBytes(40000, 3));
    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows("390 of its 720"));
    EXPECT_TRUE(shows("read-only"));
    press({"Enter"});
    ASSERT_TRUE(shows("GAME    .COM")) << "what it holds is read";
    press({"IC"});
    ASSERT_TRUE(shows("Copy PC file(s) to disk"));
    type("new.com");
    press({"Enter"});
    ASSERT_TRUE(shows("not written"));
    press({"Enter"});
    ASSERT_TRUE(shows("File(s) not copied."));
    press({"Enter"});
    // Quitting before the file is read back lets the comparison also catch a write made on exit.
    quit();
    EXPECT_TRUE(kvtest::readBytes(image.string()) == bytes) << "the image is as it was";
}

}  // namespace
