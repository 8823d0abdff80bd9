// Message boxes and input boxes on the headless screen.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "testapp.h"

namespace {

// The default box: 40 by 9 centred on the 80 by 23 desktop, which starts on row 1.
constexpr int boxX = 20;
// Desktop centring leaves (23 - 9) / 2 = 7 rows above the box, and the desktop's start on row 1
// makes that screen row 8.
constexpr int boxY = 8;
// The button faces lie three rows above the box's end, 9 - 3 = 6; the row below them holds only
// their shadows.
constexpr int buttonRow = boxY + 6;

}  // namespace

// A message box runs modally, so each case queues its whole script first and the box then reads
// the events until one of them ends it.
TEST(MessageBox, ButtonsKeysAndClicksGiveTheirCommands) {
    struct Case {
        const char* name;
        std::uint16_t options;
        std::function<void(THeadlessBackend&)> script;
        std::uint16_t expected;
    };
    // The returned function keeps its own copy of the key list, because the parameter is gone by
    // the time the script runs.
    auto keys = [](std::vector<ushort> k) {
        return [k](THeadlessBackend& s) {
            for (ushort c : k) s.pushKey(c);
        };
    };
    auto click = [](int x, int y) { return [x, y](THeadlessBackend& s) { s.pushClick({x, y}); }; };
    // The close icon "[■]" covers columns 2 to 4 of the frame, so its cases click column 3.
    const Case cases[] = {
        {"Enter presses OK", mfError | mfOKButton, keys({kbEnter}), cmOK},
        {"Enter presses the first button", mfOKCancel, keys({kbEnter}), cmOK},
        {"Tab then Enter presses Cancel", mfOKCancel, keys({kbTab, kbEnter}), cmCancel},
        {"space presses the focused button", mfOKCancel, keys({kbTab, kbSpace}), cmCancel},
        {"Alt+Y is Yes", mfConfirmation | mfYesNoCancel, keys({kbAltY}), cmYes},
        {"a plain N is No", mfConfirmation | mfYesNoCancel, keys({keyCodeOfChar('n')}), cmNo},
        {"with Cancel the default Enter presses Cancel", mfConfirmation | mfOKCancel | mfDefaultCancel, keys({kbEnter}),
         cmCancel},
        {"with Cancel the default OK is still a key away", mfConfirmation | mfOKCancel | mfDefaultCancel,
         keys({kbAltK}), cmOK},
        {"Esc cancels a Yes/No box", mfConfirmation | mfYesButton | mfNoButton, keys({kbEsc}), cmCancel},
        {"Esc ends a box without buttons", mfWarning, keys({kbEnter, kbEsc}), cmCancel},
        {"the close icon ends a box without buttons", mfInformation, click(boxX + 3, boxY), cmCancel},
        {"the close icon cancels an OK box", mfInformation | mfOKButton, click(boxX + 3, boxY), cmCancel},
        // OK and Cancel: 22 columns in all, from column 9 of the box.
        {"a click on OK", mfOKCancel, click(boxX + 12, buttonRow), cmOK},
        {"a click on Cancel", mfOKCancel, click(boxX + 24, buttonRow), cmCancel},
        {"a click between the buttons does nothing", mfOKCancel,
         [](THeadlessBackend& s) {
             // OK takes columns 9 to 18 and Cancel 21 to 30, so column 20 falls in the gap. Tab
             // and Enter then reach Cancel only if the box is still open with the focus on OK.
             s.pushClick({boxX + 20, buttonRow});
             s.pushKey(kbTab);
             s.pushKey(kbEnter);
         },
         cmCancel},
    };
    for (const Case& c : cases) {
        // Screen and application are made anew for each case, so no event or view carries over;
        // the screen is declared first and therefore outlives the application.
        HeadlessScreen hs;
        TTestApp app;
        c.script(hs.screen);
        EXPECT_EQ(messageBox("Something happened.", c.options), c.expected) << c.name;
        // The result alone can't tell which event ended the box. In the case without buttons, an
        // Enter that wrongly closed it could also give cmCancel, but Esc would be left in the
        // queue.
        EXPECT_TRUE(hs.screen.scriptEmpty()) << c.name << ": the box ended early";
        EXPECT_EQ(TProgram::deskTop->current, nullptr) << c.name << ": the box is gone";
    }
}

