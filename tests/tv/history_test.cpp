// History lists and the drop-down history of an input line.
#include <gtest/gtest.h>

#include "testapp.h"

// Adding a, b, a, an empty string and c leaves c, a, b: the second a moves to the front instead of
// being stored twice, and neither the empty string nor the null pointer takes an entry.
TEST(HistoryLists, NewestFirstWithoutDuplicatesPerList) {
    clearHistory();
    for (const char* s : {"a", "b", "a", "", "c"}) historyAdd(1, s);
    historyAdd(1, nullptr);
    historyAdd(2, "other");
    struct Row {
        int index;
        const char* expected;
    };
    const Row rows[] = {{0, "c"}, {1, "a"}, {2, "b"}, {3, nullptr}, {-1, nullptr}};
    EXPECT_EQ(historyCount(1), 3);
    EXPECT_EQ(historyCount(2), 1);
    EXPECT_EQ(historyCount(3), 0);
    // A null expected value marks an index outside the list: 3 is one past the last entry, -1 lies
    // before the first.
    for (const Row& r : rows) {
        const char* got = historyStr(1, r.index);
        if (r.expected == nullptr) {
            EXPECT_EQ(got, nullptr) << "index " << r.index;
        } else {
            ASSERT_NE(got, nullptr) << "index " << r.index;
            EXPECT_STREQ(got, r.expected) << "index " << r.index;
        }
    }
    // Five more distinct strings than a list holds push the old entries out. The count stops at
    // maxHistoryEntries, and index 0 holds the last number added, maxHistoryEntries + 4.
    for (int i = 0; i < maxHistoryEntries + 5; ++i) historyAdd(1, std::to_string(i).c_str());
    EXPECT_EQ(historyCount(1), maxHistoryEntries);
    EXPECT_STREQ(historyStr(1, 0), std::to_string(maxHistoryEntries + 4).c_str());
    clearHistory();
    EXPECT_EQ(historyCount(1), 0);
    EXPECT_EQ(historyStr(2, 0), nullptr);
}

namespace {

// There is no destructor: each test deletes dlg after execView returns. The dialog owns the views
// inserted into it, so line dangles from then on.
struct HistoryDialog {
    HistoryDialog() : dlg(new TDialog(TRect(0, 0, 40, 16), "History")) {
        line = new TInputLine(TRect(2, 2, 30, 3), 40);
        dlg->insert(line);
        dlg->insert(new THistory(TRect(30, 2, 33, 3), line, 5));
        // Key events go to the focused view, so the line must be selected before the script types.
        line->select();
    }
    TDialog* dlg;
    TInputLine* line;
};

// The drop-down opens at screen row 4 (the dialog lies on desktop row 0, its input
// line on row 2); its entries start at row 5, column 2.
constexpr int firstEntryRow = 5;

}  // namespace

TEST(HistoryDropDown, DownKeyOpensTheListAndEnterCopiesTheEntry) {
    HeadlessScreen hs;
    TTestApp app;
    clearHistory();
    historyAdd(5, "first");
    historyAdd(5, "second");
    HistoryDialog d;
    std::string shown;
    // The whole script is queued before execView, whose modal loop then works through it in order;
    // the pushCall steps look at the state between two keys.
    hs.screen.pushKey(kbDown);
    hs.screen.pushCall([&] { shown = hs.screen.region(2, firstEntryRow, 12, firstEntryRow + 3); });
    // The list opens with the newest entry, second, chosen, so one more Down reaches first.
    hs.screen.pushKey(kbDown);
    hs.screen.pushKey(kbEnter);
    hs.screen.pushCall([&] { EXPECT_EQ(d.line->data, "first"); });
    // Esc closes the list and leaves the line alone.
    hs.screen.pushKey(kbDown);
    hs.screen.pushKey(kbEsc);
    hs.screen.pushCall([&] { EXPECT_EQ(d.line->data, "first"); });
    // Typing replaces the copied first rather than extending it, which is why plain third is
    // recorded.
    hs.screen.pushText("third");
    hs.screen.pushEvent(TEvent::command(cmOK));
    EXPECT_EQ(TProgram::deskTop->execView(d.dlg), cmOK);
    delete d.dlg;
    EXPECT_EQ(shown, " second   \n first    \n          ");
    EXPECT_STREQ(historyStr(5, 0), "third") << "ending with OK records the line";
    EXPECT_EQ(historyCount(5), 3);
}

TEST(HistoryDropDown, ClickOnTheIconOpensAndDoubleClickChooses) {
    HeadlessScreen hs;
    TTestApp app;
    clearHistory();
    historyAdd(5, "alpha");
    historyAdd(5, "beta");
    HistoryDialog d;
    hs.screen.pushClick({31, 3});
    // The newest entry, beta, is on the first row, so alpha is one row below; true makes this a
    // double click.
    hs.screen.pushClick({4, firstEntryRow + 1}, true);
    hs.screen.pushCall([&] { EXPECT_EQ(d.line->data, "alpha"); });
    // A press outside the list closes it without choosing.
    hs.screen.pushClick({31, 3});
    hs.screen.pushClick({60, 20});
    hs.screen.pushCall([&] { EXPECT_EQ(d.line->data, "alpha"); });
    hs.screen.pushCall([] { message(TProgram::deskTop, evBroadcast, cmRecordHistory, nullptr); });
    hs.screen.pushKey(kbEsc);
    EXPECT_EQ(TProgram::deskTop->execView(d.dlg), cmCancel);
    delete d.dlg;
    EXPECT_STREQ(historyStr(5, 0), "alpha") << "cmRecordHistory records the line";
}

TEST(HistoryRecording, TheLinesTextIsRecordedWhenTheFocusLeavesIt) {
    HeadlessScreen hs;
    TTestApp app;
    clearHistory();
    HistoryDialog d;
    auto* other = new TInputLine(TRect(2, 5, 30, 6), 40);
    d.dlg->insert(other);
    // Puts the focus back on the history's line after the second line was inserted.
    d.line->select();
    hs.screen.pushText("żółw");
    hs.screen.pushKey(kbTab);
    hs.screen.pushCall([] {
        // ASSERT_EQ leaves only this lambda; the remaining script still runs and closes the
        // dialog.
        ASSERT_EQ(historyCount(5), 1) << "Tab to the next control records the line";
        EXPECT_STREQ(historyStr(5, 0), "żółw");
    });
    hs.screen.pushText("other");
    hs.screen.pushKey(kbShiftTab);
    hs.screen.pushCall([] { EXPECT_EQ(historyCount(5), 1) << "leaving another line records nothing here"; });
    hs.screen.pushKey(kbEsc);
    EXPECT_EQ(TProgram::deskTop->execView(d.dlg), cmCancel);
    delete d.dlg;
}

TEST(HistoryRecording, TypedTextIsInTheListBeforeItOpens) {
    HeadlessScreen hs;
    TTestApp app;
    clearHistory();
    historyAdd(5, "stary.atr");
    HistoryDialog d;
    std::string shown;
    hs.screen.pushText("zażółć.atr");
    hs.screen.pushKey(kbDown);
    hs.screen.pushCall([&] { shown = hs.screen.region(2, firstEntryRow, 14, firstEntryRow + 2); });
    // The first Esc closes the list, the second ends the dialog with cmCancel.
    hs.screen.pushKey(kbEsc);
    hs.screen.pushKey(kbEsc);
    EXPECT_EQ(TProgram::deskTop->execView(d.dlg), cmCancel);
    delete d.dlg;
    EXPECT_EQ(shown, " zażółć.atr \n stary.atr  ") << "the newest entry first, shown as its characters";
}
