// The file dialog walking a temporary directory tree by keys and by mouse.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "testapp.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace {

// root/ demo.atr (10 bytes)  X.Atr  notes.txt  .hidden.atr  sub/ inner.ATR  .git/
struct TempTree {
    // The member initializers below have run by now, so root is known. sub must be made before the
    // file inside it is written.
    TempTree() {
        file("demo.atr", "0123456789");
        file("X.Atr", "x");
        file("notes.txt", "");
        file(".hidden.atr", "");
        mkdir((root + "/sub").c_str(), 0755);
        mkdir((root + "/.git").c_str(), 0755);
        file("sub/inner.ATR", "abc");
        // Mid-June, midday UTC: the same date in every time zone.
        utimbuf t{1623758400, 1623758400};
        // Set after the file is written, since writing would change the time again. The info pane
        // test expects this date as Jun 15, 2021.
        utime((root + "/demo.atr").c_str(), &t);
    }
    void file(const std::string& name, const std::string& text) const { kvtest::writeFile(root + "/" + name, text); }
    // Declared before root, which is initialized from its path.
    kvtest::TempDir scratch{"kvfd"};
    std::string root = scratch.path();
};

// Holds a headless screen, an application and the directory tree, and drives one dialog over them.
// A test opens the dialog, queues keys, clicks and checks on the screen in the order they should
// happen, then calls run(), which plays them. Checks that need the dialog's state in mid-run must
// be queued too; a plain EXPECT before run() would see it before the first key.
struct FileDialogTest : ::testing::Test {
    // The history is shared by the whole process, so entries of an earlier test would spoil the
    // counts.
    FileDialogTest() { clearHistory(); }
    HeadlessScreen hs;
    THeadlessBackend& screen = hs.screen;
    TTestApp app;
    TempTree tree;
    TFileDialog* dlg = nullptr;

    TFileDialog* open(const std::string& wild, std::uint16_t opts = fdOpenButton) {
        dlg = new TFileDialog(wild.c_str(), "Open disk image", "~I~mage file name:", opts, 1);
        // Placed now, so that rows can be found before the dialog runs.
        TProgram::deskTop->insert(dlg);
        return dlg;
    }
    // The list's rows as shown, trailing blanks removed, one entry a line.
    std::string listed() const {
        // The list's own coordinates are turned into screen coordinates; the text is read from
        // column 1 on.
        TPoint at = dlg->fileList->makeGlobal({1, 0});
        std::string out;
        // Stops at the last entry or at the last visible row, whichever comes first, so entries
        // scrolled out of view are missing from the result.
        for (int r = 0; r < dlg->fileList->range && r < dlg->fileList->size.y; ++r) {
            std::string row = screen.text(at.x, at.y + r, dlg->fileList->size.x - 1);
            // In a row of blanks nothing is found, npos + 1 wraps to 0 and the whole row is
            // erased.
            row.erase(row.find_last_not_of(' ') + 1);
            out += row + "\n";
        }
        return out;
    }
    // The screen cell of an entry, allowing for scrolling. It is worked out when called, not when
    // a queued click is played, and the entry must be in view.
    TPoint rowOf(int item) const { return dlg->fileList->makeGlobal({2, item - dlg->fileList->topItem}); }
    // Queues the comparison as a step between the keys. expected is copied because it is used
    // later, in run(); when is a bare pointer and must live that long, as a string literal does.
    void expectListed(const std::string& expected, const char* when) {
        screen.pushCall([this, expected, when] { EXPECT_EQ(listed(), expected) << when; });
    }
    void expectInput(const std::string& expected, const char* when) {
        screen.pushCall([this, expected, when] { EXPECT_EQ(dlg->fileName->data, expected) << when; });
    }
    // Plays the queue until the dialog ends and returns the command that ended it.
    std::uint16_t run() { return TProgram::deskTop->execView(dlg); }
    std::string chosen() const {
        std::string s;
        dlg->getFileName(s);
        return s;
    }
    // Runs before the members go, so the dialog is destroyed while the application and the screen
    // still exist.
    ~FileDialogTest() { TObject::destroy(dlg); }
};

}  // namespace

