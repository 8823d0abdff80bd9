// Getting files off a disk as a user does in a terminal (tmux, 80x50): F8 on each
// file of images made by another program, marked files extracted together, and
// the viewer through Tessaro, chosen (Shift-F3) or named by the Viewer setting (F3).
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

#include "screentext.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/tmux.h"

namespace fs = std::filesystem;

namespace {

// The viewer window lies at (1, 1) on the desktop, which begins on screen row 1:
// its title on row 2, its text from row 3 and column 2, 40 columns wide.
constexpr int viewerTitleRow = 2;
constexpr int viewerTextRow = 3;
constexpr int viewerTextCol = 2;
constexpr int viewerWidth = 40;

const char* const imported = "File has been imported.";

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void setEntry(const fs::path& ini, const std::string& key, const std::string& value) {
    std::string text = kvtest::readFile(ini.string());
    const std::size_t at = text.find("\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t from = at + 1;
    text.replace(from, text.find('\n', from) - from, key + "=" + value);
    kvtest::writeFile(ini.string(), text);
}

class FileOpsInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        const char* t = std::getenv("KORVAN_TREE");
        ASSERT_NE(t, nullptr);
        treeDir_ = fs::path(scratch_.path()) / "korvan";
        fs::copy(t, treeDir_, fs::copy_options::recursive);
        // Only the directory window opens with a disk, so that it has the keys; the
        // output path that Extract proposes is the test's own directory.
        outDir_ = fs::path(scratch_.path()) / "out";
        fs::create_directory(outDir_);
        tmpDir_ = fs::path(scratch_.path()) / "tmp";
        fs::create_directory(tmpDir_);
        setEntry(ini(), "Okna", "1");
        setEntry(ini(), "Katalog", outDir_.string());
    }

    fs::path ini() const { return treeDir_ / "KORVAN.INI"; }
    bool start(TmuxSession& tmux, const fs::path& image) {
        return tmux.start({(treeDir_ / "korvan").string(), image.string()}, {"TMPDIR=" + tmpDir_.string()});
    }

