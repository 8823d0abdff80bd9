// Getting files off the disk, on the headless screen: Extract (F8) on the focused or
// the marked entries, the output path as typed, cancelling each dialog, the failure
// summaries, and View (F3, Shift-F3) with and without the Viewer setting.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/fileops.h"
#include "app/kvapp.h"
#include "app/paths.h"
#include "disk/disk.h"
#include "kvappfixture.h"
#include "tests/convert/envvar.h"
#include "tests/disk/messages.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/inifile.h"
#include "tests/support/tempdir.h"
#include "tv/tv.h"
#include "views/dirwin.h"
#include "views/fileview.h"
#include "views/tools.h"

namespace fs = std::filesystem;
using namespace imgbuild;

namespace {

Bytes textBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The text is 23 bytes of small letters in two lines, so it fits in one sector, the upper
// converter visibly changes it, and the viewer tests can compare it row by row.
const std::string readmeText = "first line\nsecond line\n";

// The entries, in order: GAME.COM, TOOL.COM, README.TXT, NOTES and the
// subdirectory SUB (its own directory in sectors 400 to 407 holds INNER.DAT,
// whose one sector is TOOL.COM's).
std::map<std::string, Bytes> adosFiles() {
    return {{"GAME.COM", patternBytes(200)},
            {"TOOL.COM", patternBytes(50, 1)},
            {"README.TXT", textBytes(readmeText)},
            {"NOTES", patternBytes(20, 2)}};
}

// Builds the disk that most tests start from. The order of the addFile calls fixes the slots:
// GAME.COM 0, TOOL.COM 1, README.TXT 2 and NOTES 3, and SUB is then set by hand in slot 4. Adding
// or moving a file shifts gameSlot, readmeSlot, subRow and the key sequences of the tests.
AdosBuilder adosBuilder() {
    AdosBuilder b(AdosBuilder::Density::Single);
    std::map<std::string, Bytes> files = adosFiles();
    b.addFile("GAME", "COM", files["GAME.COM"]);
    b.addFile("TOOL", "COM", files["TOOL.COM"]);
    b.addFile("README", "TXT", files["README.TXT"]);
    b.addFile("NOTES", "", files["NOTES"]);
    b.setEntry(4, 0x50, 8, 400, "SUB", "");
    std::uint8_t* inner = b.image().sector(400);
    // Only the low byte of the sector number is kept, and the entry below has a fixed 0 as its
    // high byte. This names the right sector only while TOOL.COM starts below sector 256, so large
    // files must not be added before it.
    const auto toolSector = static_cast<std::uint8_t>(b.fileSectors(1)[0]);
    // The 16 bytes are the flag, the sector count (1, low byte first), the start sector (low byte
    // first), and then eight name and three extension characters padded with blanks.
    const std::uint8_t entry[16] = {0x42, 1, 0, toolSector, 0, 'I', 'N', 'N', 'E', 'R', ' ', ' ', ' ', 'D', 'A', 'T'};
    std::copy(entry, entry + 16, inner);
    return b;
}

// The image file ends before this sector: it cannot be read.
constexpr unsigned firstLostSector = 704;

// The file's chain runs on from its last sector to firstLostSector.
void linkBeyondTheImage(AdosBuilder& b, int slot) {
    // The link at the end of a 128-byte sector holds the file number in the upper six bits of byte
    // 125, the top two bits of the next sector in the rest, and its low byte in byte 126. Sector
    // 704 is 0x2C0, so for slot 2 the bytes become 0x0A and 0xC0.
    std::uint8_t* last = b.image().sector(b.fileSectors(slot).back());
    last[125] = static_cast<std::uint8_t>((slot << 2) | (firstLostSector >> 8));
    last[126] = static_cast<std::uint8_t>(firstLostSector & 0xFF);
}

constexpr int gameSlot = 0;
constexpr int readmeSlot = 2;
// SUB's place in the listing counted from 0, which is also the number of times Down must be
// pressed to reach it from the first entry.
constexpr int subRow = 4;

// Strips blanks at both ends only. A row of nothing but blanks must return early, because substr
// would throw when given npos as its start.
std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

class FileOpsTest : public KvAppTestBase {
protected:
    void SetUp() override {
        KvAppTestBase::SetUp();
        // Only the directory window opens with a disk, so that it has the keys.
        shippedSettings(1);
        setViewer("");
        // A converter that turns small letters into capitals, so that converted text
        // is told from the Atari file's own.
        fs::create_directory(dir / "CONVERT");
        kvtest::writeFile(dir / "CONVERT" / "upper", "#!/bin/sh\nexec tr a-z A-Z < \"$1\" > \"$2\"\n");
        // The converter is run as a program, so it needs its execute bit. A fatal failure here
        // keeps the test body from running against a converter that cannot start.
        ASSERT_EQ(chmod((dir / "CONVERT" / "upper").c_str(), 0755), 0);
        // Each line is a program name, a tab and the description. This one entry comes after the
        // choice of no conversion, which is why the tests pick it with Down and Enter, and leave
        // the file unconverted with Enter alone.
        kvtest::writeFile(dir / "CONVERT" / "CONVERT.DES", "upper\tCapital letters\n");
    }

