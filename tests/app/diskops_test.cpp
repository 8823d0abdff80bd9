// Copying PC files onto the disk, deleting files, opening the diskette and
// printing the directory, on the headless screen: every question and message
// the user meets, in order, what the disk holds afterwards, and the one sector
// buffer, which these commands use for sectors of their own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/kvapp.h"
#include "app/paths.h"
#include "disk/disk.h"
#include "disk/diskette.h"
#include "disk/floppy.h"
#include "disk/simdrive.h"
#include "kvappfixture.h"
#include "tests/disk/writetest.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"
#include "tv/tv.h"
#include "views/dirwin.h"
#include "views/secwin.h"
#include "views/tools.h"

namespace fs = std::filesystem;
using imgbuild::Bytes;
using imgbuild::DiskImage;
using imgbuild::patternBytes;

namespace {

// Picks the file system a test disk is built with. Tests that loop over both values expect the
// same boxes and the same listings from each, so a message or an order that differs between the
// two file systems fails them.
enum class Dos { atari, sparta };

const char* dosName(Dos d) {
    return d == Dos::atari ? "Atari DOS 2.x" : "SpartaDOS";
}

// README.TXT, the protected LOCKED.TXT and GAME.COM, in that order.
DiskImage threeFiles(Dos dos) {
    // The shared builder takes a flag that is true for SpartaDOS. What it writes has to match
    // originalFiles below, because imageFault compares the bytes read back with that table.
    return writetest::threeFiles(dos == Dos::sparta);
}

// One file a test expects on the disk. Name and extension are kept apart and without padding:
// imageFault passes them on separately, while the delete test joins them with a dot to compare
// them with listed().
struct Content {
    const char* name;
    const char* ext;
    Bytes bytes;
};
// The copy-in cases pick entries by index, so the order counts: 0 is README, 1 is LOCKED and 2 is
// GAME. The lengths differ as well, so contents taken from the wrong file cannot compare equal.
const std::vector<Content> originalFiles = {
    {"README", "TXT", patternBytes(300, 1)},
    {"LOCKED", "TXT", patternBytes(200, 2)},
    {"GAME", "COM", patternBytes(1000, 3)},
};

// The disk's sectors as an Atari drive stores them on a diskette: complemented.
Bytes disketteMedium(const DiskImage& img) {
    // Sectors are numbered from 1 but lie on the medium from offset 0, so sector n begins at (n -
    // 1) * disketteBPS. The image must have at least disketteSectors sectors of disketteBPS bytes,
    // which is why the tests pass double-density images here.
    Bytes out;
    for (unsigned n = 1; n <= disketteSectors; ++n) {
        // The complement is computed as an int, and the cast keeps its low byte: 0x5A becomes 0xA5
        // on the medium.
        for (unsigned i = 0; i < disketteBPS; ++i) out.push_back(static_cast<std::uint8_t>(~img.sector(n)[i]));
    }
    return out;
}

// A program directory of its own with a settings file written by each test; the
// image lies in it and PC files in its folder pc/. Message boxes and input boxes
// are the real ones, answered by keys, and every box is noted as it waits.
class DiskOpsTest : public KvAppTestBase {
protected:
    void SetUp() override {
        KvAppTestBase::SetUp();
        imagePath = (dir / "disk.atr").string();
        // The variable belongs to the whole process, so its value is copied into a string before a
        // test can change it; the pointer from getenv need not survive a later setenv. hadSim
        // records that it was set at all, so that TearDown can restore either state.
        const char* sim = std::getenv(floppySimVariable);
        hadSim = sim != nullptr;
        if (hadSim) oldSim = sim;
        fs::create_directory(dir / "pc");
    }
    void TearDown() override {
        // Without the steps after this call, the medium path that useMedium sets would stay in the
        // environment for whatever test runs next in the same process.
        KvAppTestBase::TearDown();
        if (hadSim) {
            setenv(floppySimVariable, oldSim.c_str(), 1);
        } else {
            unsetenv(floppySimVariable);
        }
    }

    // Korvan on the image with the windows okna and more settings lines; the
    // directory window, when open, has the keys.
    void start(const DiskImage& img, int okna, const std::string& settings = "", bool readOnly = false) {
        // Tests call start repeatedly in a loop. The previous program goes first, so that it no
        // longer has the image open when the file is replaced, and the noted boxes are emptied so
        // that each case is compared on its own.
        app.reset();
        boxes.clear();
        writeSettings(okna, settings);
        // A read-only case leaves the file with mode 0444, which could not be opened for writing
        // again. Removing it needs write permission on the directory alone, and the new file
        // starts with ordinary permissions.
        fs::remove(imagePath);
        kvtest::writeBytes(imagePath, img.atr());
        // The mode changes after the bytes are written and before the program opens the image, so
        // the program meets a complete file that it may not write.
        if (readOnly) {
            ::chmod(imagePath.c_str(), 0444);
        }
        startApp(imagePath);
        ASSERT_NE(app->AtariDisk, nullptr);
        // Keys such as Space, Down and Del pushed right after start then act on the directory
        // list. Without wpDirWin in okna, DirWin is null and listed() must not be called, since it
        // goes through that window.
        if (app->DirWin != nullptr) app->DirWin->select();
    }
    void startOn(Dos dos, bool readOnly = false) { start(threeFiles(dos), wpDirWin, "", readOnly); }

