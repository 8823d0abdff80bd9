// The ATASCII glyphs on the Linux text console: the font and map builders, and
// loading and restoring through a console that the test plays.
#include "convert/consolefont.h"
#include "convert/atascii.h"
#include "convert/chargen.h"
#include "fontdir.h"
#include "tv/codepage.h"
#include "tv/termhooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::uint8_t>;

// Glyph k of the test's font: its top row is k, so that every glyph differs.
Bytes glyph(int k) {
    // The cast keeps the low byte of k, so top rows would repeat from k = 256 on. The values used
    // here stay between 0 and 128.
    return {static_cast<std::uint8_t>(k), 0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x81};
}

// Glyphs lie in code order at eight bytes apiece, 1024 in total, so glyph k starts at byte 8 * k:
// the glyph for code 65 at 520.
Bytes font128() {
    Bytes out;
    for (int k = 0; k < 128; ++k) {
        Bytes g = glyph(k);
        out.insert(out.end(), g.begin(), g.end());
    }
    return out;
}

TEST(ScaleGlyph, EightByEightGlyphsFillTheConsolesCell) {
    // The 8x14 rows show the rule: cell row y takes glyph row y * 8 / 14 rounded down, so row 6
    // gives 3 and row 7 already gives 4, which leaves 0xFF undoubled. For 9 columns, 0xA5
    // (10100101) becomes 110100101, stored left-aligned as 0xD2, 0x80.
    const std::uint8_t arrow[8] = {0x80, 0x01, 0xA5, 0xFF, 0x00, 0x18, 0x24, 0x42};
    struct Case {
        const char* what;
        unsigned width, height;
        Rows rows;
    } cases[] = {
        {"8x8 keeps the rows", 8, 8, {0x80, 0x01, 0xA5, 0xFF, 0x00, 0x18, 0x24, 0x42}},
        {"8x16 doubles every row",
         8,
         16,
         {0x80, 0x80, 0x01, 0x01, 0xA5, 0xA5, 0xFF, 0xFF, 0x00, 0x00, 0x18, 0x18, 0x24, 0x24, 0x42, 0x42}},
        {"8x14 repeats the rows the cell falls on",
         8,
         14,
         {0x80, 0x80, 0x01, 0x01, 0xA5, 0xA5, 0xFF, 0x00, 0x00, 0x18, 0x18, 0x24, 0x24, 0x42}},
        {"16 wide doubles every pixel, two bytes a row",
         16,
         8,
         {0xC0, 0x00, 0x00, 0x03, 0xCC, 0x33, 0xFF, 0xFF, 0x00, 0x00, 0x03, 0xC0, 0x0C, 0x30, 0x30, 0x0C}},
        {"9 wide doubles the first column",
         9,
         8,
         {0xC0, 0x00, 0x00, 0x80, 0xD2, 0x80, 0xFF, 0x80, 0x00, 0x00, 0x0C, 0x00, 0x12, 0x00, 0x21, 0x00}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaleGlyph(arrow, c.width, c.height), c.rows) << c.what;
    }
}

// A console font of count glyphs, 8x16, glyph p's rows all (p & 0xFF), and a map
// that names every position but those left free.
TConsoleFont consoleFont(unsigned count) {
    TConsoleFont f;
    f.width = 8;
    f.height = 16;
    f.charcount = count;
    // The zero fill covers the whole pitch of a glyph while the loop below writes 16 rows, so the
    // padding is defined and whole data vectors can be compared. The cast makes glyph 256 look
    // like glyph 0 in a 512-glyph font.
    f.data.assign(std::size_t{count} * consoleGlyphPitch, 0);
    for (unsigned p = 0; p < count; ++p) {
        std::fill_n(&f.data[p * consoleGlyphPitch], 16, static_cast<std::uint8_t>(p));
    }
    return f;
}

// Position p is named by the code point 0x2000 + p, for instance 0x2005 for position 5. Leaving an
// entry out is all that makes a position free; its picture stays in the font.
std::vector<TUnicodePair> consoleMap(unsigned count, const std::set<unsigned>& freePositions = {}) {
    std::vector<TUnicodePair> map;
    for (unsigned p = 0; p < count; ++p) {
        if (freePositions.count(p) == 0) {
            map.push_back({static_cast<std::uint16_t>(0x2000 + p), static_cast<std::uint16_t>(p)});
        }
    }
    return map;
}

