// putMessage and putMessageRect show the toolkit's message box once installed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/tv/testapp.h"
#include "views/tools.h"

namespace {

// The default box: 40 by 9 centred on the 80 by 23 desktop, which starts on row 1.
constexpr int boxX = 20;
// (23 - 9) / 2 = 7 rows down the desktop, plus its starting row 1. Across, (80 - 40) / 2 = 20.
constexpr int boxY = 8;
// The row of the button faces; the row below it holds their shadows.
constexpr int buttonRow = boxY + 6;

// A headless application with the toolkit's boxes behind putMessage.
struct PutMessageTest : ::testing::Test {
    // Runs after the members are built, so the application exists by the time the handler is
    // installed.
    PutMessageTest() { installMessageBoxes(); }
    // The handler is global and would outlive the fixture. The destructor's body runs before the
    // members are destroyed, so it is removed while the application still exists.
    ~PutMessageTest() override { setMessageHandler(nullptr); }
    HeadlessScreen hs;
    THeadlessBackend& screen = hs.screen;
    TTestApp app;
};

using Script = std::function<void(THeadlessBackend&)>;

Script keys(std::vector<ushort> k) {
    // The keys are copied into the script, because it is run long after the parameter k is gone.
    return [k](THeadlessBackend& s) {
        for (ushort c : k) s.pushKey(c);
    };
}

// A click on the button that starts at column x of the box.
Script clickButton(int x) {
    // Two columns in from the button's left edge: clickButton(15) clicks screen column 20 + 15 + 2
    // = 37 on row 14.
    return [x](THeadlessBackend& s) { s.pushClick({boxX + x + 2, buttonRow}); };
}

}  // namespace

TEST_F(PutMessageTest, RetryIgnoreCancelLayout) {
    std::string box;
    // Queued ahead of the Esc, so the picture is taken while the box is still open; putMessage
    // does not return before that.
    screen.pushCall([&] { box = screen.region(boxX, boxY, boxX + 40, boxY + 9); });
    screen.pushKey(kbEsc);
    EXPECT_EQ(putMessage("Drive A: not ready.", mfError | mfRetIgnCancel), cmCancel);
    EXPECT_EQ(box, "╔═[■]═══════════ Error ════════════════╗\n"
                   "║                                      ║\n"
                   "║  Drive A: not ready.                 ║\n"
                   "║                                      ║\n"
                   "║                                      ║\n"
                   "║                                      ║\n"
                   "║   Cancel  ▄    Retry  ▄   Ignore  ▄  ║\n"
                   "║   ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀  ║\n"
                   "╚══════════════════════════════════════╝");
}

TEST_F(PutMessageTest, EachWayOfEndingTheBoxGivesItsCommand) {
    struct Case {
        const char* name;
        ushort options;
        Script script;
        ushort expected;
    };
    // A click on Retry is expected as cmYes and Alt+R as cmRetry, though both press the same
    // button, so the two names must share one value; cmNo and cmIgnore likewise. Enter without Tab
    // presses the first button, which is Cancel in a Cancel/Retry box whatever the order of the
    // flags.
    const Case cases[] = {
        // Cancel, Retry and Ignore start at columns 3, 15 and 27.
        {"a click on Cancel", mfError | mfRetIgnCancel, clickButton(3), cmCancel},
        {"a click on Retry gives the value of Yes", mfError | mfRetIgnCancel, clickButton(15), cmYes},
        {"a click on Ignore gives the value of No", mfError | mfRetIgnCancel, clickButton(27), cmNo},
        {"Alt+R is Retry", mfError | mfRetIgnCancel, keys({kbAltR}), cmRetry},
        {"a plain I is Ignore", mfError | mfRetIgnCancel, keys({keyCodeOfChar('i')}), cmIgnore},
        {"Esc cancels a Retry/Ignore box", mfError | mfRetIgnCancel, keys({kbEsc}), cmCancel},
        {"Enter presses OK in an OK/Cancel box", mfError | mfOKCancel, keys({kbEnter}), cmOK},
        {"Enter presses Cancel in a Cancel/Retry box", mfError | mfCancelButton | mfRetryButton, keys({kbEnter}),
         cmCancel},
        {"Tab then Enter presses Retry in a Cancel/Retry box", mfError | mfCancelButton | mfRetryButton,
         keys({kbTab, kbEnter}), cmRetry},
        {"Yes in a confirmation", mfConfirmation | mfYesButton | mfNoButton, keys({keyCodeOfChar('y')}), cmYes},
        {"No in a confirmation", mfConfirmation | mfYesButton | mfNoButton, keys({keyCodeOfChar('n')}), cmNo},
        {"Esc in a confirmation", mfConfirmation | mfYesButton | mfNoButton, keys({kbEsc}), cmCancel},
        {"Enter does not end a box without buttons; Esc does", mfWarning, keys({kbEnter, kbEsc}), cmCancel},
        {"the close icon ends a box without buttons", mfInformation,
         [](THeadlessBackend& s) { s.pushClick({boxX + 3, boxY}); }, cmCancel},
    };
    for (const Case& c : cases) {
        c.script(screen);
        EXPECT_EQ(putMessage("Something happened.", c.options), c.expected) << c.name;
        // This check is what proves that Enter leaves a box without buttons open: had Enter ended
        // it, the Esc queued after it would remain.
        EXPECT_TRUE(screen.scriptEmpty()) << c.name << ": the box ended early";
        EXPECT_EQ(TProgram::deskTop->current, nullptr) << c.name << ": the box is gone";
    }
}

TEST_F(PutMessageTest, FormattedMessageAndGivenRectangle) {
    std::string text;
    // 34 columns of the text row: the message has 29 characters, so five blanks follow it.
    screen.pushCall([&] { text = screen.text(boxX + 3, boxY + 2, 34); });
    screen.pushKey(kbEnter);
    // In this overload the options come first and the format with its arguments last, the reverse
    // of the plain form used above.
    EXPECT_EQ(putMessage(mfError | mfOKButton, "Sector %d of %s is bad.", 361, "DOS.SYS"), cmOK);
    EXPECT_EQ(text, "Sector 361 of DOS.SYS is bad.     ");

    // A rectangle in desktop coordinates: (2, 2) is screen row 3.
    std::string top;
    std::string buttons;
    screen.pushCall([&] {
        top = screen.text(2, 3, 50);
        // The given box is 13 - 2 = 11 rows high, and its buttons sit three rows above the bottom
        // end, on row 8, just as the default box of 9 rows has them on row 6.
        buttons = screen.text(2, 3 + 8, 50);
    });
    // Enter presses Yes, the first of the two buttons.
    screen.pushKey(kbEnter);
    EXPECT_EQ(putMessageRect(TRect(2, 2, 52, 13), "Overwrite?", mfConfirmation | mfYesButton | mfNoButton), cmYes);
    EXPECT_EQ(top, "╔═[■]═══════════════ Confirm ════════════════════╗");
    // Yes and No: 22 columns in all, from column (50 - 22) / 2 = 14.
    EXPECT_EQ(buttons, "║                Yes   ▄     No    ▄             ║");
}
