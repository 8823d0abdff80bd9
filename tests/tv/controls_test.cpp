// Dialogs and their controls on the headless screen, driven by keys and the mouse.
#include <gtest/gtest.h>

#include <cstring>

#include "testapp.h"

namespace {

enum : std::uint16_t { cmApply = 120 };

// The record the test dialog transfers: the name line, the colour boxes, the size.
struct Rec {
    char name[10];
    std::uint16_t colours;
    std::uint16_t size;
};

// A dialog that notes the commands its buttons issue besides the closing ones.
class TTestDialog : public TDialog {
public:
    TTestDialog() : TDialog(TRect(0, 0, 50, 16), "Test") {}
    void handleEvent(TEvent& event) override {
        TDialog::handleEvent(event);
        if (event.what == evCommand && event.message.command == cmApply) {
            applied++;
            clearEvent(event);
        }
    }
    int applied = 0;
};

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
    TestDialog t{};
    t.d = new TTestDialog;
    t.name = new TInputLine(TRect(3, 2, 16, 3), 9);
    t.d->insert(t.name);
    t.d->insert(new TLabel(TRect(2, 1, 12, 2), "~N~ame", t.name));
    t.colours = new TCheckBoxes(TRect(3, 4, 25, 6),
                                new TSItem("~R~ed", new TSItem("~G~reen", new TSItem("~B~lue", nullptr))));
    t.d->insert(t.colours);
    t.d->insert(new TLabel(TRect(2, 3, 15, 4), "~C~olours", t.colours));
    t.size = new TRadioButtons(TRect(3, 7, 25, 10),
                               new TSItem("~O~ne", new TSItem("~T~wo", new TSItem("T~h~ree", nullptr))));
    t.d->insert(t.size);
    t.d->insert(new TLabel(TRect(2, 6, 15, 7), "~S~ize", t.size));
    t.d->insert(new TStaticText(TRect(28, 2, 48, 8), "\x03Hello\nThe quick brown fox jumps over"));
    t.ok = new TButton(TRect(3, 12, 13, 14), "O~K~", cmOK, bfDefault);
    t.d->insert(t.ok);
    t.cancel = new TButton(TRect(15, 12, 25, 14), "Cancel", cmCancel, bfNormal);
    t.d->insert(t.cancel);
    t.apply = new TButton(TRect(27, 12, 37, 14), "~A~pply", cmApply, bfNormal);
    t.d->insert(t.apply);
    t.d->selectNext(false);
    TProgram::deskTop->insert(t.d);
    return t;
}

Rec startRec() {
    Rec r{};
    std::strcpy(r.name, "abc");
    r.colours = 0x2;  // Green
    r.size = 1;       // Two
    return r;
}

}  // namespace

TEST(Dialog, DataRecordFollowsInsertionOrder) {
    HeadlessScreen hs;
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
    TObject::destroy(t.d);
}

TEST(Dialog, DrawsEveryControl) {
    HeadlessScreen hs;
    TTestApp app;
    TestDialog t = makeDialog();
    Rec in = startRec();
    t.d->setData(&in);
    app.flushScreen();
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
    EXPECT_EQ(hs.screen.attrAt(7, 3), 0x1F) << "rest of the input line";
    EXPECT_EQ(hs.screen.attrAt(3, 2), 0x7E) << "shortcut of the lit label";
    EXPECT_EQ(hs.screen.attrAt(4, 2), 0x7F) << "lit label";
    EXPECT_EQ(hs.screen.attrAt(4, 4), 0x70) << "label of an unfocused control";
    EXPECT_EQ(hs.screen.attrAt(8, 5), 0x3E) << "shortcut of a cluster item";
    EXPECT_EQ(hs.screen.attrAt(9, 5), 0x30) << "cluster item";
    EXPECT_EQ(hs.screen.attrAt(6, 13), 0x2B) << "default button";
    EXPECT_EQ(hs.screen.attrAt(6, 13) , hs.screen.attrAt(8, 13)) << "OK: O in the default colour";
    EXPECT_EQ(hs.screen.attrAt(7, 13), 0x2E) << "K is the shortcut";
    EXPECT_EQ(hs.screen.attrAt(18, 13), 0x20) << "normal button";
    EXPECT_EQ(hs.screen.attrAt(13, 13), 0x70) << "button shadow";
    EXPECT_EQ(hs.screen.attrAt(35, 3), 0x70) << "static text";
    TObject::destroy(t.d);
}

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
    EXPECT_TRUE(hs.screen.scriptEmpty()) << "the dialog ended early";
    EXPECT_EQ(line, "x           ");
    EXPECT_STREQ(r.name, "m");
    EXPECT_EQ(r.colours, 0x5) << "Red and Blue";
    EXPECT_EQ(r.size, 2) << "Three";
}