// Copies the rows of the cell and leaves out the padding up to the pitch, so the result compares
// directly with what scaleGlyph returns. The position must lie inside the font's data; nothing
// checks it here.
Rows glyphAt(const TConsoleFont& f, unsigned pos) {
    const std::uint8_t* p = &f.data[pos * consoleGlyphPitch * consoleRowBytes(f.width)];
    return Rows(p, p + f.height * consoleRowBytes(f.width));
}

TEST(ExtendedFont, ScreenCodesTakeTheFreePositionsUnderPrivateCodePoints) {
    struct Case {
        const char* what;
        unsigned count;
        std::set<unsigned> freePositions;
        std::vector<unsigned> codes;                        // with a glyph
        std::vector<std::pair<unsigned, unsigned>> placed;  // code, position
        unsigned charcount;
    } cases[] = {
        {"a 256-glyph font grows to 512",
         256,
         {},
         {0, 65, 127, 128},
         {{0, 256}, {65, 257}, {127, 258}, {128, 259}},
         512},
        {"positions past the font come before unnamed ones in it", 256, {5}, {65, 66}, {{65, 256}, {66, 257}}, 512},
        {"a 512-glyph font lends the positions its map leaves out",
         512,
         {10, 300, 301},
         {1, 2, 3},
         {{1, 10}, {2, 300}, {3, 301}},
         512},
    };
    for (const Case& c : cases) {
        TGlyphSet glyphs{};
        std::vector<Bytes> rows;
        for (unsigned code : c.codes) rows.push_back(glyph(static_cast<int>(code)));
        // The set holds bare pointers into rows. They are taken once rows has all its glyphs, and
        // rows has to live until the last comparison of the case.
        for (std::size_t i = 0; i < c.codes.size(); ++i) glyphs[c.codes[i]] = rows[i].data();
        TConsoleFont console = consoleFont(c.count);
        TExtendedFont ext;
        ASSERT_EQ(buildExtendedFont(console, consoleMap(c.count, c.freePositions), glyphs, ext), 1) << c.what;
        EXPECT_EQ(ext.font.charcount, c.charcount) << c.what;
        std::vector<std::pair<unsigned, unsigned>> mapped;
        // Subtracting the base turns the private code point back into the screen code. Comparing
        // the whole list also fixes the order: codes ascend and take the free positions from the
        // lowest up.
        for (const TUnicodePair& e : ext.map) mapped.push_back({e.unicode - consoleGlyphBase, e.fontpos});
        EXPECT_EQ(mapped, c.placed) << c.what;
        for (auto [code, pos] : c.placed) {
            EXPECT_EQ(ext.shownAs[code], consoleGlyphBase + code) << c.what;
            EXPECT_EQ(glyphAt(ext.font, pos), scaleGlyph(glyphs[code], 8, 16)) << c.what << ", code " << code;
        }
        // No case gives code 200 a glyph, and 0 in shownAs marks such a code.
        EXPECT_EQ(ext.shownAs[200], 0u) << c.what;
        // Whatever the console's map names must keep its picture. Free positions are skipped
        // because a new glyph may have overwritten them, as position 10 is in the last case.
        for (unsigned p = 0; p < c.count; ++p) {
            if (c.freePositions.count(p) == 0) {
                ASSERT_EQ(glyphAt(ext.font, p), glyphAt(console, p)) << c.what << ": the console's glyph " << p;
            }
        }
    }
}

TEST(ExtendedFont, FontsThatCannotTakeTheGlyphsAreRefused) {
    Bytes g = glyph(1);
    TGlyphSet three{};
    // One glyph serves three codes, since a refusal for lack of room depends on how many codes
    // want a position and not on their pictures.
    three[1] = three[2] = three[3] = g.data();
    TConsoleFont wide = consoleFont(256);
    wide.width = 33;
    TConsoleFont flat = consoleFont(256);
    flat.height = 0;
    TConsoleFont cut = consoleFont(256);
    // A single missing byte at the end is enough to make the last glyph incomplete.
    cut.data.resize(cut.data.size() - 1);
    struct Case {
        const char* what;
        TConsoleFont font;
        std::vector<TUnicodePair> map;
        TGlyphSet glyphs;
    } cases[] = {
        {"a full 512-glyph font with two free positions for three glyphs", consoleFont(512), consoleMap(512, {7, 8}),
         three},
        {"a font wider than 32 pixels", wide, consoleMap(256), three},
        {"a font of no height", flat, consoleMap(256), three},
        {"font data shorter than its glyphs", cut, consoleMap(256), three},
        {"no glyph to show", consoleFont(256), consoleMap(256), TGlyphSet{}},
    };
    for (const Case& c : cases) {
        TExtendedFont ext;
        EXPECT_EQ(buildExtendedFont(c.font, c.map, c.glyphs, ext), 0) << c.what;
    }
}

