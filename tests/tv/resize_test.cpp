// Terminal resizes on the headless screen: windows return to their former bounds,
// dialogs keep their size and stay on the screen, modal dialogs open inside it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "testapp.h"

void PrintTo(const TPoint& p, std::ostream* os) {
    *os << "(" << p.x << "," << p.y << ")";
}
void PrintTo(const TRect& r, std::ostream* os) {
    PrintTo(r.a, os);
    *os << "-";
    PrintTo(r.b, os);
}

namespace {

std::string str(const TRect& r) {
    std::ostringstream s;
    PrintTo(r, &s);
    return s.str();
}

// The bounds of a group and of each of its subviews, back to front.
std::vector<std::string> layoutOf(const TGroup* g) {
    std::vector<std::string> out{str(g->getBounds())};
    for (const TView* v : g->subviews()) {
        out.push_back(str(v->getBounds()));
    }
    return out;
}

// The cells of r (global coordinates) on a screen: characters (ASCII as it is, others
// as '?') and attributes, row by row. Cells beyond the screen are left out.
struct Cells {
    std::string text;
    std::string attrs;
};

Cells cellsOf(const TScreenBuffer& b, const TRect& r) {
    Cells c;
    for (int y = r.a.y; y < r.b.y && y < b.height; ++y) {
        for (int x = r.a.x; x < r.b.x && x < b.width; ++x) {
            const TScreenCell& cell = b.at(x, y);
            c.text += cell.ch >= 0x20 && cell.ch < 0x7F ? static_cast<char>(cell.ch) : '?';
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", cell.attr);
            c.attrs += hex;
        }
        c.text += '\n';
        c.attrs += '\n';
    }
    return c;
}

TRect globalBounds(const TView* v) {
    TPoint a = v->owner->makeGlobal(v->origin);
    return TRect(a, a + v->size);
}

// The bounds with the shadow that a window casts to the right and below.
TRect withShadow(TRect r) {
    r.b += TView::shadowSize;
    return r;
}

// A window with two standard scroll bars, as the disk windows have.
TWindow* barredWindow(const TRect& r) {
    auto* w = new TWindow(r, "Disk", 1);
    w->standardScrollBar(sbVertical);
    w->standardScrollBar(sbHorizontal);
    return w;
}

}  // namespace

// A terminal shrunk and grown back, one size after another.
TEST(ResizedWindows, ReturnToTheirFormerBoundsWhenTheTerminalGrowsBack) {
    struct Row {
        const char* name;
        TRect bounds;
    };
    const Row rows[] = {
        {"a window in the middle", TRect(10, 3, 50, 15)},
        {"a window that fills the desktop", TRect(0, 0, 80, 23)},
        {"a window in the lower right corner", TRect(50, 13, 80, 23)},
        {"a window of the smallest size", TRect(30, 5, 46, 11)},
    };
    const TPoint steps[] = {{60, 20}, {30, 10}, {20, 6}, {100, 40}, {70, 30}};
    for (const Row& row : rows) {
        HeadlessScreen hs;
        TTestApp app;
        TWindow* w = barredWindow(row.bounds);
        TProgram::deskTop->insert(w);
        app.flushScreen();
        const std::vector<std::string> before = layoutOf(w);
        const std::string screenBefore = cellsOf(hs.screen.shown(), TProgram::application->getBounds()).text;
        for (TPoint s : steps) {
            hs.screen.resizeTo(s.x, s.y);
            app.screenResized();
            TPoint room = TProgram::deskTop->size;
            if (room.x >= TWindow::minWinSize.x && room.y >= TWindow::minWinSize.y) {
                TRect inside = TProgram::deskTop->getExtent();
                inside.intersect(w->getBounds());
                EXPECT_EQ(inside, w->getBounds()) << row.name << " at " << s.x << "x" << s.y << ": on the desktop";
            }
        }
        hs.screen.resizeTo(80, 25);
        app.screenResized();
        app.flushScreen();
        EXPECT_EQ(layoutOf(w), before) << row.name;
        EXPECT_EQ(cellsOf(hs.screen.shown(), TProgram::application->getBounds()).text, screenBefore) << row.name;
    }
}

