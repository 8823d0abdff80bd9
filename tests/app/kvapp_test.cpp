// Korvan's shell on the headless screen: menus, status line and hints, the options
// dialog, the info line, the ATASCII glyphs and opening images.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/kvapp.h"
#include "app/paths.h"
#include "convert/atascii.h"
#include "disk/disk.h"
#include "kvappfixture.h"
#include "tv/codepage.h"
#include "tv/frame.h"
#include "tv/history.h"
#include "tv/scrollbar.h"
#include "tv/tv.h"
#include "views/infoline.h"
#include "views/tools.h"

namespace fs = std::filesystem;

namespace {

// A program directory of its own for each test: the shipped settings file and
// fonts, and the demo image.
class KvAppTest : public KvAppScreenTest {
protected:
    // Base set-up runs first, since copyFromTree belongs to the base fixture. Copying the files
    // anew for each test lets tests rewrite or delete the settings file and add images beside
    // DEMO.ATR without affecting one another.
    void SetUp() override {
        KvAppScreenTest::SetUp();
        copyFromTree({"KORVAN.INI", "atascii.set", "atapcdd.set", "DEMO.ATR"});
    }
    // Starts Korvan with the image, so that no about box waits for an answer.
    std::unique_ptr<TKvApp> startWith(const std::string& image) { return launch({"korvan", image}); }
};

// The comparable part of a TMenuItem, copied by value so that a whole menu can be compared in one
// EXPECT_EQ and printed when it differs.
struct ItemRow {
    std::string text;
    std::uint16_t command;
    std::uint16_t key;
    std::string keyText;
    std::uint16_t helpCtx;
};

// Follows the next pointers, so rows come out in menu order and a moved item fails the comparison
// just as a changed one does. Submenus are not entered; the caller passes each one separately.
std::vector<ItemRow> itemsOf(TMenu* m) {
    std::vector<ItemRow> rows;
    for (TMenuItem* p = m->items; p != nullptr; p = p->next) {
        rows.push_back({p->name, p->command, p->keyCode, p->param, p->helpCtx});
    }
    return rows;
}

// Comparing two vectors of rows needs this operator. It sits in the same unnamed namespace as
// ItemRow so that argument-dependent lookup finds it from inside the standard library and gtest.
bool operator==(const ItemRow& a, const ItemRow& b) {
    return a.text == b.text && a.command == b.command && a.key == b.key && a.keyText == b.keyText &&
           a.helpCtx == b.helpCtx;
}

// Used by gtest to print rows that differ. Only the key is in hex; without the switch back to
// std::dec the help context would print in hex too, 16 appearing as 10.
std::ostream& operator<<(std::ostream& os, const ItemRow& r) {
    return os << "{" << r.text << ", " << r.command << ", " << std::hex << r.key << std::dec << ", " << r.keyText
              << ", " << r.helpCtx << "}";
}

// A separator as itemsOf returns it: no text, command, key or help context. A separator that
// gained any of these would no longer match.
const ItemRow kLine{"", 0, 0, "", 0};

}  // namespace