    // Notes the box that waits and answers it: "Enter", "Esc", or keys typed
    // (a button's letter, or text for an input line, then Enter).
    void answer(const std::string& keys) {
        // Nothing happens at the time of the call: the note and the keys are queued, and the
        // script reaches them when the program waits for input. The note has to come before the
        // keys, because the keys close the box whose text it takes.
        screen->pushCall([this] { boxes.push_back(frontBox()); });
        if (keys == "Enter") {
            screen->pushKey(kbEnter);
        } else if (keys == "Esc") {
            screen->pushKey(kbEsc);
        } else if (keys.size() == 1) {
            screen->pushText(keys);
        } else {
            screen->pushText(keys);
            screen->pushKey(kbEnter);
        }
    }
    // The listing that the directory window shows, in compact names.
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        // The list is taken from the window's box and not from the disk, so a window that was not
        // refreshed after a command shows up as a wrong result. A box without a list gives an
        // empty vector.
        TDirColl* d = app->DirWin->DirBox->list();
        for (ccIndex i = 0; d != nullptr && i < d->getCount(); ++i) {
            // Room for eight characters of name, the dot, three of extension and the closing zero.
            // An entry without an extension comes out without the dot, as "GAMES" does.
            char name[13];
            compactFName(name, d->at(i)->Name, d->at(i)->Extn);
            out.push_back(name);
        }
        return out;
    }
    // The image as another program finds it: the checker's findings and the
    // files that do not read back as expected; "" when all is well.
    std::string imageFault(const std::vector<Content>& files) const {
        // A second disk object reads the file afresh, so the result does not depend on what the
        // running program holds in memory. Each fault adds its own text, and one failure can
        // therefore report several files. An unexpected extra file is not looked for here; the
        // listings cover that.
        TAtariDisk d(imagePath.c_str());
        std::string found = writetest::findings(d);
        for (const Content& f : files) {
            if (writetest::readBack(d, f.name, f.ext) != f.bytes) {
                found += std::string(f.name) + "." + f.ext + " reads back wrong\n";
            }
        }
        return found;
    }
    // Tests call this before the program opens a drive. An earlier medium may be write protected
    // by its mode, so it is removed before the new one is written. An empty medium makes a file of
    // no length, which stands for a blank diskette.
    void useMedium(const Bytes& medium, bool writeProtected = false) {
        mediumPath = (dir / "medium.img").string();
        fs::remove(mediumPath);
        kvtest::writeBytes(mediumPath, medium);
        if (writeProtected) ::chmod(mediumPath.c_str(), 0444);
        setenv(floppySimVariable, mediumPath.c_str(), 1);
    }

    std::string imagePath;
    std::string mediumPath;
    // The text of each box noted by answer, in the order they waited. Tests compare the whole
    // vector, so a missing box or one in the wrong place fails as much as a wrong text.
    std::vector<std::string> boxes;
    bool hadSim = false;
    // Holds a value only when hadSim is true.
    std::string oldSim;
};

// The question, naming the files it is about.
std::string question(const std::string& names) {
    // Boxes are compared as whole strings, so the space before the line break belongs to the
    // expected text. Names are separated by a comma and a space; with more than three files the
    // caller passes the counted form, such as "4 files: A.DAT, B.DAT, SUB, ...".
    return "Are you sure to delete the file(s) ? \n" + names;
}

}  // namespace

TEST_F(DiskOpsTest, WithoutADiskInsDelAndThePrintoutAskNothing) {
    startOn(Dos::atari);
    // The windows hold a plain pointer to the disk, so they are closed before the disk is
    // destroyed.
    app->closeViews(0);
    app->AtariDisk.reset();
    app->DiskOpened = false;
    // The event is handed straight to the program with no keys queued. It must come back cleared
    // although nothing was done, so the command counts as handled.
    for (ushort c : {cmExport, cmDeleteFile, cmPrintDir}) {
        TEvent e = TEvent::command(c);
        app->handleEvent(e);  // a box would wait for keys that never come
        EXPECT_EQ(e.what, evNothing) << c;
    }
    EXPECT_EQ(app->AtariDisk, nullptr);
}

// Del acts on what the directory window shows: without it, not even a marked
// entry is deleted.
TEST_F(DiskOpsTest, WithoutTheDirectoryWindowDelAsksNothing) {
    startOn(Dos::atari);
    const Bytes before = imgbuild::readFileBytes(imagePath);
    // The mark is set in the disk's own listing and not by a key. There is then a marked entry
    // while the window is closed, and a delete that looked at marks alone would find it.
    app->AtariDisk->GetDir()->at(0)->mark = 1;
    message(app->DirWin, evCommand, cmClose, nullptr);
    ASSERT_EQ(app->DirWin, nullptr);
    TEvent e = TEvent::command(cmDeleteFile);
    app->handleEvent(e);
    EXPECT_EQ(e.what, evNothing);
    EXPECT_EQ(imgbuild::readFileBytes(imagePath), before);
}

