// The options dialog: its data record is the options record itself, followed by
// the viewer and the printer.
#include <cstddef>
#include <cstring>

#include "app/iniconf.h"
#include "app/kvapp.h"
#include "app/paths.h"
#include "tv/button.h"
#include "tv/cluster.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/inputline.h"
#include "tv/msgbox.h"
#include "tv/statictext.h"
#include "views/tools.h"

namespace {

// Both limits count characters without the terminator, so the record's arrays are one byte longer.
constexpr int viewerLimit = 79;
constexpr int printerLimit = 255;

// The controls' data in their order: the options, then the viewer and printer
// lines, inserted after the buttons (which hold none).
struct TOptionsRecord {
    // setData and getData walk the controls in insertion order and take each one's bytes with no
    // gaps, so these fields must match that order and the sizes of the controls.
    SparamsData params;
    char viewer[viewerLimit + 1];
    char printer[printerLimit + 1];
};
// The options take 2 + 2 + 4096 + 2 = 4102 bytes, so the viewer's text must start at offset 4102;
// padding there would shift both texts against their input lines.
static_assert(offsetof(TOptionsRecord, viewer) == sizeof(SparamsData), "the viewer follows the options");

// Cuts text that does not fit and always terminates it: with size 256, a name of 300 characters
// keeps its first 255. size must be at least 1, or size - 1 wraps round.
void copyInto(char* buffer, std::size_t size, const std::string& text) {
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The design's dialog at (20, 6), 40 by 19, widened to the right for the viewer
// and the printer, so that every control of before keeps its place.
TDialog* makeOptionsDialog() {
    auto* d = new TDialog(TRect(20, 6, 76, 25), "Korvan options");
    // Box n is bit n of showOnOpen, so the order must follow the window bits: Directory 1, VTOC 2,
    // Sector 4. Directory and Sector ticked give 5.
    auto* windows = new TCheckBoxes(TRect(3, 3, 18, 6),
                                    new TSItem("~D~irectory", new TSItem("~V~TOC", new TSItem("~S~ector", nullptr))));
    d->insert(windows);
    d->insert(new TLabel(TRect(2, 2, 15, 3), "Show on open", windows));
    d->insert(new TCheckBoxes(TRect(3, 7, 27, 8), new TSItem("Show ~d~eleted files", nullptr)));
    auto* output = new TInputLine(TRect(3, 10, 38, 11), static_cast<int>(outputDirSize) - 1);
    d->insert(output);
    d->insert(new TLabel(TRect(2, 9, 24, 10), "Output path", output));
    // The data is the index of the chosen button, which is driveNo itself: 0 for A, 1 for B.
    auto* drive = new TKvRadioButtons(TRect(3, 13, 15, 15), new TSItem("Drive ~A~", new TSItem("Drive ~B~", nullptr)));
    d->insert(drive);
    d->insert(new TLabel(TRect(2, 12, 15, 13), "Drive select", drive));
    // Save ends the dialog with cmYes so that setOptions can tell it from OK, which changes the
    // options without writing them to the file.
    d->insert(new TButton(TRect(2, 16, 12, 18), "~S~ave", cmYes, bfNormal));
    d->insert(new TButton(TRect(15, 16, 25, 18), "~O~K", cmOK, bfDefault));
    d->insert(new TButton(TRect(28, 16, 38, 18), "~C~ancel", cmCancel, bfNormal));
    auto* viewer = new TInputLine(TRect(41, 3, 54, 4), viewerLimit);
    d->insert(viewer);
    d->insert(new TLabel(TRect(40, 2, 54, 3), "V~i~ewer", viewer));
    auto* printer = new TInputLine(TRect(41, 6, 54, 7), printerLimit);
    d->insert(printer);
    d->insert(new TLabel(TRect(40, 5, 54, 6), "~P~rinter", printer));
    d->insert(new TStaticText(TRect(41, 8, 55, 15), "The viewer is a program of CONVERT; the printer a device, a file or |command."));
    d->selectNext(false);
    return d;
}

}  // namespace

void TKvApp::setOptions() {
    TDialog* d = makeOptionsDialog();
    if (d == nullptr) {
        return;
    }
    // The dialog works on a copy, so Cancel leaves the options, viewer and printer as they were.
    TOptionsRecord edited{};
    edited.params = *paramsData;
    copyInto(edited.viewer, sizeof edited.viewer, viewerName);
    copyInto(edited.printer, sizeof edited.printer, printerName);
    d->setData(&edited);
    std::uint16_t result = deskTop->execView(d);
    if (result == cmOK || result == cmYes) {
        d->getData(&edited);
        *paramsData = edited.params;
        viewerName = edited.viewer;
        printerName = edited.printer;
    }
    // Destroyed only after getData, since the controls hold the typed values until then.
    TObject::destroy(d);
    if (result == cmYes) {
        // saveOptions takes its values from the application's members, so they are updated first;
        // if it fails, the new values still apply in the running program.
        if (saveOptions() == 1) {
            messageBox(mfInformation | mfOKButton, "The options have been saved in %s.", IniName.c_str());
        } else {
            messageBox(mfError | mfOKButton, "The options could not all be saved in %s.", IniName.c_str());
        }
    }
}