// Compares the whole menu tree item by item, so adding, removing or reordering an item means
// changing the table here too.
TEST_F(KvAppTest, MenusHoldTheirItemsKeysAndHelpContexts) {
    auto app = startWith((dir / "DEMO.ATR").string());
    // Tildes enclose the highlighted letter of a name. A key of 0 means no shortcut. The key and
    // its text are separate columns because some shortcuts work without being shown, such as
    // kbShiftF5 for printing the directory, whose text must stay empty.
    std::vector<std::pair<std::string, std::vector<ItemRow>>> expected = {
        {"~D~isk",
         {{"~C~reate new image", cmNewImage, 0, "", 0},
          {"~O~pen diskette", cmInitDisk, 0, "", hcInitDisk},
          {"Open ~i~mage", cmInitImage, kbF4, "F4", hcInitImage},
          kLine,
          {"~C~opy disk", cmImpoDisk, 0, "", hcImpoDisk},
          {"~W~rite image to diskette", cmWriteDisk, 0, "", hcWriteDisk},
          {"Convert ~D~CM", cmConvDCM, 0, "", 0},
          kLine,
          {"Chec~k~ disk", cmCheckDisk, 0, "", hcCheckDisk},
          {"~R~epair disk", cmRepairDisk, 0, "", hcRepairDisk},
          kLine,
          {"E~x~it", cmQuit, kbAltF4, "Alt-F4", hcQuit}}},
        {"~F~ile",
         {{"Goto ~f~ile", cmGotoFile, kbCtrlF, "^F", hcGotoFile},
          {"~T~race file", cmTraceFil, kbCtrlPgDn, "^PgDn", hcTraceFil},
          kLine,
          {"~V~iew file", cmViewFile, kbF3, "F3", 0},
          {"~V~iew file *", cmViewFileCust, kbShiftF3, "Sh-F3", 0},
          {"~E~xtract file(s)", cmImpoFile, kbF8, "F8", hcImpoFile},
          {"~D~elete file(s)", cmDeleteFile, kbDel, "Del", 0},
          {"~U~ndelete file(s)", cmUndelete, 0, "", hcUndelete},
          kLine,
          {"Insert MS-DOS file(s)", cmExport, kbIns, "Ins", 0}}},
        {"D~i~rectory",
         {{"~S~elect/deselect a file", cmMarkFile, 0, "", 0},
          {"Select ~g~roup", cmMarkWild, 0, "", 0},
          {"Deselect ~g~roup", cmUnmarkWild, 0, "", 0},
          {"~I~nvert selection", cmChangeMark, 0, "", 0},
          kLine,
          {"Level ~u~p", cmReadDir, 0, "", 0},
          kLine,
          {"~M~ake directory", cmMakeDir, kbShiftF7, "Sh-F7", hcMakeDir},
          {"~R~emove directory", cmRemoveDir, kbShiftF8, "Sh-F8", hcRemoveDir},
          {"Re~n~ame", cmRenameEntry, kbShiftF6, "Sh-F6", hcRenameEntry},
          {"~L~ock", cmLockEntry, kbCtrlL, "^L", hcLockEntry},
          {"Unloc~k~", cmUnlockEntry, kbCtrlU, "^U", hcUnlockEntry},
          kLine,
          {"~P~rint directory", cmPrintDir, kbShiftF5, "", hcPrintDir}}},
        {"~S~ector",
         {{"Read ~n~ext", cmNextSect, kbCtrlRight, "", hcNextSect},
          {"Read ~p~revious", cmPrevSect, kbCtrlLeft, "", hcPrevSect},
          {"~G~oto #", cmReadSect, kbF9, "F9", hcReadSect},
          kLine,
          {"~W~rite changes", cmWriteSec, kbF2, "F2", hcWriteSec}}},
        {"~O~ptions", {{"~C~hange options", cmOptions, 0, "", hcOptions}}},
        {"~W~indow",
         {{"~D~irectory", cmShowDir, kbF5, "F5", hcShowDir},
          {"~S~ector", cmShowSect, kbF7, "F7", hcShowSect},
          {"~V~TOC", cmShowVTOC, kbF6, "F6", hcShowVTOC},
          kLine,
          {"~N~ext", cmNext, kbTab, "Tab", 0},
          {"~Z~oom", cmZoom, kbCtrlF5, "^F5", 0}}},
    };
    // The titles on the bar are themselves a chain of TMenuItem, each holding its pull-down in
    // subMenu, so the same kind of walk serves both levels.
    TMenuItem* sub = TProgram::menuBar->menu->items;
    for (const auto& [title, items] : expected) {
        // An ASSERT, since a missing menu would otherwise be dereferenced on the next line.
        ASSERT_NE(sub, nullptr) << title;
        EXPECT_EQ(sub->name, title);
        EXPECT_EQ(itemsOf(sub->subMenu), items) << title;
        sub = sub->next;
    }
    // The loop stops after the expected menus, so only this check notices an extra one at the end.
    EXPECT_EQ(sub, nullptr) << "six menus";
    const std::uint16_t altKeys[] = {kbAltD, kbAltF, kbAltI, kbAltS, kbAltO, kbAltW};
    // Starts again from the first title. No null check is needed in this walk: the loop above has
    // already stopped the test if any of the six titles that altKeys covers was missing.
    sub = TProgram::menuBar->menu->items;
    for (std::uint16_t k : altKeys) {
        EXPECT_EQ(sub->keyCode, k) << sub->name;
        sub = sub->next;
    }
}

TEST_F(KvAppTest, StatusLineHasItsItemsForContextsZeroToFive) {
    auto app = startWith((dir / "DEMO.ATR").string());
    // One definition covers contexts 0 to 5, and the null next pointer shows that it is the last,
    // so a higher context finds no items of its own.
    TStatusDef* def = TProgram::statusLine->defs;
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->min, 0);
    EXPECT_EQ(def->max, 5);
    EXPECT_EQ(def->next, nullptr);
    struct Row {
        bool shown;
        std::string text;
        std::uint16_t key, command;
    };
    // The first row has no text: F10 opens the menu from the status line without taking up room
    // there. The rest are in display order, which the walk below checks by position.
    const std::vector<Row> expected = {
        {false, "", kbF10, cmMenu},
        {true, "~^ <-~ Next", kbCtrlRight, cmNextSect},
        {true, "~^ ->~ Prev", kbCtrlLeft, cmPrevSect},
        {true, "~^PgDn~ Trace file", kbCtrlPgDn, cmTraceFil},
        {true, "~F5~ Dir", kbF5, cmShowDir},
        {true, "~F6~ VTOC", kbF6, cmShowVTOC},
        {true, "~F7~ Sector", kbF7, cmShowSect},
        {true, "~Alt-F4~ Quit", kbAltF4, cmQuit},
        // Past the 80th column: shown on wider screens.
        {true, "~Sh-F7~ Mkdir", kbShiftF7, cmMakeDir},
        {true, "~Sh-F6~ Rename", kbShiftF6, cmRenameEntry},
        {true, "~^L~ Lock", kbCtrlL, cmLockEntry},
        {true, "~^U~ Unlock", kbCtrlU, cmUnlockEntry},
    };
    std::size_t i = 0;
    for (TStatusItem* p = def->items; p != nullptr; p = p->next, ++i) {
        // Stops before expected is indexed past its end when the line has more items than the
        // table. The count after the loop catches the opposite case, too few items.
        ASSERT_LT(i, expected.size());
        EXPECT_EQ(p->hasText, expected[i].shown) << i;
        EXPECT_EQ(p->text, expected[i].text) << i;
        EXPECT_EQ(p->keyCode, expected[i].key) << i;
        EXPECT_EQ(p->command, expected[i].command) << i;
    }
    EXPECT_EQ(i, expected.size());
}

