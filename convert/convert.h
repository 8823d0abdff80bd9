// Module CONVERT: copying one file of the opened Atari disk out into a PC file,
// straight or through a converter program (TConv), and the converter chooser
// (TConvertWin).
//
// The converter contract: a converter is an executable file of the converter
// directory (CONVERT below the program's directory). Korvan starts it without a
// shell with exactly three arguments: its own path, the input file (a temporary
// file that Korvan wrote, holding the Atari file's bytes as stored on the disk:
// for Atari DOS 2.x the data bytes of every sector of the chain, for SpartaDOS the
// file's length in bytes) and the output file, which does not exist yet and which
// the converter creates. Korvan's screen stays while it runs and what it writes
// is collected, shown only when it ends with a status other than 0; that status
// does not change the result; Korvan deletes the input file once it has ended.
#pragma once

#include "convert/newimage.h"
#include "tv/dialog.h"
#include "tv/view.h"

class TAtariDisk;
class TDeskTop;
class TFile;
class TScrollBar;

class TConv : public TObject {
public:
    TConv() = default;

    // Copies file of disk into the PC file outName, through the converter program
    // at the path converter unless that is empty. Progress windows appear in
    // deskTop (none when it is null). Returns 1 when the whole file was read
    // (Atari DOS 2.x: the chain held the entry's number of sectors; SpartaDOS: all
    // its bytes), written, and, with a converter, the converter could be started;
    // else 0, the failure already told the user except where the file was only
    // shorter or longer than its entry said. The disk's current sector is as it was
    // on entry, except after a failed SpartaDOS read.
    int Convert(TAtariDisk* disk, TFile* file, const char* converter, const char* outName, TDeskTop* deskTop);

    // Not used by Convert, which works on its arguments alone.
    TAtariDisk* AtariDisk = nullptr;
};

// The converter chooser: "No convertion" first, then the programs of the converter
// directory with their lines from CONVERT.DES.
class TConvertWin : public TDialog {
public:
    explicit TConvertWin(const TRect& bounds);
    ~TConvertWin() override;

    // Fills the list; always 1.
    int Update();
    // The focused entry's path: empty for no conversion, else the program's full
    // path. It belongs to the dialog.
    const char* GetImage();

    TImageBox* ImageBox;
    TScrollBar* vert;
    TImageColl* images;
};