    void setViewer(const std::string& value) { kvtest::setIniEntry(ini, "Viewer", value); }
    // Writes the image into the test's directory, starts the application on it and points the
    // output option at the out directory. The option is set last because paramsData belongs to the
    // running application. Tests that loop over cases call this once per case and reset app at the
    // end of each.
    void startOn(const DiskImage& img) {
        imagePath = (dir / "TEST.ATR").string();
        kvtest::writeBytes(imagePath, img.atr());
        startApp(imagePath);
        ASSERT_NE(app->DirWin, nullptr);
        std::snprintf(app->paramsData->outputDir, sizeof app->paramsData->outputDir, "%s", out.path().c_str());
    }
    // The message box shown now (40 by 9, centred): its kind and its text with the
    // lines joined by spaces, as "Kind: text"; empty when none shows.
    std::string shownBox() const {
        // The box's corner is worked out rather than searched for: it is the corner of a centred
        // 40 by 9 box, turned from desktop into screen coordinates. A message box of another size
        // would be read at the wrong place.
        const TPoint at = TProgram::deskTop->makeGlobal(centredOnDesktop(40, 9).a);
        const std::string top = screen->text(at.x, at.y, 40);
        std::string kind;
        // The kind is looked for in the top frame row with a blank on either side, as a title
        // stands in the frame. Without one of these four titles the result is empty, and tests
        // rely on that to show that no summary appeared.
        for (const char* k : {"Information", "Warning", "Error", "Confirm"}) {
            if (top.find(std::string(" ") + k + " ") != std::string::npos) kind = k;
        }
        if (kind.empty()) return "";
        std::string text;
        // The text is taken from four rows below the frame, 35 columns wide, leaving out the
        // border and the button. Joining the trimmed rows with one blank makes the result
        // independent of where the box wraps its lines.
        for (int y = at.y + 2; y < at.y + 6; ++y) {
            std::string line = trimmed(screen->text(at.x + 3, y, 35));
            if (!line.empty()) text += (text.empty() ? "" : " ") + line;
        }
        return kind + ": " + text;
    }
    // Extract: the path box (typed replaces the proposal unless null), the chooser
    // keys, then the summary box, read into summary and closed.
    void extract(const char* typed, const std::vector<ushort>& chooserKeys, std::string& summary) {
        // The whole dialogue is queued first and played by runScript. The summary is read by a
        // call queued between the chooser's keys and the last Enter, since the box exists only in
        // that moment. The captured reference stays valid because runScript returns before extract
        // does.
        screen->pushEvent(TEvent::command(cmImpoFile));
        if (typed != nullptr) screen->pushText(typed);
        screen->pushKey(kbEnter);
        keys(chooserKeys);
        screen->pushCall([&] { summary = shownBox(); });
        screen->pushKey(kbEnter);
        runScript();
    }
    // Finds the open viewer windows by their type among the desktop's views. The pointers are
    // borrowed from the desktop, so they must not be used after app.reset().
    std::vector<TFileWindow*> viewers() const {
        std::vector<TFileWindow*> found;
        for (TView* v : TProgram::deskTop->subviews()) {
            if (auto* w = dynamic_cast<TFileWindow*>(v)) found.push_back(w);
        }
        return found;
    }
    // The first rows of the viewer window at (1, 1), trimmed.
    std::vector<std::string> viewerRows(int n) const {
        std::vector<std::string> rows;
        for (int y = 3; y < 3 + n; ++y) rows.push_back(trimmed(screen->text(2, y, 40)));
        return rows;
    }
    std::string bytesOf(const std::string& path) const { return kvtest::readFile(path); }
    // Cuts the file just before firstLostSector: 16 header bytes and 703 sectors of 128 bytes make
    // 90000 bytes. It must come after startOn, which sets imagePath and writes the full image.
    void cutImage() const { ASSERT_EQ(truncate(imagePath.c_str(), 16 + (firstLostSector - 1) * 128), 0); }