// Calls hintFor directly, without starting the program. Texts are compared letter for letter. A
// context without a hint must give an empty string and not a null pointer, which EXPECT_STREQ
// tells apart.
TEST_F(KvAppTest, HintsOfTheCommandLine) {
    const std::pair<std::uint16_t, const char*> rows[] = {
        {hcInitDisk, "Open atari diskette (Double Denisity formatted)"},
        {hcInitImage, "Open atari disk image file (XLFormer format)"},
        {hcShowDir, "Show directory of opened Atari disk (DOS 2.x or Sparta)"},
        {hcShowVTOC, "Show VTOC (Volume Table Of Contents) window"},
        {hcShowSect, "Show contents of atari disk sector"},
        {hcPrintDir, "Make hardcopy of atari disk directory"},
        {hcNextSect, "Read next sector of atari disk"},
        {hcPrevSect, "Read previous sector of atari disk"},
        {hcTraceFil, "Read next sector of atari file"},
        {hcReadSect, "Read given sector of atari disk"},
        {hcGotoFile, "Read first sector of atari file"},
        {hcImpoFile, "Import file from atari disk to MS-DOS file"},
        {hcQuit, "Quit Korvan program"},
        {hcImpoDisk, "Make disk image file of opened atari disk"},
        {hcOptions, "Enable to change Korvan parameters"},
        {hcWriteSec, "Write changes to a sector"},
        {hcWriteDisk, "Write opened disk image onto atari diskette (Double Density)"},
        {hcNoContext, ""},
        {99, ""},
        {116, ""},
    };
    for (const auto& [ctx, text] : rows) {
        EXPECT_STREQ(hintFor(ctx), text) << ctx;
    }
}

TEST_F(KvAppTest, HighlightingOpenImageShowsItsHintInsteadOfTheItems) {
    auto app = startWith((dir / "DEMO.ATR").string());
    // Filled by the queued calls while the menu is open and checked only after run() returns, when
    // the menu is gone from the screen.
    std::string withHint, withItems;
    // The script is queued before run() and handled in this order, so each queued call sees the
    // screen as the keys before it left it. Row 49 is the bottom row of the 50-row screen, where
    // the status line lies.
    screen->pushKey(kbAltD);  // "Create new image" (context 0) is highlighted
    screen->pushCall([&] { withItems = screen->row(49); });
    screen->pushKey(kbDown);
    screen->pushKey(kbDown);  // "Open image"
    screen->pushCall([&] { withHint = screen->row(49); });
    screen->pushKey(kbEsc);
    screen->pushKey(kbEsc);
    // Ends run() once all that was queued before it has been handled.
    screen->pushCall([] { TProgram::application->endModal(cmQuit); });
    app->run();
    EXPECT_NE(withHint.find("Open atari disk image file (XLFormer format)"), std::string::npos) << withHint;
    // The absence of an item's text shows that the hint replaces the items and is not drawn beside
    // them.
    EXPECT_EQ(withHint.find("Quit"), std::string::npos) << withHint;
    EXPECT_NE(withItems.find("^ <- Next"), std::string::npos) << withItems;
    EXPECT_NE(withItems.find("Alt-F4 Quit"), std::string::npos) << withItems;
}

// Checks the start-up layout on 80 by 50, then what the info line does with its text, then the
// settings made at start: glyphs and enabled commands.
TEST_F(KvAppTest, LayoutInfoLineAndGlyphs) {
    auto app = startWith((dir / "DEMO.ATR").string());
    // Menu bar row 0, desktop rows 1 to 46, info line rows 47 and 48, status line 49.
    EXPECT_EQ(TProgram::deskTop->getBounds(), TRect(0, 1, 80, 47));
    // Stops here if there is no info line, because all that follows dereferences it.
    ASSERT_NE(app->InfoLine, nullptr);
    EXPECT_EQ(app->InfoLine->getBounds(), TRect(0, 47, 80, 49));
    // Drawing reaches the headless screen only with a flush, so each group of screen checks below
    // comes after one.
    app->flushScreen();
    for (int y : {47, 48}) {
        EXPECT_EQ(screen->row(y), std::string(80, ' ')) << y;
        // 0x1F is bright white on blue with the top bit clear; that bit is the one text mode can
        // take as blinking.
        EXPECT_EQ(screen->attrAt(0, y), 0x1F) << "the strip's colour, never blinking";
    }
    // Update supplies the two texts, drawView draws them and flushScreen passes them on; the
    // checks read the screen after all three.
    app->InfoLine->Update("first", "second");
    app->InfoLine->drawView();
    app->flushScreen();
    // Six cells for a five-letter word: the extra one shows that the rest of the row is blanked
    // after the text.
    EXPECT_EQ(screen->text(0, 47, 6), "first ");
    EXPECT_EQ(screen->text(0, 48, 7), "second ");
    // One hundred characters for an 80-column row. The 20 left over must not run on into row 48,
    // which the empty second text has to leave blank, wiping out "second" from the earlier pair.
    app->InfoLine->Update(std::string(100, 'x').c_str(), "");
    app->InfoLine->drawView();
    app->flushScreen();
    EXPECT_EQ(screen->row(47), std::string(80, 'x')) << "cut at the right edge";
    EXPECT_EQ(screen->row(48), std::string(80, ' ')) << "only the last pair shows";
    // The ATASCII font is on, and the interface's own glyphs are ATASCII codes.
    EXPECT_TRUE(codepage::atasciiOn());
    EXPECT_STREQ(TFrame::closeIcon, atasciiIcons::closeIcon);
    EXPECT_STREQ(TFrame::zoomIcon, atasciiIcons::zoomIcon);
    EXPECT_STREQ(TFrame::unZoomIcon, atasciiIcons::unZoomIcon);
    EXPECT_STREQ(THistory::icon, atasciiIcons::historyIcon);
    // Built with an explicit length so that exactly five bytes are compared, whether or not the
    // arrays end in a zero byte. The same goes for the 32 frame characters.
    EXPECT_EQ(std::string(TScrollBar::vChars, 5), std::string(atasciiIcons::vChars, 5));
    EXPECT_EQ(std::string(TScrollBar::hChars, 5), std::string(atasciiIcons::hChars, 5));
    EXPECT_EQ(std::string(TFrame::frameChars, 32), std::string(atasciiIcons::frameChars, 32));
    // Writing a sector starts out disabled, even though an image is already open.
    EXPECT_FALSE(TView::commandEnabled(cmWriteSec));
}