TEST_F(DiskOpsTest, DeleteAnsweredWithEscOrNoDeletesNothing) {
    for (Dos dos : {Dos::atari, Dos::sparta}) {
        for (const char* key : {"Esc", "n"}) {
            startOn(dos);
            const Bytes before = imgbuild::readFileBytes(imagePath);
            screen->pushKey(kbSpace);  // README marked, and the focused one
            screen->pushKey(kbDel);
            answer(key);
            runScript();
            // Exactly one box is expected: a refused question is followed by no summary. README is
            // both marked and focused here, yet it is named once.
            EXPECT_EQ(boxes, std::vector<std::string>{question("README.TXT")}) << dosName(dos) << ", " << key;
            EXPECT_EQ(imgbuild::readFileBytes(imagePath), before) << dosName(dos) << ", " << key;
            EXPECT_EQ(listed(), (std::vector<std::string>{"README.TXT", "LOCKED.TXT", "GAME.COM"}));
        }
    }
}

// Protected files are named before the question, which names the others.
TEST_F(DiskOpsTest, DeleteTellsOfEveryFileThatStaysAndSumsUp) {
    const std::string readOnlyRefusal = "Error 13: Cannot write image file " + imagePath;
    struct Case {
        const char* name;
        bool readOnly;
        std::vector<ushort> keys;        // in the directory window, before Del
        std::vector<std::string> shown;  // every box, each answered with Enter
        std::vector<std::string> left;   // listed afterwards
    };
    const std::vector<std::string> all = {"README.TXT", "LOCKED.TXT", "GAME.COM"};
    // The fourth case shows that marks win over the focus. Space marks README, two Downs reach
    // GAME, Space marks it, and Up leaves the focus on the protected LOCKED. Del then names README
    // and GAME and says nothing of LOCKED, which the second case does report when it is focused
    // without marks.
    const Case cases[] = {
        {"without marks the focused file is deleted",
         false,
         {},
         {question("README.TXT"), "File has been deleted."},
         {"LOCKED.TXT", "GAME.COM"}},
        {"a focused protected file is told of and nothing is asked", false, {kbDown}, {"File LOCKED.TXT is protected."},
         all},
        {"of a marked protected and a marked unprotected file only the unprotected goes",
         false,
         {kbSpace, kbDown, kbSpace},
         {"File LOCKED.TXT is protected.", question("README.TXT"), "Some files have NOT been succesfully deleted."},
         {"LOCKED.TXT", "GAME.COM"}},
        {"marked files are deleted whatever is focused",
         false,
         {kbSpace, kbDown, kbDown, kbSpace, kbUp},
         {question("README.TXT, GAME.COM"), "File(s) have been deleted."},
         {"LOCKED.TXT"}},
        {"a read-only image: the disk's refusal, then the file that stays",
         true,
         {},
         {question("README.TXT"), readOnlyRefusal, "File README.TXT could not be deleted.",
          "File has NOT been succesfully deleted."},
         all},
    };
    for (Dos dos : {Dos::atari, Dos::sparta}) {
        for (const Case& c : cases) {
            startOn(dos, c.readOnly);
            for (ushort k : c.keys) screen->pushKey(k);
            screen->pushKey(kbDel);
            // One Enter for each expected box. In the third case that makes three: the notice
            // about LOCKED.TXT, the question that names README.TXT alone, and the summary.
            for (std::size_t i = 0; i < c.shown.size(); ++i) answer("Enter");
            runScript();
            EXPECT_EQ(boxes, c.shown) << dosName(dos) << ": " << c.name;
            EXPECT_EQ(listed(), c.left) << dosName(dos) << ": " << c.name << ": the main directory is listed again";
            std::vector<Content> kept;
            // Turns the names that should remain back into contents, so that the surviving files
            // are checked byte for byte and not just by name.
            for (const Content& f : originalFiles) {
                if (std::find(c.left.begin(), c.left.end(), std::string(f.name) + "." + f.ext) != c.left.end()) {
                    kept.push_back(f);
                }
            }
            // The program is closed before the image is examined, so the check sees the file as
            // the program finally leaves it.
            app.reset();
            EXPECT_EQ(imageFault(kept), "") << dosName(dos) << ": " << c.name;
        }
    }
}

// While the failure of one file is told, the window already lists the directory
// without the files deleted before it; more than three files are counted.
TEST_F(DiskOpsTest, TheDirectoryIsListedAgainAfterEachDelete) {
    imgbuild::SpartaBuilder b(128, 720);
    b.addFile(imgbuild::SpartaBuilder::mainDir, "A", "DAT", patternBytes(100, 1));
    b.addFile(imgbuild::SpartaBuilder::mainDir, "B", "DAT", patternBytes(100, 2));
    // SUB holds a file, and its deletion is expected to fail. It lies between B and Z, so the
    // failure comes in the middle of the run: two deletes before it and one after.
    const int sub = b.addDir(imgbuild::SpartaBuilder::mainDir, "SUB");
    b.addFile(sub, "INSIDE", "DAT", patternBytes(100, 3));
    b.addFile(imgbuild::SpartaBuilder::mainDir, "Z", "DAT", patternBytes(100, 4));
    start(b.build(), wpDirWin);
    std::vector<std::string> whileTold;
    // Marks the four entries in turn: Space marks without moving the focus, so Down has to follow.
    // The comma joins both calls into the loop's single statement.
    for (int i = 0; i < 4; ++i) screen->pushKey(kbSpace), screen->pushKey(kbDown);
    screen->pushKey(kbDel);
    answer("Enter");  // the question
    // Queued between the answer to the question and the note of the next box, this runs while the
    // box about SUB is waiting. It therefore sees the list in the middle of the operation, with A
    // and B deleted and Z still to come.
    screen->pushCall([&] { whileTold = listed(); });
    answer("Enter");  // SUB could not be deleted
    answer("Enter");  // the summary
    runScript();
    EXPECT_EQ(boxes, (std::vector<std::string>{question("4 files: A.DAT, B.DAT, SUB, ..."),
                                               "File SUB could not be deleted.",
                                               "Some files have NOT been succesfully deleted."}));
    EXPECT_EQ(whileTold, (std::vector<std::string>{"SUB", "Z.DAT"})) << "A and B are gone from the window";
    // Z.DAT is gone too, so the failure on SUB does not stop the deletes that come after it.
    EXPECT_EQ(listed(), (std::vector<std::string>{"SUB"}));
}

