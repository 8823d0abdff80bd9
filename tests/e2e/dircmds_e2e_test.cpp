// The Directory menu's commands that change the disk as a user meets them in a
// terminal (tmux, 80x24): Shift-F7 makes a directory, Ins of a PC directory
// copies it whole, Shift-F6 renames, Ctrl-L and Ctrl-U lock and unlock,
// Shift-F8 removes an empty directory and refuses a protected or full one,
// Ctrl-L locks the marked files, on a SpartaDOS disk; on Atari DOS 2.x the directory commands are off with the
// reason in their hint and Ins of a PC directory is refused with it. The disks
// are consistent afterwards and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "disk/disk.h"
#include "tests/disk/writetest.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/korvantree.h"

namespace fs = std::filesystem;
using imgbuild::patternBytes;

namespace {

class DirCommandsInTmux : public kvtest::KorvanInTmuxTest {
protected:
    DirCommandsInTmux() : KorvanInTmuxTest("korvan-dircmds") {}
};

// A PC directory TREE with a file and a subdirectory holding another.
void pcTree(const fs::path& work) {
    fs::create_directories(work / "pc" / "tree" / "sub");
    kvtest::writeBytes((work / "pc" / "tree" / "one.dat").string(), patternBytes(700, 5));
    kvtest::writeBytes((work / "pc" / "tree" / "sub" / "two.dat").string(), patternBytes(3000, 6));
}

TEST_F(DirCommandsInTmux, MakeCopyRenameLockAndRemoveDirectoriesOnSpartaDos) {
    setting("Okna", "1");
    sessionSize(80, 24);
    const fs::path work = scratch() / "sparta";
    pcTree(work);
    const fs::path image = work / "disk.atr";
    kvtest::writeBytes(image.string(), writetest::threeFiles(true).atr());
    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows("README  .TXT"));

    press({"S-F7"});
    ASSERT_TRUE(shows("Make directory"));
    type("games");
    press({"Enter"});
    ASSERT_TRUE(shows("GAMES   ."));

    press({"IC"});
    ASSERT_TRUE(shows("Copy PC file(s) to disk"));
    type("pc/tree");
    press({"Enter"});
    ASSERT_TRUE(shows("Directory pc/tree copied as TREE."));
    press({"Enter"});
    ASSERT_TRUE(shows("TREE    ."));

    // The focus is on TREE: renamed, then locked, it is not removed.
    press({"S-F6"});
    ASSERT_TRUE(shows("New name of TREE:"));
    press({"BSpace", "BSpace", "BSpace", "BSpace"});
    type("games");
    press({"Enter"});
    ASSERT_TRUE(shows("GAMES is there already"));
    press({"Enter"});
    press({"S-F6"});
    ASSERT_TRUE(shows("New name of TREE:"));
    press({"BSpace", "BSpace", "BSpace", "BSpace"});
    type("t2");
    press({"Enter"});
    ASSERT_TRUE(shows("T2      ."));
    press({"C-l"});
    press({"S-F8"});
    ASSERT_TRUE(shows("Remove the directory T2 ?"));
    press({"Enter"});
    ASSERT_TRUE(shows("Directory T2 is protected."));
    press({"Enter"});
    press({"C-u"});
    press({"S-F8"});
    ASSERT_TRUE(shows("Remove the directory T2 ?"));
    press({"Enter"});
    ASSERT_TRUE(shows("Directory T2 is not empty"));
    press({"Enter"});
    // README.TXT and GAME.COM marked and locked together.
    press({"Home", "Space", "Down", "Down", "Space", "C-l"});
    ASSERT_TRUE(shows("*GAME    .COM"));
    EXPECT_TRUE(shows("*README  .TXT"));
    quit();

    TAtariDisk d(image.c_str());
    ASSERT_TRUE(d);
    EXPECT_EQ(writetest::findings(d), "");
    ASSERT_EQ(d.ReadDir(0, 0), 1);
    const TFile* games = writetest::entryNamed(d, "GAMES", "");
    ASSERT_NE(games, nullptr);
    const TFile* t2 = writetest::entryNamed(d, "T2", "");
    ASSERT_NE(t2, nullptr);
    EXPECT_FALSE(t2->State & fsLocked) << "unlocked again";
    for (const char* name : {"README", "GAME", "LOCKED"}) {
        const TFile* f = writetest::entryNamed(d, name, name[0] == 'G' ? "COM" : "TXT");
        ASSERT_NE(f, nullptr) << name;
        EXPECT_TRUE(f->State & fsLocked) << name;
    }
    const ushort sub = t2->Start;
    EXPECT_EQ(writetest::readBack(d, "ONE", "DAT", sub), patternBytes(700, 5));
    const TFile* inner = writetest::entryNamed(d, "SUB", "");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(writetest::readBack(d, "TWO", "DAT", inner->Start), patternBytes(3000, 6));
}

TEST_F(DirCommandsInTmux, OnAtariDos2TheDirectoryCommandsSayWhyTheyAreOff) {
    setting("Okna", "1");
    sessionSize(80, 24);
    const fs::path work = scratch() / "dos2";
    pcTree(work);
    const fs::path image = work / "disk.atr";
    kvtest::writeBytes(image.string(), writetest::threeFiles(false).atr());
    const std::string before = kvtest::readFile(image.string());
    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows("README  .TXT"));
    press({"F10", "Right", "Right", "Down"});
    ASSERT_TRUE(shows("Make directory"));
    for (int i = 0; i < 6; ++i) press({"Down"});
    EXPECT_TRUE(shows("Atari DOS 2.x has no directories within directories")) << "the hint of Make directory";
    press({"Escape", "Escape"});
    press({"S-F7"});
    EXPECT_FALSE(shows("Make directory", 1000)) << "off: no box to type a name";
    press({"IC"});
    ASSERT_TRUE(shows("Copy PC file(s) to disk"));
    type("pc/tree");
    press({"Enter"});
    ASSERT_TRUE(shows("Atari DOS 2.x has no"));
    press({"Enter"});
    quit();
    EXPECT_TRUE(kvtest::readFile(image.string()) == before) << "nothing written";
}

}  // namespace
