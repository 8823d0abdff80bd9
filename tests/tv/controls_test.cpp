// Dialogs and their controls on the headless screen, driven by keys and the mouse.
#include <gtest/gtest.h>

#include <cstring>

#include "testapp.h"

namespace {

// One test disables this command and enables it again while the dialog runs, so the number must be
// one that TView::disableCommand can handle. The fixed uint16_t base type matches the width of the
// command values the tests compare.
enum : std::uint16_t { cmApply = 120 };

// The record the test dialog transfers: the name line, the colour boxes, the size.
struct Rec {
    // Nine characters and the terminating zero: makeDialog gives the input line a maxLen of 9, and
    // a line's record takes maxLen + 1 bytes. If one number changes, the other has to follow, or
    // the fields behind it shift.
    char name[10];
    // Bit n stands for item n in the order of the TSItem chain, so Red is 0x1, Green 0x2 and Blue
    // 0x4. Red and Blue together give 0x5.
    std::uint16_t colours;
    // The index of the pressed radio button, not a bit mask: 0 for One, 1 for Two, 2 for Three.
    std::uint16_t size;
};

// A dialog that notes the commands its buttons issue besides the closing ones.
class TTestDialog : public TDialog {
public:
    // The 50x16 size is repeated in the region that DrawsEveryControl compares, and the controls'
    // positions are relative to this rectangle.
    TTestDialog() : TDialog(TRect(0, 0, 50, 16), "Test") {}
    // The base class goes first, so an event it has consumed no longer matches the test below.
    // cmApply is counted and cleared here, and the dialog stays open afterwards, which lets a
    // script press Apply and go on.
    void handleEvent(TEvent& event) override {
        TDialog::handleEvent(event);
        if (event.what == evCommand && event.message.command == cmApply) {
            applied++;
            clearEvent(event);
        }
    }
    // Read by calls queued in the key script, while the dialog is still running, rather than after
    // executeDialog has returned.
    int applied = 0;
};

// Plain pointers to the dialog and the controls inserted in it. Tests that hand d to executeDialog
// do not destroy it themselves; those that only draw it call TObject::destroy. After executeDialog
// the pointers are compared as addresses at most, and what a test needs from a control is copied
// out during the run.
struct TestDialog {
    TTestDialog* d;
    TInputLine* name;
    TCheckBoxes* colours;
    TRadioButtons* size;
    TButton* ok;
    TButton* cancel;
    TButton* apply;
};

// Builds the dialog on the desktop's top left corner (screen row 1 is its top).
TestDialog makeDialog() {
    // The order of the inserts below is part of the tests: it fixes the order of the fields in Rec
    // and the order in which Tab visits the controls. Moving one insert means changing Rec, the
    // expected tab order or both.
    TestDialog t{};
    t.d = new TTestDialog;
    // One row of 13 cells. The first cell is kept for the left scroll arrow, so the text starts at
    // dialog column 4, which is why the tests read it from screen (4, 3).
    t.name = new TInputLine(TRect(3, 2, 16, 3), 9);
    t.d->insert(t.name);
    // A label needs the pointer of the control it focuses, so it is inserted after that control.
    // It adds nothing to the data record and Tab passes over it.
    t.d->insert(new TLabel(TRect(2, 1, 12, 2), "~N~ame", t.name));
    // Two rows for three items, so the items run down the first column and Blue starts a second
    // one. The tests that click on Blue depend on this layout.
    t.colours = new TCheckBoxes(TRect(3, 4, 25, 6),
                                new TSItem("~R~ed", new TSItem("~G~reen", new TSItem("~B~lue", nullptr))));
    t.d->insert(t.colours);
    t.d->insert(new TLabel(TRect(2, 3, 15, 4), "~C~olours", t.colours));
    // Three rows for three items give a single column, so Up and Down alone reach them all.
    t.size = new TRadioButtons(TRect(3, 7, 25, 10),
                               new TSItem("~O~ne", new TSItem("~T~wo", new TSItem("T~h~ree", nullptr))));
    t.d->insert(t.size);
    t.d->insert(new TLabel(TRect(2, 6, 15, 7), "~S~ize", t.size));
    // The leading \x03 centres the text up to the new line. The view is 20 cells wide: "The quick
    // brown fox" takes 19 and fits, while adding "jumps" would make 25, so that word starts the
    // next line.
    t.d->insert(new TStaticText(TRect(28, 2, 48, 8), "\x03Hello\nThe quick brown fox jumps over"));
    // The default button, which Enter presses while the input line has the focus. Scripts that end
    // with kbEnter rely on it to close the dialog with cmOK.
    t.ok = new TButton(TRect(3, 12, 13, 14), "O~K~", cmOK, bfDefault);
    t.d->insert(t.ok);
    t.cancel = new TButton(TRect(15, 12, 25, 14), "Cancel", cmCancel, bfNormal);
    t.d->insert(t.cancel);
    t.apply = new TButton(TRect(27, 12, 37, 14), "~A~pply", cmApply, bfNormal);
    t.d->insert(t.apply);
    // Makes the name line current after all the inserts. The scripts start typing at once and
    // count on the focus being there; the tab order test sees the name line as its first entry.
    t.d->selectNext(false);
    // The desktop begins at screen row 1, so a dialog point (x, y) shows at screen (x, y + 1). The
    // name line at dialog row 2 is therefore read at screen row 3. The insert also has to come
    // before makeGlobal is used to compute click positions.
    TProgram::deskTop->insert(t.d);
    return t;
}

// Every field differs from zero, so a field that was not transferred, or that landed in the wrong
// place, shows up against a zeroed record.
Rec startRec() {
    Rec r{};
    std::strcpy(r.name, "abc");
    r.colours = 0x2;  // Green
    r.size = 1;       // Two
    return r;
}

}  // namespace

// The sizes add up to 10 bytes for the line and 2 for each cluster, 14 in all, which equals
// sizeof(Rec) because the struct needs no padding. Labels, static text and buttons add nothing.
// The round trip through a zeroed record then checks that each field lands at its own offset.
TEST(Dialog, DataRecordFollowsInsertionOrder) {
    HeadlessScreen hs;
    // The application has to exist before makeDialog, which inserts into TProgram::deskTop. Being
    // declared after the screen, it is also destroyed before it.
    TTestApp app;
    TestDialog t = makeDialog();
    EXPECT_EQ(t.d->dataSize(), sizeof(Rec));
    Rec in = startRec();
    t.d->setData(&in);
    Rec out{};
    t.d->getData(&out);
    EXPECT_STREQ(out.name, "abc");
    EXPECT_EQ(out.colours, 0x2);
    EXPECT_EQ(out.size, 1);
    // The dialog was never run, so the test destroys it, while the application and its desktop
    // still exist.
    TObject::destroy(t.d);
}