TEST(MessageBox, LayoutTitleTextAndButtons) {
    HeadlessScreen hs;
    TTestApp app;
    std::string box;
    // The call runs when the queue reaches it, with the box open, so it must come before the Esc
    // that closes the box. The region's right and bottom bounds are exclusive.
    hs.screen.pushCall([&] { box = hs.screen.region(boxX, boxY, boxX + 40, boxY + 9); });
    hs.screen.pushKey(kbEsc);
    messageBox(mfConfirmation | mfYesNoCancel, "File %s already exists on the disk. Do you want to overwrite it ?",
               "DOS.SYS");
    // Text starts at column 3 and has 35 columns. The first line uses 34, so "disk." moves down
    // whole. Three buttons of 10 columns with gaps of 2 take 34, which puts the first at (40 - 34)
    // / 2 = 3.
    EXPECT_EQ(box, "╔═[■]══════════ Confirm ═══════════════╗\n"
                   "║                                      ║\n"
                   "║  File DOS.SYS already exists on the  ║\n"
                   "║  disk. Do you want to overwrite it ? ║\n"
                   "║                                      ║\n"
                   "║                                      ║\n"
                   "║     Yes   ▄     No    ▄   Cancel  ▄  ║\n"
                   "║   ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀  ║\n"
                   "╚══════════════════════════════════════╝");
}

TEST(MessageBox, TitlesByKindAndAGivenRectangle) {
    const std::pair<std::uint16_t, const char*> kinds[] = {
        {mfWarning, " Warning "}, {mfError, " Error "}, {mfInformation, " Information "}, {mfConfirmation, " Confirm "}};
    for (const auto& [kind, title] : kinds) {
        HeadlessScreen hs;
        TTestApp app;
        std::string top;
        // Desktop row 2 is screen row 3, and 48 is the rectangle's width, 50 - 2, so this reads
        // the whole top frame line.
        hs.screen.pushCall([&] { top = hs.screen.text(2, 3, 48); });
        hs.screen.pushKey(kbEnter);
        EXPECT_EQ(messageBoxRect(TRect(2, 2, 50, 13), kind | mfOKButton, "%d", 42), cmOK);
        EXPECT_NE(top.find(title), std::string::npos) << top;
    }
}

TEST(MessageBox, OverlongFormattedTextIsCut) {
    HeadlessScreen hs;
    TTestApp app;
    std::string big(1000, 'x');
    hs.screen.pushKey(kbEnter);
    // Only the survival of the box is checked here: it must still open and answer Enter after
    // formatting 1000 characters.
    EXPECT_EQ(messageBox(mfError | mfOKButton, "%s", big.c_str()), cmOK);
}

TEST(MessageBox, Utf8PathsShowAsTheirCharactersAndAreNeverCutInHalf) {
    HeadlessScreen hs;
    TTestApp app;
    std::string box, bigBox;
    hs.screen.pushCall([&] { box = hs.screen.dump(); });
    hs.screen.pushKey(kbEnter);
    EXPECT_EQ(messageBox(mfError | mfOKButton, "Cannot open\n%s", "/dyski/zażółć.atr"), cmOK);
    EXPECT_NE(box.find("/dyski/zażółć.atr"), std::string::npos) << box;
    // The buffer of 255 characters ends in the middle of the last letter: it is left
    // out rather than shown as the screen codes of its first byte.
    const std::string path = std::string(254, 'a') + "ż";
    hs.screen.pushCall([&] { bigBox = hs.screen.dump(); });
    hs.screen.pushKey(kbEnter);
    // The rectangle fills the desktop, which leaves 80 - 5 = 75 columns for text. The 254 letters
    // therefore need only four lines, and the place of the cut would be in view.
    EXPECT_EQ(messageBoxRect(TRect(0, 0, 80, 23), mfError | mfOKButton, "%s", path.c_str()), cmOK);
    EXPECT_NE(bigBox.find(std::string(75, 'a')), std::string::npos) << bigBox;
    // In UTF-8 ż is the bytes C5 BC. The 254 letters leave room for C5 alone, and code page 437
    // shows that code as ┼.
    EXPECT_EQ(bigBox.find("┼"), std::string::npos) << "no half of ż shown:\n" << bigBox;
}

