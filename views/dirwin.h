// The directory window: the listing of the open disk's current directory, one row
// per entry under a column header, with the count of free sectors below. It reads
// what it shows from the disk object and never the disk itself; the user's actions
// become commands for the application, which carries them out and calls Update.
#pragma once

#include <string>

#include "tv/listviewer.h"
#include "tv/window.h"
#include "views/rowtext.h"

class TAtariDisk;
class TApplication;
class TChangingText;
class TDirColl;
class TFile;
class TScrollBar;

// The application's commands that the window sends into the event queue (the
// application defines the same values under the same names).
namespace dirwinCommands {
constexpr ushort cmHideDir = 138;
constexpr ushort cmOpenFile = 149;
constexpr ushort cmReadDir = 150;
constexpr ushort cmMarkFile = 152;
constexpr ushort cmMarkWild = 154;
constexpr ushort cmUnmarkWild = 155;
constexpr ushort cmChangeMark = 157;
}  // namespace dirwinCommands

// The list of entries. It shows the disk's collection without owning it.
class TDirBox : public TListBox {
public:
    TDirBox(const TRect& bounds, TScrollBar* aScrollBar);

    // Keys and clicks that stand for the application's directory commands are
    // put into the event queue; the rest is the list's own behaviour. The main
    // keyboard's + - * mark as the keypad's do (a laptop has no keypad).
    void handleEvent(TEvent& event) override;
    TPalette& getPalette() const override;
    // Row text of entry item, cut to maxLen characters (dest holds maxLen + 1).
    void getText(char* dest, short item, short maxLen) override;

    // Shows aList (nothing for null) with the focus on its first entry.
    void newDir(TDirColl* aList);
    TDirColl* list() const { return items; }
    // The focused entry; null when the listing is empty.
    TFile* focusedEntry() const;

    TDirColl* items = nullptr;  // the disk's; not owned
    TDirColumns columns = dirColumnsFor(TEntryLimits{});
};

class TDirWin : public TWindow {
public:
    TDirWin(const TRect& bounds, TAtariDisk* disk, TApplication* application);

    // The window's width for the volume: its rows up to the length where its
    // entries carry no date or time (34 columns on Atari DOS 2.x), else whole
    // (56 on SpartaDOS); on a disk without a file system, its one line. 34
    // without a volume. A listing with deleted entries has the recovery's
    // column too (withRecovery).
    static int widthFor(const TVolume* volume, bool withRecovery = false);

    // 20 by 10 at least; at most widthFor the disk's volume and one row less
    // than the desktop.
    void sizeLimits(TPoint& min, TPoint& max) override;
    // Tells the application before closing, so that it forgets the window.
    void handleEvent(TEvent& event) override;
    // The path, its beginning left out ("..") where the frame has no room for it
    // all, and " (read-only)" for a disk that takes no writes.
    const char* getTitle(short maxSize) override;

    // Shows the disk's current directory: title, listing and free sectors. The
    // title is the directory's name, or path when one is given (the whole path
    // from the main directory down). A window as wide as its rows were grows
    // or shrinks with them when the recovery's column comes or goes.
    void Update(TAtariDisk* disk, const std::string& path = "");
    // The entry under the focus; null when the listing is empty.
    TFile* GetFile() const;

    TDirBox* DirBox = nullptr;
    TChangingText* UpInfo = nullptr;
    TChangingText* LoInfo = nullptr;
    TScrollBar* vert = nullptr;
    TAtariDisk* AtariDisk = nullptr;  // not owned
    TApplication* Prog = nullptr;     // not owned

private:
    void followRowWidth(int was, int now);

    std::string shownTitle;  // what getTitle gave last
};
