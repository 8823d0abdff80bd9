// Where the settings live: beside the program in the runnable tree; in an installed
// copy in the user's own file, read from the shipped one until the first write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/iniconf.h"
#include "app/paths.h"
#include "tests/convert/envvar.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

// The comment line and the second section are there so that a write can be checked byte for byte:
// one value may change, and the rest must come back as it was.
const char shipped[] = "[Wyglad]\nOkna=7\n; a comment\n[Ogolne]\nKatalog_roboczy=\n";

TEST(UserSettingsFile, FollowsXdgConfigHomeElseHome) {
    // A null pointer stands for a variable that is not set, and an empty expected path means that
    // there is no user file at all.
    struct Case {
        const char* name;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"XDG_CONFIG_HOME names the folder", "/x/conf", "/home/u", "/x/conf/korvan/KORVAN.INI"},
        {"a trailing slash is not doubled", "/x/conf/", "/home/u", "/x/conf/korvan/KORVAN.INI"},
        {"unset: .config in the home", nullptr, "/home/u", "/home/u/.config/korvan/KORVAN.INI"},
        {"empty counts as unset", "", "/home/u/", "/home/u/.config/korvan/KORVAN.INI"},
        {"a relative one counts as unset", "conf", "/home/u", "/home/u/.config/korvan/KORVAN.INI"},
        {"no home and no XDG_CONFIG_HOME: none", nullptr, nullptr, ""},
        {"a relative home is no home", nullptr, "home/u", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(userSettingsFile(c.xdg, c.home), c.expected) << c.name;
    }
}

TEST(ProgramDirectory, IsAnInstalledCopyWhenItCannotBeWrittenOrIsMarked) {
    struct Case {
        const char* name;
        mode_t mode;
        bool marked;
        bool installed;
    } cases[] = {
        {"a writable runnable tree is no installed copy", 0777, false, false},
        {"a directory that cannot be written is one", 0555, false, true},
        {"a marked directory is one even when writable", 0777, true, true},
    };
    for (const Case& c : cases) {
        // Each case gets its own directory, since both the mark and the mode would otherwise carry
        // over to the next one.
        kvtest::TempDir dir("korvan-exe");
        // The mark has to be written before the mode is set, because a directory with mode 0555
        // takes no new files from an ordinary user.
        if (c.marked) kvtest::writeFile(dir.file(installedMark), "");
        chmod(dir.path().c_str(), c.mode);
        const std::string exePath = dir.path() + "/";
        // Root may write to a 0555 directory whatever its mode, which would spoil the second case,
        // so the check goes through asUnprivilegedUser. The lambda returns a plain bool, and the
        // expectation is made outside it.
        const bool asExpected = kvtest::asUnprivilegedUser([&] { return isInstalledCopy(exePath) == c.installed; });
        // Write permission comes back before dir goes out of scope, as the entries of a read-only
        // directory cannot be removed by an ordinary user.
        chmod(dir.path().c_str(), 0700);
        EXPECT_TRUE(asExpected) << c.name;
    }
}

// The output path and the working directory start in the program directory of the
// runnable tree, and where an installed copy was started (its program directory
// is not the user's to write).
TEST(ProgramDirectory, DefaultDirectoryIsTheTreeOrWhereAnInstalledCopyStarted) {
    kvtest::TempDir dir("korvan-exe");
    kvtest::TempDir start("korvan-start");
    const std::string exePath = dir.path() + "/";
    // The working directory belongs to the whole process, so it is saved here and put back before
    // the expectations and before start is destroyed.
    const fs::path saved = fs::current_path();
    fs::current_path(start.path());
    const std::string tree = defaultDirectory(exePath);
    // Both calls use the same program directory and the same working directory; the mark written
    // between them is the one difference.
    kvtest::writeFile(dir.file(installedMark), "");
    const std::string installed = defaultDirectory(exePath);
    fs::current_path(saved);
    EXPECT_EQ(tree, exePath);
    // The current directory is reported with symbolic links resolved, so the temporary path is
    // made canonical before the comparison.
    EXPECT_EQ(installed, fs::canonical(start.path()).string() + "/");
}

// A program directory with the shipped settings and the user's configuration
// folder, both in a scratch directory.
class SettingsPlace : public ::testing::Test {
protected:
    // The program directory is made here but the config folder is not, which lets the tests see
    // whether anything created it.
    void SetUp() override {
        fs::create_directory(program);
        kvtest::writeFile(shippedFile, shipped);
    }
    void markInstalled() { kvtest::writeFile(program + "/" + installedMark, ""); }

