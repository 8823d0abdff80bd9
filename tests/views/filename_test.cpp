// The file-name dialog: its layout, its results, and Browse with the file dialog
// in a temporary directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "tests/tv/testapp.h"
#include "views/tools.h"

namespace {

// The 70 by 8 dialog centred on the 80 by 23 desktop (which starts on row 1).
constexpr int dlgX = 5;
// On the 23-row desktop the 8-row dialog leaves (23 - 8) / 2 = 7 rows above it, and the desktop's
// own start on row 1 makes that screen row 8.
constexpr int dlgY = 8;
// OK and Cancel: columns 46-55 and 58-67 of rows 4 and 5.
const TPoint okButton{dlgX + 48, dlgY + 4};
// Both points lie two columns inside their button's face, so a click still lands if the edge is
// off by one: 48 falls in OK's columns 46-55, 60 in Cancel's 58-67.
const TPoint cancelButton{dlgX + 60, dlgY + 4};

// dir/ demo.atr  other.atr
struct ImageDir {
    // The body runs after the member initializers below, so path already names the existing
    // directory when the two files are written.
    ImageDir() {
        kvtest::writeFile(path + "/demo.atr", "x");
        kvtest::writeFile(path + "/other.atr", "y");
    }
    // Must stay declared before path, whose initializer calls scratch.path(); members are built in
    // declaration order.
    kvtest::TempDir scratch{"kvfn"};
    std::string path = scratch.path();
};

// Declaration order matters here too: the screen is built before the application and destroyed
// after it.
struct FileNameTest : ::testing::Test {
    // The input history lives outside the fixture, so entries left by an earlier test would
    // otherwise reach this one and upset the counts checked below.
    FileNameTest() { clearHistory(); }
    HeadlessScreen hs;
    THeadlessBackend& screen = hs.screen;
    TTestApp app;
    ImageDir dir;

    // The file-name dialog's input line while it runs.
    std::string lineText() const {
        // With nothing running, current is null and the cast gives null as well, so both cases end
        // in the placeholder text. Call this only once the file dialog has closed; while it is
        // open, current is that dialog and not the file-name dialog.
        auto* d = dynamic_cast<TDialog*>(TProgram::deskTop->current);
        if (d != nullptr) {
            for (TView* v : d->subviews()) {
                if (auto* line = dynamic_cast<TInputLine*>(v)) return line->data;
            }
        }
        // No expected value looks like this, so a missing dialog shows up as a readable mismatch
        // instead of a null dereference.
        return "(no file-name dialog)";
    }
};

using Script = std::function<void(THeadlessBackend&)>;

}  // namespace

TEST_F(FileNameTest, Layout) {
    std::string box;
    std::string buffer = "/tmp/out/";
    // Queued before the dialog exists, because inputFName returns only after the dialog has ended.
    // The call runs inside the dialog's event loop, ahead of the Esc that closes it.
    screen.pushCall([&] { box = screen.region(dlgX, dlgY, dlgX + 70, dlgY + 8); });
    screen.pushKey(kbEsc);
    EXPECT_EQ(inputFName("Extract files", "~O~utput directory", buffer, 79), 0);
    // Label from column 3, the line from column L + 4 = 20 to 57, Browse at 58-67 of
    // rows 2 and 3, OK at 46-55 and Cancel at 58-67 of rows 4 and 5.
    EXPECT_EQ(box, "╔═[■]══════════════════════ Extract files ═══════════════════════════╗\n"
                   "║                                                                    ║\n"
                   "║  Output directory  /tmp/out/                             Browse  ▄ ║\n"
                   "║                                                          ▀▀▀▀▀▀▀▀▀ ║\n"
                   "║                                                OK    ▄   Cancel  ▄ ║\n"
                   "║                                              ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀ ║\n"
                   "║                                                                    ║\n"
                   "╚════════════════════════════════════════════════════════════════════╝");
}

