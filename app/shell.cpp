/*
 * Builds the fixed frame of the screen, that is the menu bar, the status line and the desktop
 * between them, and supplies the hint texts. Each make function takes a rectangle by value and
 * trims it to its own rows, so all three can be given the same screen rectangle. Menu items carry
 * a help context; the status line asks TCommandLine::hint for the text of the current one, and
 * hintFor looks it up. The reason stored by setDirectoryHint replaces the hints for making and
 * removing directories until it is cleared.
 */
#include "shell.h"

#include "commands.h"

#include <string>

namespace {

std::string& directoryHint() {
    // A static inside the function is built at the first call, so it does not depend on the order
    // in which global objects are initialized. The setter and hintFor share this one string
    // through the reference.
    static std::string why;
    return why;
}

}  // namespace

// Null and an empty text both mean that directories can be made and removed, and bring the usual
// hints back. The text is copied, so the caller's buffer need not outlive the call.
void setDirectoryHint(const char* why) {
    directoryHint() = why != nullptr ? why : "";
}

// The caller gets a pointer it does not own. The literals last as long as the program, but a text
// from directoryHint() holds only until the next setDirectoryHint, so it should be used at once
// and not kept.
const char* hintFor(std::uint16_t helpCtx) {
    const bool dirsOff = !directoryHint().empty();
    switch (helpCtx) {
        case hcInitDisk: return "Open atari diskette (Double Denisity formatted)";
        case hcInitImage: return "Open atari disk image file (XLFormer format)";
        case hcShowDir: return "Show directory of opened Atari disk (DOS 2.x or Sparta)";
        case hcShowVTOC: return "Show VTOC (Volume Table Of Contents) window";
        case hcShowSect: return "Show contents of atari disk sector";
        case hcPrintDir: return "Make hardcopy of atari disk directory";
        case hcNextSect: return "Read next sector of atari disk";
        case hcPrevSect: return "Read previous sector of atari disk";
        case hcTraceFil: return "Read next sector of atari file";
        case hcReadSect: return "Read given sector of atari disk";
        case hcGotoFile: return "Read first sector of atari file";
        case hcImpoFile: return "Import file from atari disk to MS-DOS file";
        case hcQuit: return "Quit Korvan program";
        case hcImpoDisk: return "Make disk image file of opened atari disk";
        case hcOptions: return "Enable to change Korvan parameters";
        case hcWriteSec: return "Write changes to a sector";
        case hcWriteDisk: return "Write opened disk image onto atari diskette (Double Density)";
        case hcCheckDisk: return "Show what the file-system checker finds on the disk";
        case hcRepairDisk: return "Mend the faults of the disk that can be mended without changing a file";
        case hcUndelete: return "Give deleted files back while their sectors are free";
        // The stored reason takes the place of the description here and in the next case, so the
        // user reads why the command is off while the menu item is under the bar.
        case hcMakeDir: return dirsOff ? directoryHint().c_str() : "Make a directory in the directory shown";
        case hcRemoveDir: return dirsOff ? directoryHint().c_str() : "Remove the empty directory under the cursor";
        case hcRenameEntry: return "Rename the file or directory under the cursor";
        case hcLockEntry: return "Lock the marked files, or the one under the cursor";
        case hcUnlockEntry: return "Unlock the marked files, or the one under the cursor";
        // Contexts without a text, such as the hcNoContext of many menu items, give an empty hint
        // and never null. A new help context needs a case above, or its item stays without a
        // description.
        default: return "";
    }
}

TCommandLine::TCommandLine(const TRect& bounds, TStatusDef& aDefs) : TStatusLine(bounds, aDefs) {}

// Overrides the virtual function that TStatusLine calls when it draws, which is how the texts of
// hintFor reach the screen.
const char* TCommandLine::hint(std::uint16_t aHelpCtx) {
    return hintFor(aHelpCtx);
}

TKvDeskTop::TKvDeskTop(const TRect& bounds) : TDeskTop(bounds) {}

void TKvDeskTop::handleEvent(TEvent& event) {
    TDeskTop::handleEvent(event);
}