TEST(Dialog, DrawsEveryControl) {
    HeadlessScreen hs;
    TTestApp app;
    TestDialog t = makeDialog();
    Rec in = startRec();
    t.d->setData(&in);
    // Brings what the views have drawn to the headless screen, which the checks below read.
    app.flushScreen();
    // The right and bottom bounds are exclusive: 50 columns and the 16 rows from 1 to 16, exactly
    // the dialog.
    EXPECT_EQ(hs.screen.region(0, 1, 50, 17),
              "╔═[■]═════════════════ Test ═════════════════════╗\n"
              "║  Name                                          ║\n"
              "║   abc                            Hello         ║\n"
              "║  Colours                  The quick brown fox  ║\n"
              "║   [ ] Red    [ ] Blue     jumps over           ║\n"
              "║   [X] Green                                    ║\n"
              "║  Size                                          ║\n"
              "║   ( ) One                                      ║\n"
              "║   (•) Two                                      ║\n"
              "║   ( ) Three                                    ║\n"
              "║                                                ║\n"
              "║                                                ║\n"
              "║     OK    ▄   Cancel  ▄    Apply  ▄            ║\n"
              "║   ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀            ║\n"
              "║                                                ║\n"
              "╚════════════════════════════════════════════════╝");
    // Colours: the focused line shows its text selected, the label of the focused
    // line is lit, the default button has its own look, shortcuts stand out.
    EXPECT_EQ(hs.screen.attrAt(4, 3), 0x2F) << "selected text of the focused input line";
    // The text "abc" fills columns 4 to 6, so column 7 is the first cell behind the selection. In
    // these attributes the high digit is the background and the low digit the foreground: 0x2F is
    // white on green, 0x1F white on blue.
    EXPECT_EQ(hs.screen.attrAt(7, 3), 0x1F) << "rest of the input line";
    EXPECT_EQ(hs.screen.attrAt(3, 2), 0x7E) << "shortcut of the lit label";
    EXPECT_EQ(hs.screen.attrAt(4, 2), 0x7F) << "lit label";
    EXPECT_EQ(hs.screen.attrAt(4, 4), 0x70) << "label of an unfocused control";
    // The box picture takes columns 4 to 6 and a space follows, so column 8 holds the R of Red and
    // column 9 its plain second letter.
    EXPECT_EQ(hs.screen.attrAt(8, 5), 0x3E) << "shortcut of a cluster item";
    EXPECT_EQ(hs.screen.attrAt(9, 5), 0x30) << "cluster item";
    EXPECT_EQ(hs.screen.attrAt(6, 13), 0x2B) << "default button";
    EXPECT_EQ(hs.screen.attrAt(6, 13) , hs.screen.attrAt(8, 13)) << "OK: O in the default colour";
    EXPECT_EQ(hs.screen.attrAt(7, 13), 0x2E) << "K is the shortcut";
    EXPECT_EQ(hs.screen.attrAt(18, 13), 0x20) << "normal button";
    EXPECT_EQ(hs.screen.attrAt(13, 13), 0x70) << "button shadow";
    // Hello is centred in the 20 cells from column 28: (20 - 5) / 2 gives 7 blanks, so its H
    // stands in column 35.
    EXPECT_EQ(hs.screen.attrAt(35, 3), 0x70) << "static text";
    TObject::destroy(t.d);
}

// The whole script is queued first, because executeDialog returns only when the dialog has closed.
// The clusters start at Green and Two: taking Green off and turning Blue and Red on goes 0x2, 0,
// 0x4, 0x5, and one Down moves the radio buttons from 1 to 2.
TEST(Dialog, KeysEditTabAndFollowHotkeysThenEnterPressesTheDefault) {
    HeadlessScreen hs;
    TTestApp app;
    TestDialog t = makeDialog();
    std::string line;
    hs.screen.pushText("xy");                   // replaces the selected "abc"
    hs.screen.pushKey(kbHome);
    hs.screen.pushKey(kbRight);
    hs.screen.pushText("Z");                    // xZy
    hs.screen.pushKey(kbEnd, kbLeftShift);      // selects "y"
    hs.screen.pushText("Q");                    // xZQ
    hs.screen.pushKey(kbBack);                  // xZ
    hs.screen.pushKey(kbLeft);
    hs.screen.pushKey(kbDel);                   // x
    // A queued call runs between the keys around it. The text is copied here because the later
    // Alt-N and "m" replace it before the dialog ends. Locals captured by reference must outlive
    // executeDialog.
    hs.screen.pushCall([&] { line = hs.screen.text(4, 3, 12); });
    hs.screen.pushKey(kbTab);                   // to the check boxes, on Red
    hs.screen.pushKey(kbDown);                  // Green
    hs.screen.pushText(" ");                    // Green off
    hs.screen.pushKey(kbAltB);                  // Blue on
    hs.screen.pushText("r");                    // plain hotkey of the focused cluster: Red on
    hs.screen.pushKey(kbAltS);                  // the label focuses the radio buttons
    hs.screen.pushKey(kbDown);                  // Two -> Three, pressed by moving
    hs.screen.pushKey(kbAltN);                  // back to the line, all of it selected
    hs.screen.pushText("m");
    hs.screen.pushKey(kbEnter);                 // the default button: OK
    Rec r = startRec();
    EXPECT_EQ(app.executeDialog(t.d, &r), cmOK);
    // The return value alone would not reveal a dialog that closed too soon: a step left in the
    // queue means that an earlier key already ended it.
    EXPECT_TRUE(hs.screen.scriptEmpty()) << "the dialog ended early";
    EXPECT_EQ(line, "x           ");
    EXPECT_STREQ(r.name, "m");
    EXPECT_EQ(r.colours, 0x5) << "Red and Blue";
    EXPECT_EQ(r.size, 2) << "Three";
}

// Seven readings with six Tabs between them: the sixth Tab leads from Apply round to the name line
// again, so that line stands at both ends of the expected list. Two Shift-Tabs then go back over
// Apply to Cancel, and Enter presses Cancel although OK was created as the default.
TEST(Dialog, TabOrderIsInsertionOrderAndAFocusedButtonTakesEnter) {
    HeadlessScreen hs;
    TTestApp app;
    TestDialog t = makeDialog();
    std::vector<TView*> seen;
    for (int i = 0; i < 6; ++i) {
        // The call reads the current view when the script reaches it, not while the loop is
        // queueing. All the readings append to the same vector in script order.
        hs.screen.pushCall([&] { seen.push_back(t.d->current); });
        hs.screen.pushKey(kbTab);
    }
    hs.screen.pushCall([&] { seen.push_back(t.d->current); });
    hs.screen.pushKey(kbShiftTab);  // back to Apply
    hs.screen.pushKey(kbShiftTab);  // Cancel
    hs.screen.pushCall([&] {
        EXPECT_FALSE(t.ok->amDefault) << "the focused Cancel holds the default role";
        EXPECT_TRUE(t.cancel->amDefault);
    });
    hs.screen.pushKey(kbEnter);
    Rec r = startRec();
    EXPECT_EQ(app.executeDialog(t.d, &r), cmCancel);
    EXPECT_TRUE(hs.screen.scriptEmpty()) << "the dialog ended early";
    // Compares addresses only, so it does not matter whether the views still exist after the
    // dialog has closed.
    EXPECT_EQ(seen, (std::vector<TView*>{t.name, t.colours, t.size, t.ok, t.cancel, t.apply, t.name}));
    EXPECT_STREQ(r.name, "abc") << "Cancel leaves the record alone";
}