TEST_F(FileNameTest, OkCancelAndEsc) {
    // 100 characters against a limit of 20: the limit holds back typing but must not cut text that
    // was already in the buffer.
    const std::string longPath = "/" + std::string(99, 'p');
    struct Case {
        const char* name;
        std::string initial;
        int limit;
        Script script;
        ushort result;
        std::string expected;
    };
    const Case cases[] = {
        {"Enter takes the typed text", "old", 79,
         [](THeadlessBackend& s) {
             // The result is "new.atr" and not "oldnew.atr": the first typed character replaces
             // the prefilled text.
             s.pushText("new.atr");
             s.pushKey(kbEnter);
         },
         1, "new.atr"},
        {"OK with an empty line still gives 1", "old", 79,
         [](THeadlessBackend& s) {
             // One Del empties the whole line, since the prefilled "old" starts out selected.
             s.pushKey(kbDel);
             s.pushClick(okButton);
         },
         1, ""},
        {"Cancel keeps the buffer", "old", 79,
         [](THeadlessBackend& s) {
             // The typed x changes the line, so finding "old" afterwards shows that the line is
             // not copied back on Cancel.
             s.pushText("x");
             s.pushClick(cancelButton);
         },
         0, "old"},
        {"Esc keeps the buffer", "old", 79,
         [](THeadlessBackend& s) {
             s.pushText("x");
             s.pushKey(kbEsc);
         },
         0, "old"},
        {"typing stops at the limit", "", 5,
         [](THeadlessBackend& s) {
             s.pushText("abcdefg");
             s.pushKey(kbEnter);
         },
         1, "abcde"},
        {"a prefilled path longer than the limit comes back whole", longPath, 20,
         [](THeadlessBackend& s) { s.pushKey(kbEnter); }, 1, longPath},
    };
    for (const Case& c : cases) {
        std::string buffer = c.initial;
        c.script(screen);
        EXPECT_EQ(inputFName("Title", "~N~ame", buffer, c.limit), c.result) << c.name;
        EXPECT_EQ(buffer, c.expected) << c.name;
        // Events left over would also be played into the next case, so this failure can explain
        // later ones.
        EXPECT_TRUE(screen.scriptEmpty()) << c.name << ": the dialog ended early";
        EXPECT_EQ(TProgram::deskTop->current, nullptr) << c.name << ": the dialog is gone";
    }
}

TEST_F(FileNameTest, BrowseStartsFromTheBufferAndMayReplaceTheLine) {
    const std::string wild = dir.path + "/*.atr";
    const std::string chosen = dir.path + "/demo.atr";
    // In the file dialog, by keys: to the list, down from ".." to demo.atr, Enter.
    auto choose = [](THeadlessBackend& s) {
        s.pushKey(kbTab);
        s.pushKey(kbDown);
        s.pushKey(kbEnter);
    };
    auto cancel = [](THeadlessBackend& s) { s.pushKey(kbEsc); };
    struct Case {
        const char* name;
        Script inFileDialog;
        std::string lineAfter;
        ushort finalKey;
        ushort result;
        std::string expected;
    };
    const Case cases[] = {
        {"a cancelled Browse keeps the typed text", cancel, "typed.atr", kbEnter, 1, "typed.atr"},
        {"a cancelled Browse, then Esc, keeps the buffer", cancel, "typed.atr", kbEsc, 0, wild},
        {"a chosen file replaces the line with its full path", choose, chosen, kbEnter, 1, chosen},
        {"a chosen file stays in the buffer after Esc", choose, chosen, kbEsc, 0, chosen},
    };
    for (const Case& c : cases) {
        // Each case checks an exact history count at its end, so it has to begin from an empty
        // history.
        clearHistory();
        std::string buffer = wild;
        std::string startDir;
        std::string line;
        // This replaces the wildcard in the line but not in the buffer. The file dialog is still
        // expected to open on the buffer's directory.
        screen.pushText("typed.atr");
        screen.pushKey(kbAltB);
        // Runs after Alt+B has opened the file dialog and before the case's own keys, so current
        // is the inner dialog at this point.
        screen.pushCall([&] {
            auto* fd = dynamic_cast<TFileDialog*>(TProgram::deskTop->current);
            startDir = fd != nullptr ? fd->directory : "(no file dialog)";
        });
        c.inFileDialog(screen);
        // By now the file dialog has closed and the file-name dialog is current again, which
        // lineText needs.
        screen.pushCall([&] { line = lineText(); });
        screen.pushKey(c.finalKey);
        EXPECT_EQ(inputFName("Add file", "~F~ile", buffer, 79), c.result) << c.name;
        EXPECT_EQ(startDir, dir.path + "/") << c.name << ": the file dialog lists the buffer's directory";
        EXPECT_EQ(line, c.lineAfter) << c.name;
        // In the last case the result is 0 and yet the buffer holds the chosen path: Browse stores
        // its choice at once, and a later Esc does not undo it. A caller that needs the old value
        // after a 0 must keep its own copy.
        EXPECT_EQ(buffer, c.expected) << c.name;
        EXPECT_TRUE(screen.scriptEmpty()) << c.name;
        // Choosing a file adds one entry; accepting the typed "typed.atr" with Enter adds none.
        EXPECT_EQ(historyCount(hIdFileName), c.lineAfter == chosen ? 1 : 0) << c.name;
    }
}

TEST_F(FileNameTest, GetFileNameLeavesTheBufferAloneOnCancel) {
    std::string buffer = dir.path + "/*.atr";
    screen.pushKey(kbEsc);
    EXPECT_EQ(getFileName("Open", buffer, "~N~ame"), 0);
    EXPECT_EQ(buffer, dir.path + "/*.atr");

    // The line feed acts as Enter. The typed name has no directory, so the result takes the one
    // from the buffer's wildcard path.
    screen.pushText("other.atr\n");
    EXPECT_EQ(getFileName("Open", buffer, "~N~ame"), 1);
    EXPECT_EQ(buffer, dir.path + "/other.atr");
}