TEST(Dialog, TabOrderIsInsertionOrderAndAFocusedButtonTakesEnter) {
    HeadlessScreen hs;
    TTestApp app;
    TestDialog t = makeDialog();
    std::vector<TView*> seen;
    for (int i = 0; i < 6; ++i) {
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
    EXPECT_EQ(seen, (std::vector<TView*>{t.name, t.colours, t.size, t.ok, t.cancel, t.apply, t.name}));
    EXPECT_STREQ(r.name, "abc") << "Cancel leaves the record alone";
}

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
    for (const Case& c : {Case{"Esc", false}, Case{"close icon", true}}) {
        HeadlessScreen hs;
        TTestApp app;
        TestDialog t = makeDialog();
        hs.screen.pushText("zz");
        if (c.useIcon) {
            hs.screen.pushClick(t.d->makeGlobal({3, 0}));
        } else {
            hs.screen.pushKey(kbEsc);
        }
        Rec r = startRec();
        EXPECT_EQ(app.executeDialog(t.d, &r), cmCancel) << c.name;
        EXPECT_STREQ(r.name, "abc") << c.name;
    }
}

TEST(Dialog, MouseDrivesClustersLinesAndButtons) {
    HeadlessScreen hs;
    TTestApp app;
    TestDialog t = makeDialog();
    TPoint name = t.name->makeGlobal({0, 0});
    std::string afterDrag;
    hs.screen.pushClick(t.colours->makeGlobal({14, 0}));  // Blue: on
    hs.screen.pushClick(t.colours->makeGlobal({7, 1}));   // Green: off
    hs.screen.pushClick(t.size->makeGlobal({3, 0}));      // One
    // Click between "a" and "b", type: aXbc.
    hs.screen.pushClick({name.x + 2, name.y});
    hs.screen.pushText("X");
    // Drag over "Xb" and replace it.
    hs.screen.pushMouse(evMouseDown, {name.x + 2, name.y});
    hs.screen.pushMouse(evMouseMove, {name.x + 3, name.y});
    hs.screen.pushMouse(evMouseUp, {name.x + 4, name.y}, 0);
    hs.screen.pushText("-");
    hs.screen.pushCall([&] { afterDrag = t.name->data; });
    // Double click selects all.
    hs.screen.pushClick({name.x + 1, name.y}, true);
    hs.screen.pushText("new");
    // Apply by mouse; a press that leaves the button before the release does nothing.
    hs.screen.pushClick(t.apply->makeGlobal({2, 0}));
    hs.screen.pushMouse(evMouseDown, t.ok->makeGlobal({2, 0}));
    hs.screen.pushMouse(evMouseMove, t.ok->makeGlobal({2, 3}));
    hs.screen.pushMouse(evMouseUp, t.ok->makeGlobal({2, 3}), 0);
    hs.screen.pushCall([&] {
        EXPECT_EQ(t.d->applied, 1);
        EXPECT_EQ(t.d->current, t.name) << "a button click leaves the focus alone";
    });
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