TEST_F(DiskOpsTest, CopyInTellsHowItWentAndListsTheMainDirectory) {
    kvtest::writeBytes((dir / "pc" / "new.com").string(), patternBytes(500, 7));
    kvtest::writeBytes((dir / "pc" / "two.com").string(), patternBytes(50, 8));
    // The same name as README.TXT on the disk but 700 bytes in place of 300, so the contents tell
    // whether the old file was replaced or kept.
    kvtest::writeBytes((dir / "pc" / "readme.txt").string(), patternBytes(700, 9));
    const std::string readOnlyRefusal = "Error 13: Cannot write image file " + imagePath;
    // The question gives the name as the PC has it, in lower case, although the entry on the disk
    // is README.TXT.
    const std::string overwrite = "File readme.txt already exists on the disk. Do you want to overwrite it ?";
    const std::vector<std::string> three = {"README.TXT", "LOCKED.TXT", "GAME.COM"};
    struct Case {
        const char* name;
        bool readOnly;
        const char* spec;                                        // typed into the file spec box; null: Esc
        std::vector<std::pair<std::string, std::string>> boxes;  // text, answer
        bool changes;                                            // the image is written
        std::vector<std::string> listed;                         // in any order
        std::vector<Content> files;
    };
    const Case cases[] = {
        {"a wildcard copies every file it names",
         false,
         "pc/*.com",
         {{"File(s) successfully copied.", "Enter"}},
         true,
         {"README.TXT", "LOCKED.TXT", "GAME.COM", "NEW.COM", "TWO.COM"},
         {originalFiles[0],
          originalFiles[2],
          {"NEW", "COM", patternBytes(500, 7)},
          {"TWO", "COM", patternBytes(50, 8)}}},
        {"an existing file is overwritten after Yes",
         false,
         "pc/readme.txt",
         {{overwrite, "Enter"}, {"File(s) successfully copied.", "Enter"}},
         true,
         three,
         {{"README", "TXT", patternBytes(700, 9)}, originalFiles[1], originalFiles[2]}},
        {"No to the overwrite question copies nothing",
         false,
         "pc/readme.txt",
         {{overwrite, "n"}, {"File(s) not copied.", "Enter"}},
         false,
         three,
         originalFiles},
        {"a spec that names no file",
         false,
         "pc/*.xyz",
         {{"File not found ", "Enter"}, {"File(s) not copied.", "Enter"}},
         false,
         three,
         originalFiles},
        {"Esc in the file spec box does nothing", false, nullptr, {}, false, three, originalFiles},
        {"a read-only image is refused",
         true,
         "pc/*.com",
         {{readOnlyRefusal, "Enter"}, {"File(s) not copied.", "Enter"}},
         false,
         three,
         originalFiles},
    };
    for (Dos dos : {Dos::atari, Dos::sparta}) {
        for (const Case& c : cases) {
            startOn(dos, c.readOnly);
            const Bytes before = imgbuild::readFileBytes(imagePath);
            screen->pushKey(kbIns);
            answer(c.spec != nullptr ? c.spec : "Esc");
            for (const auto& b : c.boxes) answer(b.second);
            runScript();
            // The file spec box comes first in every case, even the one left with Esc, so the
            // cases list just the boxes after it.
            std::vector<std::string> expected = {"Copy PC file(s) to disk"};
            for (const auto& b : c.boxes) expected.push_back(b.first);
            EXPECT_EQ(boxes, expected) << dosName(dos) << ": " << c.name;
            // Both lists are sorted because the place of a new or overwritten entry in the
            // directory is not part of what the test requires.
            std::vector<std::string> got = listed(), want = c.listed;
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want) << dosName(dos) << ": " << c.name;
            app.reset();
            // For refusals and cancelled copies the whole file must be identical. This would also
            // catch a change to sectors that no file uses, which reading the files back would
            // miss.
            if (!c.changes) {
                EXPECT_EQ(imgbuild::readFileBytes(imagePath), before) << dosName(dos) << ": " << c.name;
            }
            EXPECT_EQ(imageFault(c.files), "") << dosName(dos) << ": " << c.name;
        }
    }
}

