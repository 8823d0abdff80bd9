// Scroll bars, scrollers and list boxes on the headless screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "testapp.h"

namespace {

// Plain characters for the bars, so that expected screens read easily; the bars
// must draw from the static arrays whatever they hold.
struct AsciiBars : HeadlessScreen {
    // Both arrays are static and shared by every bar, so their contents are saved before they are
    // overwritten. The five places are the up or left arrow, the down or right arrow, the page
    // area, the indicator, and the fill of a bar that has no range. Exactly 5 bytes are copied, so
    // the literal's terminating zero never reaches the arrays.
    AsciiBars() {
        std::memcpy(savedV, TScrollBar::vChars, 5);
        std::memcpy(savedH, TScrollBar::hChars, 5);
        std::memcpy(TScrollBar::vChars, "^v.#:", 5);
        std::memcpy(TScrollBar::hChars, "<>.#:", 5);
    }
    // Without this the ASCII characters would stay in the static arrays and show up in later tests
    // of the same process.
    ~AsciiBars() {
        std::memcpy(TScrollBar::vChars, savedV, 5);
        std::memcpy(TScrollBar::hChars, savedH, 5);
    }
    TScrollChars savedV;
    TScrollChars savedH;
};

// A window that records the list items chosen in it.
class TListWindow : public TWindow {
public:
    // The bar has to exist before the box, which takes it as an argument. Shrinking the extent by
    // one on each side keeps the box inside the frame: a window of 30 by 8 leaves 28 columns and 6
    // rows.
    explicit TListWindow(const TRect& r) : TWindow(r, "List", 1) {
        bar = standardScrollBar(sbVertical | sbHandleKeyboard);
        TRect inner = getExtent();
        inner.grow(-1, -1);
        box = new TListBox(inner, 1, bar);
        insert(box);
        auto* items = new TStringCollection(10, 10);
        for (int i = 0; i < 20; ++i) {
            // The buffer is reused for each item, so the collection gets the string made by newStr
            // and not s itself. The number has two digits because the collection sorts its
            // strings: with "item 2" and "item 10" the order would no longer be that of the
            // numbers.
            char s[24];
            std::snprintf(s, sizeof s, "item %02d", i);
            items->insert(newStr(s));
        }
        box->newList(items);
    }
    // The colours of a dialog: list colours map to application entries 57..60.
    TPalette& getPalette() const override {
        // The palette is returned by reference and so must outlive the call, hence static. Entry n
        // holds n + 31: entry 26 is 0x39, which is 57.
        static TPalette p = TV_PALETTE(
            "\x20\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2A\x2B\x2C\x2D\x2E\x2F"
            "\x30\x31\x32\x33\x34\x35\x36\x37\x38\x39\x3A\x3B\x3C\x3D\x3E\x3F");
        return p;
    }
    // The base class goes first, so the window's normal handling is done before the broadcast is
    // examined. The sender is compared with box, which keeps broadcasts of other views out of the
    // record.
    void handleEvent(TEvent& event) override {
        TWindow::handleEvent(event);
        if (event.what == evBroadcast && event.message.command == cmListItemSelected &&
            event.message.infoPtr == box) {
            // The index is taken at the moment of the broadcast; a later move of the focus does
            // not change what was recorded.
            chosen.push_back(box->focused);
        }
    }
    TScrollBar* bar;
    TListBox* box;
    std::vector<int> chosen;
};

// Window (0, 0, 30, 8) on the desktop: list rows at screen rows 2..7, columns
// 1..28; its bar in column 29.
constexpr int listTop = 2;

// The right and bottom limits are exclusive: x0 = 1 and x1 = 30 give the 28 list columns plus the
// bar, over six rows.
std::string rowsOf(THeadlessBackend& s, int x0, int x1) {
    return s.region(x0, listTop, x1, listTop + 6);
}

}  // namespace

