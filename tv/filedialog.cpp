/*
 * Runs a dialog that ends with one file name, keeping an input line, a file list and an info pane
 * in step. The list's cmFileFocused broadcast updates the line and the pane, while a double click
 * fills the line and queues the default command. Ending commands pass through valid, which accepts
 * a file name or lists another directory and keeps the dialog open. The directory member ends with
 * a slash, and other code joins names to it directly. An unreadable directory found before the
 * dialog runs is remembered, and execute queues the message.
 */
#include "filedialog.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "button.h"
#include "history.h"
#include "msgbox.h"
#include "scrollbar.h"
#include "statictext.h"
#include "utf8.h"

namespace {

constexpr int maxPathInput = 4096;

// Queued by the dialog for itself: tell that the directory could not be read.
constexpr std::uint16_t cmTellUnreadable = 1004;

// The errno that opening dir to read its names gives, else 0.
int openError(const std::string& dir) {
    // Opened just to learn whether it can be, so changeTo can test a directory without disturbing
    // the list.
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return errno;
    }
    closedir(d);
    return 0;
}

// Why the entries of dir cannot be listed (its names read, then each looked at);
// empty when they can. namesError is what reading the names gave (an errno, or 0).
std::string unreadableBecause(const std::string& dir, int namesError) {
    if (namesError != 0) {
        return std::strerror(namesError);
    }
    // Read permission gives the names, but looking at the entries needs search permission as well,
    // so a directory can pass the first test and fail here.
    if (access(dir.c_str(), X_OK) != 0) {
        return std::strerror(errno);
    }
    return "";
}

std::string cannotRead(std::string dir, const std::string& why) {
    // The size test keeps the root intact: "/data/" becomes "/data", while "/" stays.
    if (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return "Cannot read the directory " + dir + ": " + why;
}

// The history of the file name: the dialog records the full path chosen itself,
// not whatever the input line held when a button was pressed.
class TFileNameHistory : public THistory {
public:
    using THistory::THistory;
    // Does nothing, because valid adds the accepted absolute path to the history itself.
    void recordHistory(const char*) override {}
};

}  // namespace

// --- TFileInputLine -------------------------------------------------------------

TFileInputLine::TFileInputLine(const TRect& bounds, int aMaxLen) : TInputLine(bounds, aMaxLen) {
    // Without this bit in the mask the cmFileFocused broadcast would not reach the handler.
    eventMask |= evBroadcast;
}

void TFileInputLine::handleEvent(TEvent& event) {
    TInputLine::handleEvent(event);
    // While this line is selected the user may be typing, so moves in the list must not overwrite
    // the text.
    if (event.what == evBroadcast && event.message.command == cmFileFocused && (state & sfSelected) == 0) {
        const auto* r = static_cast<const TSearchRec*>(event.message.infoPtr);
        const auto* dlg = dynamic_cast<const TFileDialog*>(owner);
        if (r == nullptr) return;
        setText(r->directory ? r->name + "/" + (dlg != nullptr ? dlg->wildCard : std::string("*")) : r->name);
    }
}

// --- TFileInfoPane --------------------------------------------------------------

TFileInfoPane::TFileInfoPane(const TRect& bounds) : TView(bounds) {
    eventMask |= evBroadcast;
}

TPalette& TFileInfoPane::getPalette() const {
    static TPalette p = TV_PALETTE("\x1E");
    return p;
}

namespace {

// "Jun 15, 2021  14:03", or "" for no time.
std::string dateAndTime(std::time_t t) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm {};
    // A time of 0 means unknown here, so the epoch itself also shows as blank.
    if (t == 0 || localtime_r(&t, &tm) == nullptr) {
        return "";
    }
    char s[48];
    std::snprintf(s, sizeof s, "%s %02d, %04d  %02d:%02d", months[tm.tm_mon % 12], tm.tm_mday, tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min);
    return s;
}