// The kernel as the test plays it: the console's font and map, and requests it
// can be told to refuse.
struct FakeConsole {
    // These defaults equal the before and beforeMap of the ConsoleFont fixture. The map names all
    // 256 positions, so new glyphs need a larger font.
    TConsoleFont font = consoleFont(256);
    std::vector<TUnicodePair> map = consoleMap(256);
    bool refuseGetFont = false, refuseGetMap = false, refuseSetFont = false, refuseAddToMap = false;
    // Counted before the refusal is looked at, so a refused request counts too and 0 means that
    // the console was not approached at all.
    int requests = 0;
    bool announceRestore = false;  // a font of 256 glyphs set again says so on stderr
};

// Stands in for the kernel and keeps its state in a shared FakeConsole, which lets a test inspect
// or change the console after the service has been handed over with its ownership.
class FakeService final : public TConsoleFontService {
public:
    explicit FakeService(std::shared_ptr<FakeConsole> c) : console(std::move(c)) {}
    bool GetFont(TConsoleFont& f) override {
        ++console->requests;
        if (console->refuseGetFont) return false;
        f = console->font;
        return true;
    }
    bool GetMap(std::vector<TUnicodePair>& m) override {
        ++console->requests;
        if (console->refuseGetMap) return false;
        m = console->map;
        return true;
    }
    // Replaces the font and leaves the map as it is, so map entries for the new positions have to
    // arrive through AddToMap and be taken away through ReplaceMap. A refusal changes nothing.
    bool SetFont(const TConsoleFont& f) override {
        ++console->requests;
        if (console->refuseSetFont) return false;
        console->font = f;
        // In the exit test the fake dies with its process, so a line on stderr is the trace that
        // remains. Setting the extended font of 512 glyphs stays silent.
        if (console->announceRestore && f.charcount == 256) std::fputs("console font restored\n", stderr);
        return true;
    }
    bool AddToMap(const std::vector<TUnicodePair>& entries) override {
        ++console->requests;
        if (console->refuseAddToMap) return false;
        // A code point already in the map is pointed at its new position and an unknown one is
        // appended, so a code point never gets a second entry by this way.
        for (const TUnicodePair& e : entries) {
            auto same = std::find_if(console->map.begin(), console->map.end(),
                                     [&](const TUnicodePair& m) { return m.unicode == e.unicode; });
            if (same != console->map.end())
                *same = e;
            else
                console->map.push_back(e);
        }
        return true;
    }
    bool ReplaceMap(const std::vector<TUnicodePair>& entries) override {
        ++console->requests;
        console->map = entries;
        return true;
    }

private:
    std::shared_ptr<FakeConsole> console;
};

// Takes its lists by value because it sorts them: the order of map entries carries no meaning
// here. Lists of different length compare as unequal, since std::equal gets both ends.
bool sameMap(std::vector<TUnicodePair> a, std::vector<TUnicodePair> b) {
    auto key = [](const TUnicodePair& p) { return std::make_pair(p.unicode, p.fontpos); };
    auto less = [&](const TUnicodePair& x, const TUnicodePair& y) { return key(x) < key(y); };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](const TUnicodePair& x, const TUnicodePair& y) { return key(x) == key(y); });
}

// The glyph that the console shows for a screen code, as the terminal writes it.
Rows shownGlyph(const FakeConsole& c, std::uint8_t code) {
    // Follows the path of a character on screen: code to code point, code point to map entry,
    // entry to glyph.
    char32_t ch = codepage::toUnicode(code);
    for (const TUnicodePair& e : c.map) {
        if (e.unicode == ch) return glyphAt(c.font, e.fontpos);
    }
    // An unmapped code point yields no rows, which makes a comparison with a real glyph fail.
    return {};
}

