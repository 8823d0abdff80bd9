// Korvan's safety rules as a user meets them in a terminal (tmux, 80x50): names
// on a disk that hold '/', ".." and control bytes extract into the chosen
// directory and nowhere else; a converter whose name, image and paths hold
// spaces, quotes and "$(...)" gets each path as one argument, never through a
// shell; a read-only image stays as it was whatever command tries to write it;
// a failed extraction or view leaves no temporary file; and a symbolic link
// planted where an output file is made is never written through.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dcmtoatr_encoder.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/korvantree.h"

namespace fs = std::filesystem;
using imgbuild::Bytes;
using imgbuild::patternBytes;

namespace {

// Every path below dir (itself left out), for comparing a tree before and after.
std::vector<std::string> treeOf(const fs::path& dir) {
    std::vector<std::string> paths;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        paths.push_back(fs::relative(it->path(), dir).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The temporary files of Korvan's extraction and view commands in dir.
std::vector<std::string> temporariesIn(const fs::path& dir) {
    std::vector<std::string> found;
    for (const std::string& n : kvtest::namesIn(dir.string())) {
        if (n.rfind("~kvd", 0) == 0 || n.rfind("~kvv", 0) == 0) found.push_back(n);
    }
    return found;
}

bool isLink(const fs::path& p) {
    return fs::is_symlink(fs::symlink_status(p));
}

ino_t inodeOf(const fs::path& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

class SafetyInTmux : public kvtest::KorvanInTmuxTest {
protected:
    SafetyInTmux() : KorvanInTmuxTest("korvan-safety") {}
    void SetUp() override {
        KorvanInTmuxTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useOwnTemporaryDirectory();
        // Only the directory window opens with a disk, so that it has the keys.
        setting("Okna", "1");
    }

    // The text inside every box with a double frame (the message boxes and
    // dialogs), one line a box, without spaces: a message wraps its lines at
    // spaces or, in a long path, anywhere.
    static std::string boxTexts(const ScreenText& screen) {
        std::string all;
        for (int top = 0; top < 50; ++top) {
            for (int x0 = 0; x0 < 80; ++x0) {
                if (screen.text(top, x0, x0 + 1) != "\u2554") continue;  // the top left corner
                int x1 = x0 + 1;
                while (x1 < 80 && screen.text(top, x1, x1 + 1) != "\u2557") ++x1;
                std::string box;
                for (int y = top + 1; y < 50 && screen.text(y, x0, x0 + 1) != "\u255a"; ++y) {
                    box += " " + screen.text(y, x0 + 1, x1);
                }
                box.erase(std::remove(box.begin(), box.end(), ' '), box.end());
                all += box + "\n";
            }
        }
        return all;
    }
    // A message whose text (wrapped or not) holds text, closed with Enter.
    void answer(const std::string& text, int timeoutMs = 8000) {
        std::string last;
        for (int waited = 0; waited <= timeoutMs; waited += 50) {
            last = session().capture();
            std::string squeezed = text;
            squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
            if (boxTexts(ScreenText(last)).find(squeezed) != std::string::npos) {
                press({"Enter"});
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "no box said \"" << text << "\":\n" << last;
    }
    // F8 or Shift-F3 has asked for a converter: row 0 is "No convertion", then
    // the executable files of CONVERT in name order.
    void chooseConverter(const std::string& program) {
        ASSERT_TRUE(shows("Convert method"));
        const std::vector<std::string> programs = kvtest::convertersOf(treeDir_);
        const auto at = std::find(programs.begin(), programs.end(), program);
        ASSERT_NE(at, programs.end()) << program;
        for (auto i = programs.begin(); i <= at; ++i) press({"Down"});
        press({"Enter"});
    }
    // Copy disk from the Disk menu, into the image file typed.
    void copyDiskTo(const fs::path& image) {
        press({"M-d", "Down", "Down", "Down", "Enter"});
        ASSERT_TRUE(shows("Create ATR-image"));
        type(image.string());
        press({"Enter"});
    }
    // Create new image from the first template, into the image file typed.
    void newImageAt(const fs::path& image) {
        press({"M-d", "Enter"});
        ASSERT_TRUE(shows("From template only"));
        press({"Enter"});
        ASSERT_TRUE(shows("Select template:"));
        press({"Enter"});
        ASSERT_TRUE(shows("Enter file name"));
        type(image.string());
        press({"Enter"});
    }
    // Convert DCM of the archive typed.
    void convertDcm(const fs::path& dcm) {
        press({"M-d", "d"});
        ASSERT_TRUE(shows("DCM image file name"));
        type(dcm.string());
        press({"Enter"});
    }
    // F8 with the output directory typed over the one proposed.
    void extractInto(const fs::path& dir) {
        press({"F8"});
        ASSERT_TRUE(shows("Enter output path"));
        type(dir.string() + "/");
        press({"Enter"});
    }
};

// ---- Names from the disk ------------------------------------------------------------------

struct HostileName {
    const char* name;
    const char* ext;
};
const HostileName hostileNames[] = {
    {"../../X", ""}, {"..", ""}, {".", ""}, {"A/B", "C/D"}, {"\x01\x1b[2J", "\x7f"}, {"/ETC", "PWD"}, {"", ""},
};

TEST_F(SafetyInTmux, NamesWithSlashesDotsAndControlBytesExtractOnlyIntoTheChosenDirectory) {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    std::vector<Bytes> contents;
    for (std::size_t i = 0; i < std::size(hostileNames); ++i) {
        contents.push_back(patternBytes(200 + i, static_cast<unsigned>(i)));
        b.addFile(hostileNames[i].name, hostileNames[i].ext, contents.back());
    }
    const fs::path out = scratch() / "a" / "b" / "out";
    fs::create_directories(out);
    const fs::path image = scratch() / "hostile.atr";
    kvtest::writeBytes(image.string(), b.atr());
    const std::vector<std::string> before = treeOf(scratch());

    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows("Alt-F4 Quit"));
    for (std::size_t i = 0; i < std::size(hostileNames); ++i) press({"Space", "Down"});
    extractInto(out);
    ASSERT_TRUE(shows("Convert method"));
    press({"Enter"});  // No convertion
    answer("File(s) have been imported.");
    quit();

    std::vector<std::string> after = treeOf(scratch());
    after.erase(
        std::remove_if(after.begin(), after.end(), [](const std::string& p) { return p.rfind("a/b/out/", 0) == 0; }),
        after.end());
    EXPECT_EQ(after, before) << "nothing is made outside the chosen directory";
    const std::vector<std::string> made = kvtest::namesIn(out.string());
    ASSERT_EQ(made.size(), std::size(hostileNames)) << "one file for each entry";
    std::vector<Bytes> found;
    for (const std::string& n : made) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / n))) << n;
        found.push_back(kvtest::readBytes((out / n).string()));
    }
    std::sort(found.begin(), found.end());
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(found, contents) << "each entry's bytes in a file of its own";
}

// ---- Arguments of child programs ----------------------------------------------------------

// Spaces, both quotes and a command substitution, which a shell would run.
const char* const hostile = "x $(touch pwned) 'q\" `touch pwned`";

TEST_F(SafetyInTmux, AConverterGetsEachPathAsOneArgumentAndNoShellRunsAnyOfThem) {
    const std::string converter = std::string("rec ") + hostile;
    const fs::path log = scratch() / "arguments.log";
    const fs::path script = treeDir_ / "CONVERT" / converter;
    kvtest::writeFile(script.string(), "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '[%s]\\n' \"$a\" >> '" +
                                           log.string() + "'; done\necho end >> '" + log.string() +
                                           "'\ncp \"$1\" \"$2\"\n");
    fs::permissions(script, fs::perms::owner_all);
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    const Bytes data = patternBytes(300, 4);
    b.addFile("'\"$(ID)", "`X`", data);
    const fs::path dir = scratch() / (std::string("images ") + hostile);
    const fs::path out = scratch() / (std::string("out ") + hostile);
    fs::create_directories(dir);
    fs::create_directories(out);
    const fs::path image = dir / (std::string("image ") + hostile + ".atr");
    kvtest::writeBytes(image.string(), b.atr());

    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows("Alt-F4 Quit"));
    extractInto(out);
    chooseConverter(converter);
    answer("File has been imported.");
    press({"S-F3"});
    chooseConverter(converter);
    // The converter has run for the view when it has logged twice.
    auto runsLogged = [&] {
        const std::string logged = kvtest::fileExists(log.string()) ? kvtest::readFile(log.string()) : "";
        std::size_t n = 0;
        for (std::size_t at = logged.find("end\n"); at != std::string::npos; at = logged.find("end\n", at + 1)) ++n;
        return n;
    };
    for (int waited = 0; waited < 8000 && runsLogged() < 2; waited += 50) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    press({"Escape"});
    quit();