// The first letter replaces the selected "abc". Had Alt-A or the second "a" also gone into the
// line, the record would hold more than "a". Neither Apply ends the dialog, so the final "k" is
// what returns cmOK.
TEST(Dialog, ButtonHotkeysPlainLettersOnlyWhenNoInputLineTakesThem) {
    HeadlessScreen hs;
    TTestApp app;
    TestDialog t = makeDialog();
    hs.screen.pushText("a");    // typed into the line, not Apply
    hs.screen.pushKey(kbAltA);  // Apply
    hs.screen.pushKey(kbTab);   // check boxes: a plain letter reaches the buttons
    hs.screen.pushText("a");    // Apply
    hs.screen.pushText("k");    // OK
    Rec r = startRec();
    EXPECT_EQ(app.executeDialog(t.d, &r), cmOK);
    EXPECT_TRUE(hs.screen.scriptEmpty()) << "the dialog ended early";
    EXPECT_STREQ(r.name, "a");
}

TEST(Dialog, EscAndTheCloseIconCancel) {
    struct Case {
        const char* name;
        bool useIcon;
    };
    // Each round builds its own screen, application and dialog, so nothing typed or queued in the
    // first case reaches the second.
    for (const Case& c : {Case{"Esc", false}, Case{"close icon", true}}) {
        HeadlessScreen hs;
        TTestApp app;
        TestDialog t = makeDialog();
        // The line is changed first, so that finding "abc" in the record afterwards proves that
        // the edit was not copied back.
        hs.screen.pushText("zz");
        if (c.useIcon) {
            // The icon [■] covers columns 2 to 4 of the frame's top row, and column 3 is its
            // middle.
            hs.screen.pushClick(t.d->makeGlobal({3, 0}));
        } else {
            hs.screen.pushKey(kbEsc);
        }
        Rec r = startRec();
        EXPECT_EQ(app.executeDialog(t.d, &r), cmCancel) << c.name;
        EXPECT_STREQ(r.name, "abc") << c.name;
    }
}

// The clicks on the check boxes take the value from 0x2 to 0x6 and then to 0x4. All positions are
// computed while the script is being built, which works because the dialog is already on the
// desktop and does not move during the test.
TEST(Dialog, MouseDrivesClustersLinesAndButtons) {
    HeadlessScreen hs;
    TTestApp app;
    TestDialog t = makeDialog();
    // The line's left cell, kept for the scroll arrow. Character n of the unscrolled text is at
    // name.x + 1 + n, so a click at name.x + 2 puts the cursor before character 1.
    TPoint name = t.name->makeGlobal({0, 0});
    std::string afterDrag;
    // Column 14 lies on the box of Blue, while column 7 of the next click lies on the text of
    // Green: both parts of an item react to the mouse.
    hs.screen.pushClick(t.colours->makeGlobal({14, 0}));  // Blue: on
    hs.screen.pushClick(t.colours->makeGlobal({7, 1}));   // Green: off
    hs.screen.pushClick(t.size->makeGlobal({3, 0}));      // One
    // Click between "a" and "b", type: aXbc.
    hs.screen.pushClick({name.x + 2, name.y});
    hs.screen.pushText("X");
    // Drag over "Xb" and replace it.
    hs.screen.pushMouse(evMouseDown, {name.x + 2, name.y});
    hs.screen.pushMouse(evMouseMove, {name.x + 3, name.y});
    // The release is one cell beyond the last move and still counts: in "aXbc" the selection runs
    // from 1 to 3 and covers "Xb". If it stopped at the move, only "X" would be replaced, giving
    // "a-bc" instead of "a-c".
    hs.screen.pushMouse(evMouseUp, {name.x + 4, name.y}, 0);
    hs.screen.pushText("-");
    // Takes a copy of the text now, as the double click and "new" overwrite it later.
    hs.screen.pushCall([&] { afterDrag = t.name->data; });
    // Double click selects all.
    hs.screen.pushClick({name.x + 1, name.y}, true);
    hs.screen.pushText("new");
    // Apply by mouse; a press that leaves the button before the release does nothing.
    hs.screen.pushClick(t.apply->makeGlobal({2, 0}));
    hs.screen.pushMouse(evMouseDown, t.ok->makeGlobal({2, 0}));
    // Three rows below the button's face, outside its two rows. If the release there still pressed
    // OK, the dialog would close with the rest of the script unplayed.
    hs.screen.pushMouse(evMouseMove, t.ok->makeGlobal({2, 3}));
    hs.screen.pushMouse(evMouseUp, t.ok->makeGlobal({2, 3}), 0);
    hs.screen.pushCall([&] {
        EXPECT_EQ(t.d->applied, 1);
        EXPECT_EQ(t.d->current, t.name) << "a button click leaves the focus alone";
    });
    hs.screen.pushClick(t.d->makeGlobal({5, 3}));  // the label "Colours"
    hs.screen.pushCall([&] { EXPECT_EQ(t.d->current, t.colours) << "a click on a label focuses its control"; });
    // The button is 10x2 and its second row is shadow. A press accepted here would also return
    // cmOK, but the next click would stay in the queue and the scriptEmpty check would fail.
    hs.screen.pushClick(t.ok->makeGlobal({9, 1}));  // the shadow is no part of the button
    hs.screen.pushClick(t.ok->makeGlobal({4, 0}));
    Rec r = startRec();
    EXPECT_EQ(app.executeDialog(t.d, &r), cmOK);
    EXPECT_TRUE(hs.screen.scriptEmpty()) << "the dialog ended early";
    EXPECT_EQ(afterDrag, "a-c");
    EXPECT_STREQ(r.name, "new");
    EXPECT_EQ(r.colours, 0x4) << "Blue only";
    EXPECT_EQ(r.size, 0);
}

// --- input lines ------------------------------------------------------------------