TEST_F(FileDialogTest, WalksTheTreeByKeysAndChoosesAFile) {
    open(tree.root + "/*.ATR");
    // The parent comes first, then directories, then files. demo.atr stands before X.Atr, so case
    // does not count in the order either.
    expectListed("../\nsub/\ndemo.atr\nX.Atr\n", "wildcards match without regard to case; no hidden entries");
    expectInput("*.ATR", "the input line starts with the wildcard");
    screen.pushKey(kbTab);   // to the list
    screen.pushKey(kbDown);  // sub/
    expectInput("sub/*.ATR", "a focused directory shows with the wildcard");
    screen.pushKey(kbEnter);
    expectListed("../\ninner.ATR\n", "Enter on a directory enters it");
    expectInput("*.ATR", "after entering, the input line shows the wildcard");
    screen.pushCall([this] { EXPECT_EQ(dlg->directory, tree.root + "/sub/"); });
    // After entering sub the focus is on the first entry, "..", so Enter needs no other key before
    // it.
    screen.pushKey(kbEnter);  // on ".."
    expectListed("../\nsub/\ndemo.atr\nX.Atr\n", "Enter on .. goes back up");
    screen.pushKey(kbShiftTab);  // back to the input line
    // The newline acts as Enter. The typed text replaces what the input line held.
    screen.pushText("*.txt\n");
    expectListed("../\nsub/\nnotes.txt\n", "a typed wildcard and Enter lists again");
    // sub holds just inner.ATR, which *.txt does not match, so the parent alone is left.
    screen.pushText("sub\n");
    expectListed("../\n", "a typed directory and Enter enters it");
    expectInput("*.txt", "the wildcard is kept");
    // Relative to the directory now shown, sub, so it leads back to the root of the tree.
    screen.pushText("../*.atr\n");
    expectListed("../\nsub/\ndemo.atr\nX.Atr\n", "a relative path with a wildcard");
    screen.pushText("demo.atr\n");
    // Here the steps queued so far are played; the checks after it see the finished dialog.
    EXPECT_EQ(run(), cmFileOpen);
    EXPECT_EQ(chosen(), tree.root + "/demo.atr");
    char small[8];
    dlg->getFileName(small, sizeof small);
    EXPECT_EQ(std::string(small), chosen().substr(0, 7)) << "a short buffer gets a cut, terminated name";
    // Several directories and wildcards were typed on the way, yet one entry is expected. The
    // ASSERT keeps the next line from reading an entry that is not there.
    ASSERT_EQ(historyCount(1), 1);
    EXPECT_EQ(historyStr(1, 0), tree.root + "/demo.atr") << "only the chosen full name is recorded";
}

TEST_F(FileDialogTest, FocusingAFileFillsTheInputLineAndTheInfoPane) {
    // With fdOKButton a chosen file ends the dialog with cmOK, where the other tests get
    // cmFileOpen.
    open(tree.root + "/*.atr", fdOKButton);
    std::string pane;
    screen.pushKey(kbTab);
    screen.pushKey(kbCtrlPgDn);  // X.Atr
    screen.pushKey(kbUp);        // demo.atr
    expectInput("demo.atr", "the focused file's name");
    // Reads the two rows of the info pane, 16 and 17 of the dialog, while the dialog is still
    // running and demo.atr has the focus.
    screen.pushCall([&] {
        TPoint at = dlg->makeGlobal({2, 16});
        pane = screen.text(at.x, at.y, 48) + "\n" + screen.text(at.x, at.y + 1, 48);
    });
    screen.pushKey(kbEnter);
    EXPECT_EQ(run(), cmOK);
    EXPECT_EQ(chosen(), tree.root + "/demo.atr");
    EXPECT_NE(pane.find(tree.root + "/demo.atr"), std::string::npos) << pane;
    EXPECT_NE(pane.find("demo.atr"), std::string::npos) << pane;
    // The size of the ten bytes written by TempTree, then the date it set.
    EXPECT_NE(pane.find("10  Jun 15, 2021"), std::string::npos) << pane;
}

TEST_F(FileDialogTest, DoubleClicksEnterDirectoriesAndChooseFiles) {
    open(tree.root + "/*.atr");
    // Both clicks go to the same cell, worked out before the dialog runs. Row 1 shows sub/ at the
    // first click and, after the directory is entered, inner.ATR at the second.
    screen.pushClick(rowOf(1), true);  // sub/
    expectListed("../\ninner.ATR\n", "double click on a directory enters it");
    screen.pushClick(rowOf(1), true);  // inner.ATR
    EXPECT_EQ(run(), cmFileOpen);
    EXPECT_EQ(chosen(), tree.root + "/sub/inner.ATR");
}

