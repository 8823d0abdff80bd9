// Getting files off a disk as a user does in a terminal (tmux, 80x50): F8 on each
// file of images made by another program, marked files extracted together, and
// the viewer through Tessaro, chosen (Shift-F3) or named by the Viewer setting (F3),
// and a BASIC program's listing through basic-list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/korvantree.h"
#include "tests/tools/basicfile.h"

namespace fs = std::filesystem;

namespace {

// The viewer window lies at (1, 1) on the desktop, which begins on screen row 1:
// its title on row 2, its text from row 3 and column 2, 40 columns wide.
constexpr int viewerTitleRow = 2;
constexpr int viewerTextRow = 3;
constexpr int viewerTextCol = 2;
constexpr int viewerWidth = 40;

const char* const imported = "File has been imported.";

class FileOpsInTmux : public kvtest::KorvanInTmuxTest {
protected:
    FileOpsInTmux() : KorvanInTmuxTest("korvan-e2e-fileops") {}
    void SetUp() override {
        KorvanInTmuxTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Only the directory window opens with a disk, so that it has the keys; the
        // output path that Extract proposes is the test's own directory.
        outDir_ = scratch() / "out";
        fs::create_directory(outDir_);
        useOwnTemporaryDirectory();
        setting("Okna", "1");
        setting("Katalog", outDir_.string());
    }

    // F8 with the proposed output path and no conversion; the summary is read and
    // closed.
    void extract(const std::string& summary) {
        press({"F8"});
        ASSERT_TRUE(shows("Extract from disk"));
        ASSERT_TRUE(shows("Enter output path"));
        press({"Enter"});
        ASSERT_TRUE(shows("Convert method"));
        ASSERT_TRUE(shows("No convertion"));
        press({"Enter"});
        ASSERT_TRUE(shows(summary));
        press({"Enter"});
        ASSERT_TRUE(goes(summary));
    }
    // The row of the converter chooser that lists program: "No convertion" is row
    // 0, then the executable files of CONVERT in name order.
    int chooserRow(const std::string& program) const {
        const std::vector<std::string> programs = kvtest::convertersOf(treeDir_);
        auto at = std::find(programs.begin(), programs.end(), program);
        return at == programs.end() ? -1 : static_cast<int>(at - programs.begin()) + 1;
    }
    std::vector<std::string> temporaries() const { return kvtest::temporariesIn(tmpDir_.string()); }
    static std::string viewerText(const ScreenText& s, int row) {
        return s.text(viewerTextRow + row, viewerTextCol, viewerTextCol + viewerWidth);
    }

    fs::path outDir_;
};

// The data files of these images are named after their sizes: A128.DAT holds 128
// bytes, and so on; the same name holds the same bytes on every image.
TEST_F(FileOpsInTmux, F8OnEachFileOfRealImagesGivesTheBytesItsNamePromises) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    const std::vector<std::string> images = {"dos_sd_test1.atr", "dos_ed_test1.atr", "dos_dd_test1.atr",
                                             "sd_sd_test1.atr"};
    const std::vector<std::string> files = {"A128.DAT", "A256.DAT", "A512.DAT", "A1024.DAT", "A4096.DAT"};
    std::map<std::string, std::string> first;  // the bytes of each name on the first image
    for (const std::string& image : images) {
        const fs::path out = outDir_ / image;
        fs::create_directory(out);
        setting("Katalog", out.string());
        const fs::path copy = scratch() / image;
        fs::copy_file(kvtest::sharedFixture(image), copy);
        ASSERT_TRUE(start(copy)) << image;
        ASSERT_TRUE(shows("A128    .DAT")) << image;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (i > 0) press({"Down"});
            extract(imported);
            ASSERT_FALSE(HasFatalFailure()) << image << ": " << files[i];
            EXPECT_EQ(kvtest::namesIn(out.string()).size(), i + 1) << image << ": F8 writes the focused file alone";
        }
        quit();
        EXPECT_EQ(kvtest::namesIn(out.string()),
                  (std::vector<std::string>{"A1024.DAT", "A128.DAT", "A256.DAT", "A4096.DAT", "A512.DAT"}))
            << image;
        for (const std::string& name : files) {
            const std::string bytes = kvtest::readFile((out / name).string());
            // "A", the size, ".DAT".
            EXPECT_EQ(bytes.size(), std::stoul(name.substr(1, name.find('.') - 1))) << image << ": " << name;
            if (first.count(name) == 0) {
                first[name] = bytes;
            } else {
                EXPECT_EQ(bytes, first[name]) << image << ": " << name << " differs from " << images[0];
            }
        }
    }
}