TEST(ListBox, KeysScrollPastTheHeightAndTheBarFollows) {
    // The screen is declared before the application, so it is destroyed after it and is still
    // there while the application shuts down.
    AsciiBars hs;
    TTestApp app;
    auto* w = new TListWindow(TRect(0, 0, 30, 8));
    TProgram::deskTop->insert(w);
    struct Step {
        ushort key;
        int focused;
        int top;
    };
    // With 20 items and 6 rows the top item can be at most 14. End and Home move within the
    // visible page, so End from 1 gives 5 and the next Down has to scroll to top 1. PgDn adds a
    // page to both numbers: 6 and 1 become 12 and 7. Ctrl-PgDn and Ctrl-PgUp go to the ends of the
    // whole list, where a further Down or Up changes nothing.
    const Step steps[] = {
        {kbDown, 1, 0},  {kbEnd, 5, 0},    {kbDown, 6, 1},   {kbPgDn, 12, 7}, {kbHome, 7, 7},
        {kbUp, 6, 6},    {kbCtrlPgDn, 19, 14}, {kbDown, 19, 14}, {kbPgUp, 13, 13}, {kbCtrlPgUp, 0, 0},
        {kbUp, 0, 0},
    };
    for (const Step& s : steps) {
        hs.screen.pushKey(s.key);
        // The call is queued behind its key, so it sees the list as that key left it. It runs
        // inside app.run(), long after this loop has ended, which is why s is captured by copy.
        hs.screen.pushCall([&, s] {
            EXPECT_EQ(w->box->focused, s.focused) << "after key " << std::hex << s.key;
            EXPECT_EQ(w->box->topItem, s.top) << "after key " << std::hex << s.key;
            EXPECT_EQ(w->bar->value, s.focused) << "after key " << std::hex << s.key;
        });
    }
    std::string screenAt14;
    hs.screen.pushKey(kbCtrlPgDn);
    // The steps end at item 0, so the extra Ctrl-PgDn brings the last page back. With the value at
    // its maximum of 19, the indicator lies directly above the down arrow.
    hs.screen.pushCall([&] { screenAt14 = rowsOf(hs.screen, 1, 30); });
    // Alt-X ends the event loop; without it at the end of the script, run() would have no reason
    // to return.
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_EQ(screenAt14, " item 14                    ^\n"
                          " item 15                    .\n"
                          " item 16                    .\n"
                          " item 17                    .\n"
                          " item 18                    #\n"
                          " item 19                    v");
}

TEST(ListBox, FocusedItemIsDrawnInTheFocusedColourOnlyWhileActive) {
    AsciiBars hs;
    TTestApp app;
    auto* w = new TListWindow(TRect(0, 0, 30, 8));
    TProgram::deskTop->insert(w);
    std::uint8_t focusedAttr = 0, normalAttr = 0, inactiveAttr = 0;
    // Down puts the focus on item 1, so row listTop + 1 has the focused colour and row listTop,
    // item 0, the normal one. Both are read from the same screen.
    hs.screen.pushKey(kbDown);
    hs.screen.pushCall([&] {
        focusedAttr = hs.screen.attrAt(2, listTop + 1);
        normalAttr = hs.screen.attrAt(2, listTop);
    });
    hs.screen.pushCall([&] { TProgram::deskTop->insert(new TWindow(TRect(40, 0, 60, 5), "Other", 2)); });
    // This empty key gives the loop another event after the insertion, so that the colours are
    // read once the change has been drawn.
    hs.screen.pushKey(kbNoKey);
    hs.screen.pushCall([&] { inactiveAttr = hs.screen.attrAt(2, listTop + 1); });
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_NE(focusedAttr, normalAttr);
    EXPECT_NE(inactiveAttr, focusedAttr);
    // w is read after run() has returned, which works because the application that holds the
    // desktop is still alive here.
    EXPECT_FALSE(w->bar->getState(sfVisible)) << "the bar hides while its list is inactive";
}