    kvtest::TempDir out{"korvan-out"};
    kvtest::TempDir tmpScratch{"korvan-tmp"};
    // Members are initialised in the order of their declaration, so tmpScratch has to stand above
    // this line, which uses its path. The variable is in place before SetUp and thus before the
    // application starts.
    EnvVar tmpdirVar{"TMPDIR", tmpScratch.path()};
    EnvVar tmpVar{"TMP", nullptr};
    std::string imagePath;
};

// The expected texts are compared letter for letter with what shownBox reads, spelling included.
// The singular forms belong to extracting the focused entry, the plural ones to extracting marked
// entries.
const std::string imported = "Information: File has been imported.";
const std::string allImported = "Information: File(s) have been imported.";
const std::string notImported = "Warning: File has NOT been succesfully imported. It can be corrupted.";
const std::string someNotImported = "Warning: Some files have NOT been succesfully imported. They can be corrupted.";
// The same when the failure left no file behind.
const std::string notImportedNothingLeft = "Warning: File has NOT been succesfully imported.";
const std::string someNotImportedNothingLeft = "Warning: Some files have NOT been succesfully imported.";

}  // namespace

// --- Extract ------------------------------------------------------------------------

TEST_F(FileOpsTest, ExtractTakesTheMarkedEntriesOrElseTheFocusedOne) {
    struct Case {
        const char* name;
        std::vector<ushort> before;  // keys in the directory window
        std::vector<std::string> written;
        const std::string& summary;
    };
    // The keys assume that Space marks an entry without moving the focus. In the second case Space
    // marks row 0, two Downs and Space mark row 2, and Up leaves the focus on the unmarked
    // TOOL.COM, which must not be written.
    const Case cases[] = {
        {"nothing marked: the focused entry alone", {kbDown}, {"TOOL.COM"}, imported},
        {"two marked: exactly those, whatever is focused",
         {kbSpace, kbDown, kbDown, kbSpace, kbUp},
         {"GAME.COM", "README.TXT"},
         allImported},
        {"a focused directory: a PC directory of its name with its files", std::vector<ushort>(subRow, kbDown),
         {"SUB"}, imported},
        {"a marked directory beside the marked file",
         {kbDown, kbDown, kbDown, kbSpace, kbDown, kbSpace},
         {"NOTES", "SUB"},
         allImported},
        {"every entry marked: each file once",
         {kbGrayStar},
         {"GAME.COM", "NOTES", "README.TXT", "SUB", "TOOL.COM"},
         allImported},
    };
    std::map<std::string, Bytes> files = adosFiles();
    // INNER.DAT shares TOOL.COM's sector, so its contents are the same 50 bytes. Storing them
    // under SUB lets the loop look up each expected name in one map.
    files["SUB"] = files["TOOL.COM"];
    for (const Case& c : cases) {
        startOn(adosBuilder().image());
        keys(c.before);
        std::string summary;
        extract(nullptr, {kbEnter}, summary);
        EXPECT_EQ(summary, c.summary) << c.name;
        // The expected names are listed in sorted order, not in the order of the disk's directory.
        // Comparing the full list also catches files that should not have been written.
        EXPECT_EQ(kvtest::namesIn(out.path()), c.written) << c.name;
        for (const std::string& f : c.written) {
            const Bytes& want = files.at(f);
            if (f == "SUB") {
                EXPECT_EQ(kvtest::namesIn(out.file(f)), std::vector<std::string>{"INNER.DAT"}) << c.name;
                EXPECT_EQ(bytesOf(out.file("SUB/INNER.DAT")), std::string(want.begin(), want.end())) << c.name;
                continue;
            }
            EXPECT_EQ(bytesOf(out.file(f)), std::string(want.begin(), want.end())) << c.name << ": " << f;
        }
        EXPECT_EQ(app->AnyMarked() != 0, c.summary == allImported) << c.name << ": the marks stay";
        app.reset();
        // The output directory is emptied between cases; otherwise files from an earlier case
        // would show up in the next one's list.
        fs::remove_all(out.path());
        fs::create_directory(out.path());
    }
}

