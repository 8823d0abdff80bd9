// TKvApp: Korvan's application object. It holds the open disk, its windows, the
// options and the info line, and carries out the commands.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/placement.h"
#include "convert/newimage.h"
#include "disk/disk.h"
#include "tv/program.h"

class TFile;
class TDirWin;
class TVTOCWin;
class TSectWin;
class TInfoLine;

class TKvApp : public TApplication {
public:
    TKvApp(int targc, char** targv);
    ~TKvApp() override;

    void handleEvent(TEvent& event) override;
    // The windows that stand where they were opened take their places for the new
    // size; any other is kept on the desktop, made smaller where it must.
    void screenResized() override;
    // Before every wait for input: the command states and the info line follow
    // the disk and its windows (commandsControl, updateDeskTop), then the base.
    void idle() override;
    // The framework's standard palette for the terminal's mode (colour,
    // black-and-white or monochrome).
    TPalette& getPalette() const override;

    // Opens the image named on the command line.
    void ProcParams();
    // Runs the file dialog; on a choice stores the full path in wild and returns 1.
    int getFileName(const char* title, std::string& wild, const char* inText);
    // Opens a disk image: nimage, or one chosen in the file dialog when null.
    void StartImage(const char* nimage);
    // Opens the disk windows named by the window bits; the directory window, when
    // it is among them, has the focus.
    void openViews(int which);
    // With 0, closes every open disk window.
    void closeViews(int which);

    // The directory window on the main directory; with one open already, that one
    // comes to the front.
    void DirWindow();
    // Before the sector buffer is given to another sector (or the disk closed):
    // while the sector window holds an edit not written, asks "Sector changed.
    // Write it ?"; Yes writes the sector, No drops the edit. False for Cancel, and
    // when the write failed: then nothing may replace the buffer.
    bool SectorMayChange();
    // Enters the subdirectory focused in the directory window.
    void OpenFile();
    // With 0 lists the main directory again; then the directory window shows it.
    void ReadDir(int flag);
    // Marks (1) or unmarks (2) the entries that match a mask the user types, or
    // inverts every mark (3).
    void MarkFiles(int opt);
    // Non-zero when an entry of the listing is marked.
    int AnyMarked();
    // Extracts the marked entries, or the focused one when none is marked, into a
    // directory the user types, straight or through a converter (fileops.cpp).
    void ImportFile();
    // Shows the focused file in a viewer window, through the settings' Viewer
    // converter (1) or one chosen each time (0); enters a focused directory.
    void viewFile(int opt);

    // Copies the PC files named by a file spec the user types onto the disk, into
    // the directory listed last; then the main directory is listed.
    void exportFile();
    // Deletes the marked entries of the directory window, or the focused one when
    // none is marked, after asking; then the main directory is listed.
    void DeleteFile();
    // Check disk: the checker's findings in a box (recoverops.cpp).
    void CheckDisk();
    // Repair disk: the findings, then, asked, the repair and what it did.
    void RepairDisk();
    // Gives the marked deleted entries of the directory window back, or the
    // focused one when none is marked; those partly overwritten after asking.
    void Undelete();
    // Opens the diskette in the drive of the options, with its windows, in place
    // of the disk held.
    void StartDiskette();
    // Write image to diskette: the open image's sectors onto the diskette in the
    // drive of the options, formatted first when it is blank and read back
    // (disk/diskettewrite.h); the image stays open.
    void WriteDiskette();

    // The VTOC window, after reading the VTOC; the sector window, after reading
    // the current sector again. Each does nothing without a disk or while its
    // window is open; there is no VTOC window for a SpartaDOS disk.
    void VTOCWindow();
    void SectWindow();
    // Enables and disables the commands by the disk and the open windows;
    // cmTraceFil is on while the info line describes a sector whose file
    // continues. The write command goes off while the sector buffer does not
    // hold the current sector (a read failed on the medium).
    void commandsControl();
    // The options record, and the viewer and the printer of the settings file.
    int loadOptions();
    // Writes them all; 1 when every entry was written.
    int saveOptions();
    // The options dialog; Save tells whether the settings file took them.
    void setOptions();

    // Making images (imageops.cpp). Create new image: from a template, then the
    // Insert command (exportFile) when "From directory" was chosen.
    void NewImage();
    // The choice of the "New image" dialog: 0 template only, 1 from directory,
    // 2 from an archive file, -1 cancelled.
    int GetNewImageType();
    // Copies a chosen template into a new image and opens it; 1 when it did.
    int NewFromTemplate();
    // Copy disk: the open disk, sector by sector, into a new ATR image.
    void makeImageFile();
    // Convert DCM: a DCM archive into an ATR image by the DCM tool, then opened.
    void ConvertDCM();