    // One run per line group: the program's own path, then its arguments.
    std::vector<std::vector<std::string>> runs(1);
    const std::string logged = kvtest::readFile(log.string());
    for (std::size_t at = 0, nl; (nl = logged.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string line = logged.substr(at, nl - at);
        if (line == "end") {
            runs.emplace_back();
        } else {
            runs.back().push_back(line.size() >= 2 ? line.substr(1, line.size() - 2) : line);
        }
    }
    runs.pop_back();
    ASSERT_EQ(runs.size(), 2u) << "F8 and Shift-F3:\n" << logged;
    const std::string extracted = (out / "'\"$(ID).`X`").string();
    for (const auto& run : runs) {
        ASSERT_EQ(run.size(), 3u) << logged;
        EXPECT_EQ(run[0], script.string());
        EXPECT_EQ(run[1].rfind(tmpDir_.string() + "/~kvd", 0), 0u) << run[1];
    }
    EXPECT_EQ(runs[0][2], extracted) << "F8's output, whole";
    EXPECT_EQ(runs[1][2].rfind(tmpDir_.string() + "/~kvv", 0), 0u) << "the view's output: " << runs[1][2];
    EXPECT_EQ(kvtest::readBytes(extracted), data);
    for (const std::string& p : treeOf(scratch())) {
        EXPECT_NE(fs::path(p).filename(), "pwned") << p << ": a shell ran";
    }
}

// UTILS/dcmtoatr gets the archive and the image as one argument each.
TEST_F(SafetyInTmux, ConvertDcmHandsAHostileArchiveNameToTheToolWhole) {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    b.addFile("GAME", "COM", patternBytes(3000));
    const Bytes atr = b.atr();
    const dcmtest::Disk disk = dcmtest::DiskFromAtr(std::string(atr.begin(), atr.end()));
    const fs::path dcm = scratch() / (std::string("game ") + hostile + ".dcm");
    kvtest::writeFile(dcm.string(), dcmtest::Encode(disk).Joined());

    ASSERT_TRUE(start(treeDir_ / "DEMO.ATR"));
    ASSERT_TRUE(shows("README  .TXT"));
    convertDcm(dcm);
    answer("Convertion successful !");
    ASSERT_TRUE(shows("Press OK to delete DCM."));
    press({"Escape"});
    EXPECT_TRUE(shows("GAME    .COM"));
    quit();

    const fs::path made = scratch() / (std::string("game ") + hostile + ".atr");
    EXPECT_TRUE(kvtest::readFile(made.string()) == dcmtest::ExpectedAtr(disk)) << "the image beside the archive";
    for (const std::string& p : treeOf(scratch())) {
        EXPECT_NE(fs::path(p).filename(), "pwned") << p << ": a shell ran";
    }
}

// ---- A read-only image --------------------------------------------------------------------

// Every command that writes, tried on an image that carries no write permission.
TEST_F(SafetyInTmux, AReadOnlyImageIsNeverChangedByAnyCommand) {
    setting("Okna", "7");  // the sector window too, for F2
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    b.addFile("KEEP", "DAT", patternBytes(900, 1));
    b.addFile("OTHER", "DAT", patternBytes(90, 2));
    const fs::path image = scratch() / "GUARD.ATR";
    kvtest::writeBytes(image.string(), b.atr());
    const Bytes archived = b.atr();
    kvtest::writeFile((scratch() / "GUARD.DCM").string(),
                      dcmtest::Encode(dcmtest::DiskFromAtr(std::string(archived.begin(), archived.end()))).Joined());
    kvtest::writeBytes((scratch() / "pc.dat").string(), patternBytes(500, 3));
    fs::permissions(image, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Bytes before = kvtest::readBytes(image.string());
    const ino_t inode = inodeOf(image);

    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows("Alt-F4 Quit"));
    // F2 after an edit in the sector window (a click on its frame gives it the
    // keys, which the directory window has after the open).
    click(7 + 10, 24);
    press({"4", "1", "F2"});
    answer("Cannot write image file");
    // Ins, after the edit that could not be written is dropped.
    press({"IC"});
    ASSERT_TRUE(shows("Sector changed. Write it ?"));
    press({"n"});
    ASSERT_TRUE(shows("Copy PC file(s) to disk"));
    type((scratch() / "pc.dat").string());
    press({"Enter"});
    answer("Cannot write image file");
    answer("File(s) not copied.");
    // Del of the directory window's focused file.
    press({"DC"});
    answer("Are you sure to delete");
    answer("Cannot write image file");
    answer("could not be deleted.");
    answer("File has NOT been succesfully deleted.");
    // Copy disk onto itself.
    copyDiskTo(image);
    answer("The disk is read from this file");
    // Create new image over it.
    newImageAt(image);
    answer("is read-only");
    // Convert DCM over it.
    convertDcm(scratch() / "GUARD.DCM");
    answer("is read-only");
    EXPECT_TRUE(shows("KEEP    .DAT")) << "the image is still open";
    quit();

    EXPECT_EQ(kvtest::readBytes(image.string()), before) << "the image's bytes";
    EXPECT_EQ(inodeOf(image), inode) << "the same file, not one put in its place";
}

// ---- Temporary files ----------------------------------------------------------------------

// A file whose chain leads off the disk, and a converter that cannot be started.
TEST_F(SafetyInTmux, AFailedExtractionOrViewLeavesNoTemporaryFile) {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    const int slot = b.addFile("BROKEN", "TXT", patternBytes(500, 1));
    b.addFile("GOOD", "TXT", patternBytes(100, 2));
    imgbuild::DiskImage img = b.image();
    // The second sector links back to the first: the chain never ends.
    const unsigned first = b.fileSectors(slot)[0];
    const unsigned second = b.fileSectors(slot)[1];
    img.sector(second)[125] = static_cast<std::uint8_t>(slot << 2 | first >> 8);
    img.sector(second)[126] = static_cast<std::uint8_t>(first & 0xFF);
    const fs::path image = scratch() / "broken.atr";
    kvtest::writeBytes(image.string(), img.atr());
    const fs::path broken = treeDir_ / "CONVERT" / "broken";
    kvtest::writeFile(broken.string(), "#!/nonexistent/interpreter\n");
    fs::permissions(broken, fs::perms::owner_all);
    const fs::path out = scratch() / "out";
    fs::create_directory(out);

    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows("BROKEN  .TXT"));
    extractInto(out);
    chooseConverter("tessaro");
    answer("Error reading imported file.");
    answer("File has NOT been succesfully imported.");
    EXPECT_EQ(temporariesIn(tmpDir_), std::vector<std::string>{}) << "after F8 through Tessaro";
    press({"F3"});  // the Viewer setting: Tessaro
    answer("Error reading imported file.");
    answer("There were some problems with importing.");
    press({"Escape"});
    EXPECT_EQ(temporariesIn(tmpDir_), std::vector<std::string>{}) << "after F3";
    press({"Down"});  // GOOD.TXT
    extractInto(out);
    chooseConverter("broken");
    answer("File has NOT been succesfully imported.");
    EXPECT_EQ(temporariesIn(tmpDir_), std::vector<std::string>{}) << "after F8 through a converter that fails";
    quit();