class ConsoleFont : public FontDir {
protected:
    void SetUp() override {
        FontDir::SetUp();
        const char* term = std::getenv("TERM");
        hadTerm = term != nullptr;
        // The value is copied before setenv runs, since the pointer from getenv may not survive
        // that call. hadTerm keeps an unset TERM apart from an empty one.
        if (hadTerm) oldTerm = term;
        setenv("TERM", "linux", 1);
        setConsoleFontService(std::make_unique<FakeService>(console));
        writeFile("atascii.set", font128());
        // The patch file is nine bytes: the code 128, then the eight rows of its glyph, which are
        // the same as those of code 0.
        Bytes heart = {128};
        Bytes g = glyph(0);
        heart.insert(heart.end(), g.begin(), g.end());
        writeFile("atapcdd.set", heart);
    }
    void TearDown() override {
        // Stopping comes first, while the fake service is still installed, so that any restoring
        // goes to the fake. The code page and font settings are then reset, as they would outlast
        // the test.
        terminalHooks::stopped();
        setConsoleFontService(nullptr);
        if (hadTerm)
            setenv("TERM", oldTerm.c_str(), 1);
        else
            unsetenv("TERM");
        codepage::setAtascii(false);
        codepage::clearPatches();
        setStandard(f8x8);
        FontDir::TearDown();
    }
    // Compares with a console built afresh, not with a snapshot, so it fits tests that begin with
    // the default FakeConsole.
    bool consoleAsBefore() const {
        return console->font.charcount == 256 && console->font.data == before.data && sameMap(console->map, beforeMap);
    }

    std::shared_ptr<FakeConsole> console = std::make_shared<FakeConsole>();
    const TConsoleFont before = consoleFont(256);
    const std::vector<TUnicodePair> beforeMap = consoleMap(256);
    bool hadTerm = false;
    std::string oldTerm;
};

TEST_F(ConsoleFont, TheConsoleShowsTheGlyphsWhileKorvanHasTheTerminal) {
    // The terminal has to be running before SetAtascii, or the console is not asked for anything.
    terminalHooks::started();
    ASSERT_EQ(SetAtascii(dir), 1);
    ASSERT_TRUE(ConsoleFontLoaded());
    // The 128 glyphs of the font and the patch at 128 make 129; with the console's 256 that is
    // 385, more than 256 positions can hold.
    EXPECT_EQ(console->font.charcount, 512u);
    const Bytes a = glyph(65), heart = glyph(0);
    EXPECT_EQ(codepage::toUnicode(65), consoleGlyphBase + 65);
    EXPECT_EQ(shownGlyph(*console, 65), scaleGlyph(a.data(), 8, 16));
    EXPECT_EQ(shownGlyph(*console, 0), scaleGlyph(heart.data(), 8, 16));
    EXPECT_EQ(shownGlyph(*console, 128), scaleGlyph(heart.data(), 8, 16)) << "the patch at 128";
    EXPECT_EQ(codepage::toUnicode(200), codepage::cp437(200)) << "codes without a glyph keep the console's own";

    terminalHooks::suspended();
    EXPECT_TRUE(consoleAsBefore()) << "a child program gets the console's own font";
    terminalHooks::resumed();
    EXPECT_EQ(shownGlyph(*console, 65), scaleGlyph(a.data(), 8, 16)) << "and Korvan its glyphs back";

    terminalHooks::signalled();
    EXPECT_TRUE(consoleAsBefore()) << "a signal that ends Korvan restores the console";
    terminalHooks::resumed();
    terminalHooks::stopped();
    EXPECT_TRUE(consoleAsBefore()) << "so does the end";
    // Stopping drops the loaded state as well as the font, so code 65 is written as a plain letter
    // again.
    EXPECT_FALSE(ConsoleFontLoaded());
    EXPECT_EQ(codepage::toUnicode(65), U'A');
}