TEST_F(FileDialogTest, RefusesMissingDirectoriesAndEmptyNames) {
    open(tree.root + "/*.atr");
    struct Row {
        const char* typed;
        const char* why;
    };
    const Row rows[] = {
        {"", "an empty name"},
        {"nodir/x.atr", "a file in a missing directory"},
        {"nodir/*.atr", "a wildcard in a missing directory"},
        {"nodir/", "a missing directory"},
    };
    // Each round ends where it began, with the message closed and the directory unchanged, so the
    // rows do not depend on each other.
    for (const Row& r : rows) {
        screen.pushKey(kbDel);  // the whole text is selected
        screen.pushText(r.typed);
        screen.pushKey(kbEnter);
        // The Enter before this opens a message box, so this check and the Enter after it are
        // played while the box is up.
        screen.pushCall([this, r] {
            EXPECT_TRUE(screen.contains("Error")) << r.why;
            EXPECT_EQ(dlg->directory, tree.root + "/") << r.why;
        });
        screen.pushKey(kbEnter);  // closes the message
        screen.pushCall([this, r] {
            EXPECT_FALSE(screen.contains("Error")) << r.why;
        });
    }
    screen.pushKey(kbEsc);
    EXPECT_EQ(run(), cmCancel);
}

namespace {

// The text of the message box on a screen: what lies between the side frames of its
// rows, the rows joined by single spaces.
std::string messageText(const std::string& screen) {
    const std::string side = "\u2551";  // the box's double frame
    std::string out;
    std::size_t at = 0;
    while (at < screen.size()) {
        std::size_t end = screen.find('\n', at);
        // The last row may lack a newline.
        if (end == std::string::npos) end = screen.size();
        std::string row = screen.substr(at, end - at);
        std::size_t l = row.find(side);
        std::size_t r = row.rfind(side);
        // Both sides must be there: a row with one of them gives l == r, and a row with none gives
        // npos.
        if (l != std::string::npos && r > l) {
            // The side takes three bytes in UTF-8, so its size is skipped, not one char. "║
            // Cannot read  ║" gives "Cannot read".
            std::string inner = row.substr(l + side.size(), r - l - side.size());
            std::size_t b = inner.find_first_not_of(' ');
            if (b != std::string::npos) {
                out += (out.empty() ? "" : " ") + inner.substr(b, inner.find_last_not_of(' ') - b + 1);
            }
        }
        at = end + 1;
    }
    return out;
}

}  // namespace

// A directory taken away while it is listed: listing it again says why it shows
// nothing but "..".
TEST_F(FileDialogTest, ADirectoryThatCannotBeReadAnyMoreIsToldOf) {
    open(tree.root + "/sub/");
    expectListed("../\ninner.ATR\n", "the directory as it was");
    std::string told;
    screen.pushCall([&] {
        // The file goes first, because rmdir removes none but empty directories.
        std::remove((tree.root + "/sub/inner.ATR").c_str());
        rmdir((tree.root + "/sub").c_str());
        dlg->readDirectory();  // runs the message box, which takes the next two steps
    });
    // Played by the message box while readDirectory() above has not yet returned; told is filled
    // in time for the check after run().
    screen.pushCall([&] { told = screen.dump(); });
    screen.pushKey(kbEnter);
    screen.pushKey(kbNoKey);
    expectListed("../\n", "the parent can still be reached");
    screen.pushKey(kbEsc);
    EXPECT_EQ(run(), cmCancel);
    EXPECT_NE(messageText(told).find("Cannot read the directory " + tree.root + "/sub: No such file or directory"),
              std::string::npos)
        << told;
}

namespace {

// Gives up the rights of root, who reads every directory whatever its mode: the
// statement then runs as the user nobody. False when that cannot be done.
bool withoutRootsRights() {
    if (geteuid() != 0) {
        return true;
    }
    const passwd* p = getpwnam("nobody");
    // The group must change first: once the user is nobody, the process has no right to change its
    // group. A system without that user gives false.
    return p != nullptr && setgid(p->pw_gid) == 0 && setuid(p->pw_uid) == 0;
}

// Ends the child process of a death test: 0 when every check held, else 1 with the
// failures on standard error.
[[noreturn]] void endChild(const std::vector<std::string>& failures) {
    for (const std::string& f : failures) std::fprintf(stderr, "%s\n", f.c_str());
    std::fflush(stderr);
    std::_Exit(failures.empty() ? 0 : 1);
}

}  // namespace

