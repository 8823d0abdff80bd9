// The framework core on the headless screen: routing, modal loops, menus, status
// line, windows and drawing.
#include <gtest/gtest.h>

#include "testapp.h"
#include "tv/codepage.h"

namespace {

// Records the keys and commands it sees.
class TRecorder : public TView {
public:
    // The log is kept by reference, so the vector must outlive the recorder. The tests declare it
    // before the group, and locals are destroyed in reverse order.
    TRecorder(const TRect& r, std::string aName, std::vector<std::string>& aLog, bool aConsume = false)
        : TView(r), name(std::move(aName)), log(aLog), consume(aConsume) {
        options |= ofSelectable;
        eventMask |= evBroadcast;
    }
    void handleEvent(TEvent& event) override {
        // The base class sees the event first. Keys are logged below, mouse events are not, so the
        // mouse test watches the group's current view instead of the log.
        TView::handleEvent(event);
        if (event.what == evKeyDown) {
            // Logged before the event is cleared, so a consuming recorder still leaves its own
            // name behind.
            log.push_back(name);
            if (consume) clearEvent(event);
        }
    }
    std::string name;
    std::vector<std::string>& log;
    bool consume;
};

// Ends its modal loop with the command given for a key.
class TEnder : public TView {
public:
    // Selectable, so that the group can make this view current and pass it keys. Other keys leave
    // the loop running.
    TEnder(ushort aKey, ushort aCommand) : TView(TRect(0, 0, 1, 1)), key(aKey), command(aCommand) {
        options |= ofSelectable;
    }
    void handleEvent(TEvent& event) override {
        TView::handleEvent(event);
        if (event.what == evKeyDown && event.keyDown.keyCode == key) {
            // Called on the view itself, although the loop was started for the group around it:
            // execView on that group then returns this command.
            endModal(command);
            clearEvent(event);
        }
    }
    ushort key;
    ushort command;
};

}  // namespace

// The views go in as pre, post, other, focused, so the expected log can't come from insertion
// order: it shows the three phases a key passes through. "other" is neither current nor marked for
// a phase and must stay out of the log.
TEST(Routing, KeysGoToPreProcessThenFocusedThenPostProcessViews) {
    HeadlessScreen hs;
    std::vector<std::string> log;
    TGroup g(TRect(0, 0, 40, 10));
    auto* pre = new TRecorder(TRect(0, 0, 5, 1), "pre", log);
    pre->options |= ofPreProcess;
    // Without ofSelectable the view can't become current, so it gets keys through its phase alone.
    pre->options &= ~ofSelectable;
    auto* post = new TRecorder(TRect(0, 1, 5, 2), "post", log);
    post->options |= ofPostProcess;
    post->options &= ~ofSelectable;
    auto* other = new TRecorder(TRect(0, 2, 5, 3), "other", log);
    auto* focused = new TRecorder(TRect(0, 3, 5, 4), "focused", log);
    g.insert(pre);
    g.insert(post);
    g.insert(other);
    g.insert(focused);
    // The selectable view inserted last becomes current. The test stops here if not, because the
    // expected log depends on it.
    ASSERT_EQ(g.current, focused);
    TEvent e = TEvent::key('a');
    g.handleEvent(e);
    EXPECT_EQ(log, (std::vector<std::string>{"pre", "focused", "post"}));

    // Second pass: "pre" now clears the event once it has logged it. The event must come back as
    // evNothing, and the focused and post-process views must not see it.
    log.clear();
    pre->consume = true;
    e = TEvent::key('b');
    g.handleEvent(e);
    EXPECT_EQ(log, (std::vector<std::string>{"pre"}));
    EXPECT_EQ(e.what, evNothing);
}

