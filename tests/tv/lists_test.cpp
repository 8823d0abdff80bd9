// Scroll bars, scrollers and list boxes on the headless screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "testapp.h"

namespace {

// Plain characters for the bars, so that expected screens read easily; the bars
// must draw from the static arrays whatever they hold.
struct AsciiBars : HeadlessScreen {
    AsciiBars() {
        std::memcpy(savedV, TScrollBar::vChars, 5);
        std::memcpy(savedH, TScrollBar::hChars, 5);
        std::memcpy(TScrollBar::vChars, "^v.#:", 5);
        std::memcpy(TScrollBar::hChars, "<>.#:", 5);
    }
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
    explicit TListWindow(const TRect& r) : TWindow(r, "List", 1) {
        bar = standardScrollBar(sbVertical | sbHandleKeyboard);
        TRect inner = getExtent();
        inner.grow(-1, -1);
        box = new TListBox(inner, 1, bar);
        insert(box);
        auto* items = new TStringCollection(10, 10);
        for (int i = 0; i < 20; ++i) {
            char s[24];
            std::snprintf(s, sizeof s, "item %02d", i);
            items->insert(newStr(s));
        }
        box->newList(items);
    }
    // The colours of a dialog: list colours map to application entries 57..60.
    TPalette& getPalette() const override {
        static TPalette p = TV_PALETTE(
            "\x20\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2A\x2B\x2C\x2D\x2E\x2F"
            "\x30\x31\x32\x33\x34\x35\x36\x37\x38\x39\x3A\x3B\x3C\x3D\x3E\x3F");
        return p;
    }
    void handleEvent(TEvent& event) override {
        TWindow::handleEvent(event);
        if (event.what == evBroadcast && event.message.command == cmListItemSelected &&
            event.message.infoPtr == box) {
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

std::string rowsOf(THeadlessBackend& s, int x0, int x1) {
    return s.region(x0, listTop, x1, listTop + 6);
}

}  // namespace

TEST(ListBox, KeysScrollPastTheHeightAndTheBarFollows) {
    AsciiBars hs;
    TTestApp app;
    auto* w = new TListWindow(TRect(0, 0, 30, 8));
    TProgram::deskTop->insert(w);
    struct Step {
        ushort key;
        int focused;
        int top;
    };
    const Step steps[] = {
        {kbDown, 1, 0},  {kbEnd, 5, 0},    {kbDown, 6, 1},   {kbPgDn, 12, 7}, {kbHome, 7, 7},
        {kbUp, 6, 6},    {kbCtrlPgDn, 19, 14}, {kbDown, 19, 14}, {kbPgUp, 13, 13}, {kbCtrlPgUp, 0, 0},
        {kbUp, 0, 0},
    };
    for (const Step& s : steps) {
        hs.screen.pushKey(s.key);
        hs.screen.pushCall([&, s] {
            EXPECT_EQ(w->box->focused, s.focused) << "after key " << std::hex << s.key;
            EXPECT_EQ(w->box->topItem, s.top) << "after key " << std::hex << s.key;
            EXPECT_EQ(w->bar->value, s.focused) << "after key " << std::hex << s.key;
        });
    }
    std::string screenAt14;
    hs.screen.pushKey(kbCtrlPgDn);
    hs.screen.pushCall([&] { screenAt14 = rowsOf(hs.screen, 1, 30); });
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
    hs.screen.pushKey(kbDown);
    hs.screen.pushCall([&] {
        focusedAttr = hs.screen.attrAt(2, listTop + 1);
        normalAttr = hs.screen.attrAt(2, listTop);
    });
    hs.screen.pushCall([&] { TProgram::deskTop->insert(new TWindow(TRect(40, 0, 60, 5), "Other", 2)); });
    hs.screen.pushKey(kbNoKey);
    hs.screen.pushCall([&] { inactiveAttr = hs.screen.attrAt(2, listTop + 1); });
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_NE(focusedAttr, normalAttr);
    EXPECT_NE(inactiveAttr, focusedAttr);
    EXPECT_FALSE(w->bar->getState(sfVisible)) << "the bar hides while its list is inactive";
}

TEST(ListBox, ClicksFocusDragsFollowAndDoubleClickSelects) {
    AsciiBars hs;
    TTestApp app;
    auto* w = new TListWindow(TRect(0, 0, 30, 8));
    TProgram::deskTop->insert(w);
    hs.screen.pushClick({5, listTop + 3});
    hs.screen.pushCall([&] { EXPECT_EQ(w->box->focused, 3); });
    // Press on row 1, drag down to row 4, then beyond the bottom edge: the list
    // follows and scrolls.
    hs.screen.pushMouse(evMouseDown, {5, listTop + 1});
    hs.screen.pushMouse(evMouseMove, {5, listTop + 4});
    hs.screen.pushCall([&] { EXPECT_EQ(w->box->focused, 4); });
    hs.screen.pushMouse(evMouseAuto, {5, listTop + 7});
    hs.screen.pushMouse(evMouseAuto, {5, listTop + 7});
    hs.screen.pushMouse(evMouseUp, {5, listTop + 7}, 0);
    hs.screen.pushCall([&] {
        EXPECT_EQ(w->box->focused, 6);
        EXPECT_EQ(w->box->topItem, 1);
        EXPECT_TRUE(w->chosen.empty()) << "single clicks choose nothing";
    });
    hs.screen.pushClick({5, listTop + 2}, true);
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_EQ(w->chosen, std::vector<int>{3});
    EXPECT_EQ(w->box->focused, 3);
}

TEST(ListBox, EmptyListShowsNothingAndIgnoresKeysAndClicks) {
    AsciiBars hs;
    TTestApp app;
    auto* w = new TListWindow(TRect(0, 0, 30, 8));
    TProgram::deskTop->insert(w);
    w->box->newList(new TStringCollection(1, 1));
    hs.screen.pushKey(kbDown);
    hs.screen.pushKey(kbCtrlPgDn);
    hs.screen.pushKey(kbSpace);
    hs.screen.pushClick({5, listTop + 1}, true);
    hs.screen.pushClick({29, listTop + 5});
    hs.screen.pushKey(kbAltX);
    app.run();
    EXPECT_EQ(w->box->focused, 0);
    EXPECT_EQ(w->box->range, 0);
    EXPECT_TRUE(w->chosen.empty());
    const std::string blank(28, ' ');
    EXPECT_EQ(rowsOf(hs.screen, 1, 30), blank + "^\n" + blank + ":\n" + blank + ":\n" + blank + ":\n" + blank +
                                             ":\n" + blank + "v");
}

TEST(ListBox, DataTransferGivesTheListAndTheFocusedItem) {
    HeadlessScreen hs;
    TListBox box(TRect(0, 0, 10, 4), 1, nullptr);
    auto* items = new TStringCollection(4, 4);
    for (const char* s : {"c", "a", "b"}) items->insert(newStr(s));
    TListBoxRec rec{items, 2};
    ASSERT_EQ(box.dataSize(), sizeof rec);
    box.setData(&rec);
    EXPECT_EQ(box.list(), items);
    EXPECT_EQ(box.focused, 2);
    char text[8];
    box.getText(text, 2, 7);
    EXPECT_STREQ(text, "c") << "the string collection keeps its items sorted";
    TEvent up = TEvent::key(kbUp);
    box.handleEvent(up);
    TListBoxRec out{nullptr, 0};
    box.getData(&out);
    EXPECT_EQ(out.items, items);
    EXPECT_EQ(out.selection, 1);
}