// A SpartaDOS subdirectory comes out with its subdirectories; one whose map is
// a directory it lies in is told of and not entered again.
TEST_F(FileOpsTest, ASubdirectoryComesOutWithItsSubdirectoriesAndNoLoop) {
    SpartaBuilder b(128, 720);
    b.addFile(SpartaBuilder::mainDir, "FIRST", "COM", patternBytes(30, 1));
    const int games = b.addDir(SpartaBuilder::mainDir, "GAMES");
    b.addFile(games, "PACMAN", "XEX", patternBytes(700, 2));
    const int deep = b.addDir(games, "DEEP");
    b.addFile(deep, "X", "DAT", patternBytes(5, 3));
    b.addDir(games, "LOOP");
    DiskImage img = b.build();
    // LOOP's entry is made to name GAMES's own first map.
    bool found = false;
    for (unsigned n = 1; n <= 720 && !found; ++n) {
        std::uint8_t* sec = img.sector(n);
        // In a directory entry the name starts at byte 6 and the first map sector is in bytes 1
        // and 2, low byte first. With the name found at i, those are i - 5 and i - 4. Starting at
        // 6 and stopping at i + 8 <= 128 keeps all accesses inside the sector.
        for (unsigned i = 6; i + 8 <= 128 && !found; ++i) {
            if (std::equal(sec + i, sec + i + 8, "LOOP    ")) {
                sec[i - 5] = static_cast<std::uint8_t>(b.dirMap(games) & 0xFF);
                sec[i - 4] = static_cast<std::uint8_t>(b.dirMap(games) >> 8);
                found = true;
            }
        }
    }
    ASSERT_TRUE(found);
    startOn(img);
    keys({kbDown});
    // The message collector has to exist before the script runs, so that the program's messages
    // are recorded in it.
    ScriptedMessages msgs;
    std::string summary;
    extract(nullptr, {kbEnter}, summary);
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{"Directory LOOP was not extracted: it lies inside itself."});
    EXPECT_EQ(summary, notImportedNothingLeft);
    EXPECT_EQ(kvtest::namesIn(out.path()), std::vector<std::string>{"GAMES"});
    EXPECT_EQ(kvtest::namesIn(out.file("GAMES")), (std::vector<std::string>{"DEEP", "PACMAN.XEX"}));
    EXPECT_EQ(kvtest::readBytes(out.file("GAMES/PACMAN.XEX")), patternBytes(700, 2));
    EXPECT_EQ(kvtest::readBytes(out.file("GAMES/DEEP/X.DAT")), patternBytes(5, 3));
    EXPECT_EQ(app->DirWin->title, "MAIN") << "the directory shown is listed again";
    // The two entries are FIRST.COM and GAMES, so the listing is the main directory's again after
    // the extraction has walked through GAMES and DEEP.
    EXPECT_EQ(app->AtariDisk->GetDir()->getCount(), 2);
}

