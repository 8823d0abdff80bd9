// TKvApp: Korvan's application object. It holds the open disk, its windows, the
// options and the info line, and carries out the commands.
#pragma once

#include <memory>
#include <string>

#include "app/options.h"
#include "tv/program.h"

class TAtariDisk;
class TDirWin;
class TVTOCWin;
class TSectWin;
class TInfoLine;

class TKvApp : public TApplication {
public:
    TKvApp(int targc, char** targv);
    ~TKvApp() override;

    void handleEvent(TEvent& event) override;
    // The framework's standard palette for the terminal's mode (colour,
    // black-and-white or monochrome).
    TPalette& getPalette() const override;

    // Opens the image named on the command line.
    void ProcParams();
    // Runs the file dialog; on a choice stores the full path in wild and returns 1.
    int getFileName(const char* title, std::string& wild, const char* inText);
    // Opens a disk image: nimage, or one chosen in the file dialog when null.
    void StartImage(const char* nimage);
    // Opens the disk windows named by the window bits.
    void openViews(int which);
    // With 0, closes every open disk window.
    void closeViews(int which);

    // The directory window on the main directory; with one open already, that one
    // comes to the front.
    void DirWindow();
    // Enters the subdirectory focused in the directory window.
    void OpenFile();
    // With 0 lists the main directory again; then the directory window shows it.
    void ReadDir(int flag);
    // Marks (1) or unmarks (2) the entries that match a mask the user types, or
    // inverts every mark (3).
    void MarkFiles(int opt);
    // Non-zero when an entry of the listing is marked.
    int AnyMarked();

    int loadOptions();
    int saveOptions();
    void setOptions();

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
    int nargc;
    char** nargv;

private:
    void showAbout();
    // Commands carried out here; false for every other command.
    bool dispatch(std::uint16_t command);
    void rememberWorkingDirectory(const std::string& imagePath);

    // The directory side (dirops.cpp).
    bool dirWindowOpen() const;
    // Lists a directory of the disk (0: the main one); one that cannot be read
    // leaves the listing empty.
    void listDirectory(std::uint16_t firstSector);
    void markFocused();
    void markByMask(int opt);
    void gotoFile();
};