TEST(ListBox, ClicksFocusDragsFollowAndDoubleClickSelects) {
    AsciiBars hs;
    TTestApp app;
    auto* w = new TListWindow(TRect(0, 0, 30, 8));
    TProgram::deskTop->insert(w);
    // With top item 0, the row offset inside the list is the item number, so this click focuses
    // item 3.
    hs.screen.pushClick({5, listTop + 3});
    hs.screen.pushCall([&] { EXPECT_EQ(w->box->focused, 3); });
    // Press on row 1, drag down to row 4, then beyond the bottom edge: the list
    // follows and scrolls.
    hs.screen.pushMouse(evMouseDown, {5, listTop + 1});
    hs.screen.pushMouse(evMouseMove, {5, listTop + 4});
    hs.screen.pushCall([&] { EXPECT_EQ(w->box->focused, 4); });
    // The list ends at screen row 7 and the mouse is at row 9. The two repeats take the focus from
    // 4 to 6, and item 6 fits into six rows only when the top item is 1.
    hs.screen.pushMouse(evMouseAuto, {5, listTop + 7});
    hs.screen.pushMouse(evMouseAuto, {5, listTop + 7});
    hs.screen.pushMouse(evMouseUp, {5, listTop + 7}, 0);
    hs.screen.pushCall([&] {
        EXPECT_EQ(w->box->focused, 6);
        EXPECT_EQ(w->box->topItem, 1);
        EXPECT_TRUE(w->chosen.empty()) << "single clicks choose nothing";
    });
    // The list is still scrolled by one, so the third row shows 1 + 2 = item 3. The double click
    // both focuses that item and broadcasts the choice, which is why chosen holds a single 3.
    hs.screen.pushClick({5, listTop + 2}, true);
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_EQ(w->chosen, std::vector<int>{3});
    EXPECT_EQ(w->box->focused, 3);
}

// One wheel notch after another; each row gives where the mouse is, the direction,
// and the list's focused and top item afterwards.
struct WheelStep {
    const char* name;
    TPoint where;
    uchar direction;
    int focused;
    int top;
};

// This only queues events and checks; nothing is tested until the caller runs the application. The
// checks therefore copy the box pointer and the row, since the vector of steps is a temporary of
// the call and is gone by then.
void runWheelSteps(AsciiBars& hs, TListBox* box, const std::vector<WheelStep>& steps) {
    for (const WheelStep& s : steps) {
        hs.screen.pushEvent(TEvent::wheelEv(s.where, s.direction));
        hs.screen.pushCall([box, s] {
            EXPECT_EQ(box->focused, s.focused) << s.name;
            EXPECT_EQ(box->topItem, s.top) << s.name;
        });
    }
}

TEST(ListBox, TheWheelScrollsTheRowsAndTheFocusTogether) {
    AsciiBars hs;
    TTestApp app;
    auto* w = new TListWindow(TRect(0, 0, 30, 8));
    TProgram::deskTop->insert(w);
    // Mouse positions are screen coordinates. Both points are on the same row, so the column alone
    // decides whether the list or its bar gets the wheel.
    const TPoint onList{5, listTop + 2};
    const TPoint onBar{29, listTop + 2};
    // A notch over the list moves the top item and the focus by three, with separate limits: the
    // top stops at 20 - 6 = 14 and the focus at 19. From 12 and 12 the next notch thus gives 15
    // and 14. Over the bar just the value moves, from 16 to 13; item 13 is already visible below
    // top 11, so the list does not scroll.
    runWheelSteps(hs, w->box,
                  {
                      {"down moves three rows", onList, mwDown, 3, 3},
                      {"down again", onList, mwDown, 6, 6},
                      {"down as far as the last page", onList, mwDown, 9, 9},
                      {"down to the last page", onList, mwDown, 12, 12},
                      {"down past the last page keeps the last page", onList, mwDown, 15, 14},
                      {"down moves the focus on within the last page", onList, mwDown, 18, 14},
                      {"down stops at the last item", onList, mwDown, 19, 14},
                      {"up moves three rows back", onList, mwUp, 16, 11},
                      {"left means nothing to a list", onList, mwLeft, 16, 11},
                      {"up over the bar moves its value, the focus following", onBar, mwUp, 13, 11},
                  });
    hs.screen.pushCall([&] { EXPECT_EQ(w->bar->value, 13); });
    hs.screen.pushKey(kbAltX);
    app.run();
}