TEST(InputBox, PrefilledEditedAndWrittenBackOnOK) {
    HeadlessScreen hs;
    TTestApp app;
    char buf[13] = "*.*";
    std::string box;
    // The input box is 60 by 8, so it is centred at column 10 and row 8. The picture is taken
    // before any key and shows the text as prefilled.
    hs.screen.pushCall([&] { box = hs.screen.region(10, 8, 70, 16); });
    // The line opens with all its text selected, so End comes first to keep it. Backspace then
    // takes only the last star, "*.*" to "*.", and the typed text makes "*.ATR".
    hs.screen.pushKey(kbEnd);
    hs.screen.pushKey(kbBack);
    hs.screen.pushText("ATR");
    hs.screen.pushKey(kbEnter);
    EXPECT_EQ(inputBox("Select files", "Enter mask", buf, sizeof buf), cmOK);
    EXPECT_STREQ(buf, "*.ATR");
    EXPECT_EQ(box, "╔═[■]══════════════════ Select files ══════════════════════╗\n"
                   "║                                                          ║\n"
                   "║  Enter mask  *.*                                         ║\n"
                   "║                                                          ║\n"
                   "║                                      OK    ▄   Cancel  ▄ ║\n"
                   "║                                    ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀ ║\n"
                   "║                                                          ║\n"
                   "╚══════════════════════════════════════════════════════════╝");
}

TEST(InputBox, CancelEscAndTheLimit) {
    struct Case {
        const char* name;
        const char* initial;
        std::uint8_t limit;
        std::vector<ushort> keys;
        std::uint16_t result;
        const char* expected;
    };
    auto txt = [](const char* s) {
        std::vector<ushort> k;
        // The cast keeps a character above 127 from turning negative on its way to a key code.
        for (; *s; ++s) k.push_back(keyCodeOfChar(static_cast<uchar>(*s)));
        return k;
    };
    auto cat = [](std::vector<ushort> a, std::vector<ushort> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The limit counts the terminating zero, so 5 leaves 4 characters. Two Tabs go from the line
    // past OK to Cancel. A single Del empties "abc" because the whole text starts out selected.
    const Case cases[] = {
        {"Esc leaves the buffer unchanged", "keep", 10, cat(txt("zz"), {kbEsc}), cmCancel, "keep"},
        {"Cancel leaves the buffer unchanged", "keep", 10, cat(txt("zz"), {kbTab, kbTab, kbEnter}), cmCancel, "keep"},
        {"a buffer of 5 takes 4 characters", "", 5, cat(txt("123456"), {kbEnter}), cmOK, "1234"},
        {"a longer prefill is cut to the limit", "abcdefgh", 5, {kbEnter}, cmOK, "abcd"},
        {"OK with an empty line", "abc", 10, {kbDel, kbEnter}, cmOK, ""},
    };
    for (const Case& c : cases) {
        HeadlessScreen hs;
        TTestApp app;
        // The array is larger than the limits passed, so the longest prefill, 8 characters and its
        // zero, fits even where the box may use only 5 bytes.
        char buf[16] = {};
        std::strcpy(buf, c.initial);
        for (ushort k : c.keys) hs.screen.pushKey(k);
        EXPECT_EQ(inputBox("Title", "Label", buf, c.limit), c.result) << c.name;
        EXPECT_STREQ(buf, c.expected) << c.name;
    }
}

// A limit of zero leaves no room even for a terminator, so OK must write nothing. The bytes are
// compared singly because the buffer holds no zero to end a string.
TEST(InputBox, LimitZeroTouchesNoByte) {
    HeadlessScreen hs;
    TTestApp app;
    char buf[2] = {'#', '#'};
    hs.screen.pushText("abc");
    hs.screen.pushKey(kbEnter);
    EXPECT_EQ(inputBox("Title", "Label", buf, 0), cmOK);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(buf[1], '#');
}

// A box larger than the desktop takes the desktop's size, centred; its buttons,
// laid out from that size, show.
TEST(MessageBox, ABoxLargerThanTheDesktopFitsIt) {
    // Of the 8 screen rows the desktop gets 6, so 40 by 9 is cut to 30 by 6. A box of 20 by 4 fits
    // and starts at (30 - 20) / 2 = 5 and (6 - 4) / 2 = 1.
    HeadlessScreen hs(30, 8);
    TTestApp app;
    EXPECT_EQ(centredOnDesktop(40, 9), TRect(0, 0, 30, 6));
    EXPECT_EQ(centredOnDesktop(20, 4), TRect(5, 1, 25, 5));
    std::string shown;
    hs.screen.pushCall([&] { shown = hs.screen.dump(); });
    hs.screen.pushKey(kbEnter);
    EXPECT_EQ(messageBox("Long.", mfInformation | mfOKButton), cmOK);
    // Buttons placed for the full height of 9 would be on row 6, past the last row, 5, of the cut
    // box, and OK would not be found.
    EXPECT_NE(shown.find("OK"), std::string::npos) << shown;
}