// Without a directory window a SpartaDOS disk has no directory listed until Ins
// lists its main one: the file goes there on either file system.
TEST_F(DiskOpsTest, InsWithoutTheDirectoryWindowCopiesIntoTheMainDirectory) {
    kvtest::writeBytes((dir / "pc" / "new.com").string(), patternBytes(500, 7));
    for (Dos dos : {Dos::atari, Dos::sparta}) {
        // Only the sector window is open, so listed() cannot be used and the result is read from
        // the image file instead.
        start(threeFiles(dos), wpSectWin);
        screen->pushKey(kbIns);
        answer("pc/new.com");
        answer("Enter");
        runScript();
        EXPECT_EQ(boxes, (std::vector<std::string>{"Copy PC file(s) to disk", "File(s) successfully copied."}))
            << dosName(dos);
        app.reset();
        std::vector<Content> files = originalFiles;
        files.push_back({"NEW", "COM", patternBytes(500, 7)});
        EXPECT_EQ(imageFault(files), "") << dosName(dos);
    }
}

// Ins and Del act in the directory that the window shows; afterwards the window
// shows the main directory.
TEST_F(DiskOpsTest, InASubdirectoryInsAndDelChangeItAndTheMainDirectoryIsShownAfter) {
    kvtest::writeBytes((dir / "pc" / "new.com").string(), patternBytes(500, 7));
    imgbuild::SpartaBuilder b(128, 720);
    b.addFile(imgbuild::SpartaBuilder::mainDir, "FIRST", "COM", patternBytes(300));
    const int games = b.addDir(imgbuild::SpartaBuilder::mainDir, "GAMES");
    b.addFile(games, "PACMAN", "XEX", patternBytes(1000, 6));
    // Kept from the builder so that the subdirectory can be listed later by its sector, straight
    // from the image and without the window.
    const ushort gamesMap = static_cast<ushort>(b.dirMap(games));
    struct Case {
        const char* name;
        ushort key;
        std::vector<std::string> answers;
        std::vector<std::string> inGames;
    };
    const Case cases[] = {
        {"Ins copies into the subdirectory", kbIns, {"pc/new.com", "Enter"}, {"PACMAN.XEX", "NEW.COM"}},
        {"Del deletes the subdirectory's focused file", kbDel, {"Enter", "Enter"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(b.build(), wpDirWin);
        screen->pushKey(kbDown);
        // FIRST.COM is the first row and GAMES the second, so one Down is enough. The command that
        // follows then starts inside GAMES.
        screen->pushKey(kbEnter);  // into GAMES
        screen->pushKey(c.key);
        for (const std::string& a : c.answers) answer(a);
        runScript();
        EXPECT_EQ(app->DirWin->title, "MAIN");
        EXPECT_EQ(listed(), (std::vector<std::string>{"FIRST.COM", "GAMES"}));
        app.reset();
        TAtariDisk d(imagePath.c_str());
        EXPECT_EQ(writetest::findings(d), "");
        // The window is back in the main directory by now, so the change in GAMES is checked
        // through a fresh disk object on the file.
        ASSERT_EQ(d.ReadDir(0, gamesMap), 1);
        std::vector<std::string> names;
        for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
            char name[13];
            compactFName(name, d.GetDir()->at(i)->Name, d.GetDir()->at(i)->Extn);
            names.push_back(name);
        }
        EXPECT_EQ(names, c.inGames);
        // Found in the Ins case alone. The Del case skips the block; whether the right entries
        // exist was already settled by the names above.
        if (const TFile* f = writetest::entryNamed(d, "NEW", "COM")) {
            kvtest::TempDir out("korvan-readback");
            ASSERT_EQ(d.Sparta_CopyOutFile(f->Start, f->Length, 0, 1, out.file("f").c_str()), 1);
            EXPECT_EQ(kvtest::readBytes(out.file("f")), patternBytes(500, 7));
        }
    }
}

// An edit of the current sector is made, then a command that reads and writes
// other sectors through the one buffer: afterwards the buffer holds the current
// sector as the disk has it, and F2 has nothing to write.
TEST_F(DiskOpsTest, AfterCopyInDeleteAndPrintTheBufferIsTheCurrentSectorAgain) {
    kvtest::writeBytes((dir / "pc" / "new.com").string(), patternBytes(500, 7));
    const std::string printer = (dir / "printout.prn").string();
    struct Case {
        const char* name;
        ushort command;
        std::vector<std::string> answers;
        // True for the cases cancelled before any sector is read through the buffer. It decides
        // both whether F2 is still on after the command and whether the edit reaches the file.
        bool editStays;
    };
    const Case cases[] = {
        {"Ins of a PC file", cmExport, {"pc/new.com", "Enter"}, false},
        {"Del of a file", cmDeleteFile, {"Enter", "Enter"}, false},
        {"the printout", cmPrintDir, {"Enter"}, false},
        {"Del answered with Esc touches no sector: the edit stays", cmDeleteFile, {"Esc"}, true},
        {"Esc in the file spec box touches no sector: the edit stays", cmExport, {"Esc"}, true},
    };
    for (Dos dos : {Dos::atari, Dos::sparta}) {
        // A sector that copy-in and delete change: the VTOC, the first bitmap sector.
        const ushort edited = dos == Dos::atari ? 360 : 4;
        // The last byte of a 128-byte sector.
        const int editedByte = 127;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(dosName(dos)) + ": " + c.name);
            start(threeFiles(dos), wpDirWin | wpSectWin, "[Drukarka]\nUrzadzenie=" + printer + "\n");
            ASSERT_NE(app->SectWin, nullptr);
            app->SectWin->select();
            ASSERT_EQ(app->AtariDisk->ReadSect(edited), 1);
            // The sector window's edit, in a byte that no file system reads.
            const std::uint8_t typed = static_cast<std::uint8_t>(app->AtariDisk->GetSectByte(editedByte) ^ 0x5A);
            // An exclusive or with a value other than zero cannot give back the old byte, so the
            // edit is a real change whatever the sector held: 0x00 would become 0x5A. It changes
            // the buffer; the file still has the old byte, which the later comparison relies on.
            app->AtariDisk->setSectByte(editedByte, typed);
            // Reports the edit as the sector window would, so that the program turns the write
            // command on. The call queued after it confirms this, otherwise finding F2 off later
            // would prove nothing.
            screen->pushEvent(TEvent::command(cmSecChange));
            bool writableBefore = false;
            screen->pushCall([&] { writableBefore = TView::commandEnabled(cmWriteSec); });
            screen->pushEvent(TEvent::command(c.command));
            for (const std::string& a : c.answers) answer(a);
            bool writableAfter = false;
            Bytes bufferAfter, fileBeforeF2;
            // Runs after the command's boxes and before F2, so the buffer and the file are
            // recorded before F2 can alter either. The file is kept whole to show later that F2
            // wrote nothing.
            screen->pushCall([&] {
                writableAfter = TView::commandEnabled(cmWriteSec);
                const TAtariDisk& d = *app->AtariDisk;
                bufferAfter.assign(d.GetSectCont(), d.GetSectCont() + d.GetBPS());
                fileBeforeF2 = imgbuild::readFileBytes(imagePath);
            });
            screen->pushKey(kbF2);
            runScript();
            EXPECT_TRUE(writableBefore);
            EXPECT_EQ(writableAfter, c.editStays);
            EXPECT_EQ(app->AtariDisk->GetCurSector(), edited);
            TAtariDisk onFile(imagePath.c_str());
            ASSERT_EQ(onFile.ReadSect(edited), 1);
            const Bytes stored(onFile.GetSectCont(), onFile.GetSectCont() + onFile.GetBPS());
            if (c.editStays) {
                EXPECT_EQ(bufferAfter[editedByte], typed);
                EXPECT_EQ(stored[editedByte], typed) << "F2 wrote the edit";
            } else {
                EXPECT_EQ(bufferAfter, stored) << "the buffer holds the sector as the disk has it";
                EXPECT_NE(bufferAfter[editedByte], typed);
                EXPECT_EQ(imgbuild::readFileBytes(imagePath), fileBeforeF2) << "F2 wrote nothing";
            }
        }
    }
}