TEST(ListBox, TheWheelMovesAListOfTwoColumnsByAColumn) {
    AsciiBars hs;
    TTestApp app;
    auto* w = new TWindow(TRect(0, 0, 22, 6), "Two", 1);
    // The box has no scroll bar at all, so the wheel has to work on the list directly.
    auto* box = new TListBox(TRect(1, 1, 21, 5), 2, nullptr);  // 4 rows: 8 items a page
    w->insert(box);
    auto* items = new TStringCollection(20, 10);
    for (int i = 0; i < 20; ++i) {
        char t[16];
        std::snprintf(t, sizeof t, "i%02d", i);
        items->insert(newStr(t));
    }
    box->newList(items);
    TProgram::deskTop->insert(w);
    const TPoint on{5, 3};
    // A notch is one column, which is 4 items. The last top is 20 - 8 = 12; from there the focus
    // still goes to 16, and then to 19 instead of 20. Going up subtracts 4 from both: 19 and 12
    // become 15 and 8.
    runWheelSteps(hs, box,
                  {
                      {"down moves one column", on, mwDown, 4, 4},
                      {"down again", on, mwDown, 8, 8},
                      {"down to the last columns", on, mwDown, 12, 12},
                      {"down past them keeps the last columns", on, mwDown, 16, 12},
                      {"down stops at the last item", on, mwDown, 19, 12},
                      {"up moves one column back", on, mwUp, 15, 8},
                  });
    hs.screen.pushKey(kbAltX);
    app.run();
}

TEST(ListBox, EmptyListShowsNothingAndIgnoresKeysAndClicks) {
    AsciiBars hs;
    TTestApp app;
    auto* w = new TListWindow(TRect(0, 0, 30, 8));
    TProgram::deskTop->insert(w);
    // The empty collection replaces the twenty items after the window is already on the desktop,
    // so the box and its bar must drop their old range.
    w->box->newList(new TStringCollection(1, 1));
    hs.screen.pushKey(kbDown);
    hs.screen.pushKey(kbCtrlPgDn);
    hs.screen.pushKey(kbSpace);
    // On a filled list this double click would choose an item. The next click hits the bar's down
    // arrow, which has no range to move through.
    hs.screen.pushClick({5, listTop + 1}, true);
    hs.screen.pushClick({29, listTop + 5});
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_EQ(w->box->focused, 0);
    EXPECT_EQ(w->box->range, 0);
    EXPECT_TRUE(w->chosen.empty());
    const std::string blank(28, ' ');
    // A bar without a range keeps its arrows but fills the space between them with ':' and draws
    // no indicator.
    EXPECT_EQ(rowsOf(hs.screen, 1, 30), blank + "^\n" + blank + ":\n" + blank + ":\n" + blank + ":\n" + blank +
                                             ":\n" + blank + "v");
}

TEST(ListBox, DataTransferGivesTheListAndTheFocusedItem) {
    HeadlessScreen hs;
    // The box lives on the stack and is in no window: setting data and handling a key must work
    // without an owner or a bar.
    TListBox box(TRect(0, 0, 10, 4), 1, nullptr);
    auto* items = new TStringCollection(4, 4);
    for (const char* s : {"c", "a", "b"}) items->insert(newStr(s));
    TListBoxRec rec{items, 2};
    // setData and getData take an untyped pointer, so the size has to agree with the record before
    // either is called. ASSERT ends the test here if it does not.
    ASSERT_EQ(box.dataSize(), sizeof rec);
    box.setData(&rec);
    EXPECT_EQ(box.list(), items);
    EXPECT_EQ(box.focused, 2);
    char text[8];
    // The limit is 7 for a buffer of 8, which leaves room for the terminating zero.
    box.getText(text, 2, 7);
    EXPECT_STREQ(text, "c") << "the string collection keeps its items sorted";
    TEvent up = TEvent::key(kbUp);
    // The key changes the focus from 2 to 1, so getData has to report the current state and not
    // the record that was set.
    box.handleEvent(up);
    TListBoxRec out{nullptr, 0};
    box.getData(&out);
    EXPECT_EQ(out.items, items);
    EXPECT_EQ(out.selection, 1);
}