TEST(Routing, MouseGoesToTheFrontViewUnderIt) {
    HeadlessScreen hs;
    std::vector<std::string> log;
    TGroup g(TRect(0, 0, 40, 10));
    // This group has no owner to select or focus it, so the states are set by hand.
    g.state |= sfSelected | sfFocused;
    auto* back = new TRecorder(TRect(0, 0, 10, 5), "back", log);
    auto* front = new TRecorder(TRect(5, 0, 15, 5), "front", log);
    g.insert(back);
    g.insert(front);
    TEvent e = TEvent::mouseEv(evMouseDown, {2, 2}, mbLeftButton);
    g.handleEvent(e);
    EXPECT_EQ(g.current, back) << "a click selects the view under the mouse";
    // Column 7 lies in both views: the back one covers columns 0 to 9, the front one 5 to 14. The
    // first click left the back view current, so a change here must come from this click.
    e = TEvent::mouseEv(evMouseDown, {7, 2}, mbLeftButton);
    g.handleEvent(e);
    EXPECT_EQ(g.current, front) << "where both lie, the front view gets the click";
}

TEST(Routing, TabOrderIsInsertionOrder) {
    HeadlessScreen hs;
    std::vector<std::string> log;
    TGroup g(TRect(0, 0, 40, 10));
    TView* a = new TRecorder(TRect(0, 0, 1, 1), "a", log);
    TView* b = new TRecorder(TRect(0, 1, 1, 2), "b", log);
    TView* c = new TRecorder(TRect(0, 2, 1, 3), "c", log);
    g.insert(a);
    g.insert(b);
    g.insert(c);
    // Inserting left c current, so the first step forward wraps round to a. The steps then go to
    // b, back to a, and backwards past the start to c.
    g.selectNext(false);
    EXPECT_EQ(g.current, a);
    g.selectNext(false);
    EXPECT_EQ(g.current, b);
    g.selectNext(true);
    EXPECT_EQ(g.current, a);
    g.selectNext(true);
    EXPECT_EQ(g.current, c);
}

TEST(ModalLoops, ExecViewReturnsTheCommandThatEndedIt) {
    HeadlessScreen hs;
    TTestApp app;
    auto* dlg = new TGroup(TRect(10, 5, 30, 10));
    dlg->insert(new TEnder(kbEnter, cmOK));
    // No view ends the loop on this key, so execView must go on to the Enter that follows.
    hs.screen.pushKey('x');
    hs.screen.pushKey(kbEnter);
    EXPECT_EQ(TProgram::deskTop->execView(dlg), cmOK);
    // execView takes the group out of the desktop again but does not delete it, so the test still
    // owns it and deletes it below.
    EXPECT_FALSE(TProgram::deskTop->holds(dlg));
    delete dlg;
}

TEST(ModalLoops, NestedLoopsEndInnermostFirst) {
    HeadlessScreen hs;
    TTestApp app;
    std::vector<ushort> results;
    auto* outer = new TGroup(TRect(0, 0, 30, 10));
    outer->insert(new TEnder(kbEsc, cmNo));
    // Starting the inner loop from inside the outer one.
    class TStarter : public TView {
    public:
        explicit TStarter(std::vector<ushort>& r) : TView(TRect(0, 1, 1, 2)), results(r) { options |= ofSelectable; }
        void handleEvent(TEvent& e) override {
            // F2 runs a whole inner loop from inside this handler. The outer loop stands still
            // until it ends, so cmYes is stored in results before the outer call can return its
            // cmNo.
            if (e.what == evKeyDown && e.keyDown.keyCode == kbF2) {
                auto* inner = new TGroup(TRect(5, 5, 20, 8));
                inner->insert(new TEnder(kbEnter, cmYes));
                // The inner loop takes its events from the same script, so the next Enter goes to
                // the inner group's TEnder.
                results.push_back(TProgram::deskTop->execView(inner));
                delete inner;
                clearEvent(e);
            }
        }
        std::vector<ushort>& results;
    };
    // Inserted after the TEnder, so the starter is the current view and F2 reaches it.
    auto* starter = new TStarter(results);
    outer->insert(starter);
    hs.screen.pushKey(kbF2);
    hs.screen.pushKey(kbEnter);  // ends the inner loop
    hs.screen.pushKey(kbEnter);  // reaches the outer loop, where nothing ends on Enter
    // The starter is still current and ignores Esc. With current cleared, selectNext begins afresh
    // and picks the TEnder, which was inserted first, so that the next key can end the outer loop.
    hs.screen.pushCall([&] { outer->current = nullptr; outer->selectNext(false); });
    hs.screen.pushKey(kbEsc);
    results.push_back(TProgram::deskTop->execView(outer));
    EXPECT_EQ(results, (std::vector<ushort>{cmYes, cmNo}));
    delete outer;
}