namespace {

struct Key {
    ushort code;
    ushort shift;
};

// One key for each byte, so this is meant for ASCII text. The cast to uchar keeps a byte above
// 0x7F from turning into a negative number before the conversion.
std::vector<Key> typed(const char* s) {
    std::vector<Key> keys;
    for (; *s != '\0'; ++s) keys.push_back({keyCodeOfChar(static_cast<uchar>(*s)), 0});
    return keys;
}

// The left side is taken by value and extended, so the shared constants below stay unchanged when
// they start a chain such as home + ins + typed("XY").
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each constant is a sequence of one key, so it can be joined with + to others and to typed text.
// Both the left and the right Shift flag appear among them.
const std::vector<Key> home{{kbHome, 0}}, end{{kbEnd, 0}}, left{{kbLeft, 0}}, right{{kbRight, 0}},
    back{{kbBack, 0}}, del{{kbDel, 0}}, ins{{kbIns, 0}}, shiftLeft{{kbLeft, kbLeftShift}},
    shiftRight{{kbRight, kbRightShift}}, shiftHome{{kbHome, kbLeftShift}};

// A dialog holding one input line (and a default OK button), on the desktop.
struct LineDialog {
    // The line stands at screen (2, 3) and shows at most width - 2 characters, as its first and
    // last cells are kept for the scroll arrows. The default OK button lets a script end with
    // kbEnter. There is no destructor: the tests pass d to executeDialog.
    LineDialog(int width, int maxLen) {
        d = new TDialog(TRect(0, 0, 40, 8), "Line");
        line = new TInputLine(TRect(2, 2, 2 + width, 3), maxLen);
        d->insert(line);
        d->insert(new TButton(TRect(2, 4, 12, 6), "O~K~", cmOK, bfDefault));
        d->selectNext(false);
        TProgram::deskTop->insert(d);
    }
    TDialog* d;
    TInputLine* line;
};

}  // namespace

// Each case starts with the whole initial text selected and the cursor behind it. That is why
// typing or Del at once replaces or removes everything, and why many cases begin with Home, End or
// Left to drop the selection.
TEST(InputLine, EditingKeys) {
    struct Case {
        const char* name;
        const char* initial;
        int maxLen;
        std::vector<Key> keys;
        const char* expected;
    };
    // One traced case: in "abcdef", Home and two Shift+Right select "ab", Shift+Left takes the
    // selection back to "a", and Del leaves "bcdef". In the Shift+Home case two Lefts put the
    // cursor at 4, so "abcd" is selected and "ef" remains.
    const Case cases[] = {
        {"typing replaces the text selected on focus", "abc", 9, typed("xy"), "xy"},
        {"Home then typing inserts at the start", "abc", 9, home + typed("x"), "xabc"},
        {"Left drops the selection and moves back", "abc", 9, left + typed("x"), "abxc"},
        {"Right at the end stays there", "abc", 9, right + right + typed("d"), "abcd"},
        {"inserting stops at maxLen", "abc", 5, end + typed("defgh"), "abcde"},
        {"Ins switches to overwriting", "abc", 9, home + ins + typed("XY"), "XYc"},
        {"overwriting at the end appends", "abc", 9, end + ins + typed("de"), "abcde"},
        {"overwriting at the end stops at maxLen", "abc", 4, end + ins + typed("de"), "abcd"},
        {"Ins twice inserts again", "abc", 9, home + ins + ins + typed("X"), "Xabc"},
        {"Backspace removes the character before the cursor", "abc", 9, left + back, "ac"},
        {"Backspace at the start does nothing", "abc", 9, home + back, "abc"},
        {"Del removes the character under the cursor", "abc", 9, home + del, "bc"},
        {"Del at the end does nothing", "abc", 9, end + del, "abc"},
        {"Del removes the selection", "abc", 9, del, ""},
        {"Shift+Home selects back to the start", "abcdef", 9, left + left + shiftHome + del, "ef"},
        {"Shift+Left extends, Backspace removes", "abcdef", 9, end + shiftLeft + shiftLeft + back, "abcd"},
        {"Shift+Right selects, typing replaces", "abcdef", 9, home + shiftRight + shiftRight + typed("Z"), "Zcdef"},
        {"Shift+Left shrinks a selection made to the right", "abcdef", 9,
         home + shiftRight + shiftRight + shiftLeft + del, "bcdef"},
        {"Ctrl keys and Alt letters are not text", "abc", 9, end + std::vector<Key>{{kbCtrlA, 0}, {kbAltQ, 0}}, "abc"},
        {"maxLen 0 takes nothing", "", 0, typed("xyz"), ""},
    };
    for (const Case& c : cases) {
        HeadlessScreen hs;
        TTestApp app;
        LineDialog t(20, c.maxLen);
        for (const Key& k : c.keys) hs.screen.pushKey(k.code, k.shift);
        hs.screen.pushKey(kbEnter);
        // The record is maxLen + 1 zero bytes, and strncpy writes at most maxLen of them, so the
        // text stays terminated. With maxLen 0 the record is a single zero byte and nothing is
        // copied.
        std::vector<char> rec(static_cast<std::size_t>(c.maxLen) + 1, '\0');
        std::strncpy(rec.data(), c.initial, rec.size() - 1);
        EXPECT_EQ(app.executeDialog(t.d, rec.data()), cmOK) << c.name;
        EXPECT_STREQ(rec.data(), c.expected) << c.name;
    }
}

// The view covers columns 2 to 9, with text in 3 to 8. At the end of the ten characters the line
// starts at "e" (index 4), so "j" is in column 8 and the cursor in column 9, the right arrow's
// cell. After Home and seven Rights the cursor is at index 7: the line scrolls by one and the
// cursor is again in column 9.
TEST(InputLine, ScrollsWithArrowsAtTheEdgesAndShowsTheCursor) {
    HeadlessScreen hs;
    TTestApp app;
    LineDialog t(8, 20);  // six characters show between the arrow cells
    char rec[21] = "abcdefghij";
    std::string atEnd, atHome, middle;
    TScreenBuffer endShown, insShown;
    hs.screen.pushCall([&] {
        atEnd = hs.screen.text(2, 3, 8);
        // Keeps the whole screen including the cursor's place and shape, which change with the
        // keys that follow.
        endShown = hs.screen.shown();
    });
    hs.screen.pushKey(kbHome);
    hs.screen.pushCall([&] { atHome = hs.screen.text(2, 3, 8); });
    for (int i = 0; i < 7; ++i) hs.screen.pushKey(kbRight);
    hs.screen.pushKey(kbIns);
    hs.screen.pushCall([&] {
        middle = hs.screen.text(2, 3, 8);
        insShown = hs.screen.shown();
    });
    hs.screen.pushKey(kbEnter);
    EXPECT_EQ(app.executeDialog(t.d, rec), cmOK);
    EXPECT_EQ(atEnd, "◄efghij ") << "scrolled to the end: only the left arrow";
    EXPECT_TRUE(endShown.cursorVisible);
    EXPECT_EQ(endShown.cursor, (TPoint{9, 3})) << "after the last character";
    EXPECT_FALSE(endShown.cursorInsert);
    EXPECT_EQ(atHome, " abcdef►");
    EXPECT_EQ(middle, "◄bcdefg►") << "the cursor stays in view";
    EXPECT_EQ(insShown.cursor, (TPoint{9, 3}));
    EXPECT_TRUE(insShown.cursorInsert) << "overwriting shows a block cursor";
    EXPECT_EQ(endShown.at(2, 3).attr, 0x1A) << "arrows in their own colour";
}