TEST(ResizedWindows, AWindowMovedWhileTheTerminalIsSmallStaysWhereItWasPut) {
    HeadlessScreen hs;
    TTestApp app;
    TWindow* w = barredWindow(TRect(20, 4, 60, 20));
    TProgram::deskTop->insert(w);
    hs.screen.resizeTo(40, 13);
    app.screenResized();
    w->moveTo(0, 0);
    const TPoint sizeThen = w->size;
    hs.screen.resizeTo(80, 25);
    app.screenResized();
    EXPECT_EQ(w->origin, (TPoint{0, 0}));
    EXPECT_GT(w->size.x, sizeThen.x) << "it still grows with the desktop";
}

namespace {

// Like the demo's dialog of every control: a list with its bar, a text, an input
// line with label and history, clusters and two buttons.
TDialog* controlsDialog() {
    auto* d = new TDialog(TRect(10, 5, 70, 25), "Controls");
    auto* bar = new TScrollBar(TRect(57, 7, 58, 15));
    auto* list = new TListBox(TRect(42, 7, 57, 15), 1, bar);
    d->insert(list);
    d->insert(bar);
    d->insert(new TStaticText(TRect(2, 2, 40, 3), "Every control of the framework"));
    auto* name = new TInputLine(TRect(14, 4, 40, 5), 21);
    d->insert(name);
    d->insert(new TLabel(TRect(2, 4, 13, 5), "~N~ame", name));
    d->insert(new THistory(TRect(40, 4, 43, 5), name, 10));
    d->insert(new TCheckBoxes(TRect(2, 7, 20, 9), new TSItem("~L~ocked", new TSItem("~H~idden", nullptr))));
    d->insert(new TRadioButtons(TRect(22, 7, 40, 9), new TSItem("~S~ingle", new TSItem("~D~ouble", nullptr))));
    d->insert(new TButton(TRect(14, 16, 26, 18), "O~K~", cmOK, bfDefault));
    d->insert(new TButton(TRect(30, 16, 42, 18), "Cancel", cmCancel, bfNormal));
    auto* items = new TStringCollection(10, 5);
    for (const char* n : {"ALPHA.DAT", "BRAVO.DAT", "CHARLIE.DAT", "DELTA.DAT", "ECHO.DAT", "FOXTROT.DAT", "GOLF.DAT",
                          "HOTEL.DAT", "INDIA.DAT", "JULIET.DAT"}) {
        items->insert(newStr(n));
    }
    list->newList(items);
    name->select();
    return d;
}

// A directory of two files and a subdirectory, for the file dialog.
struct SmallTree {
    SmallTree() {
        char templ[] = "/tmp/kvrsXXXXXX";
        root = mkdtemp(templ);
        std::ofstream(root + "/demo.atr") << "0123456789";
        std::ofstream(root + "/other.atr") << "x";
        mkdir((root + "/sub").c_str(), 0755);
    }
    ~SmallTree() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root;
};

}  // namespace