TEST(ModalLoops, QuitFromTheStatusLineEndsTheApplication) {
    HeadlessScreen hs;
    TTestApp app;
    hs.screen.pushKey(kbAltX);
    app.run();
    // run() has returned, and the empty script shows that it did so after taking the key, not
    // before.
    EXPECT_TRUE(hs.screen.scriptEmpty());
}

TEST(Menus, AltLetterOpensAMenuAndEnterChoosesTheItem) {
    HeadlessScreen hs;
    TTestApp app;
    std::string box;
    hs.screen.pushKey(kbAltF);
    // Read in the middle of the script, while the box is open: by the time run() returns, the box
    // has gone from the screen.
    hs.screen.pushCall([&] { box = hs.screen.region(1, 1, 16, 7); });
    hs.screen.pushKey(kbDown);
    hs.screen.pushKey(kbEnter);
    hs.screen.pushKey(kbAltX);
    app.run();
    // Down moved the highlight from Open to Close, hence cmCloseTest. The closing Alt-X ends run()
    // without adding to the recorded commands.
    EXPECT_EQ(app.commands, (std::vector<ushort>{cmCloseTest}));
    EXPECT_NE(box.find("Open"), std::string::npos) << box;
    EXPECT_NE(box.find("F3"), std::string::npos) << box;
    EXPECT_NE(box.find("Alt-X"), std::string::npos) << box;
}

TEST(Menus, F10OpensTheBarAndArrowsMoveBetweenMenus) {
    HeadlessScreen hs;
    TTestApp app;
    // F10 highlights the bar's first menu without opening a box, so Right moves along the bar. The
    // first Enter then opens the Window box, and the second takes its first item.
    hs.screen.pushKey(kbF10);
    hs.screen.pushKey(kbRight);  // to Window
    hs.screen.pushKey(kbEnter);  // opens it
    hs.screen.pushKey(kbEnter);  // Tile
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_EQ(app.commands, (std::vector<ushort>{cmTileTest}));
}

TEST(Menus, EscClosesTheBoxThenTheBar) {
    HeadlessScreen hs;
    TTestApp app;
    // Alt-W opens bar and box at once, so it takes two Escs to get back to the application: one
    // for the box, one for the bar.
    hs.screen.pushKey(kbAltW);
    hs.screen.pushKey(kbEsc);
    hs.screen.pushKey(kbEsc);
    hs.screen.pushKey(kbF3);
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_EQ(app.commands, (std::vector<ushort>{cmOpenTest})) << "F3 works again once the menus are closed";
}

TEST(Menus, ItemKeysWorkFromAnywhereUnlessTheCommandIsDisabled) {
    HeadlessScreen hs;
    TTestApp app;
    hs.screen.pushKey(kbF3);
    hs.screen.pushKey(kbCtrlF5);
    // Run as a step of the script, so the first F3 still gives its command and the second finds it
    // disabled.
    hs.screen.pushCall([] { TView::disableCommand(cmOpenTest); });
    hs.screen.pushKey(kbF3);
    hs.screen.pushKey(kbAltF);
    // The box stays open after Enter on a disabled item, which is why two Escs follow before
    // Alt-X.
    hs.screen.pushKey(kbEnter);  // on the disabled Open: nothing
    hs.screen.pushKey(kbEsc);
    hs.screen.pushKey(kbEsc);
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_EQ(app.commands, (std::vector<ushort>{cmOpenTest, cmTileTest}));
}