// Text cut from the left so that its end shows in width cells.
std::string tail(const std::string& s, int width) {
    if (width <= 0) return "";
    // tailBytes measures in cells and gives a byte count, so a path with multi-byte characters is
    // cut by its width on screen.
    return s.substr(s.size() - utf8::tailBytes(s, width));
}

}  // namespace

void TFileInfoPane::draw() {
    auto color = static_cast<std::uint8_t>(getColor(1));
    const auto* dlg = dynamic_cast<const TFileDialog*>(owner);
    std::string path = dlg != nullptr ? dlg->directory : std::string();
    // No separator is added, as directory already ends with a slash.
    path += hasEntry ? fileBlock.name : (dlg != nullptr ? dlg->wildCard : std::string());
    TDrawBuffer b;
    b.moveChar(0, ' ', color, size.x);
    // Two cells less than the pane leaves a blank margin on both sides.
    b.moveUtf8(1, tail(path, size.x - 2), color);
    writeLine(0, 0, size.x, 1, b);

    b.moveChar(0, ' ', color, size.x);
    if (hasEntry) {
        std::string right = fileBlock.directory ? std::string("Directory") : std::to_string(fileBlock.size);
        std::string when = dateAndTime(fileBlock.time);
        if (!when.empty()) right += "  " + when;
        // Right-aligns size and date, with one blank cell at the edge. In a 50-cell pane, "1234
        // Jun 15, 2021  14:03" is 25 long and starts at 50 - 1 - 25 = 24; the name then gets 22
        // cells, columns 1 to 22, and column 23 separates them.
        int rightAt = std::max(1, size.x - 1 - static_cast<int>(right.size()));
        b.moveUtf8(1, fileBlock.name, color, std::max(0, rightAt - 2));
        b.moveStr(rightAt, right.c_str(), color, size.x - 1 - rightAt);
    }
    writeLine(0, 1, size.x, 1, b);
    for (int y = 2; y < size.y; ++y) {
        TDrawBuffer blank;
        blank.moveChar(0, ' ', color, size.x);
        writeLine(0, y, size.x, 1, blank);
    }
}

void TFileInfoPane::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evBroadcast && event.message.command == cmFileFocused) {
        const auto* r = static_cast<const TSearchRec*>(event.message.infoPtr);
        // A null record means that nothing is focused; draw then shows the directory and wildcard.
        // A real record is copied, so drawing does not depend on the list keeping it.
        hasEntry = r != nullptr;
        if (r != nullptr) fileBlock = *r;
        drawView();
    }
}

// --- TFileDialog ----------------------------------------------------------------

TFileDialog::TFileDialog(const char* aWildCard, const char* aTitle, const char* inputName, std::uint16_t aOptions,
                         std::uint8_t histId)
    : TDialog(TRect(0, 0, 52, 20), aTitle), historyId(histId) {
    options |= ofCentered;
    // The input line is made first because the label and the history button are linked to it.
    fileName = new TFileInputLine(TRect(3, 3, 34, 4), maxPathInput);
    insert(fileName);
    const char* label = inputName != nullptr ? inputName : "";
    // The label is one cell wider than its text, up to column 36: a text of 4 cells spans columns
    // 2 to 7.
    insert(new TLabel(TRect(2, 2, std::min(3 + cstrLen(label), 36), 3), label, fileName));
    insert(new TFileNameHistory(TRect(34, 3, 37, 4), fileName, histId));
    auto* bar = new TScrollBar(TRect(34, 6, 35, 16));
    insert(bar);
    fileList = new TFileList(TRect(3, 6, 34, 16), bar);
    insert(fileList);
    insert(new TLabel(TRect(2, 5, 10, 6), "~F~iles", fileList));
    insertButtons(aOptions);
    insert(new TFileInfoPane(TRect(1, 16, 51, 18)));

    // Where to start: the directory part of the wildcard, else the current one.
    std::string given = aWildCard != nullptr && *aWildCard != '\0' ? aWildCard : "*";
    std::string path = absolutePath(currentDirectory(), given);
    std::string shown;
    if (given.back() == '/' || isDirectory(path)) {
        directory = path;
        wildCard = "*";
    } else {
        // A directory part that does not exist falls back to the current directory.
        directory = isDirectory(dirPart(path)) ? dirPart(path) : currentDirectory();
        std::string last = namePart(path);
        wildCard = isWild(last) ? last : std::string("*");
        shown = isWild(last) ? std::string() : last;
    }
    if (directory.back() != '/') directory += '/';
    fileName->setText(shown.empty() ? wildCard : shown);
    fileName->select();
    fileName->selectAll(true);
    // With fdNoLoadDir the list stays unfilled until readDirectory is called.
    if ((aOptions & fdNoLoadDir) == 0) {
        readDirectory();
    }
}