namespace {

// A window with one vertical bar that records the bar's broadcasts.
class TBarWindow : public TWindow {
public:
    explicit TBarWindow(const TRect& r) : TWindow(r, "Bars", 1) {
        // The window has to accept broadcasts, or the counters below would never move.
        eventMask |= evBroadcast;
        vbar = standardScrollBar(sbVertical);
        hbar = standardScrollBar(sbHorizontal);
        // The arguments are value, minimum, maximum, page step and arrow step, so an arrow moves
        // this bar by 1 and a click on its page area by 10.
        vbar->setParams(0, 0, 100, 10, 1);
    }
    void handleEvent(TEvent& event) override {
        // Counting comes before the base class, so it does not depend on what TWindow does with
        // the event. The sender is checked because the horizontal bar sends the same commands.
        if (event.what == evBroadcast && event.message.infoPtr == vbar) {
            if (event.message.command == cmScrollBarChanged) ++changed;
            if (event.message.command == cmScrollBarClicked) ++clicked;
        }
        TWindow::handleEvent(event);
    }
    TScrollBar* vbar;
    TScrollBar* hbar;
    int changed = 0;
    int clicked = 0;
};

struct MouseStep {
    ushort what;
    int row;  // screen row; the bar's arrows lie at rows 2 and 7
    // The default is the bar's own column; a step names another one to move the mouse off the bar
    // sideways.
    int col = 29;
};

}  // namespace

TEST(ScrollBar, ArrowAndPageClicksAutoRepeatAndDrags) {
    struct Case {
        const char* name;
        int start;
        std::vector<MouseStep> mouse;
        int expected;
    };
    // The indicator can lie on rows 3 to 6. At value 0 it is on row 3 and at 50 on row 5, so a
    // press on row 6 or row 3 respectively falls in the page area. Dragging it to row 5 is two of
    // three places: 200 / 3 rounds to 67. During a drag the column does not matter, and a row past
    // the end counts as the maximum.
    const Case cases[] = {
        {"down arrow steps by one", 0, {{evMouseDown, 7}, {evMouseUp, 7}}, 1},
        {"up arrow steps back", 50, {{evMouseDown, 2}, {evMouseUp, 2}}, 49},
        {"the value stops at the maximum", 100, {{evMouseDown, 7}, {evMouseUp, 7}}, 100},
        {"page area below the indicator pages down", 0, {{evMouseDown, 6}, {evMouseUp, 6}}, 10},
        {"page area above the indicator pages up", 50, {{evMouseDown, 3}, {evMouseUp, 3}}, 40},
        {"holding an arrow repeats",
         0,
         {{evMouseDown, 7}, {evMouseAuto, 7}, {evMouseAuto, 7}, {evMouseUp, 7}},
         3},
        {"repeats stop while the mouse is off the part",
         0,
         {{evMouseDown, 7}, {evMouseAuto, 4}, {evMouseAuto, 4}, {evMouseUp, 4}},
         1},
        {"dragging the indicator follows the mouse",
         0,
         {{evMouseDown, 3}, {evMouseMove, 5}, {evMouseUp, 5}},
         67},
        {"dragging beyond the end gives the maximum",
         0,
         {{evMouseDown, 3}, {evMouseMove, 5, 35}, {evMouseMove, 12, 35}, {evMouseUp, 12, 35}},
         100},
    };
    for (const Case& c : cases) {
        // A new screen and application for each case, so that no value, script or window is
        // carried over.
        AsciiBars hs;
        TTestApp app;
        auto* w = new TBarWindow(TRect(0, 0, 30, 8));
        TProgram::deskTop->insert(w);
        w->vbar->setValue(c.start);
        // Setting the start value can itself broadcast a change, so the counters are cleared after
        // it and before the mouse events.
        w->changed = w->clicked = 0;
        for (const MouseStep& m : c.mouse) {
            // The buttons field tells which buttons are down after the event, so it is zero for a
            // release and holds the left button for moves and repeats.
            hs.screen.pushMouse(m.what, {m.col, m.row}, m.what == evMouseUp ? 0 : mbLeftButton);
        }
        hs.screen.pushKey(kbAltX);
        app.run();
        EXPECT_EQ(w->vbar->value, c.expected) << c.name;
        // A press is announced once, however many repeats or moves follow it.
        EXPECT_EQ(w->clicked, 1) << c.name;
        // A change is announced exactly when the value ends up different: the arrow click at the
        // maximum of 100 counts as a click but not as a change.
        EXPECT_EQ(w->changed > 0, c.expected != c.start) << c.name;
    }
}