TEST_F(FileOpsTest, ThePathBoxProposesTheOutputOptionWithOneSlash) {
    for (const std::string& option : {out.path(), out.path() + "/"}) {
        startOn(adosBuilder().image());
        std::snprintf(app->paramsData->outputDir, sizeof app->paramsData->outputDir, "%s", option.c_str());
        std::string shown;
        screen->pushEvent(TEvent::command(cmImpoFile));
        screen->pushCall([&] {
            shown = screen->contains("Extract from disk") && screen->contains("Enter output path") ? "box" : "";
            // The blank after the slash is part of the search: a proposal ending in two slashes
            // would not match. This is what shows that an option already ending in a slash does
            // not get another.
            if (screen->contains(out.path() + "/ ")) shown += " with " + out.path() + "/";
        });
        keys({kbEsc});
        runScript();
        EXPECT_EQ(shown, "box with " + out.path() + "/") << option;
        app.reset();
    }
}

// The directory part of what is typed is kept: up to its last '/'.
TEST_F(FileOpsTest, TheOutputPathLosesWhatFollowsItsLastSlash) {
    fs::create_directory(fs::path(out.path()) / "sub");
    struct Case {
        const char* name;
        std::string typed;
        std::string written;  // where TOOL.COM lands
    };
    const Case cases[] = {
        {"a directory with its slash", out.path() + "/sub/", out.path() + "/sub/TOOL.COM"},
        {"without the trailing slash the last component is dropped", out.path() + "/sub", out.path() + "/TOOL.COM"},
        {"a file name typed after the directory is dropped", out.path() + "/sub/NAME.TXT",
         out.path() + "/sub/TOOL.COM"},
        {"a name alone: the current directory (the image's)", "NAME.TXT", dir.string() + "/TOOL.COM"},
    };
    for (const Case& c : cases) {
        startOn(adosBuilder().image());
        keys({kbDown});
        std::string summary;
        extract(c.typed.c_str(), {kbEnter}, summary);
        EXPECT_EQ(summary, imported) << c.name;
        EXPECT_TRUE(kvtest::fileExists(c.written)) << c.name;
        app.reset();
        // Each case removes its own file, so the checks after the loop can show that nothing else
        // was left in the output directory or in sub.
        std::remove(c.written.c_str());
    }
    EXPECT_EQ(kvtest::namesIn(out.path()), std::vector<std::string>{"sub"});
    EXPECT_TRUE(kvtest::namesIn((fs::path(out.path()) / "sub").string()).empty());
}

TEST_F(FileOpsTest, CancellingEitherDialogExtractsNothing) {
    struct Case {
        const char* name;
        std::vector<ushort> script;  // after the command
        bool chooserSeen;
    };
    const Case cases[] = {
        {"Esc in the path box: no chooser either", {kbEsc}, false},
        {"Esc in the chooser", {kbEnter, kbEsc}, true},
        {"Cancel in the chooser", {kbEnter, kbAltC}, true},
    };
    for (const Case& c : cases) {
        startOn(adosBuilder().image());
        bool chooser = false;
        screen->pushEvent(TEvent::command(cmImpoFile));
        for (std::size_t i = 0; i < c.script.size(); ++i) {
            screen->pushKey(c.script[i]);
            // The screen is looked at after each key and the result is accumulated, because the
            // chooser may be gone again by the end. With Enter and Esc it is seen after Enter, and
            // the look after Esc must not undo that.
            screen->pushCall([&] { chooser = chooser || screen->contains("Convert method"); });
        }
        std::string after;
        screen->pushCall([&] { after = shownBox(); });
        runScript();
        EXPECT_EQ(chooser, c.chooserSeen) << c.name;
        EXPECT_EQ(after, "") << c.name << ": no summary";
        EXPECT_TRUE(kvtest::namesIn(out.path()).empty()) << c.name;
        app.reset();
    }
}