// A directory of mode 0 (its names cannot be read), met at the start and by walking.
TEST_F(FileDialogTest, AnUnreadableDirectoryIsToldOfNotShownAsEmpty) {
    const std::string locked = tree.root + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0), 0);
    ASSERT_EQ(chmod(tree.root.c_str(), 0755), 0);  // nobody may look into the tree
    const std::string message = "Cannot read the directory " + locked + ": Permission denied";
    // The statement runs in a child process, so the rights given up and the dialog opened there do
    // not affect the parent. The second EXPECT_EXIT therefore starts again from a fresh fixture
    // with no dialog. The empty pattern accepts any error text; the exit status decides.
    EXPECT_EXIT(
        {
            std::vector<std::string> failures;
            if (!withoutRootsRights()) endChild({"cannot give up root's rights"});
            open(locked + "/");
            std::string shown;
            screen.pushCall([&] { shown = screen.dump(); });  // the message comes first
            screen.pushKey(kbEnter);
            screen.pushKey(kbNoKey);
            screen.pushCall([&] {
                // The dialog was started in the locked directory, where just the way up can be
                // shown.
                if (listed() != "../\n") failures.push_back("at the start it lists: " + listed());
            });
            screen.pushKey(kbEsc);
            run();
            if (messageText(shown).find(message) == std::string::npos) failures.push_back("at the start:\n" + shown);
            endChild(failures);
        },
        ::testing::ExitedWithCode(0), "");
    // Walking in must fail differently from starting there: after the message the dialog stays in
    // the old directory with its full list, in which locked/ itself appears.
    EXPECT_EXIT(
        {
            std::vector<std::string> failures;
            if (!withoutRootsRights()) endChild({"cannot give up root's rights"});
            open(tree.root + "/*.atr");
            std::string shown;
            screen.pushKey(kbDel);
            screen.pushText("locked/\n");
            screen.pushCall([&] { shown = screen.dump(); });
            screen.pushKey(kbEnter);
            screen.pushKey(kbNoKey);
            screen.pushCall([&] {
                if (dlg->directory != tree.root + "/") failures.push_back("walked into " + dlg->directory);
                if (listed() != "../\nlocked/\nsub/\ndemo.atr\nX.Atr\n") failures.push_back("lists: " + listed());
            });
            screen.pushKey(kbEsc);
            run();
            if (messageText(shown).find(message) == std::string::npos) failures.push_back("walking in:\n" + shown);
            endChild(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FileDialogTest, StartsFromTheWildcardsDirectoryOrAFileName) {
    struct Row {
        std::string wild;
        std::string directory;
        std::string input;
    };
    const Row rows[] = {
        {tree.root + "/sub/", tree.root + "/sub/", "*"},
        {tree.root + "/sub/../demo.atr", tree.root + "/", "demo.atr"},
        {tree.root + "/missing/*.atr", currentDirectory(), "*.atr"},
        {"", currentDirectory(), "*"},
    };
    // fdNoLoadDir spares the listing, as only the split into directory and input text is checked.
    // A path ending in a slash gets the wildcard "*", ".." is resolved, and a missing directory
    // gives way to the current one while its wildcard stays.
    for (const Row& r : rows) {
        TFileDialog d(r.wild.c_str(), "T", "Name:", fdOpenButton | fdNoLoadDir, 1);
        EXPECT_EQ(d.directory, r.directory) << r.wild;
        EXPECT_EQ(d.fileName->data, r.input) << r.wild;
    }
}

TEST(FileList, ReadsAMissingDirectoryAsJustTheParent) {
    HeadlessScreen hs;
    TFileList list(TRect(0, 0, 20, 5), nullptr);
    // The error number is returned, and the list still gets its parent entry, so a user can leave.
    EXPECT_EQ(list.readDirectory("/no/such/dir/", "*"), ENOENT) << "it tells why";
    ASSERT_EQ(list.range, 1);
    EXPECT_EQ(list.focusedEntry()->name, "..");
    EXPECT_EQ(list.readDirectory("/", "*"), 0);
    // What the root holds differs between machines, so just the first entry is checked; the range
    // test comes first because an empty list has no entry 0.
    EXPECT_TRUE(list.range == 0 || list.list()->at(0)->name != "..") << "the root has no parent entry";
}

TEST(FileNames, WildcardsAndPaths) {
    struct Match {
        const char* name;
        const char* pattern;
        bool expected;
    };
    const Match matches[] = {
        {"demo.atr", "*.ATR", true},   {"X.Atr", "*.atr", true},     {"demo.atr", "*.txt", false},
        {"a.b.atr", "*.atr", true},    {"atr", "*.atr", false},      {"README", "*.*", true},
        {"ab", "a?", true},            {"a", "a?", false},           {"abc", "*", true},
        {"", "*", true},               {"aXbXc", "*b*c", true},      {"abcd", "a*c", false},
        {"żół.atr", "???.atr", true},  {"żół.atr", "????.atr", false}, {"aż.b", "*?.b", true},
        {"żółw", "*ół?", true},
    };
    for (const Match& m : matches) {
        EXPECT_EQ(wildMatch(m.name, m.pattern), m.expected) << m.name << " against " << m.pattern;
    }
    // A list of patterns separated by ';' matches what one of them matches.
    const Match lists[] = {
        {"DEMO.ATR", "*.atr;*.xfd", true}, {"raw.XFD", "*.atr;*.xfd", true}, {"notes.txt", "*.atr;*.xfd", false},
        {"a.atr", "*.atr", true},          {"a.atr", ";;*.atr;", true},      {"a.atr", "", false},
    };
    // Here pattern holds a whole list. Empty parts do no harm, as in ";;*.atr;", but an empty list
    // matches nothing.
    for (const Match& m : lists) {
        EXPECT_EQ(wildMatchList(m.name, m.pattern), m.expected) << m.name << " against " << m.pattern;
    }
    struct Path {
        const char* base;
        const char* path;
        const char* expected;
    };
    // An absolute path ignores the base. "." and doubled slashes vanish, a trailing slash is
    // dropped, and ".." at the root stays there: from /a, "b/../../.." goes to /a/b, /a, / and
    // again /.
    const Path paths[] = {
        {"/a/b", "c", "/a/b/c"},       {"/a/b/", "../c", "/a/c"},     {"/a", "/x/./y//z/", "/x/y/z"},
        {"/", "../..", "/"},           {"/a/b", ".", "/a/b"},         {"/a", "b/../../..", "/"},
    };
    for (const Path& p : paths) {
        EXPECT_EQ(absolutePath(p.base, p.path), p.expected) << p.base << " + " << p.path;
    }
}

namespace {

// Names of PC files in UTF-8: Polish letters, and double-width characters too many
// for the list's 30 cells, the last one that shows ending in cell 29.
constexpr const char* kPolish = "zażółć.atr";
// The "a" takes one cell and fourteen wide characters take 28, which makes 29. The fifteenth would
// need cells 30 and 31, so it is left out whole and cell 30 stays blank.
constexpr const char* kWide = "a日本語ディスクの名前とても長い.atr";

}  // namespace

TEST_F(FileDialogTest, Utf8NamesShowAsTheirCharactersAndAreChosenFromTheList) {
    mkdir((tree.root + "/pl").c_str(), 0755);
    tree.file(std::string("pl/") + kPolish, "12345");
    tree.file(std::string("pl/") + kWide, "");
    open(tree.root + "/pl/*.atr");
    // The wide name is cut before the character that would not fit whole.
    expectListed("../\na日本語ディスクの名前とても長\nzażółć.atr\n", "names as their characters");
    std::string pane;
    // From ".." two steps down pass the wide name, which sorts first, and reach the Polish one.
    screen.pushKey(kbTab);
    screen.pushKey(kbDown);
    screen.pushKey(kbDown);
    expectInput(kPolish, "the focused name in the input line");
    screen.pushCall([&] {
        TPoint at = dlg->makeGlobal({2, 16});
        pane = screen.text(at.x, at.y, 48) + "\n" + screen.text(at.x, at.y + 1, 48);
    });
    screen.pushKey(kbEnter);
    EXPECT_EQ(run(), cmFileOpen);
    EXPECT_EQ(chosen(), tree.root + "/pl/" + kPolish);
    EXPECT_NE(pane.find(tree.root + "/pl/" + kPolish), std::string::npos) << pane;
    EXPECT_NE(pane.find(std::string(kPolish) + " "), std::string::npos) << pane;
    // The size counts the five bytes written into the file.
    EXPECT_NE(pane.find("5  "), std::string::npos) << pane;
}

TEST_F(FileDialogTest, Utf8NamesAndWildcardsAreTyped) {
    mkdir((tree.root + "/pl").c_str(), 0755);
    tree.file(std::string("pl/") + kPolish, "12345");
    tree.file("pl/zaxx.atr", "");
    open(tree.root + "/pl/*.atr");
    screen.pushKey(kbDel);
    screen.pushText("za????.atr\n");
    expectListed("../\nzażółć.atr\n", "a '?' stands for one character, however many bytes it has");
    // The directory now shown is still pl, so the bare name is enough; the result and the history
    // hold the full path.
    screen.pushText("zażółć.atr\n");
    EXPECT_EQ(run(), cmFileOpen);
    EXPECT_EQ(chosen(), tree.root + "/pl/" + kPolish);
    EXPECT_EQ(historyStr(1, 0), tree.root + "/pl/" + kPolish);
}