    // Polls the screen until test holds for it (at most timeoutMs).
    static ::testing::AssertionResult eventually(const TmuxSession& tmux,
                                                 const std::function<bool(const ScreenText&)>& test,
                                                 const std::string& what, int timeoutMs = 8000) {
        std::string last;
        for (int waited = 0; waited <= timeoutMs; waited += 50) {
            last = tmux.capture();
            if (test(ScreenText(last))) {
                return ::testing::AssertionSuccess();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return ::testing::AssertionFailure() << what << " never held:\n" << last;
    }
    static ::testing::AssertionResult shows(const TmuxSession& tmux, const std::string& text) {
        return eventually(
            tmux, [&](const ScreenText& s) { return s.regionHas(0, 0, 80, 50, text); }, "\"" + text + "\" showing");
    }
    static ::testing::AssertionResult gone(const TmuxSession& tmux, const std::string& text) {
        return eventually(
            tmux, [&](const ScreenText& s) { return !s.regionHas(0, 0, 80, 50, text); }, "\"" + text + "\" gone");
    }
    static void press(TmuxSession& tmux, std::initializer_list<const char*> keys) {
        for (const char* k : keys) {
            ASSERT_TRUE(tmux.sendKeys({k}));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }
    // F8 with the proposed output path and no conversion; the summary is read and
    // closed.
    static void extract(TmuxSession& tmux, const std::string& summary) {
        press(tmux, {"F8"});
        ASSERT_TRUE(shows(tmux, "Extract from disk"));
        ASSERT_TRUE(shows(tmux, "Enter output path"));
        press(tmux, {"Enter"});
        ASSERT_TRUE(shows(tmux, "Convert method"));
        ASSERT_TRUE(shows(tmux, "No convertion"));
        press(tmux, {"Enter"});
        ASSERT_TRUE(shows(tmux, summary));
        press(tmux, {"Enter"});
        ASSERT_TRUE(gone(tmux, summary));
    }
    static void quit(TmuxSession& tmux) {
        press(tmux, {"M-F4"});
        ASSERT_TRUE(shows(tmux, "Press OK button"));
        press(tmux, {"Enter"});
        EXPECT_EQ(tmux.waitForExit(), 0);
    }
    // The row of the converter chooser that lists program: "No convertion" is row
    // 0, then the executable files of CONVERT in name order.
    int chooserRow(const std::string& program) const {
        std::vector<std::string> programs;
        for (const std::string& n : namesIn(treeDir_ / "CONVERT")) {
            if (access((treeDir_ / "CONVERT" / n).c_str(), X_OK) == 0) programs.push_back(n);
        }
        auto at = std::find(programs.begin(), programs.end(), program);
        return at == programs.end() ? -1 : static_cast<int>(at - programs.begin()) + 1;
    }
    std::vector<std::string> temporaries() const {
        std::vector<std::string> found;
        for (const std::string& n : namesIn(tmpDir_)) {
            if (n.rfind("~kv", 0) == 0) found.push_back(n);
        }
        return found;
    }
    static std::string viewerText(const ScreenText& s, int row) {
        return s.text(viewerTextRow + row, viewerTextCol, viewerTextCol + viewerWidth);
    }

    kvtest::TempDir scratch_{"korvan-e2e-fileops"};
    fs::path treeDir_;
    fs::path outDir_;
    fs::path tmpDir_;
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
        setEntry(ini(), "Katalog", out.string());
        TmuxSession tmux;
        const fs::path copy = fs::path(tmux.directory()) / image;
        fs::copy_file(kvtest::sharedFixture(image), copy);
        ASSERT_TRUE(start(tmux, copy)) << image;
        ASSERT_TRUE(shows(tmux, "A128    .DAT")) << image;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (i > 0) press(tmux, {"Down"});
            extract(tmux, imported);
            ASSERT_FALSE(HasFatalFailure()) << image << ": " << files[i];
            EXPECT_EQ(namesIn(out).size(), i + 1) << image << ": F8 writes the focused file alone";
        }
        quit(tmux);
        EXPECT_EQ(namesIn(out),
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
    TmuxSession tmux;
    ASSERT_TRUE(start(tmux, treeDir_ / "DEMO.ATR"));
    ASSERT_TRUE(shows(tmux, "README  .TXT"));
    press(tmux, {"Space", "Down", "Down", "Space", "Down"});
    extract(tmux, "File(s) have been imported.");
    quit(tmux);
    EXPECT_EQ(namesIn(outDir_), (std::vector<std::string>{"PICTURE.TXT", "README.TXT"}));
    const std::string readme = kvtest::readFile((outDir_ / "README.TXT").string());
    EXPECT_EQ(readme.substr(0, 17), "KORVAN DEMO DISK\x9B") << "the Atari file's bytes, unchanged";
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(FileOpsInTmux, ShiftF3WithTessaroShowsTheTextFile) {
    const int row = chooserRow("tessaro");
    ASSERT_GT(row, 0) << "tessaro is not in the tree's CONVERT directory";
    TmuxSession tmux;
    ASSERT_TRUE(start(tmux, treeDir_ / "DEMO.ATR"));
    ASSERT_TRUE(shows(tmux, "README  .TXT"));
    press(tmux, {"S-F3"});
    ASSERT_TRUE(shows(tmux, "Convert method"));
    for (int i = 0; i < row; ++i) press(tmux, {"Down"});
    press(tmux, {"Enter"});
    EXPECT_TRUE(eventually(
        tmux,
        [](const ScreenText& s) {
            return s.text(viewerTitleRow, 0, 44).find(" README.TXT ") != std::string::npos &&
                   viewerText(s, 0).rfind("KORVAN DEMO DISK ", 0) == 0 && viewerText(s, 1) == std::string(40, ' ') &&
                   viewerText(s, 2).rfind("This is an Atari DOS 2.0 single density", 0) == 0 &&
                   viewerText(s, 3).rfind("disk: 720 sectors of 128 bytes. ", 0) == 0;
        },
        "README.TXT in the viewer, one Atari line a row"));
    EXPECT_TRUE(temporaries().empty());
    // Esc closes the viewer; the directory window is there again.
    press(tmux, {"Escape"});
    EXPECT_TRUE(gone(tmux, "KORVAN DEMO DISK"));
    quit(tmux);
}

// The shipped settings name Tessaro as the viewer.
TEST_F(FileOpsInTmux, F3UsesTheViewerSettingWithoutAsking) {
    ASSERT_NE(kvtest::readFile(ini().string()).find("\nViewer=tessaro\n"), std::string::npos);
    TmuxSession tmux;
    ASSERT_TRUE(start(tmux, treeDir_ / "DEMO.ATR"));
    ASSERT_TRUE(shows(tmux, "HISTORY .TXT"));
    press(tmux, {"Down", "F3"});
    // A chooser would wait for a key: the text shows only when none was asked for.
    EXPECT_TRUE(eventually(
        tmux,
        [](const ScreenText& s) {
            return s.text(viewerTitleRow, 0, 44).find(" HISTORY.TXT ") != std::string::npos &&
                   viewerText(s, 0).rfind("A SHORT HISTORY OF THIS DISK ", 0) == 0;
        },
        "HISTORY.TXT in the viewer"));
    EXPECT_EQ(tmux.capture().find("Convert method"), std::string::npos) << tmux.capture();
    EXPECT_TRUE(temporaries().empty());
    quit(tmux);
}

}  // namespace