void TFileDialog::insertButtons(std::uint16_t aOptions) {
    struct Choice {
        std::uint16_t flag;
        const char* title;
        std::uint16_t command;
    };
    const Choice choices[] = {
        {fdOKButton, "O~K~", cmOK},           {fdOpenButton, "~O~pen", cmFileOpen},
        {fdReplaceButton, "~R~eplace", cmFileReplace}, {fdClearButton, "C~l~ear", cmFileClear},
    };
    if ((aOptions & (fdOKButton | fdOpenButton)) == 0) {
        aOptions |= fdOKButton;  // always some way to accept a name
    }
    // Starts at 1 for Cancel, which is added whatever the options are.
    int count = 1 + ((aOptions & fdHelpButton) != 0);
    for (const Choice& c : choices) count += (aOptions & c.flag) != 0;
    // Buttons are two rows high and start at row 3. Five of them three rows apart would end at row
    // 17, over the info pane at row 16; two rows apart, even six end at 15.
    int step = count > 4 ? 2 : 3;
    int row = 3;
    bool first = true;
    auto add = [&](const char* text, std::uint16_t command, bool isDefault) {
        insert(new TButton(TRect(39, row, 50, row + 2), text, command, isDefault ? bfDefault : bfNormal));
        row += step;
    };
    for (const Choice& c : choices) {
        if (aOptions & c.flag) {
            // The first button present, in table order, becomes the default, and its command is
            // also what a double click sends. Open with Replace therefore makes Open the default.
            if (first) defaultCommand = c.command;
            add(c.title, c.command, first);
            first = false;
        }
    }
    add("Cancel", cmCancel, false);
    if (aOptions & fdHelpButton) {
        add("Help", cmHelp, false);
    }
}

void TFileDialog::readDirectory() {
    unreadable = unreadableBecause(directory, fileList->readDirectory(directory, wildCard));
    // An empty list has no entry to announce, so a null record is broadcast to make the info pane
    // drop the old one.
    if (fileList->range == 0) {
        message(this, evBroadcast, cmFileFocused, nullptr);
    }
    // In the constructor the dialog is not modal yet; the reason stays in unreadable, and execute
    // deals with it.
    if (!unreadable.empty() && (state & sfModal)) {
        tellUnreadable();
    }
}

void TFileDialog::tellUnreadable() {
    messageBox(cannotRead(directory, unreadable).c_str(), mfError | mfOKButton);
}

std::uint16_t TFileDialog::execute() {
    if (!unreadable.empty()) {
        // Queued rather than shown now, so that the message comes up once the dialog's own event
        // loop is running. The this pointer marks which dialog it is meant for.
        putEvent(TEvent::command(cmTellUnreadable, this));
    }
    return TDialog::execute();
}