// The line is used alone, without application or owner. A maxLen of 5 gives a record of 6 bytes,
// so after getData the text fills bytes 0 to 4, the zero is byte 5, and byte 6 must keep its '#'.
TEST(InputLine, DataIsCutToMaxLenBothWays) {
    HeadlessScreen hs;
    TInputLine line(TRect(0, 0, 10, 1), 5);
    EXPECT_EQ(line.dataSize(), 6u);
    char longText[] = "abcdefghijklmnopqrstuvwxyz";
    line.setData(longText);
    EXPECT_EQ(line.data, "abcde");
    // Writing the member directly goes past the cut in setData, so drawView and getData meet text
    // longer than maxLen. getData has to apply the limit itself, because the caller's record has
    // no room for more.
    line.data = "a text longer than maxLen, set directly";
    line.drawView();
    char out[12];
    std::memset(out, '#', sizeof out);
    line.getData(out);
    EXPECT_STREQ(out, "a tex");
    EXPECT_EQ(out[6], '#') << "nothing written past the record";

    TInputLine empty(TRect(0, 0, 10, 1), 0);
    // With maxLen 0 the record is one byte, the terminating zero. The 'x' must not be read as
    // text, and the '#' behind it must stay.
    char one[2] = {'x', '#'};
    empty.setData(one);
    empty.getData(one);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(one[1], '#');
}

// --- input lines: UTF-8 and words -------------------------------------------------