TEST_F(DiskOpsTest, OpenDisketteShowsTheDiskettesDirectoryAndSectorsInPlaceOfTheImage) {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Double);
    b.addFile("ONDISK", "DAT", patternBytes(600, 5));
    DiskImage diskette = b.image();
    // A known first byte to follow through the drive: 0x5A is stored as 0xA5 on the medium, and
    // the buffer must show 0x5A again at the end of the test.
    diskette.sector(1)[0] = 0x5A;
    useMedium(disketteMedium(diskette));
    for (int drive : {0, 1}) {
        SCOPED_TRACE("drive " + std::to_string(drive));
        // The image is a SpartaDOS disk with files of other names, so a window left over from it
        // could not pass for the diskette's.
        start(threeFiles(Dos::sparta), wpDirWin | wpVTOCWin | wpSectWin,
              "[Odczyt]\nStacja=" + std::to_string(drive) + "\n");
        const std::string workDir = curDir;
        TEvent e = TEvent::command(cmInitDisk);
        app->handleEvent(e);
        EXPECT_EQ(e.what, evNothing);
        ASSERT_NE(app->AtariDisk, nullptr);
        EXPECT_EQ(app->AtariDisk->GetDiskType(), dtRealDisk);
        EXPECT_EQ(std::string(app->AtariDisk->GetImageName()), "/dev/fd" + std::to_string(drive));
        EXPECT_TRUE(app->DiskOpened);
        EXPECT_EQ(app->presWin, wpDirWin | wpVTOCWin | wpSectWin) << "a diskette is Atari DOS 2.x: the VTOC too";
        ASSERT_NE(app->DirWin, nullptr);
        EXPECT_EQ(app->DirWin->AtariDisk, app->AtariDisk.get());
        EXPECT_EQ(listed(), std::vector<std::string>{"ONDISK.DAT"});
        int sectorWindows = 0;
        // Each comparison adds 0 or 1, so this counts the sector windows on the desktop.
        for (TView* v : TProgram::deskTop->subviews()) sectorWindows += dynamic_cast<TSectWin*>(v) != nullptr;
        EXPECT_EQ(sectorWindows, 1) << "the image's windows are closed";
        EXPECT_EQ(app->SectWin->getBounds(), TRect(7, 23, 73, 41)) << "256-byte sectors";
        ASSERT_EQ(app->AtariDisk->ReadSect(1), 1);
        EXPECT_EQ(app->AtariDisk->GetSectByte(0), 0x5A) << "complemented on the medium, data in the buffer";
        EXPECT_EQ(curDir, workDir) << "the working directory stays";
    }
}