void TFileDialog::handleEvent(TEvent& event) {
    // The base class handles cmOK and cmCancel; the dialog's own ending commands are left for the
    // switch below.
    TDialog::handleEvent(event);
    if (event.what == evCommand) {
        switch (event.message.command) {
            case cmFileOpen:
            case cmFileReplace:
            case cmFileClear:
                endModal(event.message.command);
                clearEvent(event);
                break;
            case cmTellUnreadable:
                if (event.message.infoPtr == this) {
                    clearEvent(event);
                    tellUnreadable();
                }
                break;
            default:
                break;
        }
    } else if (event.what == evBroadcast && event.message.command == cmFileDoubleClicked) {
        // The entry chosen in the list is what the default button then takes.
        const auto* r = static_cast<const TSearchRec*>(event.message.infoPtr);
        if (r != nullptr) {
            // Set without regard to the focus, since the double-clicked entry replaces whatever
            // was typed.
            fileName->setText(r->directory ? r->name + "/" + wildCard : r->name);
        }
        // The default command goes through the queue like a button press, so the name is checked
        // by valid in the same way.
        putEvent(TEvent::command(defaultCommand));
        clearEvent(event);
    }
}

std::string TFileDialog::inputText() const {
    const std::string& s = fileName->data;
    std::size_t b = s.find_first_not_of(' ');
    std::size_t e = s.find_last_not_of(' ');
    // Trims spaces at both ends but keeps those inside the name; text of nothing but spaces gives
    // an empty string.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool TFileDialog::refuse(const std::string& text) {
    messageBox(text.c_str(), mfError | mfOKButton);
    fileName->select();
    fileName->selectAll(true);
    // The result is false in all cases, so a check can return refuse(...) directly and keep the
    // dialog open with the text selected for correction.
    return false;
}

bool TFileDialog::changeTo(const std::string& dir, const std::string& pattern) {
    if (!isDirectory(dir)) {
        return refuse("No such directory: " + dir);
    }
    // Looked at before it is listed: one that cannot be read is refused, and the
    // directory listed stays.
    std::string why = unreadableBecause(dir, openError(dir));
    if (!why.empty()) {
        return refuse(cannotRead(dir, why));
    }
    // Changed after both checks have passed, so a refusal leaves directory, wildcard and list as
    // they were.
    directory = dir.back() == '/' ? dir : dir + "/";
    wildCard = pattern;
    readDirectory();
    fileName->setText(wildCard);
    fileName->selectAll(true);
    // False even on success: moving to another directory must not end the dialog.
    return false;
}

bool TFileDialog::valid(std::uint16_t command) {
    // These commands need no file name, so the input line is not examined.
    if (command == cmValid || command == cmCancel || command == cmFileClear) {
        return TDialog::valid(command);
    }
    std::string text = inputText();
    if (text.empty()) {
        return refuse("Please enter a file name.");
    }
    // Relative text is resolved against the directory listed, not the current one of the process.
    std::string path = absolutePath(directory, text);
    if (isWild(namePart(text))) {
        return changeTo(dirPart(path), namePart(text));
    }
    if (isDirectory(path)) {
        return changeTo(path, wildCard);
    }
    // A trailing slash asks for a directory, and the test above has shown that there is none.
    if (text.back() == '/') {
        return refuse("No such directory: " + path);
    }
    // The parent directory must exist, but the file need not, so a name for a new file is
    // accepted.
    if (!isDirectory(dirPart(path))) {
        return refuse("No such directory: " + dirPart(path));
    }
    chosen = path;
    historyAdd(historyId, chosen.c_str());
    return true;
}

void TFileDialog::getFileName(std::string& s) const {
    // Until valid has accepted a name, and so also after cmFileClear alone, the answer comes from
    // the text in the input line.
    s = !chosen.empty() ? chosen : absolutePath(directory, inputText());
}

void TFileDialog::getFileName(char* s, std::size_t room) const {
    if (s == nullptr || room == 0) {
        return;
    }
    std::string name;
    getFileName(name);
    // One byte is kept for the terminator: room 5 turns "/data/x" into "/dat".
    std::size_t n = std::min(name.size(), room - 1);
    std::memcpy(s, name.data(), n);
    s[n] = '\0';
}