TEST_F(KvAppTest, OpensTheImageNamedOnTheCommandLineAsGiven) {
    // A name in mixed case, with no upper-case twin in the directory: on a case-sensitive file
    // system the open fails if the program changes the case of its argument.
    fs::copy_file(dir / "DEMO.ATR", dir / "MixedCase.atr");
    auto app = startWith((dir / "MixedCase.atr").string());
    ASSERT_NE(app->AtariDisk, nullptr) << "the name is not upper-cased";
    EXPECT_TRUE(app->DiskOpened);
    EXPECT_EQ(curDir, dir.string());
    // Opening an image also records its directory in the settings file, already during start-up
    // and without run() being called.
    std::string settings = kvtest::readFile(IniName);
    EXPECT_NE(settings.find("Katalog_roboczy=" + dir.string() + "\n"), std::string::npos) << settings;
}

TEST_F(KvAppTest, AFailedOpenHoldsNoDisk) {
    std::vector<std::string> messages;
    // Takes the place of the message boxes: it records the text and answers OK at once, so that no
    // box waits for a key. It must be in place before the launch, because the image named on the
    // command line is opened during start-up.
    auto previous = setMessageHandler([&](const TRect*, const std::string& text, ushort) {
        messages.push_back(text);
        return static_cast<ushort>(cmOK);
    });
    auto app = startWith((dir / "missing.atr").string());
    // Restored at once, because the handler holds a reference to the local messages vector and
    // must not outlive it.
    setMessageHandler(previous);
    EXPECT_EQ(app->AtariDisk, nullptr);
    EXPECT_FALSE(app->DiskOpened);
    // An ASSERT, since messages[0] is read next. Exactly one message also means that the failure
    // is not reported twice.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Cannot open image file"), std::string::npos) << messages[0];
}

// The file dialog of Open image lists every kind of image Korvan opens, in any
// letter case, and nothing else.
TEST_F(KvAppTest, OpenImageListsTheImagesOfEveryKindInAnyCase) {
    // The dialog is judged by names alone, so one byte of content is enough. The names mix lower,
    // upper and mixed case for both extensions, and notes.txt is the one that must stay out.
    for (const char* name : {"lower.atr", "UPPER.XFD", "Mixed.Atr", "notes.txt", "raw.xfd"}) {
        kvtest::writeFile((dir / name).string(), "x");
    }
    // Starting with an image in dir makes dir the working directory, which is why the dialog
    // opened by F4 lists the files made above.
    auto app = startWith((dir / "DEMO.ATR").string());
    std::string shown;
    screen->pushKey(kbF4);
    // The whole screen is taken while the dialog is open; the Escape queued after it closes the
    // dialog.
    screen->pushCall([&] { shown = screen->dump(); });
    screen->pushKey(kbEsc);
    screen->pushCall([] { TProgram::application->endModal(cmQuit); });
    app->run();
    // Besides the files, the search pattern itself has to be readable in the dialog, so that the
    // user sees what is being listed.
    for (const char* listed : {"lower.atr", "UPPER.XFD", "Mixed.Atr", "raw.xfd", "DEMO.ATR", "*.atr;*.xfd"}) {
        EXPECT_NE(shown.find(listed), std::string::npos) << listed << "\n" << shown;
    }
    EXPECT_EQ(shown.find("notes.txt"), std::string::npos) << shown;
}

// The kinds Korvan opens besides ATR and XFD are listed as well; a split
// archive's later parts, named as the first, are DCM files too.
TEST_F(KvAppTest, OpenImageListsTheOtherKindsOfImage) {
    const char* const kinds[] = {"game.atx", "GAME.PRO", "disk1.dcm", "DISK2.DCM", "a.atr.gz", "b.XFD.GZ", "c.atz"};
    for (const char* name : kinds) {
        kvtest::writeFile((dir / name).string(), "x");
    }
    // Shows that .gz alone is not enough: a.atr.gz and b.XFD.GZ are listed for the image extension
    // before it, and notes.gz has none.
    kvtest::writeFile((dir / "notes.gz").string(), "x");
    auto app = startWith((dir / "DEMO.ATR").string());
    std::string shown;
    screen->pushKey(kbF4);
    screen->pushCall([&] { shown = screen->dump(); });
    screen->pushKey(kbEsc);
    screen->pushCall([] { TProgram::application->endModal(cmQuit); });
    app->run();
    for (const char* listed : kinds) {
        EXPECT_NE(shown.find(listed), std::string::npos) << listed << "\n" << shown;
    }
    EXPECT_EQ(shown.find("notes.gz"), std::string::npos) << shown;
}