    static TStatusLine* initStatusLine(TRect r);
    static TMenuBar* initMenuBar(TRect r);
    static TDeskTop* initDeskTop(TRect r);

    // Owned: the open disk, at most one, and the options record. The windows
    // belong to the desktop and the info line to the application's group.
    std::unique_ptr<TAtariDisk> AtariDisk;
    bool DiskOpened = false;
    TDirWin* DirWin = nullptr;
    TVTOCWin* VTOCWin = nullptr;
    TSectWin* SectWin = nullptr;
    std::uint16_t presWin = 0;
    TInfoLine* InfoLine = nullptr;
    std::unique_ptr<SparamsData> paramsData;
    // The converter of View file (Ogolne/Viewer, a program of CONVERT; empty for
    // none) and the printer of the printout (Drukarka/Urzadzenie).
    std::string viewerName;
    std::string printerName;
    int nargc;
    char** nargv;

private:
    void showAbout();
    // Commands carried out here; false for every other command.
    bool dispatch(std::uint16_t command);
    // Closes the windows and the disk held, then holds the disk that make builds
    // and opens its windows; a disk that could not be opened is not kept.
    void openDisk(const std::function<std::unique_ptr<TAtariDisk>()>& make);
    void rememberWorkingDirectory(const std::string& imagePath);

    // Whether the command reads other sectors through the sector buffer.
    bool replacesSector(std::uint16_t command);
    // The sector buffer read again from the disk, the edit in it gone.
    void DropSectorEdit();
    // Where a window of the kind opens on the desktop as it is now.
    TRect placeOf(TKvWindow kind) const;

    // The directory side (dirops.cpp).
    bool dirWindowOpen() const;
    // Lists a directory of the disk (0: the main one); one that cannot be read
    // leaves the listing empty. name is the directory's name in the path that
    // the window's title shows (a subdirectory's; the main one's comes from the
    // disk).
    void listDirectory(std::uint16_t firstSector, const std::string& name = "");
    // The directory window shows the listing, its title the path to it.
    void showDirectory();
    // Lists the directory of firstSector (0: the main one) again and shows it, the
    // entries of marks that were marked marked again.
    void showListingAgain(std::uint16_t firstSector, const std::vector<std::unique_ptr<TFile>>& marks);
    // The mask dialog of Select group and Deselect group, with the masks typed
    // before; false when cancelled.
    bool askMask(const char* title, std::string& mask);
    void markFocused();
    void markByMask(int opt);
    void gotoFile();
    // The Goto sector dialog (cmReadSect) and the write of the sector buffer
    // (cmWriteSec), which reports a write that failed and keeps it writable (a
    // diskette has asked about its failure already).
    void GotoSectorDialog();
    void WriteSector();
    // The directory printout on the printer of the settings file (diskops.cpp).
    void printDir();
    // The Directory menu's commands that change the disk (dircmds.cpp): a
    // directory made in the one shown, the focused empty directory removed,
    // the focused entry renamed, the marked entries (or the focused one)
    // locked or unlocked; then the directory is shown again.
    void makeDirectory();
    void removeDirectory();
    void renameEntry();
    void lockEntries(bool locked);
    // Ins of a PC directory: copied whole as a new directory of the one shown;
    // false, with nothing done, when spec names no PC directory.
    bool copyTreeIn(const std::string& spec);
    void afterDirectoryCommand(const TAtariDisk::TSectorState& before, const std::string& focus,
                               const std::vector<ushort>& marked = {});
    // The info line's two rows for the current sector, and whether the sector's
    // file continues on a sector of the disk.
    struct SectorInfoRows {
        std::string first;
        std::string second;
        bool continues = false;
    };
    // None while the info line describes no sector: without an Atari DOS 2.x
    // disk, or with neither the VTOC nor the sector window open.
    std::optional<SectorInfoRows> describeSector() const;
    // commandsControl for the description of the current sector.
    void commandsControl(const std::optional<SectorInfoRows>& info);
    // Shows the description on the info line, drawn again only when its rows
    // change; without one the line keeps what it shows.
    void updateDeskTop(const std::optional<SectorInfoRows>& info);

    // The names from the main directory down to the one listed ("MAIN", "GAMES").
    std::vector<std::string> dirPath;

    // The image side (imageops.cpp): the name proposed for a new image and the
    // template chooser.
    std::string proposedImagePath() const;
    std::optional<TImage> chooseTemplate();
};

// The sector number of the Goto sector dialog's text: a hexadecimal number of
// at most 16 bits (0x before it allowed) between blanks. False for any other text.
bool parseHexSector(const char* text, unsigned& sector);