TEST(ScrollBar, DrawsArrowsPageAndIndicatorAtTheProportionalPlace) {
    AsciiBars hs;
    TTestApp app;
    auto* w = new TBarWindow(TRect(0, 0, 30, 8));
    TProgram::deskTop->insert(w);
    w->vbar->setValue(50);
    w->hbar->setParams(5, 0, 10, 1, 1);
    // The event loop is not run in this test, so the drawing has to be brought to the screen
    // explicitly before it is compared.
    app.flushScreen();
    // The bar has 6 cells, so the indicator is at 1 + (50 * 3 + 50) / 100 = 3, counted from the up
    // arrow at 0.
    EXPECT_EQ(hs.screen.region(29, 2, 30, 8), "^\n.\n.\n#\n.\nv");
    // 26 cells: the indicator at 1 + (5 * 23 + 5) / 10 = 13.
    EXPECT_EQ(hs.screen.text(2, 8, 26), "<" + std::string(12, '.') + "#" + std::string(11, '.') + ">");
    // Minimum and maximum are equal, so there is no proportion to compute and no place for an
    // indicator.
    w->hbar->setParams(0, 0, 0, 1, 1);
    app.flushScreen();
    EXPECT_EQ(hs.screen.text(2, 8, 26), "<" + std::string(24, ':') + ">") << "no range: no indicator";
}

namespace {

// Shows line y of a virtual text as "Lyy" followed by the alphabet, from
// column delta.x.
class TTextScroller : public TScroller {
public:
    using TScroller::TScroller;
    // The whole width is filled with blanks first, so that a line that ends early leaves nothing
    // of the previous drawing behind. The text is then laid over it with attribute 0, which keeps
    // the colour of the fill.
    void draw() override {
        for (int r = 0; r < size.y; ++r) {
            char line[64];
            // The remainder keeps the number at two digits, so the letters always start at column
            // 3.
            std::snprintf(line, sizeof line, "L%02dabcdefghijklmnopqrstuvwxyz0123456789", (r + delta.y) % 100);
            TDrawBuffer b;
            b.moveChar(0, ' ', static_cast<std::uint8_t>(getColor(1)), size.x);
            int len = static_cast<int>(std::strlen(line));
            // Starting past the end of the text would read beyond its terminating zero; such a
            // line stays blank.
            if (delta.x < len) b.moveStr(0, line + delta.x, 0, size.x);
            writeLine(0, r, size.x, 1, b);
        }
    }
};

// A window (0, 0, 30, 10) with both bars around a text of 40 columns by 30 lines:
// the scroller's ranges are 0..12 across and 0..22 down.
class TTextWindow : public TWindow {
public:
    // The inside is 28 by 8, so the limits of 40 and 30 leave 40 - 28 = 12 and 30 - 8 = 22 as the
    // largest offsets. Both bars handle the keyboard, which is how keys reach the scroller.
    TTextWindow() : TWindow(TRect(0, 0, 30, 10), "Text", 1) {
        vbar = standardScrollBar(sbVertical | sbHandleKeyboard);
        hbar = standardScrollBar(sbHorizontal | sbHandleKeyboard);
        TRect inner = getExtent();
        inner.grow(-1, -1);
        scroller = new TTextScroller(inner, hbar, vbar);
        insert(scroller);
        scroller->setLimit(40, 30);
    }
    TScrollBar* vbar;
    TScrollBar* hbar;
    TTextScroller* scroller;
};

}  // namespace