namespace {

// A step of a script: a key with its shift state, or text typed as the terminal
// delivers it (one event a character, beyond ASCII with its UTF-8 text).
struct Input {
    // Only used when text is empty: play decides between key and text by that member. A step made
    // from an empty string would therefore be sent as key 0.
    ushort code = 0;
    ushort shift = 0;
    std::string text;
};
using Script = std::vector<Input>;

Script operator+(Script a, const Script& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Script text(const char* s) { return {Input{0, 0, s}}; }
Script key(ushort code, ushort shift = 0) { return {Input{code, shift, ""}}; }
// Joins n copies of the script; with n of 0 the result is an empty script, which plays nothing.
Script times(int n, const Script& s) {
    Script out;
    for (int i = 0; i < n; ++i) out = out + s;
    return out;
}

void play(THeadlessBackend& screen, const Script& script) {
    for (const Input& in : script) {
        if (in.text.empty()) {
            screen.pushKey(in.code, in.shift);
        } else {
            screen.pushText(in.text);
        }
    }
}

struct LineResult {
    std::string data;   // the record handed back on OK
    std::string shown;  // the line's cells, as the terminal shows them
};

// Runs a dialog with one input line of the given width at screen (2, 3), prefilled
// from initial, plays the script and presses Enter.
LineResult runLine(int width, int maxLen, const char* initial, const Script& script) {
    HeadlessScreen hs;
    TTestApp app;
    LineDialog t(width, maxLen);
    LineResult r;
    play(hs.screen, script);
    // Read before the Enter that closes the dialog. The cells include both arrow cells, so an
    // expected string is as long as the line is wide.
    hs.screen.pushCall([&] { r.shown = hs.screen.text(2, 3, width); });
    hs.screen.pushKey(kbEnter);
    std::vector<char> rec(static_cast<std::size_t>(maxLen) + 1, '\0');
    std::strncpy(rec.data(), initial, rec.size() - 1);
    EXPECT_EQ(app.executeDialog(t.d, rec.data()), cmOK);
    r.data = rec.data();
    return r;
}

}  // namespace

// The limit is in bytes while movement and deletion go by character and the display goes by cell.
// With maxLen 5, "abcd" leaves one byte: ż needs two and is refused, then "e" still fits, giving
// "abcde". Overwriting "a" in a full "abc" with ż would make four bytes, so it is refused as well.
TEST(InputLine, TakesEditsAndHandsBackUtf8ByCharacter) {
    struct Case {
        const char* name;
        const char* initial;
        int maxLen;
        Script script;
        const char* data;
        const char* shown;
        // Twelve cells leave ten for text. The twelve Polish letters, with the cursor behind them,
        // therefore show the last ten after a left arrow. In "abcdefghi日" nine cells are used and
        // the double-width character needs two, so the tenth stays blank and the right arrow
        // appears.
        int width = 12;
    };
    const Case cases[] = {
        {"Polish letters are kept as their UTF-8 bytes", "", 20, text("zażółć"), "zażółć", " zażółć     "},
        {"a letter of code page 437 is UTF-8 too", "", 20, text("é"), "é", " é          "},
        {"Backspace removes a whole character", "", 20, text("zaż") + key(kbBack), "za", " za         "},
        {"Left steps over a whole character", "", 20, text("ół") + key(kbLeft) + text("x"), "óxł", " óxł        "},
        {"Del removes the whole character under the cursor", "żółw", 20, key(kbHome) + key(kbDel), "ółw",
         " ółw        "},
        {"Shift+Left selects by character", "abżó", 20, key(kbEnd) + times(2, key(kbLeft, kbLeftShift)) + key(kbDel),
         "ab", " ab         "},
        {"overwriting puts a wider character in place of one", "abc", 20,
         key(kbHome) + key(kbIns) + text("ż"), "żbc", " żbc        "},
        {"maxLen counts bytes and takes no character that does not fit whole", "", 5, text("abcdże"), "abcde",
         " abcde      "},
        {"overwriting takes no character that would pass maxLen", "abc", 3, key(kbHome) + key(kbIns) + text("żx"),
         "xbc", " xbc        "},
        {"a double-width character takes two cells", "", 20, text("日本x"), "日本x", " 日本x      "},
        {"a combining mark goes with its letter and shows in its cell", "", 20, text("e\u0301") + text("x"),
         "e\u0301x", " ex         "},
        {"Backspace removes a letter with its combining mark", "", 20, text("ae\u0301") + key(kbBack), "a",
         " a          "},
        {"a byte of no character is kept and shown as its screen code", "a\xff", 20, key(kbEnd) + text("b"),
         "a\xff" "b", " a\u00a0b        "},
        {"scrolling to the end shows the last characters", "", 40, text("ąęćłńóśźżĄĘĆ"), "ąęćłńóśźżĄĘĆ",
         "◄ćłńóśźżĄĘĆ "},
        {"Home scrolls back to the first character", "ąęćłńóśźżĄĘĆ", 30, key(kbHome), "ąęćłńóśźżĄĘĆ",
         " ąęćłńóśźżĄ►"},
        {"a double-width character is never cut at the right edge", "abcdefghi日", 20, key(kbHome), "abcdefghi日",
         " abcdefghi ►"},
        {"scrolled, a double-width character fills the last cells", "", 20, text("abcdefghi日"), "abcdefghi日",
         "◄bcdefghi日 "},
        {"a line one cell wide scrolls past a double-width character before the cursor", "", 20, text("a日"), "a日",
         "◄  ", 3},
    };
    for (const Case& c : cases) {
        const LineResult r = runLine(c.width, c.maxLen, c.initial, c.script);
        EXPECT_EQ(r.data, c.data) << c.name;
        EXPECT_EQ(r.shown, c.shown) << c.name;
    }
}

TEST(InputLine, CursorStandsAfterTheCellsOfTheCharactersBeforeIt) {
    HeadlessScreen hs;
    TTestApp app;
    LineDialog t(12, 20);
    std::vector<int> columns;
    // Reads the cursor from the application's screen buffer. For "日ż", 日 takes columns 3 and 4 and
    // ż takes 5, so the cursor stands at 6, then at 5 and finally at 3: one step over 日 moves it
    // by two columns.
    auto note = [&] { columns.push_back(TScreen::buffer().cursor.x); };
    hs.screen.pushText("日ż");
    hs.screen.pushCall(note);
    hs.screen.pushKey(kbLeft);
    hs.screen.pushCall(note);
    hs.screen.pushKey(kbLeft);
    hs.screen.pushCall(note);
    hs.screen.pushKey(kbEnter);
    char rec[21] = "";
    EXPECT_EQ(app.executeDialog(t.d, rec), cmOK);
    // The line's text starts in screen column 3.
    EXPECT_EQ(columns, (std::vector<int>{6, 5, 3}));
}

TEST(InputLine, ClickAndDragSelectByCharacter) {
    HeadlessScreen hs;
    TTestApp app;
    LineDialog t(20, 40);
    // "日本ab" from screen column 3: 日 in 3-4, 本 in 5-6, a in 7, b in 8.
    hs.screen.pushMouse(evMouseDown, {6, 3});  // the right half of 本: its start
    // Column 8 is the start of "b", so the selection ends before it and covers 本 and "a". Del then
    // leaves 日 and "b".
    hs.screen.pushMouse(evMouseMove, {8, 3});
    hs.screen.pushMouse(evMouseUp, {8, 3}, 0);
    hs.screen.pushKey(kbDel);
    hs.screen.pushKey(kbEnter);
    char rec[41] = "日本ab";
    EXPECT_EQ(app.executeDialog(t.d, rec), cmOK);
    EXPECT_STREQ(rec, "日b");
}

TEST(InputLine, DataIsNeverCutInsideACharacter) {
    HeadlessScreen hs;
    TInputLine line(TRect(0, 0, 10, 1), 5);
    char in[] = "abcdżef";  // ż is bytes 4 and 5: the limit of 5 would cut it
    line.setData(in);
    EXPECT_EQ(line.data, "abcd");
    line.data = "abcdżef";  // longer than maxLen, set directly
    char out[8];
    std::memset(out, '#', sizeof out);
    line.getData(out);
    EXPECT_STREQ(out, "abcd");
    // The literal is split because "f" is a hexadecimal digit: written together, it would be read
    // as part of the escape. The lone byte counts as one character, so "abcd" and it fill the
    // limit of 5 exactly.
    char latin1[] = "abcd\xe9" "f";  // a byte of no character is a character of its own
    line.setData(latin1);
    EXPECT_EQ(line.data, "abcd\xe9");
    // setText applies the same cut as setData: ż would end at byte 6, past the limit, so the text
    // stops after "abcd".
    line.setText("abcdżef");
    EXPECT_EQ(line.data, "abcd");
}

// The typed X marks where the cursor has stopped. In "/home/ala/gra.atr" the first Ctrl+Left stops
// before "atr" and the second before "gra", since the dot and the slash both separate words.
TEST(InputLine, CtrlArrowsMoveByWords) {
    struct Case {
        const char* name;
        const char* initial;
        Script script;
        const char* data;
    };
    const Case cases[] = {
        {"Ctrl+Left from the end goes to the start of the last word", "one two", key(kbCtrlLeft) + text("X"),
         "one Xtwo"},
        {"Ctrl+Left twice goes to the word before", "one two", times(2, key(kbCtrlLeft)) + text("X"), "Xone two"},
        {"Ctrl+Left at the start stays there", "one", key(kbHome) + key(kbCtrlLeft) + text("X"), "Xone"},
        {"Ctrl+Right goes to the start of the next word", "one two", key(kbHome) + key(kbCtrlRight) + text("X"),
         "one Xtwo"},
        {"Ctrl+Right from the last word goes to the end", "one two",
         key(kbHome) + times(2, key(kbCtrlRight)) + text("X"), "one twoX"},
        {"path separators and dots end words", "/home/ala/gra.atr", key(kbCtrlLeft) + key(kbCtrlLeft) + text("X"),
         "/home/ala/Xgra.atr"},
        {"letters beyond ASCII are part of words", "zażółć gęślą", key(kbCtrlLeft) + key(kbCtrlLeft) + text("X"),
         "Xzażółć gęślą"},
        {"Ctrl+Shift+Left selects the word before", "one two",
         key(kbCtrlLeft, kbCtrlShift | kbLeftShift) + key(kbDel), "one "},
        {"Ctrl+Shift+Right selects up to the next word", "one two",
         key(kbHome) + key(kbCtrlRight, kbCtrlShift | kbLeftShift) + key(kbDel), "two"},
    };
    for (const Case& c : cases) {
        // End comes first in every case: it drops the selection made on focus and puts the cursor
        // behind the text. Without it the typed X could replace the selected text instead of being
        // inserted.
        const LineResult r = runLine(30, 40, c.initial, key(kbEnd) + c.script);
        EXPECT_EQ(r.data, c.data) << c.name;
    }
}

// The test application binds Ctrl-Left and Ctrl-Right on its status line: outside a
// dialog they are its commands, inside one they stay with the input line.
TEST(InputLine, StatusLineKeysStayWithTheDialog) {
    HeadlessScreen hs;
    TTestApp app;
    hs.screen.pushKey(kbCtrlLeft);
    // The dialog is opened from inside the script while app.run is active. Its own keys are queued
    // only now, and the steps for after it only when executeDialog has returned, so each group
    // meets the view it is meant for.
    hs.screen.pushCall([&] {
        LineDialog t(20, 40);
        hs.screen.pushKey(kbEnd);
        hs.screen.pushKey(kbCtrlLeft);
        hs.screen.pushText("X");
        hs.screen.pushKey(kbEnter);
        char rec[41] = "one two";
        EXPECT_EQ(app.executeDialog(t.d, rec), cmOK);
        EXPECT_STREQ(rec, "one Xtwo");
        hs.screen.pushKey(kbCtrlRight);
        // Ends app.run; without this last step the test would never reach its check.
        hs.screen.pushCall([] { TProgram::application->endModal(cmQuit); });
    });
    app.run();
    // Two commands for three presses of the bound keys: the Ctrl-Left inside the dialog moved the
    // cursor, as "one Xtwo" shows, and did not become a command.
    EXPECT_EQ(app.commands, (std::vector<std::uint16_t>{cmCtrlLeftTest, cmCtrlRightTest}));
}

// --- static text ------------------------------------------------------------------

TEST(StaticText, WrapsAtSpacesAndNewLines) {
    using Lines = std::vector<std::pair<std::string, bool>>;
    struct Case {
        const char* name;
        const char* text;
        int width;
        Lines expected;
    };
    // With width 9, "one two" takes 7 cells and adding "three" would make 13, so the line breaks
    // before it. The centring flag belongs to the text up to the new line and not to a single
    // wrapped line: "mid" and "and" both carry it, "left" does not.
    const Case cases[] = {
        {"whole words while they fit", "one two three", 9, {{"one two", false}, {"three", false}}},
        {"a line as wide as the view fits", "abc def", 7, {{"abc def", false}}},
        {"a new line starts a line", "a\nb", 9, {{"a", false}, {"b", false}}},
        {"empty lines are kept", "a\n\nb", 9, {{"a", false}, {"", false}, {"b", false}}},
        {"an overlong word is cut", "abcdefghij", 4, {{"abcd", false}, {"efgh", false}, {"ij", false}}},
        {"spaces at a break are dropped", "aa    bb", 3, {{"aa", false}, {"bb", false}}},
        {"\\x03 centres up to the next new line", "\x03mid and\nleft", 4,
         {{"mid", true}, {"and", true}, {"left", false}}},
        {"width 0 shows nothing", "abc", 0, {}},
    };
    for (const Case& c : cases) {
        Lines got;
        for (const auto& l : TStaticText::wrap(c.text, c.width)) got.emplace_back(l.text, l.centred);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(StaticText, WrapsUtf8TextByCharacterCells) {
    struct Case {
        const char* name;
        const char* text;
        int width;
        std::vector<std::string> expected;
    };
    // Widths are counted in cells, not bytes: "zażółć gęślą" is exactly 12 cells although it has
    // more bytes. Two of the Japanese characters need 4 cells, so width 3 holds one a line. At
    // width 1 a character is still taken although it does not fit, as otherwise wrapping could not
    // advance.
    const Case cases[] = {
        {"letters beyond ASCII take one cell each", "zażółć gęślą jaźń", 12, {"zażółć gęślą", "jaźń"}},
        {"an overlong word is cut between characters", "żółwżółw", 3, {"żół", "wżó", "łw"}},
        {"a double-width character is never cut in two", "日本語", 3, {"日", "本", "語"}},
        {"a double-width character wider than the view still makes progress", "日本", 1, {"日", "本"}},
        {"combining marks stay with their letter", "e\u0301e\u0301e\u0301", 2, {"e\u0301e\u0301", "e\u0301"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const auto& l : TStaticText::wrap(c.text, c.width)) got.push_back(l.text);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(StaticText, ShowsUtf8TextAsItsCharactersCentredByCells) {
    HeadlessScreen hs(40, 10);
    TTestApp app;
    auto* d = new TDialog(TRect(0, 0, 30, 6), "T");
    d->insert(new TStaticText(TRect(2, 1, 12, 3), "\x03żółw\n/tmp/日本"));
    // The label has no control to focus; it is here for its text, whose shortcut is a character of
    // two bytes.
    d->insert(new TLabel(TRect(14, 1, 26, 2), "~Ś~cieżka", nullptr));
    TProgram::deskTop->insert(d);
    TProgram::deskTop->redraw();
    TScreen::flush();
    // The dialog's interior starts at screen (1, 2): the text at column 2, the label at 14.
    EXPECT_EQ(hs.screen.region(2, 2, 12, 4), "   żółw   \n/tmp/日本 ");
    // The label's text starts one cell in from its left edge, so seven letters fill columns 15 to
    // 21 of its 12 cells.
    EXPECT_EQ(hs.screen.text(14, 2, 12), " Ścieżka    ");
    TObject::destroy(d);
}

// --- clusters ---------------------------------------------------------------------

namespace {

// Five radio buttons in two rows, so three columns, alone in a dialog.
struct RadioDialog {
    // The items fill the columns from top to bottom: A1 and B22, then C333 and D4, then E5 alone.
    // With two rows, item n is in column n / 2 and row n % 2, which the tests below use for their
    // indexes.
    RadioDialog() {
        d = new TDialog(TRect(0, 0, 40, 8), "Radio");
        radio = new TRadioButtons(TRect(2, 2, 38, 4),
                                  new TSItem("~A~1", new TSItem("~B~22", new TSItem("~C~333", new TSItem("~D~4",
                                                                                      new TSItem("~E~5", nullptr))))));
        d->insert(radio);
        TProgram::deskTop->insert(d);
    }
    // The tests run this dialog with execView, or only draw it, so it is still there at the end
    // and is destroyed here. Declared after the application, the object goes first.
    ~RadioDialog() { TObject::destroy(d); }
    TDialog* d;
    TRadioButtons* radio;
};

}  // namespace

TEST(Cluster, ColumnsAreAsWideAsTheirLongestItem) {
    HeadlessScreen hs;
    TTestApp app;
    RadioDialog t;
    // The cluster's record is two bytes, so the value passed to setData has to be a uint16_t.
    std::uint16_t three = 3;
    t.radio->setData(&three);
    app.flushScreen();
    EXPECT_EQ(hs.screen.region(2, 3, 38, 5), " ( ) A1   ( ) C333  ( ) E5          \n"
                                              " ( ) B22  (•) D4                    ");
    // The boxes start at columns 1, 10 and 20: the first column takes 9 cells for the three
    // letters of B22, the second 10 for the four of C333. Point (10, 1) is thus on D4, item 3.
    EXPECT_EQ(t.radio->findSel({10, 1}), 3);
    EXPECT_EQ(t.radio->findSel({20, 1}), -1) << "no item below E5";
    EXPECT_EQ(t.radio->findSel({30, 0}), -1) << "right of the last column";
}

TEST(Cluster, ArrowsMoveAndRadioButtonsFollow) {
    struct Case {
        int start;
        ushort key;
        int expected;
    };
    // Down and Up go through the indexes and wrap at the ends. Right adds the two rows of a
    // column: from 4 there is no further column, so it goes on at the start of the next row, item
    // 1, and from 3 in the last row back to 0. Left is the reverse: from 0 it goes to the last
    // item of the bottom row, 3.
    const Case cases[] = {
        {0, kbDown, 1}, {1, kbDown, 2}, {4, kbDown, 0}, {0, kbUp, 4},
        {0, kbRight, 2}, {2, kbRight, 4}, {4, kbRight, 1}, {3, kbRight, 0},
        {2, kbLeft, 0}, {0, kbLeft, 3}, {1, kbLeft, 4},
    };
    for (const Case& c : cases) {
        HeadlessScreen hs;
        TTestApp app;
        RadioDialog t;
        auto start = static_cast<std::uint16_t>(c.start);
        t.radio->setData(&start);
        hs.screen.pushKey(c.key);
        hs.screen.pushKey(kbEsc);
        // execView, unlike the executeDialog runs above, is followed by reads of the radio
        // buttons, so the dialog must survive the call. The Esc queued behind the key ends it.
        TProgram::deskTop->execView(t.d);
        EXPECT_EQ(t.radio->sel, c.expected) << "from " << c.start << " key " << std::hex << c.key;
        EXPECT_EQ(t.radio->value, c.expected) << "from " << c.start;
    }
}

TEST(Cluster, ClicksAndHotkeysPressItems) {
    HeadlessScreen hs;
    TTestApp app;
    RadioDialog t;
    std::vector<int> values;
    // Queues a reading behind the step just pushed, so values gets one entry for each step. The
    // second 4 shows that the click on the empty place below E5 changed nothing.
    auto note = [&] { hs.screen.pushCall([&] { values.push_back(t.radio->value); }); };
    hs.screen.pushClick(t.radio->makeGlobal({21, 0}));  // E5
    note();
    hs.screen.pushClick(t.radio->makeGlobal({21, 1}));  // nothing there
    note();
    hs.screen.pushText("b");                              // focused: plain letter
    note();
    hs.screen.pushKey(kbAltC);
    note();
    hs.screen.pushKey(kbEsc);
    TProgram::deskTop->execView(t.d);
    EXPECT_EQ(values, (std::vector<int>{4, 4, 1, 2}));
}

TEST(Cluster, CheckBoxesToggleBitsAndIgnoreItemsPastSixteen) {
    TSItem* items = nullptr;
    // A TSItem takes its successor, so the chain is built from the last item to the first.
    for (int i = 17; i >= 0; --i) items = new TSItem("x", items);
    TCheckBoxes boxes(TRect(0, 0, 20, 18), items);
    EXPECT_EQ(boxes.itemCount(), 18);
    EXPECT_EQ(boxes.dataSize(), 2u);
    // Bits 0 and 15 give 0x8001. Items 16 and 17 have no bit in the 16-bit value, so pressing them
    // must neither change it nor wrap round to bits 0 and 1. The second press of item 0 clears its
    // bit and leaves 0x8000.
    boxes.press(0);
    boxes.press(15);
    boxes.press(16);
    boxes.press(17);
    EXPECT_EQ(boxes.value, 0x8001);
    EXPECT_TRUE(boxes.mark(15));
    EXPECT_FALSE(boxes.mark(16));
    boxes.press(0);
    std::uint16_t out = 0;
    boxes.getData(&out);
    EXPECT_EQ(out, 0x8000);
}

TEST(Cluster, DerivedClassDrawsItsOwnPicture) {
    class TAngled : public TRadioButtons {
    public:
        using TRadioButtons::TRadioButtons;
        // The picture is five cells wide and the mark replaces its middle one, cell 2. With the
        // view at screen column 2, that is column 4, where charAt finds code 20.
        void draw() override { drawBox(" < > ", '\x14'); }
    };
    HeadlessScreen hs;
    TTestApp app;
    auto* d = new TDialog(TRect(0, 0, 30, 6), "Angled");
    d->insert(new TAngled(TRect(2, 2, 20, 4), new TSItem("Drive ~A~", new TSItem("Drive ~B~", nullptr))));
    TProgram::deskTop->insert(d);
    app.flushScreen();
    EXPECT_EQ(hs.screen.charAt(4, 3), 0x14);
    EXPECT_EQ(hs.screen.text(2, 3, 14), " <¶> Drive A  ") << "code 20 in the cell of the mark";
    EXPECT_EQ(hs.screen.text(2, 4, 14), " < > Drive B  ");
    TObject::destroy(d);
}

// --- buttons ----------------------------------------------------------------------

TEST(Button, FollowsTheEnabledStateOfItsCommand) {
    HeadlessScreen hs;
    TTestApp app;
    // Disabled before the dialog is built, so the button starts out in its disabled look and
    // reacts neither to Alt-A nor to a click.
    TView::disableCommand(cmApply);
    TestDialog t = makeDialog();
    std::uint8_t disabledAttr = 0, enabledAttr = 0;
    // Column 31 is the second "p" of Apply, a plain letter and not the shortcut, so its attribute
    // shows the state of the button: 0x78 is dark grey on light grey, 0x20 black on green.
    hs.screen.pushCall([&] { disabledAttr = hs.screen.attrAt(31, 13); });
    hs.screen.pushKey(kbAltA);
    hs.screen.pushClick(t.apply->makeGlobal({2, 0}));
    hs.screen.pushCall([&] {
        EXPECT_EQ(t.d->applied, 0);
        TView::enableCommand(cmApply);
    });
    hs.screen.pushKey(kbAltN);  // any event: the idle pass announces the change
    hs.screen.pushCall([&] { enabledAttr = hs.screen.attrAt(31, 13); });
    hs.screen.pushKey(kbAltA);
    hs.screen.pushCall([&] { EXPECT_EQ(t.d->applied, 1); });
    hs.screen.pushKey(kbEsc);
    Rec r = startRec();
    EXPECT_EQ(app.executeDialog(t.d, &r), cmCancel);
    EXPECT_EQ(disabledAttr, 0x78);
    EXPECT_EQ(enabledAttr, 0x20);
}

TEST(Button, PressedLookAndBroadcastPress) {
    HeadlessScreen hs;
    TTestApp app;
    auto* d = new TDialog(TRect(0, 0, 30, 8), "Press");
    auto* b = new TButton(TRect(2, 2, 12, 4), "~G~o", cmApply, bfBroadcast);
    d->insert(b);
    // A view without any area that exists to receive events. Broadcasts must be added to its
    // eventMask to arrive, and it keeps the sender from infoPtr, which the test compares with the
    // button.
    struct TListener : TView {
        TListener() : TView(TRect(0, 0, 0, 0)) { eventMask |= evBroadcast; }
        void handleEvent(TEvent& e) override {
            if (e.what == evBroadcast && e.message.command == cmApply) from = e.message.infoPtr;
        }
        void* from = nullptr;
    };
    auto* listener = new TListener;
    d->insert(listener);
    TProgram::deskTop->insert(d);
    std::string up, down;
    TPoint face = b->makeGlobal({0, 0});
    hs.screen.pushCall([&] { up = hs.screen.region(face.x, face.y, face.x + 10, face.y + 2); });
    hs.screen.pushMouse(evMouseDown, {face.x + 3, face.y});
    // Taken between press and release: the face has moved one cell to the right, and the shadow in
    // both rows is gone.
    hs.screen.pushCall([&] { down = hs.screen.region(face.x, face.y, face.x + 10, face.y + 2); });
    hs.screen.pushMouse(evMouseUp, {face.x + 3, face.y}, 0);
    // A broadcasting button does not close the dialog, so Esc has to end the execView below.
    hs.screen.pushKey(kbEsc);
    TProgram::deskTop->execView(d);
    EXPECT_EQ(up, "   Go    ▄\n"
                  " ▀▀▀▀▀▀▀▀▀");
    EXPECT_EQ(down, "    Go    \n"
                    "          ");
    // Read before the dialog is destroyed, because the listener was inserted in it.
    EXPECT_EQ(listener->from, b) << "the command went to the dialog's views at once";
    TObject::destroy(d);
}