    // Members are initialised in the order of declaration and each path is built from those above
    // it, so scratch must stay first and xdg must come after config.
    kvtest::TempDir scratch{"korvan-place"};
    std::string program = scratch.file("lib");
    std::string exePath = program + "/";
    std::string shippedFile = exePath + "KORVAN.INI";
    std::string config = scratch.file("config");
    std::string userFile = config + "/korvan/KORVAN.INI";
    EnvVar xdg{"XDG_CONFIG_HOME", config};
};

TEST_F(SettingsPlace, TheRunnableTreeReadsAndWritesBesideTheProgram) {
    chooseSettingsFile(exePath);
    EXPECT_EQ(IniName, shippedFile);
    EXPECT_EQ(settingsFileForWriting(), shippedFile);
    EXPECT_EQ(WriteProfileString("Wyglad", "Okna", "5", settingsFileForWriting()), 0);
    EXPECT_EQ(kvtest::readFile(shippedFile), "[Wyglad]\nOkna=5\n; a comment\n[Ogolne]\nKatalog_roboczy=\n");
    EXPECT_FALSE(fs::exists(config));
}

TEST_F(SettingsPlace, AnInstalledCopyReadsTheShippedFileUntilTheFirstWriteMakesTheUsersCopy) {
    markInstalled();
    chooseSettingsFile(exePath);
    EXPECT_EQ(IniName, shippedFile) << "read from the shipped copy";
    EXPECT_FALSE(fs::exists(config)) << "nothing is made before a write";

    // IniName is checked again after this statement: asking for the file to write and writing to
    // it moves reading from the shipped file to the user's.
    EXPECT_EQ(WriteProfileString("Wyglad", "Okna", "5", settingsFileForWriting()), 0);
    EXPECT_EQ(IniName, userFile) << "read from the user's file from now on";
    EXPECT_EQ(kvtest::readFile(userFile), "[Wyglad]\nOkna=5\n; a comment\n[Ogolne]\nKatalog_roboczy=\n");
    EXPECT_EQ(kvtest::readFile(shippedFile), shipped) << "the shipped file is never changed";
    // The mask drops the special bits and leaves the nine permission bits, which must be exactly
    // 0700.
    EXPECT_EQ(fs::status(config + "/korvan").permissions() & fs::perms::all, fs::perms::owner_all);

    // Okna=5 must survive this second write. Copying the shipped file again would bring back
    // Okna=7.
    EXPECT_EQ(WriteProfileString("Ogolne", "Katalog_roboczy", "/data", settingsFileForWriting()), 0);
    EXPECT_EQ(kvtest::readFile(userFile), "[Wyglad]\nOkna=5\n; a comment\n[Ogolne]\nKatalog_roboczy=/data\n");
    EXPECT_EQ(kvtest::readFile(shippedFile), shipped);
}

TEST_F(SettingsPlace, AnInstalledCopyReadsTheUsersFileOnceItExists) {
    markInstalled();
    fs::create_directories(config + "/korvan");
    // The value 2 differs from the 7 in the shipped file, so the value read below tells which of
    // the two files it came from.
    kvtest::writeFile(userFile, "[Wyglad]\nOkna=2\n");
    chooseSettingsFile(exePath);
    EXPECT_EQ(IniName, userFile);
    std::string value;
    GetProfileString("Wyglad", "Okna", "0", value, IniName);
    EXPECT_EQ(value, "2");
    EXPECT_EQ(settingsFileForWriting(), userFile);
    EXPECT_EQ(kvtest::readFile(userFile), "[Wyglad]\nOkna=2\n")
        << "an existing file is not replaced by the shipped one";
}

TEST_F(SettingsPlace, WithoutAShippedFileTheWriteIsRefusedAndNothingIsMade) {
    markInstalled();
    // SetUp wrote this file, so it is taken away again to leave neither a shipped nor a user's
    // file.
    fs::remove(shippedFile);
    chooseSettingsFile(exePath);
    EXPECT_NE(WriteProfileString("Wyglad", "Okna", "5", settingsFileForWriting()), 0);
    EXPECT_FALSE(fs::exists(userFile)) << "a missing settings file is never created";
    EXPECT_FALSE(fs::exists(shippedFile));
}

}  // namespace