TEST(Menus, DisabledItemsAreDrawnGrey) {
    HeadlessScreen hs;
    TTestApp app;
    std::uint8_t enabledAttr = 0, disabledAttr = 0;
    // Disabled before the menu opens, so the box is drawn with the item already grey.
    TView::disableCommand(cmCloseTest);
    hs.screen.pushKey(kbAltF);
    hs.screen.pushKey(kbEnd);  // highlight Exit so that Open and Close show their plain colours
    hs.screen.pushCall([&] {
        enabledAttr = hs.screen.attrAt(4, 2);   // "Open"
        disabledAttr = hs.screen.attrAt(4, 3);  // "Close"
    });
    hs.screen.pushKey(kbEsc);
    hs.screen.pushKey(kbEsc);
    hs.screen.pushKey(kbAltX);
    app.run();
    // The low four bits of an attribute are the foreground, the high four the background. Both
    // items lie on background 7. The enabled one has foreground 0 (black) and the disabled one
    // foreground 8 (dark grey).
    EXPECT_EQ(enabledAttr, 0x70);
    EXPECT_EQ(disabledAttr, 0x78);
}

TEST(Menus, AfterAMenuWasOpenedAClickStillActivatesAWindow) {
    HeadlessScreen hs;
    TTestApp app;
    auto* left = new TWindow(TRect(2, 2, 38, 20), "Left", 1);
    auto* right = new TWindow(TRect(40, 2, 76, 20), "Right", 2);
    TProgram::deskTop->insert(left);
    TProgram::deskTop->insert(right);
    hs.screen.pushKey(kbAltF);  // a drop-down box opens and closes
    hs.screen.pushKey(kbEsc);
    hs.screen.pushKey(kbEsc);
    // Row 7 on the screen is row 6 of the desktop, which starts below the menu bar. The point lies
    // inside the left window, while the right one, inserted last, is current.
    hs.screen.pushClick({10, 7});  // on the passive left window
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_EQ(TProgram::deskTop->current, left);
    EXPECT_TRUE(TProgram::deskTop->getState(sfSelected)) << "the desktop stays selected under the menus";
}

TEST(Menus, AStatusLineKeyOrClickWorksWhileTheMenusAreOpen) {
    // One way to leave the menus open, and how the program is then told to quit.
    struct Case {
        const char* what;
        std::vector<ushort> keys;  // leave the menus open
        bool click;                // then a click on "Alt-X Exit", else the key Alt-X
    };
    const std::vector<Case> cases = {
        {"the bar alone, after F10", {kbF10}, false},
        {"the bar, after Esc closed its box", {kbAltW, kbEsc}, false},
        {"a box is open", {kbAltW}, false},
        {"a box is open, the status line is clicked", {kbAltW}, true},
    };
    // A fresh screen and application for each case, so that menus left open can't reach the next
    // one.
    for (const Case& c : cases) {
        HeadlessScreen hs;
        TTestApp app;
        for (ushort k : c.keys) {
            hs.screen.pushKey(k);
        }
        if (c.click) {
            // Row 24 is the status line, and column 3 lies within "Alt-X Exit".
            hs.screen.pushClick({3, 24});
        } else {
            hs.screen.pushKey(kbAltX);
        }
        // No Esc comes before the quit and nothing comes after it in the script, so it has to
        // close the menus and end run() by itself. If it is lost, run() asks for more events than
        // the script holds, and that shows as an exception.
        EXPECT_NO_THROW(app.run()) << c.what << ": the command is lost and the program goes on";
    }
}

TEST(Menus, MouseClickOnTheBarAndOnAnItem) {
    HeadlessScreen hs;
    TTestApp app;
    hs.screen.pushClick({2, 0});   // "File"
    hs.screen.pushClick({4, 2});   // "Open"
    hs.screen.pushClick({9, 0});   // "Window"
    // No item lies here, so the Window menu closes without a command and cmOpenTest stays the sole
    // one recorded.
    hs.screen.pushClick({60, 15}); // outside: closes the menu
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_EQ(app.commands, (std::vector<ushort>{cmOpenTest}));
}

// One press-drag-release gesture: the left button goes down on the first point,
// moves through the others and comes up on the last.
struct MenuDragCase {
    const char* name;
    // Must not be empty, since the test takes its front() and back(). In these cases the last two
    // points are equal: the mouse moves onto the item and the button then comes up there.
    std::vector<TPoint> path;
    std::vector<ushort> commands;
};