TEST_F(FileOpsTest, ExtractThroughTheChosenConverter) {
    startOn(adosBuilder().image());
    keys({kbDown, kbDown});
    std::string summary;
    extract(nullptr, {kbDown, kbEnter}, summary);
    EXPECT_EQ(summary, imported);
    EXPECT_EQ(bytesOf(out.file("README.TXT")), "FIRST LINE\nSECOND LINE\n");
    EXPECT_TRUE(kvtest::temporariesIn(tmpScratch.path()).empty());
}

// An Atari name never reaches outside the chosen directory.
TEST_F(FileOpsTest, HostileNamesAreWrittenInsideTheChosenDirectory) {
    // Slashes in a name become underscores, and a name of two dots gets an underscore in front, so
    // none of the three can act as a path. The expected list is in byte order, which puts A before
    // the underscore.
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("..", "", patternBytes(10));
    b.addFile("/ETC", "", patternBytes(10));
    b.addFile("A/B", "C/D", patternBytes(10));
    startOn(b.image());
    keys({kbGrayStar});
    std::string summary;
    extract(nullptr, {kbEnter}, summary);
    EXPECT_EQ(summary, allImported);
    EXPECT_EQ(kvtest::namesIn(out.path()), (std::vector<std::string>{"A_B.C_D", "_..", "_ETC"}));
}

// "It can be corrupted." only where a failed file has left something behind.
TEST_F(FileOpsTest, FailuresEndInTheirSummary) {
    struct Case {
        const char* name;
        std::function<void(AdosBuilder&)> damage;
        std::vector<ushort> before;
        bool outputGone;  // the output directory is removed before the extraction
        std::vector<std::string> messages;
        std::string summary;
        std::vector<std::string> written;
    };
    // In the first case GAME.COM's 200 bytes fill two sectors of 125 data bytes, while the entry
    // claims three; the bytes read are kept, so the summary warns of corruption. In the cases with
    // a lost sector the partial file is removed and that sentence is left out.
    const Case cases[] = {
        {"the entry claims a sector more than its chain holds: kept as read",
         [](AdosBuilder& b) { b.setEntry(gameSlot, 0x42, 3, b.fileSectors(gameSlot)[0], "GAME", "COM"); },
         {},
         false,
         {},
         notImported,
         {"GAME.COM"}},
        {"one of two marked files cannot be read: the other is extracted",
         [](AdosBuilder& b) { linkBeyondTheImage(b, readmeSlot); },
         {kbSpace, kbDown, kbDown, kbSpace},
         false,
         {"Error reading imported file."},
         someNotImportedNothingLeft,
         {"GAME.COM"}},
        {"the output directory is gone: each file says so",
         nullptr,
         {kbSpace, kbDown, kbSpace},
         true,
         {"Error opening temporary file !", "Error opening temporary file !"},
         someNotImportedNothingLeft,
         {}},
        {"the one file cannot be read: its part is gone, so it cannot be corrupted",
         [](AdosBuilder& b) { linkBeyondTheImage(b, gameSlot); },
         {},
         false,
         {"Error reading imported file."},
         notImportedNothingLeft,
         {}},
    };
    for (const Case& c : cases) {
        AdosBuilder b = adosBuilder();
        // The case without damage passes nullptr, which makes an empty std::function; calling it
        // would throw.
        if (c.damage) c.damage(b);
        startOn(b.image());
        // The image is cut in every case, but it matters only where a chain was linked to a lost
        // sector, since the files themselves lie before the cut.
        cutImage();
        if (c.outputGone) fs::remove_all(out.path());
        keys(c.before);
        ScriptedMessages msgs;
        std::string summary;
        extract(nullptr, {kbEnter}, summary);
        EXPECT_EQ(msgs.texts(), c.messages) << c.name;
        EXPECT_EQ(summary, c.summary) << c.name;
        if (!c.outputGone) {
            EXPECT_EQ(kvtest::namesIn(out.path()), c.written) << c.name;
        }
        EXPECT_TRUE(kvtest::temporariesIn(tmpScratch.path()).empty()) << c.name;
        app.reset();
        fs::remove_all(out.path());
        fs::create_directory(out.path());
    }
}

