// The installed copy, as `make install` leaves it in a prefix (made from this build
// tree before these tests run): the programs in PREFIX/lib/korvan linked from
// PREFIX/bin, the read-only data in PREFIX/share/korvan, the manual pages, the
// licence, changelog and shell completion, Korvan keeping each user's settings
// apart, and the Debian package of the same files, which lintian accepts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace fs = std::filesystem;

namespace {

// Looks at the installed tree from outside, as a user meets it. The tests compare files under the
// compiled-in prefix with the build tree, run the programs as child processes for their status and
// output, and drive Korvan by keystrokes in tmux. They share the constant paths and the installed
// files, so the programs are pointed at temporary directories for what they write, and the shipped
// settings are compared before and after a Korvan session. Where man, tmux or dpkg-deb is absent,
// the test that needs it skips.
const fs::path prefix = KORVAN_PREFIX;
// Objects in one source file are initialised from top to bottom, so prefix has to stay above the
// paths built from it.
const fs::path programDir = prefix / "lib" / "korvan";
const fs::path dataDir = prefix / "share" / "korvan";
const fs::path docDir = prefix / "share" / "doc" / "korvan";
const fs::path manDir = prefix / "share" / "man" / "man1";

// The commands on the PATH and where each lives in the program directory.
struct Command {
    const char* name;
    // Relative to programDir; it serves both as the tail of the link's target and as the path of
    // the real program.
    const char* place;
};
// PREFIX/bin is compared with this table as a set, so a newly installed command needs a row here
// or the first test fails.
const Command commands[] = {
    {"korvan", "korvan"},           {"sorvek", "sorvek"},
    {"brakken", "brakken"},         {"dcmtoatr", "UTILS/dcmtoatr"},
    {"tessaro", "CONVERT/tessaro"}, {"mildrun", "CONVERT/mildrun"},
    {"vendrel", "CONVERT/vendrel"}, {"atascii-utf8", "CONVERT/atascii-utf8"},
    {"basic-list", "CONVERT/basic-list"}, {"xex-map", "CONVERT/xex-map"},
};

// The name reaches the shell as $0 instead of being pasted into the command text, so it is not
// parsed as code; command -v exits with 0 when it finds the program.
bool onPath(const char* program) {
    return tooltest::RunProgram("/bin/sh", {"sh", "-c", "command -v \"$0\"", program}).status == 0;
}

// Looks at one level only. The set makes comparisons independent of the order in which the file
// system lists entries; a missing directory throws.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

bool isExecutableFile(const fs::path& p) {
    return fs::is_regular_file(p) && access(p.c_str(), X_OK) == 0;
}

TEST(InstalledCopy, EveryCommandIsARelativeLinkToItsProgramAndHasItsPage) {
    std::vector<Command> expected(std::begin(commands), std::end(commands));
    // kvdisk comes with its own folder of the project.
    if (fs::exists(programDir / "kvdisk")) expected.push_back({"kvdisk", "kvdisk"});
    std::set<std::string> expectedNames;
    for (const Command& c : expected) {
        expectedNames.insert(c.name);
        const fs::path link = prefix / "bin" / c.name;
        ASSERT_TRUE(fs::is_symlink(link)) << link;
        // Compares the link's text, not the file it reaches, so an absolute link to the same
        // program would fail. From PREFIX/bin, ../lib/korvan/CONVERT/tessaro leads to
        // PREFIX/lib/korvan/CONVERT/tessaro wherever the prefix is moved.
        EXPECT_EQ(fs::read_symlink(link), fs::path("../lib/korvan") / c.place) << c.name;
        EXPECT_TRUE(isExecutableFile(programDir / c.place)) << c.place;
        EXPECT_TRUE(fs::exists(manDir / (std::string(c.name) + ".1.gz"))) << c.name << " has no manual page";
    }
    EXPECT_EQ(namesIn(prefix / "bin"), expectedNames) << "no build helper is installed";
}

TEST(InstalledCopy, ProgramsGoToTheProgramDirectoryAndTheRestToTheDataDirectory) {
    const fs::path tree = std::getenv("KORVAN_TREE");
    for (const char* f : {"KORVAN.INI", "atascii.set", "atapcdd.set", "DEMO.ATR", "CONVERT/CONVERT.DES",
                          "TEMPLATE/TEMPLATE.DES"}) {
        ASSERT_TRUE(fs::is_regular_file(dataDir / f)) << f;
        EXPECT_EQ(kvtest::readFile(dataDir / f), kvtest::readFile(tree / f)) << f;
        EXPECT_FALSE(fs::exists(programDir / f)) << f << " is data, not beside the programs";
    }
    // Whatever else ships beside the program is installed too: programs beside
    // the installed programs, everything else with the data.
    for (const auto& e : fs::recursive_directory_iterator(tree)) {
        const fs::path rel = fs::relative(e.path(), tree);
        // Folders are passed over, since the files in them are visited on their own, and so are
        // names that begin with a tilde or a dot, which need not be installed.
        if (!e.is_regular_file() || rel.filename().string()[0] == '~' || rel.filename().string()[0] == '.') continue;
        // The execute bit in the build tree alone decides the side: with it a file must be under
        // programDir and absent from dataDir, without it the reverse.
        const bool program = access(e.path().c_str(), X_OK) == 0;
        EXPECT_TRUE(fs::exists((program ? programDir : dataDir) / rel)) << rel << " is not installed";
        EXPECT_FALSE(fs::exists((program ? dataDir : programDir) / rel)) << rel << " is installed twice";
    }
    EXPECT_TRUE(fs::is_regular_file(programDir / "INSTALLED")) << "the mark of an installed copy";
    EXPECT_FALSE(fs::exists(dataDir / "TEMPLATE" / "SPARTAHD.ATR")) << "the large volume is made when chosen";
}

TEST(InstalledCopy, CarriesTheLicenceTheChangelogAndTheCompletion) {
    const std::string copyright = kvtest::readFile(docDir / "copyright");
    // With position 0, rfind can match only at the very start, so the Format line has to open the
    // file.
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
    EXPECT_NE(copyright.find("License: Expat"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(docDir / "changelog.gz"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share" / "bash-completion" / "completions" / "kvdisk"));
}

// The installed programs find their data in PREFIX/share/korvan: kvdisk makes
// images from the templates there, and Korvan shows the ATASCII font.
TEST(InstalledCopy, TheProgramsFindTheirDataInTheDataDirectory) {
    kvtest::TempDir work("korvan-installed");
    const std::string img = work.file("new.atr");
    const std::string kvdisk = (prefix / "bin" / "kvdisk").string();
    const tooltest::RunResult made = tooltest::RunProgram(kvdisk, {kvdisk, "new", "dos2-sd", img});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(kvtest::readFile(img), kvtest::readFile(dataDir / "TEMPLATE" / "DOS2SD.ATR"));
    const std::string big = work.file("big.atr");
    const tooltest::RunResult hd = tooltest::RunProgram(kvdisk, {kvdisk, "new", "sparta-hd", big});
    ASSERT_EQ(hd.status, 0) << hd.err;
    // A 16-byte header, three sectors of 128 bytes and the other 65532 of 256: 16 + 384 + 16776192
    // = 16776592 bytes.
    EXPECT_EQ(fs::file_size(big), 16u + 3 * 128 + (65535u - 3) * 256);
}

TEST(InstalledCopy, EveryManualPageRendersWithoutWarnings) {
    if (!onPath("man")) {
        GTEST_SKIP() << "man is not installed (man-db)";
    }
    std::set<std::string> pages = namesIn(manDir);
    // With no pages the loop below would check nothing and the test would pass.
    ASSERT_FALSE(pages.empty());
    for (const std::string& page : pages) {
        const std::string path = (manDir / page).string();
        // The fixed width and locale keep line breaks, and the warnings about them, independent of
        // the tester's terminal. With -l, man reads the given file instead of searching for a
        // page.
        const tooltest::RunResult r = tooltest::RunProgram(
            "/usr/bin/env", {"env", "MANWIDTH=80", "LC_ALL=C.UTF-8", "man", "--warnings=all", "-l", path});
        EXPECT_EQ(r.status, 0) << page << "\n" << r.err;
        // Formatting warnings can leave the status at 0, so stderr has to be empty as well.
        EXPECT_EQ(r.err, "") << page;
        EXPECT_NE(r.out.find("NAME"), std::string::npos) << page;
        if (onPath("lexgrog")) {
            // The NAME line is one that whatis and apropos can read.
            const tooltest::RunResult w = tooltest::RunProgram("/usr/bin/env", {"env", "lexgrog", path});
            EXPECT_EQ(w.status, 0) << page << "\n" << w.out << w.err;
        }
    }
}

// Korvan started from PREFIX/bin in tmux, with its settings in the test's own
// directory.
class InstalledKorvan : public ::testing::Test {
protected:
    // A skip here also keeps the test body from running. The shipped file is read before Korvan
    // starts, for the comparison after it has quit.
    void SetUp() override {
        if (!TmuxSession::available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        shippedBefore = kvtest::readFile(dataDir / "KORVAN.INI");
    }
    // The pause after a key gives Korvan time to act on it before the next one arrives. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    void press(TmuxSession& tmux, std::initializer_list<const char*> keys) {
        for (const char* k : keys) {
            ASSERT_TRUE(tmux.sendKeys({k}));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }
    // Waits until the file holds text; its contents then (or at the end of the wait).
    static std::string waitForFile(const fs::path& file, const std::string& text) {
        std::string s;
        // Korvan writes from another process, so the file may be absent or incomplete at first.
        // After 100 waits of 50 ms, about 5 seconds, the loop gives up without failing: the caller
        // has to look for the text itself.
        for (int i = 0; i < 100; ++i) {
            s = fs::exists(file) ? kvtest::readFile(file) : std::string();
            if (s.find(text) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return s;
    }
    // The options dialog: the Directory box off, then Save.
    void saveOptionsWithoutDirectory(TmuxSession& tmux) {
        // The dialog's title is awaited before Space is sent, because Space acts on whatever has
        // the focus, and the Directory box is expected to have it when the dialog opens.
        press(tmux, {"M-o", "Enter"});
        ASSERT_TRUE(tmux.waitForText("Korvan options")) << tmux.capture();
        press(tmux, {"Space", "M-s"});
        // Save says where it has saved; Enter closes the box.
        ASSERT_TRUE(tmux.waitForText("The options have been saved")) << tmux.capture();
        press(tmux, {"Enter"});
    }
    void quit(TmuxSession& tmux) {
        // Waits for the process to end, so that checks made afterwards also see anything written
        // on the way out.
        press(tmux, {"M-F4", "Enter"});
        EXPECT_EQ(tmux.waitForExit(), 0) << tmux.capture();
    }

    std::string shippedBefore;
};

TEST_F(InstalledKorvan, SavesInXdgConfigHomeAndLeavesTheShippedSettingsAlone) {
    TmuxSession tmux;
    const fs::path config = fs::path(tmux.directory()) / "config";
    const fs::path user = config / "korvan" / "KORVAN.INI";
    const fs::path image = fs::path(tmux.directory()) / "images" / "DEMO.ATR";
    fs::create_directories(image.parent_path());
    fs::copy_file(dataDir / "DEMO.ATR", image);
    ASSERT_TRUE(tmux.start({(prefix / "bin" / "korvan").string(), image.string()},
                           {"HOME=" + tmux.directory(), "XDG_CONFIG_HOME=" + config.string()}));
    ASSERT_TRUE(tmux.waitForText("Alt-F4 Quit")) << tmux.capture();
    // Opening the image saved the working directory: the first save made the file.
    std::string ini = waitForFile(user, "Katalog_roboczy=" + image.parent_path().string() + "\n");
    // The newline makes the match cover the whole value: a longer path with the same beginning
    // would not pass.
    EXPECT_NE(ini.find("Katalog_roboczy=" + image.parent_path().string() + "\n"), std::string::npos) << ini;
    saveOptionsWithoutDirectory(tmux);
    ini = waitForFile(user, "Okna=6\n");
    EXPECT_NE(ini.find("Okna=6\n"), std::string::npos) << ini;
    quit(tmux);
    EXPECT_EQ(kvtest::readFile(dataDir / "KORVAN.INI"), shippedBefore);
    // HOME was set to the session's directory, so settings saved under HOME would show up here.
    EXPECT_FALSE(fs::exists(fs::path(tmux.directory()) / ".config")) << "XDG_CONFIG_HOME wins over HOME";
}

TEST_F(InstalledKorvan, WithoutXdgConfigHomeReadsTheShippedFileUntilTheFirstSaveInHome) {
    TmuxSession tmux;
    const fs::path user = fs::path(tmux.directory()) / ".config" / "korvan" / "KORVAN.INI";
    ASSERT_TRUE(tmux.start({(prefix / "bin" / "korvan").string()}, {"HOME=" + tmux.directory(), "XDG_CONFIG_HOME="}));
    ASSERT_TRUE(tmux.waitForText("Korvan 2.5")) << tmux.capture();
    press(tmux, {"Enter"});
    EXPECT_FALSE(fs::exists(user)) << "nothing is written before a save";
    saveOptionsWithoutDirectory(tmux);
    const std::string ini = waitForFile(user, "Okna=6\n");
    EXPECT_NE(ini.find("Okna=6\n"), std::string::npos) << ini;
    quit(tmux);
    EXPECT_EQ(kvtest::readFile(dataDir / "KORVAN.INI"), shippedBefore);
}

TEST(Package, IsADebianPackageOfTheInstalledCopyInUsr) {
    if (!onPath("dpkg-deb")) {
        GTEST_SKIP() << "dpkg-deb is not installed (dpkg)";
    }
    kvtest::TempDir out("korvan-package");
    const tooltest::RunResult made = tooltest::RunProgram(
        KORVAN_CPACK, {KORVAN_CPACK, "-G", "DEB", "--config", KORVAN_BUILD_DIR "/CPackConfig.cmake", "-B", out.path()});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    // CPack also leaves its working folder in the output directory, so the package is picked by
    // its extension and not taken as the only entry.
    std::string deb;
    for (const auto& e : fs::directory_iterator(out.path())) {
        if (e.path().extension() == ".deb") deb = e.path().string();
    }
    ASSERT_FALSE(deb.empty()) << made.out;
    // The name goes on with the architecture, which differs between machines, so only the part up
    // to the second underscore is compared.
    EXPECT_EQ(fs::path(deb).filename().string().rfind(std::string("korvan_") + KORVAN_VERSION_TEXT + "_", 0), 0u)
        << deb;

    const tooltest::RunResult fields = tooltest::RunProgram("/usr/bin/env", {"env", "dpkg-deb", "-f", deb});
    ASSERT_EQ(fields.status, 0) << fields.err;
    EXPECT_NE(fields.out.find("Package: korvan\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find(std::string("Version: ") + KORVAN_VERSION_TEXT + "\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("libncursesw6"), std::string::npos) << "the terminal library is a dependency\n"
                                                                  << fields.out;

    // dpkg-deb -c lists in the manner of tar: paths start with ./ and a link is shown with an
    // arrow to its target, as in the first entry below.
    const tooltest::RunResult files = tooltest::RunProgram("/usr/bin/env", {"env", "dpkg-deb", "-c", deb});
    ASSERT_EQ(files.status, 0) << files.err;
    for (const char* entry :
         {"./usr/bin/korvan -> ../lib/korvan/korvan", "./usr/share/korvan/KORVAN.INI", "./usr/lib/korvan/INSTALLED",
          "./usr/lib/korvan/CONVERT/tessaro", "./usr/lib/korvan/UTILS/dcmtoatr", "./usr/share/man/man1/korvan.1.gz",
          "./usr/share/doc/korvan/copyright", "./usr/share/doc/korvan/changelog.gz",
          "./usr/share/bash-completion/completions/kvdisk", "./usr/share/korvan/TEMPLATE/DOS2SD.ATR"}) {
        EXPECT_NE(files.out.find(entry), std::string::npos) << entry << " in\n" << files.out;
    }
    EXPECT_EQ(files.out.find("./usr/lib/korvan/KORVAN.INI"), std::string::npos) << "data lies in /usr/share/korvan";
    EXPECT_EQ(files.out.find("SPARTAHD.ATR"), std::string::npos) << "the large volume is made when chosen";

    // Comes last, so that the package's contents have been checked even where lintian is missing.
    if (!onPath("lintian")) {
        GTEST_SKIP() << "lintian is not installed";
    }
    const tooltest::RunResult lint =
        tooltest::RunProgram("/usr/bin/env", {"env", "lintian", "--fail-on", "error,warning", deb});
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    // Lintian starts the line of an error with E: and of a warning with W:. The newline put before
    // the output lets its first line match the same pattern as the others.
    for (const std::string& line : {std::string("\nE: "), std::string("\nW: ")}) {
        EXPECT_EQ(("\n" + lint.out).find(line), std::string::npos) << lint.out;
    }
}

}  // namespace