TEST(Menus, PressDragAndReleaseChoosesTheItemUnderTheRelease) {
    const MenuDragCase cases[] = {
        {"down on File, into its box, up on Open", {{2, 0}, {4, 1}, {4, 2}, {4, 2}}, {cmOpenTest}},
        {"along the bar from File to Window, up on Tile", {{2, 0}, {5, 0}, {9, 0}, {10, 2}, {10, 2}}, {cmTileTest}},
        {"from File's box back onto Window in the bar, up on Tile",
         {{2, 0}, {4, 3}, {9, 0}, {10, 2}, {10, 2}},
         {cmTileTest}},
        {"from File's box onto File itself keeps its box, up on Close", {{2, 0}, {4, 3}, {3, 0}, {4, 3}, {4, 3}},
         {cmCloseTest}},
    };
    for (const MenuDragCase& c : cases) {
        HeadlessScreen hs;
        TTestApp app;
        hs.screen.pushMouse(evMouseDown, c.path.front());
        // Skips the first and last points, which are the press and the release. The path {2,0}
        // {4,1} {4,2} {4,2} gives a press, moves to {4,1} and {4,2}, and a release at {4,2}.
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i) {
            hs.screen.pushMouse(evMouseMove, c.path[i]);
        }
        // No button is held any more, hence the 0.
        hs.screen.pushMouse(evMouseUp, c.path.back(), 0);
        hs.screen.pushKey(kbAltX);
        app.run();
        // Items merely passed over must not fire: the third case crosses Close in File's box, yet
        // gives cmTileTest alone.
        EXPECT_EQ(app.commands, c.commands) << c.name;
    }
}

TEST(StatusLine, HighlightedItemsHintReplacesTheItems) {
    HeadlessScreen hs;
    TTestApp app;
    // Both rows are copied in the middle of the script, because the menus are closed again when
    // run() returns.
    std::string withHint, withoutHint;
    hs.screen.pushKey(kbAltF);  // Open (help context hcOpenTest) is highlighted
    hs.screen.pushCall([&] { withHint = hs.screen.row(24); });
    hs.screen.pushKey(kbDown);  // Close: no context
    hs.screen.pushCall([&] { withoutHint = hs.screen.row(24); });
    hs.screen.pushKey(kbEsc);
    hs.screen.pushKey(kbEsc);
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_NE(withHint.find("Opens a thing"), std::string::npos) << withHint;
    EXPECT_EQ(withHint.find("Exit"), std::string::npos) << "context 1000 lies outside the items' range";
    EXPECT_NE(withoutHint.find("Alt-X Exit"), std::string::npos) << withoutHint;
    EXPECT_EQ(withoutHint.find("Opens"), std::string::npos);
}

namespace {

// The window is handed to the desktop. The pointer returned is for looking at it, not for deleting
// it.
TWindow* addWindow(const TRect& r, const char* title, short number) {
    auto* w = new TWindow(r, title, number);
    TProgram::deskTop->insert(w);
    return w;
}

}  // namespace

TEST(Windows, FrameShowsTitleNumberAndTheActiveLook) {
    HeadlessScreen hs;
    TTestApp app;
    addWindow(TRect(0, 0, 30, 8), "Back", 1);
    addWindow(TRect(10, 4, 40, 12), "Front", 2);
    // No run() here, so the screen has to be brought up to date by hand before it is read.
    app.flushScreen();
    // The desktop begins on screen row 1, so a window at desktop row 0 has its top frame on row 1,
    // and the one at row 4 on row 5.
    std::string backTop = hs.screen.text(0, 1, 30);
    std::string frontTop = hs.screen.text(10, 5, 30);
    EXPECT_NE(backTop.find(" Back "), std::string::npos) << backTop;
    EXPECT_NE(hs.screen.row(0).find("File  Window"), std::string::npos)
        << "a window being built draws nothing: " << hs.screen.row(0);
    // A frame character takes three bytes in UTF-8, so substr(0, 3) is the first cell of the row.
    EXPECT_EQ(backTop.substr(0, 3), "┌") << "the passive window has a single line";
    EXPECT_NE(frontTop.find(" Front "), std::string::npos) << frontTop;
    EXPECT_EQ(frontTop.substr(0, 3), "╔") << "the active window has a double line";
    EXPECT_NE(frontTop.find("[■]"), std::string::npos) << "close icon";
    EXPECT_NE(frontTop.find("2"), std::string::npos) << "window number";
    // The front window covers the back one; its shadow darkens what lies behind.
    EXPECT_EQ(hs.screen.text(10, 6, 1), "║");
    // The front window covers columns 10 to 39 and screen rows 5 to 12. Column 40 is the first to
    // its right and row 13 the first below it, where its shadow falls.
    EXPECT_EQ(hs.screen.attrAt(40, 7), TView::shadowAttr);
    EXPECT_EQ(hs.screen.attrAt(12, 13), TView::shadowAttr);
}