TEST(Scroller, FollowsItsBarsByKeysAndMouseAndHidesThemWhenInactive) {
    AsciiBars hs;
    TTestApp app;
    auto* w = new TTextWindow();
    TProgram::deskTop->insert(w);
    TScrollBar* v = w->vbar;
    TScrollBar* h = w->hbar;
    TTextScroller* sc = w->scroller;
    struct Step {
        ushort key;
        TPoint delta;
    };
    // Up, Down and the page keys belong to the vertical bar, Left, Right, Home and End to the
    // horizontal one. A page is 7 lines, one less than the height, so PgDn goes from 1 to 8. PgDn
    // at 22 and Left at 0 show that the ends hold.
    const Step steps[] = {
        {kbDown, {0, 1}},    {kbPgDn, {0, 8}},       {kbRight, {1, 8}},       {kbEnd, {12, 8}},
        {kbHome, {0, 8}},    {kbCtrlPgDn, {0, 22}},  {kbPgDn, {0, 22}},       {kbCtrlPgUp, {0, 0}},
        {kbLeft, {0, 0}},
    };
    for (const Step& s : steps) {
        hs.screen.pushKey(s.key);
        hs.screen.pushCall([&, s] { EXPECT_EQ(sc->delta, s.delta) << "after key " << std::hex << s.key; });
    }
    hs.screen.pushClick({29, 9});  // down arrow of the vertical bar
    hs.screen.pushClick({27, 10});  // right arrow of the horizontal bar
    std::string shown;
    hs.screen.pushCall([&] { shown = hs.screen.region(1, 2, 8, 4); });
    hs.screen.pushCall([&] { sc->scrollTo(1, 4); });
    // scrollTo is called from the script and not by an event; the empty key lets the new text be
    // drawn before it is read.
    hs.screen.pushKey(kbNoKey);
    hs.screen.pushCall([&] { EXPECT_EQ(hs.screen.text(1, 2, 4), "04ab"); });
    hs.screen.pushCall([&] {
        EXPECT_TRUE(v->getState(sfVisible));
        TProgram::deskTop->insert(new TWindow(TRect(40, 0, 60, 5), "Other", 2));
        // Visibility is a state flag that changes during the insertion, so it can be checked at
        // once without waiting for a redraw.
        EXPECT_FALSE(v->getState(sfVisible));
        EXPECT_FALSE(h->getState(sfVisible));
    });
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_EQ(shown, "01abcde\n02abcde");
}

TEST(Scroller, TheWheelMovesItThroughItsBars) {
    AsciiBars hs;
    TTestApp app;
    auto* w = new TTextWindow();
    TProgram::deskTop->insert(w);
    TTextScroller* sc = w->scroller;
    const TPoint onText{5, 4};
    const TPoint onHorizontalBar{10, 10};
    struct Step {
        const char* name;
        TPoint where;
        uchar direction;
        TPoint delta;
    };
    // The vertical directions move the lines and the horizontal ones the columns, three at a time.
    // Over the horizontal bar the place counts more than the direction: down moves the columns
    // from 0 to 3.
    const Step steps[] = {
        {"down moves three lines", onText, mwDown, {0, 3}},
        {"right moves three columns", onText, mwRight, {3, 3}},
        {"up moves back", onText, mwUp, {3, 0}},
        {"up at the top stays there", onText, mwUp, {3, 0}},
        {"left moves back", onText, mwLeft, {0, 0}},
        {"down over the horizontal bar moves it right", onHorizontalBar, mwDown, {3, 0}},
    };
    for (const Step& s : steps) {
        hs.screen.pushEvent(TEvent::wheelEv(s.where, s.direction));
        hs.screen.pushCall([&, s] { EXPECT_EQ(sc->delta, s.delta) << s.name; });
    }
    // The steps ended at column 3. Going back to 0 first makes the "L" of the line visible again,
    // and nine notches down ask for 27 lines where 22 are possible.
    hs.screen.pushEvent(TEvent::wheelEv(onText, mwLeft));
    for (int i = 0; i < 9; ++i) {
        hs.screen.pushEvent(TEvent::wheelEv(onText, mwDown));
    }
    hs.screen.pushCall([&] {
        EXPECT_EQ(sc->delta.y, 22) << "the wheel stops at the end";
        EXPECT_EQ(hs.screen.text(1, 2, 4), "L22a");
    });
    hs.screen.pushKey(kbAltX);
    app.run();
}