// DEMO.ATR lists README.TXT, HISTORY.TXT, PICTURE.TXT and LOCKED.TXT.
TEST_F(FileOpsInTmux, MarkedFilesExtractTogether) {
    ASSERT_TRUE(start(treeDir_ / "DEMO.ATR"));
    ASSERT_TRUE(shows("README  .TXT"));
    press({"Space", "Down", "Down", "Space", "Down"});
    extract("File(s) have been imported.");
    quit();
    EXPECT_EQ(kvtest::namesIn(outDir_.string()), (std::vector<std::string>{"PICTURE.TXT", "README.TXT"}));
    const std::string readme = kvtest::readFile((outDir_ / "README.TXT").string());
    EXPECT_EQ(readme.substr(0, 17), "KORVAN DEMO DISK\x9B") << "the Atari file's bytes, unchanged";
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(FileOpsInTmux, ShiftF3WithTessaroShowsTheTextFile) {
    const int row = chooserRow("tessaro");
    ASSERT_GT(row, 0) << "tessaro is not in the tree's CONVERT directory";
    ASSERT_TRUE(start(treeDir_ / "DEMO.ATR"));
    ASSERT_TRUE(shows("README  .TXT"));
    press({"S-F3"});
    ASSERT_TRUE(shows("Convert method"));
    for (int i = 0; i < row; ++i) press({"Down"});
    press({"Enter"});
    EXPECT_TRUE(eventually(
        [](const ScreenText& s) {
            return s.text(viewerTitleRow, 0, 44).find(" README.TXT ") != std::string::npos &&
                   viewerText(s, 0).rfind("KORVAN DEMO DISK ", 0) == 0 && viewerText(s, 1) == std::string(40, ' ') &&
                   viewerText(s, 2).rfind("This is an Atari DOS 2.0 single density", 0) == 0 &&
                   viewerText(s, 3).rfind("disk: 720 sectors of 128 bytes. ", 0) == 0;
        },
        "README.TXT in the viewer, one Atari line a row"));
    EXPECT_TRUE(temporaries().empty());
    // Esc closes the viewer; the directory window is there again.
    press({"Escape"});
    EXPECT_TRUE(goes("KORVAN DEMO DISK"));
    quit();
}

// A disk holding HELLO.BAS: 10 PRINT "HI":GOTO 10, 20 END.
fs::path basicDisk(const fs::path& dir) {
    namespace st = basictest::st;
    const std::string program =
        basictest::Program()
            .line(10, {{st::kPrint, basictest::str("HI") + basictest::b({basictest::op::kColon})},
                       {st::kGoto, basictest::num(10) + basictest::b({basictest::op::kEol})}})
            .line(20, {{st::kEnd, basictest::b({basictest::op::kEol})}})
            .file();
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    b.addFile("HELLO", "BAS", imgbuild::Bytes(program.begin(), program.end()));
    const fs::path image = dir / "BASIC.ATR";
    const imgbuild::Bytes atr = b.atr();
    kvtest::writeFile(image.string(), std::string(atr.begin(), atr.end()));
    return image;
}

bool showsListing(const ScreenText& s) {
    const auto row = [&s](int i) { return s.text(viewerTextRow + i, viewerTextCol, viewerTextCol + viewerWidth); };
    return s.text(viewerTitleRow, 0, 44).find(" HELLO.BAS ") != std::string::npos &&
           row(0).rfind("10 PRINT \"HI\":GOTO 10 ", 0) == 0 && row(1).rfind("20 END ", 0) == 0;
}

TEST_F(FileOpsInTmux, ShiftF3OffersBasicListAndShowsTheListing) {
    const int row = chooserRow("basic-list");
    ASSERT_GT(row, 0) << "basic-list is not in the tree's CONVERT directory";
    ASSERT_TRUE(start(basicDisk(scratch())));
    ASSERT_TRUE(shows("HELLO   .BAS"));
    press({"S-F3"});
    ASSERT_TRUE(shows("Convert method"));
    ASSERT_TRUE(shows("BASIC program as LIST shows it"));
    for (int i = 0; i < row; ++i) press({"Down"});
    press({"Enter"});
    EXPECT_TRUE(eventually(showsListing, "HELLO.BAS listed in the viewer"));
    EXPECT_TRUE(temporaries().empty());
    quit();
}

// F3 takes the Viewer setting as it stands: basic-list when it names it.
TEST_F(FileOpsInTmux, F3ListsABasicProgramWhenTheViewerIsBasicList) {
    setting("Viewer", "basic-list");
    ASSERT_TRUE(start(basicDisk(scratch())));
    ASSERT_TRUE(shows("HELLO   .BAS"));
    press({"F3"});
    EXPECT_TRUE(eventually(showsListing, "HELLO.BAS listed in the viewer"));
    EXPECT_EQ(session().capture().find("Convert method"), std::string::npos) << session().capture();
    quit();
}

// The shipped settings name Tessaro as the viewer.
TEST_F(FileOpsInTmux, F3UsesTheViewerSettingWithoutAsking) {
    ASSERT_NE(kvtest::readFile(ini().string()).find("\nViewer=tessaro\n"), std::string::npos);
    ASSERT_TRUE(start(treeDir_ / "DEMO.ATR"));
    ASSERT_TRUE(shows("HISTORY .TXT"));
    press({"Down", "F3"});
    // A chooser would wait for a key: the text shows only when none was asked for.
    EXPECT_TRUE(eventually(
        [](const ScreenText& s) {
            return s.text(viewerTitleRow, 0, 44).find(" HISTORY.TXT ") != std::string::npos &&
                   viewerText(s, 0).rfind("A SHORT HISTORY OF THIS DISK ", 0) == 0;
        },
        "HISTORY.TXT in the viewer"));
    EXPECT_EQ(session().capture().find("Convert method"), std::string::npos) << session().capture();
    EXPECT_TRUE(temporaries().empty());
    quit();
}

}  // namespace