TEST(Windows, DraggingTheTitleMovesAndTheCornerResizes) {
    HeadlessScreen hs;
    TTestApp app;
    TWindow* w = addWindow(TRect(10, 5, 40, 15), "Drag", 1);
    // Global row of the window's title: desktop row 1 + 5.
    hs.screen.pushMouse(evMouseDown, {20, 6});
    // The window follows the mouse by the distance from the press. From (20, 6) to (30, 10) is 10
    // columns and 4 rows, which takes (10, 5, 40, 15) to (20, 9, 50, 19).
    hs.screen.pushMouse(evMouseMove, {25, 8});
    hs.screen.pushMouse(evMouseMove, {30, 10});
    hs.screen.pushMouse(evMouseUp, {30, 10}, 0);
    // Checked between the two gestures, because the second one presses where the corner must now
    // be.
    hs.screen.pushCall([&] { EXPECT_EQ(w->getBounds(), TRect(20, 9, 50, 19)); });
    // The lower right corner is now at global (49, 19).
    hs.screen.pushMouse(evMouseDown, {49, 19});
    // From (49, 19) to (54, 21) is 5 columns and 2 rows. The lower right end grows from (50, 19)
    // to (55, 21), while the upper left stays.
    hs.screen.pushMouse(evMouseMove, {54, 21});
    hs.screen.pushMouse(evMouseUp, {54, 21}, 0);
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_EQ(w->getBounds(), TRect(20, 9, 55, 21));
}

TEST(Windows, ZoomCloseNextAndNumbers) {
    HeadlessScreen hs;
    TTestApp app;
    TWindow* one = addWindow(TRect(0, 0, 30, 8), "One", 1);
    TWindow* two = addWindow(TRect(10, 4, 40, 12), "Two", 2);
    EXPECT_EQ(TProgram::deskTop->current, two);
    hs.screen.pushKey(kbAlt1);
    hs.screen.pushCall([&] { EXPECT_EQ(TProgram::deskTop->current, one); });
    hs.screen.pushKey(kbF6);  // cmNext from the status line
    hs.screen.pushCall([&] { EXPECT_EQ(TProgram::deskTop->current, two); });
    // Zoom acts as a switch: the first command fills the desktop, the second must bring back the
    // old bounds. The window Two is current from the F6 above, so it takes both.
    hs.screen.pushEvent(TEvent::command(cmZoom));
    hs.screen.pushCall([&] { EXPECT_EQ(two->size, TProgram::deskTop->size); });
    hs.screen.pushEvent(TEvent::command(cmZoom));
    hs.screen.pushCall([&] { EXPECT_EQ(two->getBounds(), TRect(10, 4, 40, 12)); });
    // Screen row 5 is Two's top frame, at desktop row 4, which holds only once the second zoom has
    // restored the window.
    hs.screen.pushClick({12, 5});  // close icon of Two
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_EQ(TProgram::deskTop->current, one);
    // The window has been closed, so the pointer serves as a value to look for. The test reads
    // nothing through it after the click.
    EXPECT_EQ(TProgram::deskTop->indexOf(two), -1);
}

