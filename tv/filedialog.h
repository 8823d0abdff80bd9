// TFileDialog: chooses a file by name, by walking directories in a file list, or
// from the history of names chosen before. Also its input line (TFileInputLine)
// and the pane that describes the focused entry (TFileInfoPane).
#pragma once

#include <string>

#include "dialog.h"
#include "filelist.h"
#include "inputline.h"

// Options of the file dialog.
enum : std::uint16_t {
    fdOKButton = 0x0001,
    fdOpenButton = 0x0002,
    fdReplaceButton = 0x0004,
    fdClearButton = 0x0008,
    fdHelpButton = 0x0010,
    fdNoLoadDir = 0x0100,
};

// Commands of the file dialog's buttons; each ends the dialog.
enum : std::uint16_t {
    cmFileOpen = 1001,
    cmFileReplace = 1002,
    cmFileClear = 1003,
};

// Shows the name of the entry focused in the file list while the user is not
// typing in it (directories with the dialog's wildcard appended: "sub/*.atr").
class TFileInputLine : public TInputLine {
public:
    TFileInputLine(const TRect& bounds, int aMaxLen);
    void handleEvent(TEvent& event) override;
};

// Two rows: the full path of the focused entry (or the directory and wildcard),
// then its name, size, date and time.
class TFileInfoPane : public TView {
public:
    explicit TFileInfoPane(const TRect& bounds);
    void draw() override;
    TPalette& getPalette() const override;
    void handleEvent(TEvent& event) override;

    TSearchRec fileBlock;
    bool hasEntry = false;
};

class TFileDialog : public TDialog {
public:
    // aWildCard: a pattern such as "*.atr" (or several, "*.atr;*.xfd"), possibly
    // with a directory part
    // ("/data/*.atr", "disks/"), or a file name whose directory is then listed.
    TFileDialog(const char* aWildCard, const char* aTitle, const char* inputName, std::uint16_t aOptions,
                std::uint8_t histId);

    void handleEvent(TEvent& event) override;
    // An ending command other than cmCancel is accepted only for a file name in
    // an existing directory; a wildcard or a directory in the input line lists
    // that directory instead (one that cannot be read is refused with a message,
    // and the directory listed stays).
    bool valid(std::uint16_t command) override;
    // A directory that could not be read when the dialog was made is told of
    // first thing.
    std::uint16_t execute() override;
    // No data record: the result is read with getFileName.
    std::size_t dataSize() override { return 0; }
    void getData(void*) override {}
    void setData(void*) override {}

    // The chosen file as an absolute path; at most room - 1 bytes and a 0.
    void getFileName(char* s, std::size_t room) const;
    void getFileName(std::string& s) const;
    // Lists directory with wildCard again. A directory that cannot be read lists
    // as ".." alone, and a message tells why (at once while the dialog is shown).
    void readDirectory();

    std::string directory;  // absolute, ends with "/"
    std::string wildCard;
    TFileInputLine* fileName;
    TFileList* fileList;

private:
    void insertButtons(std::uint16_t aOptions);
    bool changeTo(const std::string& dir, const std::string& pattern);
    bool refuse(const std::string& text);
    std::string inputText() const;
    void tellUnreadable();

    std::uint8_t historyId;
    std::uint16_t defaultCommand = cmOK;
    std::string chosen;
    // Why the directory listed could not be read; empty when it could.
    std::string unreadable;
};