TEST_F(KvAppTest, CancellingOpenImageKeepsTheOpenDisk) {
    auto app = startWith((dir / "DEMO.ATR").string());
    // The address serves only to tell whether the program still holds the same disk object; the
    // program keeps ownership.
    TAtariDisk* before = app->AtariDisk.get();
    ASSERT_NE(before, nullptr);
    bool dialogShown = false;
    screen->pushKey(kbF4);
    // Without this check the test would also pass if F4 opened nothing and Escape had nothing to
    // cancel.
    screen->pushCall([&] { dialogShown = screen->contains("Open disk image"); });
    screen->pushKey(kbEsc);
    screen->pushCall([] { TProgram::application->endModal(cmQuit); });
    app->run();
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(app->AtariDisk.get(), before);
    EXPECT_TRUE(app->DiskOpened);
}

// Each case turns one box off and leaves by another button, then looks at memory and file
// separately, since OK changes only the first and Save both.
TEST_F(KvAppTest, OptionsDialogButtons) {
    struct Case {
        const char* name;
        std::uint16_t button;  // hotkey of the button that ends the dialog
        bool inMemory;
        bool inFile;
    };
    const Case cases[] = {
        {"OK keeps the change until the program ends", kbAltO, true, false},
        {"Save keeps it and writes it", kbAltS, true, true},
        {"Cancel leaves everything as it was", kbAltC, false, false},
    };
    for (const Case& c : cases) {
        // The shipped settings are put back for each case. Otherwise the Okna=6 written by the
        // Save case would be what the Cancel case starts from.
        kvtest::writeFile(IniName, kvtest::readFile(fs::path(tree()) / "KORVAN.INI"));
        auto app = startWith((dir / "DEMO.ATR").string());
        // 7 means that all three window bits are set. Clearing the Directory bit, worth 1, gives
        // the 6 expected below.
        ASSERT_EQ(app->paramsData->showOnOpen, 7) << c.name;
        screen->pushEvent(TEvent::command(cmOptions));
        screen->pushKey(kbSpace);  // the focused first box: Directory off
        screen->pushKey(c.button);
        // Save says that it has saved, in a box that Enter closes.
        std::string told;
        // The extra Enter is queued only when a box is expected, and the box is read before that
        // Enter closes it. In the other cases told stays empty, as the comparison below requires.
        if (c.inFile) {
            screen->pushCall([&] { told = frontBox(); });
            screen->pushKey(kbEnter);
        }
        screen->pushCall([] { TProgram::application->endModal(cmQuit); });
        app->run();
        EXPECT_EQ(told, c.inFile ? "The options have been saved in " + IniName + "." : "") << c.name;
        EXPECT_EQ(app->paramsData->showOnOpen, c.inMemory ? 6 : 7) << c.name;
        std::string settings = kvtest::readFile(IniName);
        // After OK the file still says 7 while memory says 6, which is how the two are told apart.
        EXPECT_NE(settings.find(c.inFile ? "Okna=6\n" : "Okna=7\n"), std::string::npos) << c.name << "\n"
                                                                                         << settings;
    }
}

// The viewer and the printer are options of the dialog too: OK keeps them for
// the run, Save writes them; a settings file without their entries is told of.
TEST_F(KvAppTest, OptionsDialogTakesTheViewerAndThePrinter) {
    struct Case {
        const char* name;
        bool shippedFile;       // else one without the Ogolne and Drukarka entries
        std::uint16_t button;
        std::string told;       // the box after Save, "" for none
        bool written;
    };
    const Case cases[] = {
        {"OK keeps them for the run", true, kbAltO, "", false},
        {"Save writes them", true, kbAltS, "The options have been saved in ", true},
        {"a file without their entries: Save says so", false, kbAltS, "The options could not all be saved in ",
         false},
    };
    for (const Case& c : cases) {
        if (c.shippedFile) {
            kvtest::writeFile(IniName, kvtest::readFile(fs::path(tree()) / "KORVAN.INI"));
        } else {
            // A complete file for the other options, but without the sections that hold the viewer
            // and the printer. Save fills in entries that exist and does not add these two, so it
            // has to report that not everything was saved.
            kvtest::writeFile(IniName, "[Wyglad]\nOkna=7\nUsuniete=0\n[Zachowywanie]\nKatalog=\n[Odczyt]\nStacja=0\n");
        }
        auto app = startWith((dir / "DEMO.ATR").string());
        screen->pushEvent(TEvent::command(cmOptions));
        // The hotkeys move the focus to the two input lines, so that the typed text lands in the
        // right one. The button's hotkey comes last because it ends the dialog.
        screen->pushKey(kbAltI);  // the viewer's line
        screen->pushText("upper");
        screen->pushKey(kbAltP);  // the printer's line
        screen->pushText("/tmp/printout");
        screen->pushKey(c.button);
        std::string told;
        if (!c.told.empty()) {
            screen->pushCall([&] { told = frontBox(); });
            screen->pushKey(kbEnter);
        }
        screen->pushCall([] { TProgram::application->endModal(cmQuit); });
        app->run();
        // True in all three cases: even when the file cannot take the values, they hold for the
        // rest of the run.
        EXPECT_EQ(app->viewerName, "upper") << c.name;
        EXPECT_EQ(app->printerName, "/tmp/printout") << c.name;
        // Only the start of the message is compared, because more text follows it in the box.
        EXPECT_EQ(told.substr(0, c.told.size()), c.told) << c.name;
        const std::string settings = kvtest::readFile(IniName);
        // Comparing the search result with c.written makes one line serve both ways: the entry
        // must be there after a full save and must not be there otherwise.
        EXPECT_EQ(settings.find("Viewer=upper\n") != std::string::npos, c.written) << c.name << "\n" << settings;
        EXPECT_EQ(settings.find("Urzadzenie=/tmp/printout\n") != std::string::npos, c.written) << c.name;
    }
}