TMenuBar* makeKvMenuBar(TRect r) {
    // The bar is the top row of the rectangle: rows 0 to 50 become 0 to 1, the lower bound being
    // exclusive.
    r.b.y = r.a.y + 1;
    // Each + appends an item to the submenu on its left, so the order here is the order on the
    // screen. The key and the last string are independent: the string is only what the menu shows,
    // and must be changed together with the key.
    TSubMenu& disk = *new TSubMenu("~D~isk", kbAltD) +
                     *new TMenuItem("~C~reate new image", cmNewImage, kbNoKey, hcNoContext) +
                     *new TMenuItem("~O~pen diskette", cmInitDisk, kbNoKey, hcInitDisk) +
                     *new TMenuItem("Open ~i~mage", cmInitImage, kbF4, hcInitImage, "F4") + newLine() +
                     *new TMenuItem("~C~opy disk", cmImpoDisk, kbNoKey, hcImpoDisk) +
                     *new TMenuItem("~W~rite image to diskette", cmWriteDisk, kbNoKey, hcWriteDisk) +
                     *new TMenuItem("Convert ~D~CM", cmConvDCM, kbNoKey, hcNoContext) + newLine() +
                     *new TMenuItem("Chec~k~ disk", cmCheckDisk, kbNoKey, hcCheckDisk) +
                     *new TMenuItem("~R~epair disk", cmRepairDisk, kbNoKey, hcRepairDisk) + newLine() +
                     *new TMenuItem("E~x~it", cmQuit, kbAltF4, hcQuit, "Alt-F4");
    // The command names do not follow the captions: extracting sends cmImpoFile and inserting
    // MS-DOS files sends cmExport. Look for a handler by the command.
    TSubMenu& file = *new TSubMenu("~F~ile", kbAltF) +
                     *new TMenuItem("Goto ~f~ile", cmGotoFile, kbCtrlF, hcGotoFile, "^F") +
                     *new TMenuItem("~T~race file", cmTraceFil, kbCtrlPgDn, hcTraceFil, "^PgDn") + newLine() +
                     *new TMenuItem("~V~iew file", cmViewFile, kbF3, hcNoContext, "F3") +
                     *new TMenuItem("~V~iew file *", cmViewFileCust, kbShiftF3, hcNoContext, "Sh-F3") +
                     *new TMenuItem("~E~xtract file(s)", cmImpoFile, kbF8, hcImpoFile, "F8") +
                     *new TMenuItem("~D~elete file(s)", cmDeleteFile, kbDel, hcNoContext, "Del") +
                     *new TMenuItem("~U~ndelete file(s)", cmUndelete, kbNoKey, hcUndelete) + newLine() +
                     *new TMenuItem("Insert MS-DOS file(s)", cmExport, kbIns, hcNoContext, "Ins");
    // The letter i and Alt-I open this menu because Alt-D already belongs to Disk.
    TSubMenu& dir = *new TSubMenu("D~i~rectory", kbAltI) +
                    *new TMenuItem("~S~elect/deselect a file", cmMarkFile, kbNoKey, hcNoContext) +
                    *new TMenuItem("Select ~g~roup", cmMarkWild, kbNoKey, hcNoContext) +
                    *new TMenuItem("Deselect ~g~roup", cmUnmarkWild, kbNoKey, hcNoContext) +
                    *new TMenuItem("~I~nvert selection", cmChangeMark, kbNoKey, hcNoContext) + newLine() +
                    *new TMenuItem("Level ~u~p", cmReadDir, kbNoKey, hcNoContext) + newLine() +
                    *new TMenuItem("~M~ake directory", cmMakeDir, kbShiftF7, hcMakeDir, "Sh-F7") +
                    *new TMenuItem("~R~emove directory", cmRemoveDir, kbShiftF8, hcRemoveDir, "Sh-F8") +
                    *new TMenuItem("Re~n~ame", cmRenameEntry, kbShiftF6, hcRenameEntry, "Sh-F6") +
                    *new TMenuItem("~L~ock", cmLockEntry, kbCtrlL, hcLockEntry, "^L") +
                    *new TMenuItem("Unloc~k~", cmUnlockEntry, kbCtrlU, hcUnlockEntry, "^U") + newLine() +
                    *new TMenuItem("~P~rint directory", cmPrintDir, kbShiftF5, hcPrintDir);
    // The first two items have keys but no key text, so the menu does not show Ctrl-Right and
    // Ctrl-Left, though they work.
    TSubMenu& sect = *new TSubMenu("~S~ector", kbAltS) +
                     *new TMenuItem("Read ~n~ext", cmNextSect, kbCtrlRight, hcNextSect) +
                     *new TMenuItem("Read ~p~revious", cmPrevSect, kbCtrlLeft, hcPrevSect) +
                     *new TMenuItem("~G~oto #", cmReadSect, kbF9, hcReadSect, "F9") + newLine() +
                     *new TMenuItem("~W~rite changes", cmWriteSec, kbF2, hcWriteSec, "F2");
    TSubMenu& opts = *new TSubMenu("~O~ptions", kbAltO) +
                     *new TMenuItem("~C~hange options", cmOptions, kbNoKey, hcOptions);
    // cmNext and cmZoom are commands of Turbo Vision itself, which the desktop and the windows
    // handle; the other three are the program's own.
    TSubMenu& win = *new TSubMenu("~W~indow", kbAltW) +
                    *new TMenuItem("~D~irectory", cmShowDir, kbF5, hcShowDir, "F5") +
                    *new TMenuItem("~S~ector", cmShowSect, kbF7, hcShowSect, "F7") +
                    *new TMenuItem("~V~TOC", cmShowVTOC, kbF6, hcShowVTOC, "F6") + newLine() +
                    *new TMenuItem("~N~ext", cmNext, kbTab, hcNoContext, "Tab") +
                    *new TMenuItem("~Z~oom", cmZoom, kbCtrlF5, hcNoContext, "^F5");
    // Joining the submenus makes one chain in the order of the bar. Items must be added before
    // this point, since + on a joined chain appends to its last submenu.
    return new TMenuBar(r, disk + file + dir + sect + opts + win);
}

