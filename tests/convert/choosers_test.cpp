// The description files and the two choosers: the converter chooser over CONVERT/
// and the template chooser over TEMPLATE/, below the program's directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/exepath.h"
#include "convert/newimage.h"
#include "tests/disk/messages.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "tests/tv/testapp.h"

namespace {

// --- description files ----------------------------------------------------------------

TEST(DescriptionFile, TheFirstLineThatBeginsWithTheNameGivesItsDescription) {
    // An empty expected text covers both a file that is not listed and one listed without a
    // description; findDescription does not tell them apart.
    struct Case {
        const char* name;
        std::string contents;
        const char* file;
        const char* expected;
    } cases[] = {
        {"the name, a tab and the text", "tessaro\tCP437 text\n", "tessaro", "CP437 text"},
        {"several tabs before the text", "tessaro\t\t\tCP437 text\n", "tessaro", "CP437 text"},
        {"text after a further tab is ignored", "tessaro\tCP437 text\tv1.0\n", "tessaro", "CP437 text"},
        {"only the name's length is compared", "DOS25.ATRX\tDOS 2.5\n", "DOS25.ATR", "DOS 2.5"},
        {"letter case counts", "dos25.atr\tDOS 2.5\n", "DOS25.ATR", ""},
        {"the first matching line wins", "A.ATR\tfirst\nA.ATR\tsecond\n", "A.ATR", "first"},
        {"other lines are passed over", "mildrun\tEOL\nvendrel\tPolish\n", "vendrel", "Polish"},
        {"no line for the file", "mildrun\tEOL\n", "tessaro", ""},
        {"a line shorter than the name", "tess\tshort\n", "tessaro", ""},
        {"the name alone", "tessaro\n", "tessaro", ""},
        {"the name and tabs without text", "tessaro\t\t\n", "tessaro", ""},
        {"a space is no tab", "tessaro CP437 text\n", "tessaro", ""},
        {"CR LF ends a line", "tessaro\tCP437 text\r\nmildrun\tEOL\r\n", "tessaro", "CP437 text"},
        {"a last line without a line feed", "mildrun\tEOL\ntessaro\tCP437 text", "tessaro", "CP437 text"},
        {"UTF-8 text is kept as it is", "tessaro\tZażółć – ATASCII\n", "tessaro", "Zażółć – ATASCII"},
        {"a long line is one line, whatever its length", std::string(253, 'x') + "tessaro\twrong\ntessaro\tright\n",
         "tessaro", "right"},
        {"an empty file", "", "tessaro", ""},
    };
    kvtest::TempDir dir("korvan-des");
    for (const Case& c : cases) {
        // The same file is written anew for each case, and the handle opened on it is closed
        // before the next round.
        kvtest::writeFile(dir.file("X.DES"), c.contents);
        std::FILE* des = std::fopen(dir.file("X.DES").c_str(), "r");
        ASSERT_NE(des, nullptr);
        EXPECT_EQ(findDescription(des, c.file), c.expected) << c.name;
        // The stream was left somewhere past the match, or at its end, by the first call. A second
        // call with the same result shows that the search goes back to the start by itself.
        EXPECT_EQ(findDescription(des, c.file), c.expected) << c.name << ": searched again from the first line";
        std::fclose(des);
    }
    EXPECT_EQ(findDescription(nullptr, "tessaro"), "") << "no description file";
}

// --- the choosers -------------------------------------------------------------------------

// One file to put into a directory: its name, contents and mode; a name that ends
// in '/' is a directory.
struct Entry {
    std::string name;
    std::string contents;
    mode_t mode;
};

// An ASSERT in here leaves fill but not the test that called it, so a failed set-up is reported
// and the test still runs on.
void fill(const std::string& dir, const std::vector<Entry>& entries) {
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    for (const Entry& e : entries) {
        const std::string path = dir + "/" + e.name;
        // The check for an empty name comes first because back() on an empty string is undefined.
        if (!e.name.empty() && e.name.back() == '/') {
            ASSERT_EQ(mkdir(path.c_str(), e.mode), 0);
        } else {
            kvtest::writeFile(path, e.contents);
            // chmod sets the mode exactly, free of the umask. It matters for CONVERT, where the
            // execute bits decide whether a file is listed.
            ASSERT_EQ(chmod(path.c_str(), e.mode), 0);
        }
    }
}

// A headless application and a program directory of its own.
struct ChooserTest : ::testing::Test {
    // The screen is declared before the application, so it is built first and outlives it.
    // savedExePath is initialised before the constructor body replaces _exePath.
    HeadlessScreen hs{80, 50};
    TTestApp app;
    kvtest::TempDir exeDir{"korvan-exe"};
    std::string savedExePath = _exePath;

    ChooserTest() { _exePath = exeDir.path() + "/"; }
    // _exePath is a global, so the old value is put back even when a test has pointed it at a
    // directory of its own.
    ~ChooserTest() override { _exePath = savedExePath; }