TEST(Drawing, WritesAreClippedToTheOwnerAndHiddenBehindViewsInFront) {
    HeadlessScreen hs(20, 5);
    TGroup root(TRect(0, 0, 20, 5));
    root.state |= sfExposed;  // the root stands for the screen
    struct Filler : TView {
        Filler(const TRect& r, char c) : TView(r), ch(c) {}
        void draw() override {
            TDrawBuffer b;
            b.moveChar(0, ch, 0x07, size.x);
            // The same one-row buffer is written to size.y rows, filling the view.
            writeLine(0, 0, size.x, size.y, b);
        }
        char ch;
    };
    auto* inner = new TGroup(TRect(2, 1, 8, 4));
    // The owner covers screen columns 2 to 7 and rows 1 to 3. This view sticks out by two columns
    // on either side, so what may show is columns 2 to 7 of rows 1 and 2.
    auto* a = new Filler(TRect(-2, 0, 10, 2), 'a');  // larger than its owner
    inner->insert(a);
    root.insert(inner);
    root.insert(new Filler(TRect(5, 0, 7, 5), 'b'));
    a->drawView();  // drawn alone, it must not overwrite 'b'
    TScreen::flush();
    // In the middle rows "aaa" fills columns 2 to 4, "bb" stays in 5 and 6, and one more "a" shows
    // in 7, right of the view in front.
    EXPECT_EQ(hs.screen.region(0, 0, 20, 4), "     bb             \n"
                                              "  aaabba            \n"
                                              "  aaabba            \n"
                                              "     bb             ");
}

namespace {

// Draws one row of text as PC text (UTF-8) or as screen codes.
struct TTextRow : TView {
    TTextRow(const TRect& r, std::string aText, bool aPcText) : TView(r), text(std::move(aText)), pcText(aPcText) {}
    void draw() override {
        TDrawBuffer b;
        // Blanks first, so that cells the text doesn't reach hold a known character.
        b.moveChar(0, ' ', 0x07, size.x);
        if (pcText) {
            b.moveUtf8(0, text, 0x07, size.x);
        } else {
            b.moveStr(0, text.c_str(), 0x07, size.x);
        }
        writeLine(0, 0, size.x, 1, b);
    }
    std::string text;
    bool pcText;
};

}  // namespace

TEST(Drawing, PcTextShowsItsCharactersAndScreenCodesKeepTheFont) {
    struct Case {
        const char* name;
        std::string text;
        bool pcText;
        bool atascii;
        const char* shown;
    };
    // The bytes C5 BC are one character, "ż", as UTF-8, but two, "┼╝", as code page 437. The brace
    // is the spade of ATASCII. In the wide case "abcde" fills five of six cells, so "日", which
    // needs two, is dropped and a blank remains. The literal "a\xB3" "b" is split because the
    // escape would otherwise take the "b" as a further hex digit.
    const Case cases[] = {
        {"screen codes show code page 437 characters", "\xC5\xBC{", false, false, "┼╝{   "},
        {"screen codes below 0x80 show ATASCII under the ATASCII font", "\xC5\xBC{", false, true, "┼╝♠   "},
        {"PC text shows its characters", "\xC5\xBC{", true, false, "ż{    "},
        {"PC text shows its characters under the ATASCII font too", "\xC5\xBC{", true, true, "ż{    "},
        {"a byte of no character in PC text shows as its screen code", "a\xB3" "b", true, false, "a│b   "},
        {"control characters in PC text show as screen codes, never reach the terminal", "a\x1b[2Jb", true,
         false, "a←[2Jb"},
        {"a double-width character takes two cells", "日本x", true, false, "日本x "},
        {"a double-width character that does not fit whole is left out", "abcde日", true, false, "abcde "},
    };
    for (const Case& c : cases) {
        HeadlessScreen hs(6, 1);
        // The font choice is not part of the screen or the views, so it is switched back at the
        // end of the round. Otherwise later cases and tests would inherit it.
        codepage::setAtascii(c.atascii);
        TGroup root(TRect(0, 0, 6, 1));
        root.state |= sfExposed;
        root.insert(new TTextRow(TRect(0, 0, 6, 1), c.text, c.pcText));
        root.redraw();
        TScreen::flush();
        EXPECT_EQ(hs.screen.row(0), c.shown) << c.name;
        codepage::setAtascii(false);
    }
}