// Write image to diskette onto a blank simulated diskette: formatted once the
// user agrees, written, read back; the diskette then opened and copied by Copy
// disk gives the image's bytes again. While the diskette is the open disk the
// command is off.
TEST_F(DiskOpsTest, WriteImageToDisketteAndCopyDiskGiveTheSameBytes) {
    useMedium(Bytes{});
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Double);
    b.addFile("GAME", "COM", patternBytes(9000, 5));
    start(b.image(), wpSectWin);
    const Bytes atr = b.atr();
    // Writing the diskette has to go through every sector of the image. Sector 9 is made current
    // so that the test can see it is still the current one afterwards.
    ASSERT_EQ(app->AtariDisk->ReadSect(9), 1);
    app->commandsControl();
    EXPECT_TRUE(TView::commandEnabled(cmWriteDisk));
    // Both answers are queued before the event is handled: the boxes wait inside handleEvent and
    // take their keys there, so no runScript is needed.
    answer("Enter");
    answer("Enter");
    TEvent e = TEvent::command(cmWriteDisk);
    app->handleEvent(e);
    EXPECT_EQ(boxes, (std::vector<std::string>{"The diskette in /dev/fd0 is not formatted for an Atari. Press OK to "
                                               "format it and write the image.",
                                               "The diskette has been formatted, written and read back."}));
    EXPECT_EQ(app->AtariDisk->GetCurSector(), 9) << "the sector shown before";
    EXPECT_TRUE(kvtest::readBytes(mediumPath) == disketteMedium(b.image()));

    TEvent open = TEvent::command(cmInitDisk);
    app->handleEvent(open);
    ASSERT_EQ(app->AtariDisk->GetDiskType(), dtRealDisk);
    app->commandsControl();
    EXPECT_FALSE(TView::commandEnabled(cmWriteDisk));
    // Copies at most outputDirSize bytes, the closing zero included.
    std::snprintf(app->paramsData->outputDir, outputDirSize, "%s", dir.c_str());
    // A plain key and not answer(), so the box for the target's name is not noted in boxes.
    screen->pushKey(kbEnter);  // IMAGE.ATR in the output directory
    answer("Enter");
    TEvent copy = TEvent::command(cmImpoDisk);
    app->handleEvent(copy);
    EXPECT_EQ(boxes.back(), "Image file has been successfully created.");
    // Every queued key was taken, so no expected box failed to appear.
    EXPECT_TRUE(screen->scriptEmpty());
    // The full circle: the image was complemented onto the medium, read back from it as a disk and
    // written as a new image that equals the first one byte for byte.
    EXPECT_TRUE(kvtest::readBytes((dir / "IMAGE.ATR").string()) == atr);
}

// The diskette has asked Cancel, Retry or Ignore already: F2 adds no message of
// its own, and the edit stays writable as after any failed write.
TEST_F(DiskOpsTest, AFailedDisketteWriteIsAnsweredInTheDiskettesDialogAlone) {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Double);
    b.addFile("ONDISK", "DAT", patternBytes(600, 5));
    const Bytes medium = disketteMedium(b.image());
    // The dialog gives the sector in hexadecimal: 2BC is 2 * 256 + 11 * 16 + 12 = 700, the sector
    // read below.
    const std::string protectedText = "Sector 2BC - Error: Diskette is write protected.";
    struct Case {
        const char* name;
        bool writeProtected;
        const char* answer;  // to the diskette's dialog; null: none comes
        bool stored;
    };
    const Case cases[] = {
        {"a diskette that takes the write", false, nullptr, true},
        {"Cancel on a write-protected diskette", true, "Enter", false},
        {"Ignore on a write-protected diskette", true, "i", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useMedium(medium, c.writeProtected);
        start(threeFiles(Dos::atari), wpSectWin);
        app->StartDiskette();
        ASSERT_NE(app->SectWin, nullptr);
        ASSERT_EQ(app->AtariDisk->ReadSect(700), 1);
        // Two hexadecimal digits typed into the sector window, which set the first byte of sector
        // 700 to 0x41 in the buffer.
        screen->pushText("41");
        screen->pushKey(kbF2);
        if (c.answer != nullptr) answer(c.answer);
        bool writable = false;
        screen->pushCall([&] {
            writable = TView::commandEnabled(cmWriteSec);
            // Taken after the dialog was answered. "(no box)" as the last entry shows that no
            // second message follows it, and the case without a dialog expects nothing else.
            boxes.push_back(frontBox());
        });
        runScript();
        std::vector<std::string> expected;
        if (c.answer != nullptr) expected.push_back(protectedText);
        expected.push_back("(no box)");
        EXPECT_EQ(boxes, expected);
        EXPECT_EQ(writable, !c.stored);
        const Bytes now = kvtest::readBytes(mediumPath);
        // Sector 700 begins at 699 * 256 = 178944. A stored 0x41 appears there complemented, as
        // 0xBE; after Cancel or Ignore the old byte must still be there.
        EXPECT_EQ(now[699 * 256], c.stored ? static_cast<std::uint8_t>(~0x41) : medium[699 * 256]);
    }
}