TEST_F(FileOpsTest, ATitleLineIsNoFileToExtract) {
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("GAME", "COM", patternBytes(200));
    b.setEntry(1, 0x42, 0, 0, "--------", "---");
    startOn(b.image());
    keys({kbDown});
    std::string summary;
    // The helper extract is not used here, because neither the path box nor the chooser appears:
    // the message comes straight after the command, and the helper's first Enter would close it
    // before it was read.
    screen->pushEvent(TEvent::command(cmImpoFile));
    screen->pushCall([&] { summary = shownBox(); });
    screen->pushKey(kbEnter);
    runScript();
    EXPECT_EQ(summary, "Information: A title line holds no file: nothing was extracted.");
    EXPECT_TRUE(kvtest::namesIn(out.path()).empty());
}

TEST_F(FileOpsTest, WithAnEmptyListingTheFileCommandsAskNothing) {
    startOn(AdosBuilder(AdosBuilder::Density::Single).image());
    for (std::uint16_t c : {cmImpoFile, cmViewFile, cmViewFileCust}) {
        TEvent e = TEvent::command(c);
        app->handleEvent(e);  // a dialog would wait for keys that never come
        // A cleared event shows that the command was taken and handled, not merely passed over.
        EXPECT_EQ(e.what, evNothing) << c;
    }
    EXPECT_TRUE(viewers().empty());
    EXPECT_TRUE(kvtest::namesIn(out.path()).empty());
}

// --- View ---------------------------------------------------------------------------

TEST_F(FileOpsTest, ViewUsesTheViewerSettingAndViewStarAlwaysAsks) {
    struct Case {
        const char* name;
        const char* viewer;
        std::uint16_t command;
        std::vector<ushort> chooserKeys;  // empty: no chooser expected
        std::vector<std::string> rows;
    };
    // The third, empty row checks that nothing follows the text in the window.
    const std::vector<std::string> raw = {"first line", "second line", ""};
    const std::vector<std::string> upper = {"FIRST LINE", "SECOND LINE", ""};
    const Case cases[] = {
        {"F3 with a Viewer setting converts without asking", "upper", cmViewFile, {}, upper},
        {"F3 without a Viewer setting asks", "", cmViewFile, {kbEnter}, raw},
        {"Shift-F3 asks even with a Viewer setting", "upper", cmViewFileCust, {kbEnter}, raw},
        {"Shift-F3 through the chosen converter", "", cmViewFileCust, {kbDown, kbEnter}, upper},
    };
    for (const Case& c : cases) {
        setViewer(c.viewer);
        startOn(adosBuilder().image());
        keys({kbDown, kbDown});
        bool chooser = false;
        std::vector<std::string> rows;
        screen->pushEvent(TEvent::command(c.command));
        // This look comes between the command and the chooser's keys, the only moment when the
        // chooser would be on the screen. The expectation follows from whether the case has keys
        // for it.
        screen->pushCall([&] { chooser = screen->contains("Convert method"); });
        keys(c.chooserKeys);
        screen->pushCall([&] { rows = viewerRows(3); });
        runScript();
        EXPECT_EQ(chooser, !c.chooserKeys.empty()) << c.name;
        ASSERT_EQ(viewers().size(), 1u) << c.name;
        EXPECT_EQ(viewers()[0]->title, "README.TXT") << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_TRUE(kvtest::temporariesIn(tmpScratch.path()).empty()) << c.name << ": the temporary file is gone";
        EXPECT_TRUE(kvtest::temporariesIn(dir.string()).empty()) << c.name;
        app.reset();
    }
}