TStatusLine* makeKvStatusLine(TRect r) {
    // Keeps only the last row: rows 0 to 50 become 49 to 50.
    r.a.y = r.b.y - 1;
    // The definition serves help contexts 0 to 5; for a context outside that range the line has no
    // items, which leaves its whole width to the hint. The first item has no text and is not
    // drawn, but makes F10 open the menu. Items are drawn from left to right while they fit, so
    // the order decides which ones a narrow screen drops; the keys of those not drawn still work.
    return new TCommandLine(r, *new TStatusDef(0, 5) + *new TStatusItem(nullptr, kbF10, cmMenu) +
                                   *new TStatusItem("~^ <-~ Next", kbCtrlRight, cmNextSect) +
                                   *new TStatusItem("~^ ->~ Prev", kbCtrlLeft, cmPrevSect) +
                                   *new TStatusItem("~^PgDn~ Trace file", kbCtrlPgDn, cmTraceFil) +
                                   *new TStatusItem("~F5~ Dir", kbF5, cmShowDir) +
                                   *new TStatusItem("~F6~ VTOC", kbF6, cmShowVTOC) +
                                   *new TStatusItem("~F7~ Sector", kbF7, cmShowSect) +
                                   *new TStatusItem("~Alt-F4~ Quit", kbAltF4, cmQuit) +
                                   // Shown where the screen is wider than 80 columns.
                                   *new TStatusItem("~Sh-F7~ Mkdir", kbShiftF7, cmMakeDir) +
                                   *new TStatusItem("~Sh-F6~ Rename", kbShiftF6, cmRenameEntry) +
                                   *new TStatusItem("~^L~ Lock", kbCtrlL, cmLockEntry) +
                                   *new TStatusItem("~^U~ Unlock", kbCtrlU, cmUnlockEntry));
}

TDeskTop* makeKvDeskTop(TRect r) {
    // Leaves out the menu bar's row at the top and three rows at the bottom, the last of them the
    // status line's. A screen of 50 rows gives rows 1 to 47, the 46 rows of designDesktop, so a
    // change here must be matched there.
    r.a.y += 1;
    r.b.y -= 3;
    return new TKvDeskTop(r);
}