// A read given up after an error leaves in the buffer what the drive gave, not
// the current sector: F2 stays off until a read succeeds.
TEST_F(DiskOpsTest, AfterADisketteReadGivenUpTheBufferIsNotWritten) {
    start(threeFiles(Dos::atari), wpSectWin);
    auto drive = std::make_unique<TSimDrive>();
    // The disk takes ownership of the drive, and this plain pointer is kept to steer it. It is
    // valid as long as the program keeps this disk, which it does to the end of the test.
    TSimDrive* sim = drive.get();
    // The windows of the image go before its disk is replaced; SectWindow then opens one on the
    // new disk.
    app->closeViews(0);
    app->AtariDisk = std::make_unique<TAtariDisk>(std::move(drive), 0);
    app->SectWindow();
    ASSERT_EQ(app->AtariDisk->ReadSect(5), 1);
    app->AtariDisk->setSectByte(0, 0x41);
    screen->pushEvent(TEvent::command(cmSecChange));
    bool writableAfterEdit = false;
    screen->pushCall([&] {
        writableAfterEdit = TView::commandEnabled(cmWriteSec);
        // Set only now, after sector 5 was read and edited, and for reads of sector 6, the one
        // that the next command asks for.
        sim->FailAttempts(0, 6, {bsCrcError}, TSimDrive::Op::Read);
    });
    screen->pushEvent(TEvent::command(cmNextSect));
    answer("Enter");  // Cancel
    // Starts as true, and the flag before it as false, so a queued call that never ran would fail
    // the test and not pass it by accident.
    bool writableAfterCancel = true;
    screen->pushCall([&] { writableAfterCancel = TView::commandEnabled(cmWriteSec); });
    screen->pushKey(kbF2);
    runScript();
    EXPECT_TRUE(writableAfterEdit);
    EXPECT_EQ(boxes, std::vector<std::string>{"Sector 006 - Error: CRC error."});
    EXPECT_FALSE(writableAfterCancel);
    // The failed read does not move the current sector. The buffer no longer matches sector 5,
    // though, so a write now would put the wrong bytes there.
    EXPECT_EQ(app->AtariDisk->GetCurSector(), 5);
    EXPECT_EQ(*sim->Medium(0, 5), 0xFF) << "sector 5 on the medium is as it was";
}

TEST_F(DiskOpsTest, PrintingListsTheMainDirectoryOnTheSettingsPrinterAndShowsItInTheWindow) {
    imgbuild::SpartaBuilder b(128, 720);
    b.addFile(imgbuild::SpartaBuilder::mainDir, "FIRST", "COM", patternBytes(300));
    // The status 0x09 is what gives LOCKED.TXT the star before its name in the expected printout.
    b.addFile(imgbuild::SpartaBuilder::mainDir, "LOCKED", "TXT", patternBytes(7), 0x09);
    int games = b.addDir(imgbuild::SpartaBuilder::mainDir, "GAMES");
    b.addFile(games, "PACMAN", "XEX", patternBytes(1000));
    const std::string printer = (dir / "printout.prn").string();
    for (const char* key : {"Enter", "Esc"}) {
        SCOPED_TRACE(key);
        // The pass with Enter leaves a printout behind, and the pass with Esc checks that there is
        // none.
        fs::remove(printer);
        start(b.build(), wpDirWin, "[Drukarka]\nUrzadzenie=" + printer + "\n");
        screen->pushKey(kbDown);
        screen->pushKey(kbDown);
        screen->pushKey(kbEnter);  // into GAMES
        std::vector<std::string> inside;
        screen->pushCall([&] { inside = listed(); });
        screen->pushKey(kbShiftF5);
        answer(key);
        runScript();
        EXPECT_EQ(inside, std::vector<std::string>{"PACMAN.XEX"});
        EXPECT_EQ(boxes, std::vector<std::string>{"Prepare printer"});
        if (std::string(key) == "Esc") {
            EXPECT_FALSE(fs::exists(printer)) << "nothing printed";
            continue;
        }
        const std::string printed = kvtest::readFile(printer);
        // Names are padded to eight characters and lengths filled to three digits, so 7 bytes
        // print as 007. Only the beginning is compared in full; the line with the free sectors is
        // looked for separately.
        const std::string head =
            "\n\r\n\rDirectory MAIN of " + imagePath + "\n\r\n\r FIRST   .COM 300\n\r*LOCKED  .TXT 007\n\r";
        EXPECT_EQ(printed.substr(0, head.size()), head);
        EXPECT_NE(printed.find(" FREE SECTORS\n\r"), std::string::npos) << printed;
        // The window was inside GAMES when the printout began, so this shows that the main
        // directory was printed and not the one on the screen.
        EXPECT_EQ(printed.find("PACMAN"), std::string::npos) << printed;
        EXPECT_EQ(app->DirWin->title, "MAIN");
        EXPECT_EQ(listed(), (std::vector<std::string>{"FIRST.COM", "LOCKED.TXT", "GAMES"}));
    }
}