TEST(Drawing, AViewOverHalfADoubleWidthCharacterLeavesTheRowInPlace) {
    HeadlessScreen hs(8, 2);
    TGroup root(TRect(0, 0, 8, 2));
    root.state |= sfExposed;
    root.insert(new TTextRow(TRect(0, 0, 8, 1), "日本語", true));
    root.insert(new TTextRow(TRect(0, 1, 8, 2), "日本語", true));
    root.insert(new TTextRow(TRect(1, 0, 2, 1), "x", false));  // over the right half of 日
    root.insert(new TTextRow(TRect(2, 1, 3, 2), "y", false));  // over the left half of 本
    root.redraw();
    TScreen::flush();
    // In the first row "x" covers cell 1, and the left half of "日" that remains shows as "?". In
    // the second, "y" covers cell 2, and the right half of "本" becomes a blank. Either way "語"
    // stays in cells 4 and 5.
    EXPECT_EQ(hs.screen.region(0, 0, 8, 2), "?x本語  \n日y 語  ");
}

TEST(Collections, InsertRemoveFreeAndSearch) {
    struct Ints : TCollection {
        Ints() : TCollection(2, 2) {}
        // Must be done in this destructor: once the base destructor runs, a virtual call no longer
        // reaches this class's freeItem.
        ~Ints() override { freeAll(); }
        void freeItem(void* p) override {
            ++freed;
            delete static_cast<int*>(p);
        }
        int freed = 0;
    };
    Ints c;
    // Five items in a collection built with (2, 2), so it has to grow on the way. They hold 0, 10,
    // 20, 30 and 40.
    for (int i = 0; i < 5; ++i) c.insert(new int(i * 10));
    EXPECT_EQ(c.getCount(), 5);
    EXPECT_GE(c.getLimit(), 5);
    // Moves the others up by one, giving -1, 0, 10, 20, 30, 40, so index 3 now holds 20.
    c.atInsert(0, new int(-1));
    EXPECT_EQ(*static_cast<int*>(c.at(0)), -1);
    EXPECT_EQ(c.at(99), nullptr);
    void* twenty = c.at(3);
    EXPECT_EQ(c.indexOf(twenty), 3);
    c.remove(twenty);
    EXPECT_EQ(c.freed, 0) << "remove does not free";
    // Once removed, the item belongs to the caller.
    delete static_cast<int*>(twenty);
    // Takes out the -1 and frees it through freeItem, so the count goes to 1. What remains is 0,
    // 10, 30, 40.
    c.atFree(0);
    EXPECT_EQ(c.freed, 1);
    // A lambda without captures converts to a plain function pointer. The searches from both ends
    // pass over 0 and stop at 10 and at 40.
    auto big = [](void* p, void*) { return *static_cast<int*>(p) >= 10; };
    EXPECT_EQ(*static_cast<int*>(c.firstThat(big, nullptr)), 10);
    EXPECT_EQ(*static_cast<int*>(c.lastThat(big, nullptr)), 40);
    int sum = 0;
    c.forEach([](void* p, void* s) { *static_cast<int*>(s) += *static_cast<int*>(p); }, &sum);
    EXPECT_EQ(sum, 0 + 10 + 30 + 40);
    // Index 1 holds the 10. It is deleted by hand before its slot is overwritten with null, and
    // pack() then closes the gap, leaving 0, 30 and 40.
    delete static_cast<int*>(c.at(1));
    c.atPut(1, nullptr);
    c.pack();
    EXPECT_EQ(c.getCount(), 3);
}

TEST(Collections, StopsAtTheMaximumSize) {
    TNSCollection c(10, 100);
    int item = 0;
    // The same pointer goes in again and again, so duplicates must be accepted. insert returns the
    // index of the new item, and -1 once the collection is full.
    for (int i = 0; i < maxCollectionSize; ++i) ASSERT_EQ(c.insert(&item), i);
    EXPECT_EQ(c.insert(&item), -1);
    EXPECT_EQ(c.getCount(), maxCollectionSize);
}