    EXPECT_EQ(temporariesIn(tmpDir_), std::vector<std::string>{});
    EXPECT_EQ(temporariesIn(treeDir_), std::vector<std::string>{});
    EXPECT_EQ(temporariesIn(scratch()), std::vector<std::string>{});
}

// ---- Symbolic links planted where output is made --------------------------------------------

// Each output replaces a link of its name, whether the link leads to a file or
// nowhere; the file it leads to stays as it was and none is made where it leads.
TEST_F(SafetyInTmux, ALinkPlantedWhereAnOutputIsMadeIsNeverWrittenThrough) {
    const fs::path victim = scratch() / "victim";
    kvtest::writeFile(victim.string(), "the victim's bytes");
    const fs::path nowhere = scratch() / "nowhere";
    const fs::path out = scratch() / "out";
    fs::create_directory(out);
    fs::create_symlink(victim, out / "README.TXT");
    fs::create_symlink(nowhere, out / "HISTORY.TXT");
    for (const fs::path& dir : {tmpDir_, treeDir_}) fs::create_symlink(victim, dir / "~kvvtext");
    const fs::path copy = scratch() / "COPY.ATR";
    const fs::path fresh = scratch() / "NEW.ATR";
    fs::create_symlink(victim, copy);
    fs::create_symlink(nowhere, fresh);
    // The settings of an installed copy, which the opening of an image rewrites.
    kvtest::writeFile((treeDir_ / "INSTALLED").string(), "");
    const fs::path config = scratch() / "config";
    fs::create_directories(config / "korvan");
    fs::create_symlink(nowhere, config / "korvan" / "KORVAN.INI");

    ASSERT_TRUE(start(treeDir_ / "DEMO.ATR", {"XDG_CONFIG_HOME=" + config.string()}));
    ASSERT_TRUE(shows("README  .TXT"));
    for (const char* name : {"README.TXT", "HISTORY.TXT"}) {
        extractInto(out);
        ASSERT_TRUE(shows("Convert method"));
        press({"Enter"});
        answer(std::string(name) + " already exists. Press OK to overwrite it.");
        answer("File has been imported.");
        press({"Down"});
    }
    press({"Home", "F3"});  // README.TXT in the viewer, through Tessaro
    ASSERT_TRUE(shows("KORVAN DEMO DISK"));
    press({"Escape"});
    // Copy disk.
    copyDiskTo(copy);
    answer("File exists. Press OK to overwrite it.");
    answer("Image file has been successfully created.");
    // Create new image from the first template.
    newImageAt(fresh);
    answer("File exists. Press OK to overwrite it.");
    answer("Disk image was successfully created");
    quit();

    EXPECT_EQ(kvtest::readFile(victim.string()), "the victim's bytes");
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << "nothing is made where a link leads";
    for (const fs::path& p : {out / "README.TXT", out / "HISTORY.TXT", copy, fresh, config / "korvan" / "KORVAN.INI"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p))) << p << " is a file of its own";
    }
    EXPECT_EQ(kvtest::readFile((out / "README.TXT").string()).substr(0, 17), "KORVAN DEMO DISK\x9B");
    EXPECT_EQ(fs::file_size(copy), fs::file_size(treeDir_ / "DEMO.ATR")) << "the copy of the disk";
    EXPECT_NE(kvtest::readFile((config / "korvan" / "KORVAN.INI").string()).find("Katalog_roboczy="),
              std::string::npos);
    for (const fs::path& dir : {tmpDir_, treeDir_}) {
        EXPECT_TRUE(isLink(dir / "~kvvtext")) << dir << ": the view's output lies elsewhere";
    }
}

}  // namespace