TEST_F(FileOpsTest, ViewOnADirectoryEntersIt) {
    startOn(adosBuilder().image());
    keys(std::vector<ushort>(subRow, kbDown));
    screen->pushEvent(TEvent::command(cmViewFileCust));
    runScript();
    EXPECT_TRUE(viewers().empty());
    ASSERT_EQ(app->AtariDisk->GetDir()->getCount(), 1);
    // Names are held padded with blanks to eight characters, so the expected string needs the
    // three trailing ones.
    EXPECT_STREQ(app->AtariDisk->GetDir()->at(0)->Name, "INNER   ");
    EXPECT_EQ(app->DirWin->title, "MAIN/SUB");
}

TEST_F(FileOpsTest, ViewCancelledInTheChooserOpensNothing) {
    startOn(adosBuilder().image());
    screen->pushEvent(TEvent::command(cmViewFileCust));
    keys({kbEsc});
    runScript();
    EXPECT_TRUE(viewers().empty());
    EXPECT_TRUE(kvtest::temporariesIn(tmpScratch.path()).empty());
}

TEST_F(FileOpsTest, AFailedViewWarnsAndShowsWhatWasWritten) {
    struct Case {
        const char* name;
        const char* viewer;
        bool readmeUnreadable;
        bool shortChain;
        std::vector<std::string> messages;  // Convert's and the viewer's own
        bool window;
    };
    const Case cases[] = {
        {"a chain shorter than its entry: the viewer shows what was read", "", false, true, {}, true},
        {"an unreadable sector: nothing is left to show",
         "",
         true,
         false,
         {"Error reading imported file.", "Invalid drive or directory"},
         false},
        {"a Viewer setting that names no program", "missing", false, false, {"Invalid drive or directory"}, false},
    };
    for (const Case& c : cases) {
        setViewer(c.viewer);
        AdosBuilder b = adosBuilder();
        // The text fills one sector while the entry now claims two. All of it can still be read,
        // so the viewer shows both lines even though the warning appears.
        if (c.shortChain) b.setEntry(readmeSlot, 0x42, 2, b.fileSectors(readmeSlot)[0], "README", "TXT");
        if (c.readmeUnreadable) linkBeyondTheImage(b, readmeSlot);
        startOn(b.image());
        cutImage();
        keys({kbDown, kbDown});
        ScriptedMessages msgs;
        std::string warning;
        std::vector<std::string> rows;
        screen->pushEvent(TEvent::command(cmViewFile));
        // Only an empty setting brings up the chooser. With a Viewer set, this Enter would go to
        // the warning box and close it before the next call reads it.
        if (c.viewer[0] == '\0') screen->pushKey(kbEnter);  // the chooser: no conversion
        screen->pushCall([&] { warning = shownBox(); });
        screen->pushKey(kbEnter);
        screen->pushCall([&] { rows = viewerRows(2); });
        runScript();
        EXPECT_EQ(warning, "Warning: There were some problems with importing. File may be corrupted.") << c.name;
        // The order counts: the reading error comes first, then the viewer's complaint that there
        // is no file to open.
        EXPECT_EQ(msgs.texts(), c.messages) << c.name;
        EXPECT_EQ(viewers().size(), c.window ? 1u : 0u) << c.name;
        if (c.window) {
            EXPECT_EQ(rows, (std::vector<std::string>{"first line", "second line"})) << c.name;
        }
        EXPECT_TRUE(kvtest::temporariesIn(tmpScratch.path()).empty()) << c.name;
        app.reset();
    }
}

TEST_F(FileOpsTest, OutputDirectoryOfKeepsEverythingUpToTheLastSlash) {
    struct Case {
        const char* typed;
        const char* dir;
    };
    // In the second case the last slash is at index 10, so the first 11 characters remain. Without
    // any slash the result is empty, which stands for the current directory when a file name is
    // appended.
    const Case cases[] = {
        {"/home/user/out/", "/home/user/out/"},
        {"/home/user/out", "/home/user/"},
        {"/", "/"},
        {"out", ""},
        {"", ""},
        {"a/b/c.txt", "a/b/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outputDirectoryOf(c.typed), c.dir) << '"' << c.typed << '"';
    }
}