    // Runs d modally with the given keys; returns the command that ended it and the
    // rows of its list as shown when it opened.
    template <class D>
    std::uint16_t run(D* d, std::vector<ushort> keys, std::string& rows) {
        // The window is centred, so its place on the screen does not follow from the bounds it was
        // built with; the box's position is asked for when the capture runs.
        d->options |= ofCentered;
        // The call is queued ahead of the keys, so the rows are taken before any key moves the
        // focus or closes the dialog. It holds rows by reference, which stays valid because
        // execView runs the queue before run returns.
        hs.screen.pushCall([&] {
            TPoint at = d->ImageBox->makeGlobal({0, 0});
            rows = hs.screen.region(at.x, at.y, at.x + d->ImageBox->size.x, at.y + d->ImageBox->size.y);
        });
        for (ushort k : keys) hs.screen.pushKey(k);
        // execView does not free the dialog, so the caller can still ask it for its choice and
        // must destroy it afterwards.
        return TProgram::deskTop->execView(d);
    }
};

// A list row: one column of indent, the description in 37, the name in 13, cut to the
// box's 50 columns.
std::string row(const std::string& desc, const std::string& name) {
    // For "First converter" and "alpha" the text takes 16 columns with the indent, is padded to
    // 38, and the name starts there. The max keeps resize from cutting a longer text: the 39
    // characters of zeta's description fill 40 columns with the indent, and the name follows at
    // once.
    std::string r = " " + desc;
    r.resize(std::max<std::size_t>(r.size(), 38), ' ');
    r += name;
    r.resize(std::max<std::size_t>(r.size(), 51), ' ');
    return r.substr(0, 50);
}

// The rows shown, then blank rows to the box's 18.
std::string listOf(std::vector<std::string> rows) {
    // The result has the shape of a captured region: 18 rows of 50 columns with a line feed
    // between them and none at the end. Blank rows are part of it, so an unexpected extra entry
    // makes the comparison fail.
    std::string s;
    for (std::size_t i = 0; i < 18; ++i) {
        if (i > 0) s += "\n";
        s += i < rows.size() ? rows[i] : std::string(50, ' ');
    }
    return s;
}

TEST_F(ChooserTest, ConverterChooserListsNoConversionThenThePrograms) {
    // There is no line for Mid, so that program must appear with an empty description.
    const std::string des = "alpha\tFirst converter\nzeta\tA description longer than the column is\n";
    // The files are given out of order to show that the list is sorted. Capital letters come
    // before small ones, which puts Mid ahead of alpha. The text file without execute permission,
    // the hidden file, the subdirectory and the description file must all stay out.
    struct Case {
        const char* name;
        bool makeDir;
        std::vector<Entry> files;
        std::vector<std::string> rows;
    } cases[] = {
        {"no converter directory", false, {}, {row("No convertion", "")}},
        {"an empty converter directory", true, {}, {row("No convertion", "")}},
        {"programs in name order, described or not; nothing else",
         true,
         {{"zeta", "", 0755},
          {"alpha", "", 0755},
          {"Mid", "", 0700},
          {"notes.txt", "", 0644},
          {".hidden", "", 0755},
          {"subdir/", "", 0755},
          {"CONVERT.DES", des, 0644}},
         {row("No convertion", ""), row("", "Mid"), row("First converter", "alpha"),
          row("A description longer than the column is", "zeta")}},
        {"no description file: empty descriptions",
         true,
         {{"alpha", "", 0755}},
         {row("No convertion", ""), row("", "alpha")}},
    };
    for (const Case& c : cases) {
        // Each case has its own program directory in place of the fixture's, so files from one
        // case cannot turn up in the next.
        kvtest::TempDir exe("korvan-exe");
        _exePath = exe.path() + "/";
        if (c.makeDir) fill(exe.file("CONVERT"), c.files);
        auto* d = new TConvertWin(TRect(5, 5, 60, 30));
        // Update returns 1 even without a converter directory, since the entry for no conversion
        // is there to choose. The template chooser returns 0 when it has nothing to list.
        EXPECT_EQ(d->Update(), 1) << c.name;
        std::string rows;
        EXPECT_EQ(run(d, {kbEsc}, rows), cmCancel) << c.name;
        EXPECT_EQ(rows, listOf(c.rows)) << c.name;
        TObject::destroy(d);
    }
}

TEST_F(ChooserTest, ConverterChooserGivesTheFocusedEntrysPath) {
    fill(exeDir.file("CONVERT"), {{"alpha", "", 0755}, {"beta", "", 0755}});
    // The list has three entries, and a third Down at the last one stays there, giving beta. After
    // Esc the path still follows the focus, so a caller has to look at the command that ended the
    // dialog before using the path.
    struct Case {
        const char* name;
        std::vector<ushort> keys;
        std::uint16_t result;
        std::string path;
    } cases[] = {
        {"OK on the first entry: no conversion", {kbEnter}, cmOK, ""},
        {"the second entry: the first program", {kbDown, kbEnter}, cmOK, exeDir.file("CONVERT/alpha")},
        {"the last entry", {kbDown, kbDown, kbDown, kbEnter}, cmOK, exeDir.file("CONVERT/beta")},
        {"Esc cancels", {kbDown, kbEsc}, cmCancel, exeDir.file("CONVERT/alpha")},
    };
    for (const Case& c : cases) {
        auto* d = new TConvertWin(TRect(5, 5, 60, 30));
        d->Update();
        std::string rows;
        EXPECT_EQ(run(d, c.keys, rows), c.result) << c.name;
        // The path is compared while the dialog still exists, and it is empty for the entry that
        // means no conversion.
        EXPECT_EQ(std::string(d->GetImage()), c.path) << c.name;
        TObject::destroy(d);
    }
}

TEST_F(ChooserTest, ConverterChooserLayout) {
    auto* d = new TConvertWin(TRect(5, 5, 60, 30));
    d->Update();
    std::string box;
    d->options |= ofCentered;
    // run captures the list alone, so this test queues its own capture of the frame. The window is
    // 55 columns by 25 rows; rows 0 to 2 and 21 to 24 are taken, which leaves out the list between
    // them.
    hs.screen.pushCall([&] {
        TPoint at = d->makeGlobal({0, 0});
        box = hs.screen.region(at.x, at.y, at.x + 55, at.y + 3) + "\n" +
              hs.screen.region(at.x, at.y + 21, at.x + 55, at.y + 25);
    });
    // The key is queued after the capture, so the window is still open when its text is read.
    hs.screen.pushKey(kbEsc);
    TProgram::deskTop->execView(d);
    // The label at (2, 2); OK at columns 16-25 and Cancel at 28-37 of row 22.
    EXPECT_EQ(box,
              "╔═[■]══════════════ Convert method ═══════════════════╗\n"
              "║                                                     ║\n"
              "║  Select method:                                     ║\n"
              "║                                                     ║\n"
              "║                  OK    ▄   Cancel  ▄                ║\n"
              "║                ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀                ║\n"
              "╚═════════════════════════════════════════════════════╝");
    TObject::destroy(d);
}

TEST_F(ChooserTest, TemplateChooserListsTheAtrFilesOfTheTemplateDirectory) {
    // The ending is matched in any letter case, while hidden files and a directory with a fitting
    // name are passed over. a.atr has no line in the description file and is listed without a
    // text.
    fill(exeDir.file("TEMPLATE"), {{"c.Atr", "", 0644},
                                   {"a.atr", "", 0644},
                                   {"B.ATR", "", 0644},
                                   {"notes.txt", "", 0644},
                                   {".x.atr", "", 0644},
                                   {"d.atr/", "", 0755},
                                   {"TEMPLATE.DES", "B.ATR\tBoot disk\nc.Atr\tThird\n", 0644}});
    ScriptedMessages msgs;
    auto* d = new TImageWin(TRect(5, 5, 60, 30));
    EXPECT_EQ(d->Update(), 1);
    std::string rows;
    // There is no extra first entry here as in the converter chooser, so one Down goes from B.ATR
    // to a.atr, the second file.
    EXPECT_EQ(run(d, {kbDown, kbEnter}, rows), cmOK);
    EXPECT_EQ(rows, listOf({row("Boot disk", "B.ATR"), row("", "a.atr"), row("Third", "c.Atr")}));
    EXPECT_EQ(std::string(d->GetImage()), exeDir.file("TEMPLATE/a.atr"));
    // Nothing may be reported when there are templates to show.
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_EQ(d->title, "New image");
    TObject::destroy(d);
}

TEST_F(ChooserTest, NoTemplatesIsToldAndTheChooserIsNotShown) {
    struct Case {
        const char* name;
        bool makeDir;
        std::vector<Entry> files;
    } cases[] = {
        {"no template directory", false, {}},
        {"no .atr file in it", true, {{"notes.txt", "", 0644}, {"TEMPLATE.DES", "notes.txt\tx\n", 0644}}},
    };
    for (const Case& c : cases) {
        kvtest::TempDir exe("korvan-exe");
        _exePath = exe.path() + "/";
        if (c.makeDir) fill(exe.file("TEMPLATE"), c.files);
        // The recorder is made anew for each case, so the count below covers the messages of this
        // case alone.
        ScriptedMessages msgs;
        auto* d = new TImageWin(TRect(5, 5, 60, 30));
        // A result of 0 tells the caller not to run the dialog; the message has already been shown
        // by Update itself.
        EXPECT_EQ(d->Update(), 0) << c.name;
        // This one is an ASSERT because the next lines read shown[0], which does not exist when no
        // message came.
        ASSERT_EQ(msgs.shown.size(), 1u) << c.name;
        EXPECT_EQ(msgs.shown[0].text, "No templates found !") << c.name;
        EXPECT_EQ(msgs.shown[0].options, mfError | mfOKButton) << c.name;
        // The dialog is never run here, but it was still allocated and has to be destroyed.
        TObject::destroy(d);
    }
}

}  // namespace