// The dialog runs modally while the terminal shrinks to 60x20 and grows back to 80x50.
TEST(ResizedDialogs, StayWholeAcrossAShrinkAndAGrowBack) {
    SmallTree tree;
    struct Row {
        const char* name;
        std::function<TDialog*()> make;
    };
    const Row rows[] = {
        {"the controls dialog", controlsDialog},
        {"the file dialog",
         [&] { return new TFileDialog((tree.root + "/*.atr").c_str(), "Open", "~N~ame", fdOpenButton, 1); }},
    };
    for (const Row& row : rows) {
        HeadlessScreen hs(80, 50);
        THeadlessBackend& s = hs.screen;
        TTestApp app;
        TDialog* d = row.make();
        std::vector<std::string> layoutBefore;
        TScreenBuffer screenBefore;
        TRect before;
        s.pushKey(kbNoKey);
        s.pushCall([&] {
            layoutBefore = layoutOf(d);
            screenBefore = s.shown();
            before = globalBounds(d);
        });
        s.pushCall([&] { s.resizeTo(60, 20); });
        s.pushKey(kbNoKey);
        s.pushCall([&] {
            // The same size, moved only as far as it takes to lie on the 60x18 desktop.
            TPoint room = TProgram::deskTop->size;
            TPoint size = before.b - before.a;
            TPoint from = before.a - TProgram::deskTop->origin;
            TPoint at{std::max(0, std::min(from.x, room.x - size.x)), std::max(0, std::min(from.y, room.y - size.y))};
            EXPECT_EQ(d->size, size) << row.name;
            EXPECT_EQ(d->origin, at) << row.name;
            // What shows of it is the dialog as it was, cell for cell.
            TRect shown = globalBounds(d);
            shown.intersect(TProgram::deskTop->getBounds());
            TPoint offset = before.a - globalBounds(d).a;
            TRect was(shown.a + offset, shown.b + offset);
            Cells now = cellsOf(s.shown(), shown);
            Cells then = cellsOf(screenBefore, was);
            EXPECT_EQ(now.text, then.text) << row.name;
            EXPECT_EQ(now.attrs, then.attrs) << row.name;
        });
        s.pushCall([&] { s.resizeTo(80, 50); });
        s.pushKey(kbNoKey);
        s.pushCall([&] {
            EXPECT_EQ(layoutOf(d), layoutBefore) << row.name;
            Cells now = cellsOf(s.shown(), withShadow(before));
            Cells then = cellsOf(screenBefore, withShadow(before));
            EXPECT_EQ(now.text, then.text) << row.name;
            EXPECT_EQ(now.attrs, then.attrs) << row.name << ": colours and shadows";
            EXPECT_NE(now.text.find("Cancel"), std::string::npos) << row.name;
        });
        s.pushKey(kbEsc);
        EXPECT_EQ(TProgram::deskTop->execView(d), cmCancel) << row.name;
        TObject::destroy(d);
    }
}

TEST(ModalDialogs, OpenInsideTheDesktopAsFarAsTheirSizeAllows) {
    struct Row {
        const char* name;
        TPoint screen;
        TRect bounds;  // on the desktop
        TPoint expected;
    };
    const Row rows[] = {
        {"a dialog that fits stays where it was put", {80, 25}, TRect(20, 3, 60, 20), {20, 3}},
        {"a dialog reaching below a short desktop moves up", {80, 24}, TRect(20, 6, 60, 25), {20, 3}},
        {"a dialog reaching past the right edge moves left", {60, 25}, TRect(30, 2, 78, 12), {12, 2}},
        {"a dialog taller than the desktop keeps its top row on it", {60, 20}, TRect(10, 5, 50, 30), {10, 0}},
        {"a dialog placed above and left of the desktop moves in", {80, 25}, TRect(-5, -2, 35, 8), {0, 0}},
    };
    for (const Row& row : rows) {
        HeadlessScreen hs(row.screen.x, row.screen.y);
        TTestApp app;
        auto* d = new TDialog(row.bounds, "Dialog");
        d->insert(new TButton(TRect(2, 2, 12, 4), "O~K~", cmOK, bfDefault));
        hs.screen.pushKey(kbNoKey);
        hs.screen.pushCall([&] {
            EXPECT_EQ(d->origin, row.expected) << row.name;
            EXPECT_EQ(d->size, row.bounds.b - row.bounds.a) << row.name << ": the size is kept";
            TPoint corner = d->makeGlobal({0, 0});
            EXPECT_EQ(hs.screen.charAt(corner.x, corner.y), 0xC9) << row.name << ": the frame's corner shows";
        });
        hs.screen.pushKey(kbEnter);
        EXPECT_EQ(TProgram::deskTop->execView(d), cmOK) << row.name;
        TObject::destroy(d);
    }
}