TEST_F(ConsoleFont, LoadingAgainStartsFromTheConsolesOwnFont) {
    terminalHooks::started();
    ASSERT_EQ(SetAtascii(dir), 1);
    ASSERT_EQ(SetAtascii(dir), 1);
    EXPECT_EQ(console->font.charcount, 512u);
    // 256 + 129 = 385 entries, the same as after one load. Had the second load built on the
    // extended font, just 512 - 385 = 127 positions would be free for its 129 glyphs.
    EXPECT_EQ(console->map.size(), beforeMap.size() + 129);
    std::remove((dir + "atascii.set").c_str());
    writeFile("atascii.set", {});
    SetAtascii(dir);
    EXPECT_TRUE(consoleAsBefore()) << "a font that switches ATASCII off takes the glyphs back";
    EXPECT_FALSE(ConsoleFontLoaded());
}

TEST_F(ConsoleFont, WhereTheConsoleRefusesNothingChangesAndNothingIsSaid) {
    struct Case {
        const char* what;
        const char* term;
        bool running;
        void (*refuse)(FakeConsole&);
        bool asked;
    } cases[] = {
        {"no terminal runs (the tests' headless screen)", "linux", false, [](FakeConsole&) {}, false},
        {"a terminal emulator", "xterm-256color", true, [](FakeConsole&) {}, false},
        {"the font cannot be read", "linux", true, [](FakeConsole& c) { c.refuseGetFont = true; }, true},
        {"the map cannot be read", "linux", true, [](FakeConsole& c) { c.refuseGetMap = true; }, true},
        {"the font is refused", "linux", true, [](FakeConsole& c) { c.refuseSetFont = true; }, true},
        {"the map is refused: the font goes back", "linux", true, [](FakeConsole& c) { c.refuseAddToMap = true; },
         true},
        {"a console font without room", "linux", true,
         [](FakeConsole& c) {
             // With all 512 positions named by the map, no glyph can be placed.
             c.font = consoleFont(512);
             c.map = consoleMap(512);
         },
         true},
    };
    for (const Case& c : cases) {
        *console = FakeConsole();
        c.refuse(*console);
        // Taken after refuse has run, because the last case swaps in its own font there. The fresh
        // FakeConsole is assigned into the shared object, so the installed service sees it.
        const TConsoleFont fontBefore = console->font;
        setenv("TERM", c.term, 1);
        if (c.running) terminalHooks::started();
        // Loading still succeeds without the console's help: code 65 is written as its letter, and
        // the patched code 128 as the character of ATASCII code 0.
        EXPECT_EQ(SetAtascii(dir), 1) << c.what;
        EXPECT_FALSE(ConsoleFontLoaded()) << c.what;
        EXPECT_EQ(codepage::toUnicode(65), U'A') << c.what;
        EXPECT_EQ(codepage::toUnicode(128), codepage::atascii(0)) << c.what;
        EXPECT_EQ(console->font.data, fontBefore.data) << c.what;
        // Separates the cases decided beforehand, by a missing terminal or by TERM, from those
        // where the console was asked and said no.
        EXPECT_EQ(console->requests > 0, c.asked) << c.what;
        terminalHooks::stopped();
    }
}

TEST_F(ConsoleFont, AConsoleThatWillNotTakeTheGlyphsBackShowsTheCharacters) {
    terminalHooks::started();
    ASSERT_EQ(SetAtascii(dir), 1);
    terminalHooks::suspended();
    // The refusal starts while the console has its own font back, so the resume fails with nothing
    // to undo and the codes must return to ordinary characters.
    console->refuseSetFont = true;
    terminalHooks::resumed();
    EXPECT_FALSE(ConsoleFontLoaded());
    EXPECT_EQ(codepage::toUnicode(65), U'A');
    EXPECT_TRUE(consoleAsBefore());
}

TEST_F(ConsoleFont, AProgramThatExitsRestoresTheConsole) {
    // In this style the child runs the test again from its beginning up to EXPECT_EXIT, so it also
    // gets its own fixture and the flag set below.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    console->announceRestore = true;
    // No hook announces the end here; std::exit alone must lead to the restore. Status 0 proves
    // that the glyphs were loaded, and the line on stderr that the 256-glyph font was set again
    // afterwards.
    EXPECT_EXIT(
        {
            terminalHooks::started();
            if (SetAtascii(dir) == 1 && ConsoleFontLoaded()) std::exit(0);
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "console font restored");
}

}  // namespace