TEST_F(KvAppTest, OptionsDialogShowsTheOptions) {
    // Values chosen to differ from the shipped ones. Okna=5 is 1 + 4, so Directory and Sector are
    // checked and VTOC, worth 2, is not. Usuniete=1 checks the deleted files box and Stacja=1
    // selects drive B.
    kvtest::writeFile(IniName, "[Wyglad]\nOkna=5\nUsuniete=1\n[Zachowywanie]\nKatalog=/tmp/out\n[Odczyt]\nStacja=1\n");
    auto app = startWith((dir / "DEMO.ATR").string());
    std::string shown;
    screen->pushEvent(TEvent::command(cmOptions));
    screen->pushCall([&] { shown = screen->region(20, 7, 60, 26); });
    screen->pushKey(kbEsc);
    screen->pushCall([] { TProgram::application->endModal(cmQuit); });
    app->run();
    EXPECT_NE(shown.find("Korvan options"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[X] Directory"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[ ] VTOC"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[X] Sector"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[X] Show deleted files"), std::string::npos) << shown;
    EXPECT_NE(shown.find("/tmp/out"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Drive B"), std::string::npos) << shown;
}

// The dialog keeps its size while the terminal is small and comes back whole.
TEST_F(KvAppTest, OptionsDialogStaysWholeAcrossAShrinkAndAGrowBack) {
    auto app = startWith((dir / "DEMO.ATR").string());
    // Set by the first queued call and used by the later ones. The pointer is good only while the
    // dialog is open, so all calls that use it are queued before the Escape.
    TView* d = nullptr;
    TRect bounds;
    std::string shown;
    screen->pushEvent(TEvent::command(cmOptions));
    screen->pushCall([&] {
        d = TProgram::deskTop->current;
        bounds = d->getBounds();
        shown = screen->region(20, 7, 78, 27);  // with the shadow
    });
    screen->pushCall([&] { screen->resizeTo(60, 20); });
    // An empty key gives the event loop a turn between the resize and the check of its result.
    screen->pushKey(kbNoKey);
    screen->pushCall([&] {
        // Moved up and left onto the 60 by 16 desktop; 19 rows tall, its foot is cut off.
        EXPECT_EQ(d->getBounds(), TRect(4, 0, 60, 19));
        // Row 1 of the screen is the desktop's top row, under the menu bar. The dialog is 56
        // columns wide, from 4 to 60, so this is its whole first row without the shadow, and it
        // must equal the start of the picture taken before the shrink.
        std::string top = screen->region(4, 1, 60, 2);
        EXPECT_EQ(shown.compare(0, top.size(), top), 0) << "the top row shows: " << top;
    });
    screen->pushCall([&] { screen->resizeTo(80, 50); });
    screen->pushKey(kbNoKey);
    screen->pushCall([&] {
        // Both place and picture must return, shadow included: the dialog may not stay where the
        // small screen pushed it.
        EXPECT_EQ(d->getBounds(), bounds);
        EXPECT_EQ(screen->region(20, 7, 78, 27), shown);
    });
    screen->pushKey(kbEsc);
    screen->pushCall([] { TProgram::application->endModal(cmQuit); });
    app->run();
    EXPECT_NE(shown.find("Save"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Cancel"), std::string::npos) << shown;
}

// A terminal of 24 rows: the dialog opens on the desktop, its buttons can be clicked.
TEST_F(KvAppTest, AtEightyByTwentyFourTheOptionsCanBeSavedWithTheMouse) {
    // The fixture has already set up a larger screen. It is shut down before the new one is made,
    // and the screen pointer has to be set again since it would still refer to the old one.
    TScreen::done();
    screen = &TScreen::initHeadless(80, 24);
    kvtest::writeFile(IniName, kvtest::readFile(fs::path(tree()) / "KORVAN.INI"));
    auto app = startWith((dir / "DEMO.ATR").string());
    screen->pushEvent(TEvent::command(cmOptions));
    // Runs before the key and the click below, so the dialog's place is confirmed before fixed
    // coordinates are used on it.
    screen->pushCall([&] {
        TView* d = TProgram::deskTop->current;
        // 19 of the desktop's 20 rows, as near its place as they fit.
        EXPECT_EQ(d->getBounds(), TRect(20, 1, 76, 20));
        EXPECT_NE(screen->row(18).find("Save"), std::string::npos) << screen->dump();
    });
    screen->pushKey(kbSpace);     // Directory off
    // The dialog starts at column 20 and desktop row 1, which is screen row 2. The click at 25, 18
    // is therefore its column 5 and row 16, inside the button.
    screen->pushClick({25, 18});  // Save: dialog columns 2..11 of rows 16 and 17
    screen->pushKey(kbEnter);     // the box that says it has saved
    screen->pushCall([] { TProgram::application->endModal(cmQuit); });
    app->run();
    EXPECT_NE(kvtest::readFile(IniName).find("Okna=6\n"), std::string::npos) << kvtest::readFile(IniName);
}

// Started without an image, the program shows the about box while it is being constructed, so the
// script has to be queued beforehand and run() is never needed.
TEST_F(KvAppTest, TheAboutBoxOpensOnTheDesktop) {
    const TPoint sizes[] = {{80, 50}, {80, 24}, {60, 20}, {60, 14}};
    for (TPoint size : sizes) {
        TScreen::done();
        screen = &TScreen::initHeadless(size.x, size.y);
        screen->pushCall([&] {
            TView* box = TProgram::deskTop->current;
            TRect inside = TProgram::deskTop->getExtent();
            inside.intersect(box->getBounds());
            // Four rows go to the menu bar, the info line and the status line, so a 14-row
            // terminal leaves 10 for the desktop. A box that fits must lie wholly inside, which
            // makes its intersection with the desktop equal to its own bounds; a taller one must
            // at least show its top.
            if (size.y - 4 >= box->size.y) {
                EXPECT_EQ(inside, box->getBounds()) << size.x << "x" << size.y;
            } else {
                EXPECT_EQ(box->origin.y, 0) << size.x << "x" << size.y << ": its top on the desktop";
            }
            EXPECT_TRUE(screen->contains("Korvan 2.5")) << size.x << "x" << size.y << "\n" << screen->dump();
        });
        screen->pushKey(kbEnter);
        args = {"korvan"};
        // Points into the string in args, so it is rebuilt after each assignment to args. Both are
        // fixture members and outlive the program object made from them.
        argv = {args[0].data()};
        TKvApp app(1, argv.data());
        // The constructor returns only after Enter has closed the box; the flush then brings the
        // screen up to date.
        app.flushScreen();
        EXPECT_FALSE(screen->contains("Korvan 2.5")) << size.x << "x" << size.y << ": OK closed it";
    }
}

// The working directory is the image's own directory, absolute, whatever form of
// path named the image.
TEST_F(KvAppTest, WorkingDirectoryIsTheImagesDirectoryMadeAbsolute) {
    fs::create_directories(dir / "sub" / "deeper");
    fs::copy_file(dir / "DEMO.ATR", dir / "sub" / "deeper" / "IN.ATR");
    struct Case {
        const char* name;
        fs::path cwd;
        std::string image;
        fs::path expected;
    };
    const Case cases[] = {
        {"a bare name lies in the current directory", dir, "DEMO.ATR", dir},
        {"a relative path with a directory part", dir, "sub/deeper/IN.ATR", dir / "sub" / "deeper"},
        {"an absolute path", dir / "sub", (dir / "DEMO.ATR").string(), dir},
    };
    for (const Case& c : cases) {
        // A fresh settings file for each case, so that the working directory found at the end
        // cannot be one left by the case before.
        kvtest::writeFile(IniName, kvtest::readFile(fs::path(tree()) / "KORVAN.INI"));
        // Set before the start because relative image names are resolved from here, and because
        // the previous case has moved the current directory.
        fs::current_path(c.cwd);
        auto app = startWith(c.image);
        EXPECT_NE(app->AtariDisk, nullptr) << c.name;
        EXPECT_EQ(curDir, c.expected.string()) << c.name;
        // The system reports the current directory with symbolic links resolved, so the expected
        // path is made canonical here, while curDir above keeps the path as it was spelled.
        EXPECT_EQ(fs::current_path(), fs::canonical(c.expected)) << c.name << ": it becomes current";
        std::string settings = kvtest::readFile(IniName);
        EXPECT_NE(settings.find("Katalog_roboczy=" + c.expected.string() + "\n"), std::string::npos)
            << c.name << "\n"
            << settings;
    }
}

// Paths have no length limit: a current directory longer than PATH_MAX still
// gives an absolute working directory.
TEST_F(KvAppTest, WorkingDirectoryBelowAVeryLongPath) {
    // Short enough for a single name on common file systems. With its separator each level adds
    // 201 characters, 5025 for 25 levels, against a usual PATH_MAX of 4096 on Linux.
    const std::string component(200, 'd');
    fs::path deep = dir;
    fs::current_path(dir);
    for (int i = 0; i < 25; ++i) {
        // One step at a time: the whole path is too long for a single call.
        fs::create_directory(component);
        fs::current_path(component);
        deep /= component;
    }
    // Stops the test where PATH_MAX is larger than the path built, since the checks below would
    // then prove nothing.
    ASSERT_GT(deep.string().size(), static_cast<std::size_t>(PATH_MAX));
    const std::pair<std::string, std::string> rows[] = {
        {"DEMO.ATR", deep.string()},
        {"x/DEMO.ATR", deep.string() + "/x"},
    };
    for (const auto& [image, expected] : rows) {
        // The directory x is never created, so the second row also shows that the directory part
        // need not exist to be made absolute.
        std::string got = absoluteDirectoryOf(image);
        // The paths are too long to print whole.
        EXPECT_TRUE(got == expected) << image << " gave \"" << got.substr(0, 60) << "...\" of " << got.size()
                                     << " characters";
    }
    // Leaves the deep directory, so that the test ends in one whose path has an ordinary length.
    fs::current_path(dir);
}

TEST_F(KvAppTest, WithoutASettingsFileNoWindowBitAndNoFileIsMade) {
    // Removed before the start. The image must still open and set the working directory, though
    // there is no file to record it in.
    fs::remove(IniName);
    auto app = startWith((dir / "DEMO.ATR").string());
    EXPECT_NE(app->AtariDisk, nullptr);
    EXPECT_EQ(app->paramsData->showOnOpen, 0);
    EXPECT_EQ(curDir, dir.string());
    EXPECT_FALSE(fs::exists(IniName)) << "the settings file is never created";
}

TEST_F(KvAppTest, OnlyTheFirstArgumentIsOpened) {
    std::vector<std::string> messages;
    // Had the second name been tried, its failure to open would have produced a message here.
    auto previous = setMessageHandler([&](const TRect*, const std::string& text, ushort) {
        messages.push_back(text);
        return static_cast<ushort>(cmOK);
    });
    auto app = launch({"korvan", (dir / "DEMO.ATR").string(), (dir / "missing.atr").string()});
    setMessageHandler(previous);
    EXPECT_NE(app->AtariDisk, nullptr);
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// The terminal may refuse 80x50: the shell lays out for the size it has and
// follows when the size changes, the info line always right above the status line.
TEST_F(KvAppTest, LayoutFollowsTheTerminalSize) {
    TScreen::done();
    // With 25 rows, one goes to the menu bar, two to the info line and one to the status line,
    // leaving 21 for the desktop, rows 1 to 21. The bounds below exclude their lower right corner.
    screen = &TScreen::initHeadless(80, 25);
    auto app = startWith((dir / "DEMO.ATR").string());
    EXPECT_EQ(TProgram::deskTop->getBounds(), TRect(0, 1, 80, 22));
    EXPECT_EQ(app->InfoLine->getBounds(), TRect(0, 22, 80, 24));
    EXPECT_EQ(TProgram::statusLine->getBounds(), TRect(0, 24, 80, 25));
    // The size changes before run(), and the new layout is checked after it: the event loop is
    // what lets the views follow.
    screen->resizeTo(80, 50);
    screen->pushCall([] { TProgram::application->endModal(cmQuit); });
    app->run();
    EXPECT_EQ(TProgram::deskTop->getBounds(), TRect(0, 1, 80, 47));
    EXPECT_EQ(app->InfoLine->getBounds(), TRect(0, 47, 80, 49));
    EXPECT_EQ(TProgram::statusLine->getBounds(), TRect(0, 49, 80, 50));
}

TEST_F(KvAppTest, ASmallerTerminalIsAskedToGrowToEightyByFifty) {
    struct Case {
        int cols, rows;
        TPoint asked;  // {0, 0}: nothing asked
    };
    // Each dimension is raised on its own and never lowered: 120 by 40 asks for 120 by 50, and 70
    // by 60 for 80 by 60. When both are large enough no request is made.
    const Case cases[] = {
        {80, 50, {0, 0}},
        {80, 25, {80, 50}},
        {120, 40, {120, 50}},
        {70, 60, {80, 60}},
        {132, 60, {0, 0}},
    };
    for (const Case& c : cases) {
        // A new screen for each case, so that requested cannot hold what an earlier case asked
        // for.
        TScreen::done();
        screen = &TScreen::initHeadless(c.cols, c.rows);
        auto app = startWith((dir / "DEMO.ATR").string());
        EXPECT_EQ(screen->requested, c.asked) << c.cols << "x" << c.rows;
    }
}

// The application's own commands are carried out and cleared; every other command
// goes on untouched.
TEST_F(KvAppTest, HandleEventClearsOnlyItsOwnCommands) {
    auto app = startWith((dir / "DEMO.ATR").string());
    // No window takes the framework's commands before the handler sees them.
    app->closeViews(0);
    struct Case {
        const char* name;
        std::uint16_t command;
        bool cleared;
        std::uint16_t presWinAfter;  // from all three bits set
    };
    const Case cases[] = {
        {"the directory window closed", cmHideDir, true, wpVTOCWin | wpSectWin},
        {"the VTOC window closed", cmHideVTOC, true, wpDirWin | wpSectWin},
        {"the sector window closed", cmHideSect, true, wpDirWin | wpVTOCWin},
        {"a framework command reaches the framework unchanged", cmZoom, false, 7},
        {"an unused value of Korvan's range", 146, false, 7},
    };
    for (const Case& c : cases) {
        // All three bits are set again before each case, so a handler that clears the wrong bit,
        // or more than one, shows up in the comparison below.
        app->presWin = wpDirWin | wpVTOCWin | wpSectWin;
        TEvent e = TEvent::command(c.command);
        app->handleEvent(e);
        EXPECT_EQ(e.what == evNothing, c.cleared) << c.name;
        // For commands left alone both the kind of event and the command number must survive, so
        // that whoever handles the event next receives it intact.
        EXPECT_EQ(e.what == evCommand && e.message.command == c.command, !c.cleared) << c.name;
        EXPECT_EQ(app->presWin, c.presWinAfter) << c.name;
    }
}
